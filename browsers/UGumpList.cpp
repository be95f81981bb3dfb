// The gump browser's list: gump IDs as four hexadecimal digits, a drag source.
#include "UGumpList.h"

#include "UBrowserCommon.h"
#include "UGumpProvider.h"
#include "UMulError.h"
#include "UMulManager.h"
#include "UWindowing.h"

#include <QColor>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <algorithm>

void TGumpListModel::SetIds(QList<int> ids)
{
    SetIds(std::move(ids), {});
}

void TGumpListModel::SetIds(QList<int> ids, QSet<int> free)
{
    beginResetModel();
    // The IDs must be ascending, because RowOf and InsertSorted search them by bisection.
    m_ids = std::move(ids);
    m_free = std::move(free);
    endResetModel();
}

void TGumpListModel::SetFree(int id, bool free)
{
    const int row = RowOf(id);
    // Does nothing for an unlisted ID or a mark already as asked; otherwise only that row is
    // repainted. Clearing the last mark makes ShowsFree false.
    if (row < 0 || free == m_free.contains(id))
        return;
    if (free)
        m_free.insert(id);
    else
        m_free.remove(id);
    emit dataChanged(index(row), index(row));
}

int TGumpListModel::RowOf(int id) const
{
    // For IDs 1, 5, 9: ID 5 gives row 1, while ID 6 finds 9 and gives -1.
    const auto it = std::lower_bound(m_ids.cbegin(), m_ids.cend(), id);
    return it != m_ids.cend() && *it == id ? int(it - m_ids.cbegin()) : -1;
}

void TGumpListModel::RemoveRow(int row)
{
    beginRemoveRows({}, row, row);
    m_ids.removeAt(row);
    endRemoveRows();
}

int TGumpListModel::InsertSorted(int id)
{
    // For IDs 1, 5, 9, ID 6 goes to row 2. An ID already listed would be added again after itself,
    // so the browser inserts only when RowOf gave -1.
    const int row = int(std::upper_bound(m_ids.cbegin(), m_ids.cend(), id) - m_ids.cbegin());
    beginInsertRows({}, row, row);
    m_ids.insert(row, id);
    endInsertRows();
    return row;
}

int TGumpListModel::rowCount(const QModelIndex &parent) const
{
    // A flat list: only the root has rows.
    return parent.isValid() ? 0 : int(m_ids.size());
}

QVariant TGumpListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_ids.size())
        return {};
    const int id = m_ids.at(index.row());
    const bool free = m_free.contains(id);
    if (role == Qt::DisplayRole) {
        // 0x1F shows as "001F". The padding does not cut IDs of more than four digits.
        const QString hex = QString::number(id, 16).toUpper().rightJustified(4, u'0');
        return free ? hex + QStringLiteral(" (unused)") : hex;
    }
    if (role == Qt::ForegroundRole && free)
        return QColor(0x90, 0x90, 0x90);
    // The raw ID, for code that reads items rather than their text.
    if (role == Qt::UserRole)
        return id;
    return {};
}

Qt::ItemFlags TGumpListModel::flags(const QModelIndex &index) const
{
    // Every real row can be dragged; startDrag below decides whether a drag actually begins.
    return QAbstractListModel::flags(index) | (index.isValid() ? Qt::ItemIsDragEnabled : Qt::NoItemFlags);
}

QVariant TGumpListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (section == 0 && orientation == Qt::Horizontal && role == Qt::DisplayRole)
        return QStringLiteral("ID");
    return {};
}

TGumpList::TGumpList(QWidget *parent)
    : QTreeView(parent)
    , m_model(new TGumpListModel(this))
{
    setObjectName(QStringLiteral("lvGumps"));
    setModel(m_model);
    setRootIsDecorated(false);
    setUniformRowHeights(true);
    // Several rows can be selected, and the view only drags items out, never accepting drops.
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setDragEnabled(true);
    setDragDropMode(QAbstractItemView::DragOnly);
    header()->setSectionsClickable(false);
    header()->setStretchLastSection(true);
}

int TGumpList::SelectedId() const
{
    const QModelIndex current = currentIndex();
    // With several rows selected, the current row wins if it is selected. Otherwise the first row
    // the selection model lists is used, and -1 when nothing is selected.
    if (current.isValid() && selectionModel()->isSelected(current))
        return m_model->Ids().at(current.row());
    const QModelIndexList rows = selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : m_model->Ids().at(rows.constFirst().row());
}

