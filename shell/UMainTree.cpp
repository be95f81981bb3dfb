// The "Mul Files" tree's commands: popup, defragmentation, ID copying and double-click.
#include "UArtProvider.h"
#include "UGumpProvider.h"
#include "UMain.h"
#include "UMulError.h"
#include "UMulFilesModel.h"
#include "UMulFilesTree.h"
#include "UMulManager.h"
#include "UTexmapProvider.h"
#include "UTileDataProvider.h"
#include "UWindowing.h"

#include <QAction>
#include <QLabel>
#include <QMenu>

// Only the first selected node matters. The defragment item shows on the three category nodes and
// the copy-ID items on entry nodes. tbiNoActions appears only when neither group applies.
void TfrmMain::pmMulFilesPopup()
{
    const TMulNode *node = vstMuls->FirstSelectedNode();
    const bool category = node && (node == m_nodeArt || node == m_nodeGump || node == m_nodeTextures);
    // Tile data entries get the copy-ID items but no defragment item, which is tied to the art,
    // gump and texture category nodes alone.
    const bool entry = node && node->Info.NodeType >= stArt && node->Info.NodeType <= stTileData;
    tbiDefragment->setVisible(category);
    tbiCopyIDHex->setVisible(entry);
    tbiCopyIDDec->setVisible(entry);
    tbiNoActions->setVisible(!category && !entry);
    if (category) {
        // Keep the item where the user expects it, but inert while its file set is not loaded.
        const bool loaded =
            MulManager && ((node == m_nodeArt && MulManager->ArtProvider()) || (node == m_nodeGump && MulManager->GumpProvider()) ||
                           (node == m_nodeTextures && MulManager->TexmapProvider()));
        tbiDefragment->setEnabled(loaded);
    }
}

// The provider is left null for any node other than the three categories, or for a category whose
// provider is absent; the click then does nothing.
void TfrmMain::tbiDefragmentClick()
{
    const TMulNode *node = vstMuls->FirstSelectedNode();
    TIndexedMulProvider *provider = nullptr;
    if (MulManager && node == m_nodeArt)
        provider = MulManager->ArtProvider();
    else if (MulManager && node == m_nodeGump)
        provider = MulManager->GumpProvider();
    else if (MulManager && node == m_nodeTextures)
        provider = MulManager->TexmapProvider();
    if (!provider)
        return;
    const QString question =
        QStringList{QStringLiteral("The defragmentation process will process the whole"),
                    QStringLiteral("file in memory so expect the memory usage to be as"), QStringLiteral("high as the target file size."),
                    QString(), QStringLiteral("Do you want to continue?")}
            .join(QStringLiteral("\r\n"));
    // Declining returns before the status text or progress is touched.
    if (!Windowing::AskYesNo(this, question))
        return;
    lblStatus->setText(QStringLiteral("Defragmenting ..."));
    // Defragment is called synchronously, so the status text is painted now rather than whenever
    // the call returns.
    repaint();
    // Clears the status, resets progress through OnProgress(0, 0) and reports completion; it runs
    // on both the normal and the exception path.
    const auto finish = [this] {
        lblStatus->clear();
        OnProgress(0, 0);
        Windowing::ShowInformation(this, QStringLiteral("The defragmentation has finished."));
    };
    try {
        provider->Defragment(TMulProgressEvent(this, &TfrmMain::OnProgress));
    } catch (...) {
        finish();
        throw;
    }
    finish();
}

void TfrmMain::tbiCopyIDHexClick()
{
    // With no selection nothing is copied. The popup shows this item only for entry nodes, but the
    // handler itself accepts any selected node.
    if (const TMulNode *node = vstMuls->FirstSelectedNode())
        Windowing::SetClipboardText(HexId(node->Info.ID));
}

void TfrmMain::tbiCopyIDDecClick()
{
    if (const TMulNode *node = vstMuls->FirstSelectedNode())
        Windowing::SetClipboardText(QString::number(node->Info.ID));
}

void TfrmMain::vstMulsDblClick()
{
    const TMulNode *node = vstMuls->FirstSelectedNode();
    // Nodes of a file set that is not loaded any more stay inert.
    if (!node || !TMulFilesTree::IsLive(node))
        return;
    const TEntryEditorFactory *factory = EntryEditor(node->Info.NodeType);
    // A type with no registered editor opens nothing.
    if (!factory)
        return;
    TMulProvider *provider = nullptr;
    switch (node->Info.NodeType) {
    case stArt:
        // MulManager is non-null here, and so is the provider for this type, because IsLive
        // checked both before returning true.
        provider = MulManager->ArtProvider();
        break;
    case stGump:
        provider = MulManager->GumpProvider();
        break;
    case stTexture:
        provider = MulManager->TexmapProvider();
        break;
    case stTileData:
        provider = MulManager->TileDataProvider();
        break;
    default:
        return;
    }
    // A record the file does not hold (past the end of a short tile data
    // file) is refused by its provider: say so instead of opening blanks.
    TMulBlock *block = nullptr;
    try {
        // Only EMulError is caught, shown as an error box, and no editor opens; other exceptions
        // propagate out of the handler.
        block = provider->GetBlock(node->Info.ID);
    } catch (const EMulError &e) {
        Windowing::ShowError(this, e.message());
        return;
    }
    (*factory)(this, block);
}
