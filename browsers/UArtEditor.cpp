// The art editor: one land or static art picture.
#include "UArtEditor.h"

#include "UArt.h"

namespace {

// A non-art block is released and the caller's pointer is nulled. The base class was given nullptr
// for it, so the block is freed exactly once.
TArt *typed(TMulBlock *&entry)
{
    auto *art = dynamic_cast<TArt *>(entry);
    if (!art) {
        ReleaseBlock(entry);
        entry = nullptr;
    }
    return art;
}

QImage pictureOf(TMulBlock *entry)
{
    auto *art = dynamic_cast<TArt *>(entry);
    return art ? art->Graphic : QImage();
}

} // namespace

TfrmArtEditor::TfrmArtEditor(TMulBlock *entry, QWidget *parent)
    : TfrmImageEditor(dynamic_cast<TArt *>(entry) ? entry : nullptr, pictureOf(entry),
                      {QStringLiteral("Art Editor ($%1)").arg(QString::number((entry ? entry->ID : 0) % 0x4000, 16).toUpper()),
                       QStringLiteral("&Art"), QStringLiteral("imgArt"), false, 8},
                      parent)
    , m_typed(typed(entry))
{
    setObjectName(QStringLiteral("frmArtEditor"));
}

QString TfrmArtEditor::SizeRuleMessage(const QImage &picture) const
{
    // Only land art (ID below StaticBase) must be LandSize square. Static art of any size passes,
    // and so does a null picture.
    const bool land = m_typed && m_typed->ID < TArt::StaticBase;
    if (land && !picture.isNull() && picture.size() != QSize(TArt::LandSize, TArt::LandSize))
        return QStringLiteral("Land art must be 44x44 in size!");
    return {};
}

QImage &TfrmArtEditor::EntryGraphic()
{
    // Valid only when the editor was opened on an art entry, since m_typed is null otherwise.
    return m_typed->Graphic;
}