QList<int> TGumpList::SelectedIds() const
{
    QList<int> ids;
    const QModelIndexList rows = selectionModel()->selectedRows();
    for (const QModelIndex &row : rows)
        ids.append(m_model->Ids().at(row.row()));
    // selectedRows promises no order, so the IDs are sorted ascending here.
    std::sort(ids.begin(), ids.end());
    return ids;
}

void TGumpList::SelectId(int id)
{
    const int row = m_model->RowOf(id);
    // An ID that is not listed clears the selection rather than leaving an unrelated row selected.
    if (row < 0) {
        selectionModel()->clearSelection();
        return;
    }
    const QModelIndex index = m_model->index(row);
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    scrollTo(index);
}

void TGumpList::SetListedIds(const QList<int> &ids, const QSet<int> &free)
{
    // The selected ID is read before the reset and selected again after it, if still listed;
    // otherwise SelectId clears the selection.
    const int current = SelectedId();
    m_model->SetIds(ids, free);
    if (current >= 0)
        SelectId(current);
}

int TGumpList::CurrentPosition() const
{
    const QModelIndex current = currentIndex();
    return current.isValid() ? current.row() : -1;
}

void TGumpList::SetCurrentPosition(int position)
{
    // Positions outside the rows are ignored.
    if (position < 0 || position >= m_model->rowCount())
        return;
    const QModelIndex index = m_model->index(position);
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    scrollTo(index);
}

bool TGumpList::LocateID(int id)
{
    const int row = m_model->RowOf(id);
    if (row < 0)
        return false;
    SetCurrentPosition(row);
    return true;
}

int TGumpList::GetSelectedType() const
{
    // Gives stGump only for a selected, used gump while a gump provider exists. Free slots or no
    // selection give stNone, which the Hues preview refuses as a drop.
    return SelectedId() >= 0 && !IsFree(SelectedId()) && MulManager && MulManager->GumpProvider() ? int(stGump) : int(stNone);
}

int TGumpList::GetSelectedBlock() const
{
    return SelectedId();
}

void TGumpList::GetSelectedItem(TSelectedItem &item)
{
    BrowserCommon::SelectedItem(MulManager ? MulManager->GumpProvider() : nullptr, SelectedId(), item);
}

void TGumpList::mousePressEvent(QMouseEvent *event)
{
    // Each press disarms any drag armed before it.
    m_pressed = false;
    const QModelIndex index = indexAt(event->position().toPoint());
    // The view must see every press: it emits doubleClicked only for the
    // item it saw pressed last, so a press kept from it loses the double-click.
    QTreeView::mousePressEvent(event);
    // A plain press on an item selects it at once (the view would wait for
    // the release on a selected item) and arms a drag, which the next move
    // with the button held starts at once, as in the grids.
    if (event->button() == Qt::LeftButton && event->modifiers() == Qt::NoModifier && index.isValid()) {
        selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        m_pressed = true;
    }
}

void TGumpList::mouseMoveEvent(QMouseEvent *event)
{
    // The first move with the button held starts the drag, without Qt's usual start distance.
    if (m_pressed && event->buttons().testFlag(Qt::LeftButton)) {
        m_pressed = false;
        startDrag(Qt::CopyAction);
        return;
    }
    QTreeView::mouseMoveEvent(event);
}

void TGumpList::mouseReleaseEvent(QMouseEvent *event)
{
    // A release without a move disarms the drag.
    m_pressed = false;
    QTreeView::mouseReleaseEvent(event);
}

void TGumpList::keyPressEvent(QKeyEvent *event)
{
    // Enter emits Activated only while an item is selected; otherwise the view handles the key.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && SelectedId() >= 0) {
        emit Activated();
        return;
    }
    QTreeView::keyPressEvent(event);
}

// Ignores the actions the view proposes. A drop target reads the dragged item through the
// ITileFactory calls above.
void TGumpList::startDrag(Qt::DropActions)
{
    // A free slot has nothing to drop.
    if (SelectedId() >= 0 && !IsFree(SelectedId()))
        Windowing::StartTileDrag(this);
}
