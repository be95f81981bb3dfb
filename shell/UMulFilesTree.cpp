// Selection interface and drag start of the "Mul Files" tree.
#include "UMulFilesTree.h"

#include "UArtProvider.h"
#include "UGumpProvider.h"
#include "UMulFilesModel.h"
#include "UMulManager.h"
#include "UTexmapProvider.h"
#include "UTileDataProvider.h"
#include "UWindowing.h"

#include <QKeyEvent>
#include <QMouseEvent>

TMulFilesTree::TMulFilesTree(QWidget *parent)
    : QTreeView(parent)
    , m_model(new TMulFilesModel(this))
{
    setObjectName(QStringLiteral("vstMuls"));
    setModel(m_model);
    setHeaderHidden(true);
    setUniformRowHeights(true);
    // Single selection makes FirstSelectedNode the entire selection.
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setDragEnabled(true);
    setDragDropMode(QAbstractItemView::DragOnly);
    setExpandsOnDoubleClick(true);
}

TMulNode *TMulFilesTree::FirstSelectedNode() const
{
    // With one column and single selection, the list holds at most one index.
    const QModelIndexList selected = selectionModel()->selectedIndexes();
    return selected.isEmpty() ? nullptr : m_model->NodeOf(selected.constFirst());
}

void TMulFilesTree::SelectNode(TMulNode *node)
{
    // A null node or the root gives an invalid index, which clears the selection instead of
    // selecting anything.
    const QModelIndex index = m_model->IndexOf(node);
    if (!index.isValid()) {
        selectionModel()->clearSelection();
        return;
    }
    // Also moves the current index, so keyboard navigation continues from the selected node.
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
}

bool TMulFilesTree::IsLive(const TMulNode *node)
{
    if (!node || !MulManager)
        return false;
    // Any other type code, such as the 0 the header gives category and group nodes, is never live.
    switch (node->Info.NodeType) {
    case stArt:
        return MulManager->ArtProvider() != nullptr;
    case stGump:
        return MulManager->GumpProvider() != nullptr;
    case stTexture:
        return MulManager->TexmapProvider() != nullptr;
    case stTileData:
        return MulManager->TileDataProvider() != nullptr;
    default:
        return false;
    }
}

int TMulFilesTree::GetSelectedType() const
{
    const TMulNode *node = FirstSelectedNode();
    return node && IsLive(node) ? int(node->Info.NodeType) : int(stNone);
}

// There are three outcomes: -1 with no selection, 0 for a selected node that is not live, and
// otherwise the entry's ID.
int TMulFilesTree::GetSelectedBlock() const
{
    const TMulNode *node = FirstSelectedNode();
    if (!node)
        return -1;
    return IsLive(node) ? node->Info.ID : 0;
}

void TMulFilesTree::GetSelectedItem(TSelectedItem &item)
{
    // The item is reset first, so a caller sees ID 0 and null pointers whenever nothing usable is
    // selected.
    item.ID = 0;
    item.Index = nullptr;
    item.Block = nullptr;
    const TMulNode *node = FirstSelectedNode();
    if (!node || !IsLive(node))
        return;
    item.ID = node->Info.ID;
    TIndexedMulProvider *indexed = nullptr;
    switch (node->Info.NodeType) {
    case stArt:
        indexed = MulManager->ArtProvider();
        break;
    case stGump:
        indexed = MulManager->GumpProvider();
        break;
    case stTexture:
        indexed = MulManager->TexmapProvider();
        break;
    case stTileData:
        // Tile data has no index entry here: only Block is filled, and Index stays null.
        item.Block = MulManager->TileDataProvider()->GetBlock(node->Info.ID);
        return;
    default:
        return;
    }
    TMulBlock *block = nullptr;
    TGenericIndex *entry = nullptr;
    // The indexed providers hand back the block and its index entry together through the reference
    // arguments.
    indexed->GetBlockEx(node->Info.ID, block, entry);
    item.Block = block;
    item.Index = entry;
}

void TMulFilesTree::keyPressEvent(QKeyEvent *event)
{
    if (event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter) {
        QTreeView::keyPressEvent(event);
        return;
    }
    const TMulNode *node = FirstSelectedNode();
    // Enter on a node with a type other than stNone emits EntryActivated; on any other node Enter
    // toggles expansion. Either way, Enter never reaches QTreeView.
    if (node && node->Info.NodeType != stNone) {
        emit EntryActivated();
    } else if (node) {
        const QModelIndex index = m_model->IndexOf(node);
        setExpanded(index, !isExpanded(index));
    }
}

void TMulFilesTree::mousePressEvent(QMouseEvent *event)
{
    // The popup acts on the selection as it is; a right click must not move it.
    if (event->button() == Qt::RightButton) {
        // Accepting without calling the base leaves both the selection and the current item as
        // they were.
        event->accept();
        return;
    }
    QTreeView::mousePressEvent(event);
}

void TMulFilesTree::startDrag(Qt::DropActions)
{
    // The drag is delegated to Windowing::StartTileDrag; the requested drop actions are not used,
    // and with nothing selected no drag starts.
    if (FirstSelectedNode())
        Windowing::StartTileDrag(this);
}
