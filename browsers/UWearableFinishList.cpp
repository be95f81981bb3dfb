// The wizard's finish list.
#include "UWearableFinishList.h"

#include "UWearable.h"
#include "UWindowing.h"

TWearableFinishList::TWearableFinishList(const TWearablePieces &pieces, QWidget *parent)
    : QListWidget(parent)
    , m_pieces(pieces)
{
    setObjectName(QStringLiteral("lbFinish"));
    setSelectionMode(QAbstractItemView::SingleSelection);
    setDragEnabled(true);
    // The list is only a drag source; it takes no drops.
    setDragDropMode(QAbstractItemView::DragOnly);
}

void TWearableFinishList::Refill()
{
    clear();
    addItems(m_pieces.FinishLines());
}

int TWearableFinishList::selectedLine() const
{
    const QList<QListWidgetItem *> selected = selectedItems();
    // Gives -1 without a selection, and the pieces' selection methods receive that line number as
    // it is.
    return selected.isEmpty() ? -1 : row(selected.constFirst());
}

int TWearableFinishList::GetSelectedType() const
{
    return m_pieces.SelectedType(selectedLine());
}

int TWearableFinishList::GetSelectedBlock() const
{
    return m_pieces.SelectedBlock(selectedLine());
}

void TWearableFinishList::GetSelectedItem(TSelectedItem &item)
{
    m_pieces.SelectedItem(selectedLine(), item);
}

void TWearableFinishList::startDrag(Qt::DropActions)
{
    // The item view's own drag is replaced by the application's tile drag, with this list as the
    // factory a target reads the piece from; nothing starts without a selection.
    if (selectedLine() >= 0)
        Windowing::StartTileDrag(this);
}
