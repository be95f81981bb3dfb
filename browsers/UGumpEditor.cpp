// The gump editor: one gump picture of any size.
#include "UGumpEditor.h"

#include "UGump.h"

namespace {

// Takes the caller's pointer by reference. A block that is not a gump is released and the pointer
// set to null.
TGump *typed(TMulBlock *&entry)
{
    auto *gump = dynamic_cast<TGump *>(entry);
    if (!gump) {
        ReleaseBlock(entry);
        entry = nullptr;
    }
    return gump;
}

QImage pictureOf(TMulBlock *entry)
{
    auto *gump = dynamic_cast<TGump *>(entry);
    return gump ? gump->Graphic : QImage();
}

} // namespace

// The base is built first, from the block only if it is a gump and from its picture, before
// m_typed's initializer can release the block.
TfrmGumpEditor::TfrmGumpEditor(TMulBlock *entry, QWidget *parent)
    : TfrmImageEditor(dynamic_cast<TGump *>(entry) ? entry : nullptr, pictureOf(entry),
                      {QStringLiteral("Gump Editor"), QStringLiteral("&Gump"), QStringLiteral("imgGump"), true, 16}, parent)
    , m_typed(typed(entry))
{
    setObjectName(QStringLiteral("frmGumpEditor"));
}

QString TfrmGumpEditor::SizeRuleMessage(const QImage &) const
{
    // Empty: any picture size is allowed.
    return {};
}

QImage &TfrmGumpEditor::EntryGraphic()
{
    return m_typed->Graphic;
}
