// The gump editor: one gump picture of any size.
#pragma once

#include "UImageEditor.h"

class TGump;

// Opened on one gump entry it owns from then on (see TfrmImageEditor). A block of
// another kind is released at once and the editor shows an empty picture
// that OK never stores.
class TfrmGumpEditor : public TfrmImageEditor
{
    Q_OBJECT
public:
    explicit TfrmGumpEditor(TMulBlock *entry, QWidget *parent = nullptr);

protected:
    QString SizeRuleMessage(const QImage &picture) const override;
    QImage &EntryGraphic() override;

private:
    TGump *m_typed;
};
