// The texture editor: one 64 x 64 or 128 x 128 texture.
#include "UTextureEditor.h"

#include "UTexture.h"

namespace {

// Returns the entry as a texture. Any other block is released and the caller's pointer is set to
// null, so the editor never holds a block of the wrong kind.
TTexture *typed(TMulBlock *&entry)
{
    auto *texture = dynamic_cast<TTexture *>(entry);
    if (!texture) {
        ReleaseBlock(entry);
        entry = nullptr;
    }
    return texture;
}

QImage pictureOf(TMulBlock *entry)
{
    auto *texture = dynamic_cast<TTexture *>(entry);
    // Gives a null picture for anything that is not a texture.
    return texture ? texture->Graphic : QImage();
}

} // namespace

TfrmTextureEditor::TfrmTextureEditor(TMulBlock *entry, QWidget *parent)
    : TfrmImageEditor(dynamic_cast<TTexture *>(entry) ? entry : nullptr, pictureOf(entry),
                      {QStringLiteral("Texture Editor"), QStringLiteral("&Texture"), QStringLiteral("imgTexture"), true, 16}, parent)
    , m_typed(typed(entry))
{
    setObjectName(QStringLiteral("frmTextureEditor"));
}

QString TfrmTextureEditor::SizeRuleMessage(const QImage &picture) const
{
    // A null picture passes. For example, 64 x 128 is refused, while 64 x 64 and 128 x 128 are the
    // only accepted sizes.
    if (!picture.isNull() && picture.size() != QSize(64, 64) && picture.size() != QSize(128, 128))
        return QStringLiteral("Textures must either be 128x128 or 64x64 in size!");
    return {};
}

QImage &TfrmTextureEditor::EntryGraphic()
{
    // Requires m_typed to be set.
    return m_typed->Graphic;
}
