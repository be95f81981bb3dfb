// The verdata editor's list box: display lines, drag source and drop target.
#include "UVerdataListBox.h"

#include "UVerdataEntries.h"
#include "UWindowing.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>

// The entry list is only referenced, so it must outlive the box. ExtendedSelection allows several
// rows to be selected for deletion, while drags still carry only the current row.
TVerdataListBox::TVerdataListBox(const TVerdataEntryList &list, QWidget *parent)
    : QListWidget(parent)
    , m_list(list)
{
    setObjectName(QStringLiteral("lbContent"));
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setDragEnabled(true);
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    setDropIndicatorShown(false);
    setUniformItemSizes(true);
}

// Updates are held off while the box is rebuilt from the list's lines. The current row is then
// clamped to the new count: row 5 with 3 lines left becomes row 2. NoUpdate moves the focus
// without changing the selection.
void TVerdataListBox::Refresh()
{
    const int row = currentRow();
    setUpdatesEnabled(false);
    clear();
    addItems(m_list.Lines());
    setUpdatesEnabled(true);
    if (count() > 0 && row >= 0)
        setCurrentRow(std::min(row, count() - 1), QItemSelectionModel::NoUpdate);
}

// The current row may be -1 when no row is current, and it is passed to the list as it is.
int TVerdataListBox::GetSelectedType() const
{
    return m_list.SelectedType(currentRow());
}

int TVerdataListBox::GetSelectedBlock() const
{
    return m_list.SelectedBlock(currentRow());
}

void TVerdataListBox::GetSelectedItem(TSelectedItem &item)
{
    m_list.SelectedItem(currentRow(), item);
}

// A drag from this box itself is refused, so dragging a line within the list never duplicates it.
// Only selected types from stArt to stTileData are accepted.
bool TVerdataListBox::Accepts(ITileFactory *source) const
{
    if (!source || source == static_cast<const ITileFactory *>(this))
        return false;
    const int type = source->GetSelectedType();
    return type >= stArt && type <= stTileData;
}

// Drags without URLs give an empty list, and URLs that are not local files are skipped.
QStringList TVerdataListBox::droppedFiles(const QDropEvent *event)
{
    QStringList files;
    if (!event->mimeData() || !event->mimeData()->hasUrls())
        return files;
    for (const QUrl &url : event->mimeData()->urls()) {
        if (url.isLocalFile())
            files << url.toLocalFile();
    }
    return files;
}

// The supported actions are ignored, and a drag starts only when a row is current.
void TVerdataListBox::startDrag(Qt::DropActions)
{
    if (currentRow() >= 0)
        Windowing::StartTileDrag(this);
}

// Enter and move apply the same test, so the cursor's verdict does not change while the drag
// crosses the box.
void TVerdataListBox::dragEnterEvent(QDragEnterEvent *event)
{
    if (Accepts(Windowing::DragTileFactory(event)) || !droppedFiles(event).isEmpty())
        event->acceptProposedAction();
    else
        event->ignore();
}

void TVerdataListBox::dragMoveEvent(QDragMoveEvent *event)
{
    if (Accepts(Windowing::DragTileFactory(event)) || !droppedFiles(event).isEmpty())
        event->acceptProposedAction();
    else
        event->ignore();
}

// Dropped files are checked first. A drag carrying local files is reported as files even if it
// also offers a tile source.
void TVerdataListBox::dropEvent(QDropEvent *event)
{
    const QStringList files = droppedFiles(event);
    if (!files.isEmpty()) {
        event->acceptProposedAction();
        emit filesDropped(files);
        return;
    }
    ITileFactory *source = Windowing::DragTileFactory(event);
    if (!Accepts(source)) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    emit tileDropped(source);
}
