// The art editor: one land or static art picture.
#pragma once

#include "UImageEditor.h"

class TArt;

// Opened on one art entry it owns from then on (see TfrmImageEditor). A block of
// another kind is released at once and the editor shows an empty picture
// that OK never stores.
class TfrmArtEditor : public TfrmImageEditor
{
    Q_OBJECT
public:
    explicit TfrmArtEditor(TMulBlock *entry, QWidget *parent = nullptr);

protected:
    QString SizeRuleMessage(const QImage &picture) const override;
    QImage &EntryGraphic() override;

private:
    TArt *m_typed;
};
