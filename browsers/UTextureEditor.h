// The texture editor: one 64 x 64 or 128 x 128 texture.
#pragma once

#include "UImageEditor.h"

class TTexture;

// Opened on one texture entry it owns from then on (see TfrmImageEditor). A block of
// another kind is released at once and the editor shows an empty picture
// that OK never stores.
class TfrmTextureEditor : public TfrmImageEditor
{
    Q_OBJECT
public:
    explicit TfrmTextureEditor(TMulBlock *entry, QWidget *parent = nullptr);

protected:
    QString SizeRuleMessage(const QImage &picture) const override;
    QImage &EntryGraphic() override;

private:
    TTexture *m_typed;
};
