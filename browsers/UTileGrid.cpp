// An owner-drawn grid of equal picture cells over a list of entry IDs.
#include "UTileGrid.h"

#include "UBrowserCommon.h"
#include "UMulError.h"

#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <algorithm>

namespace {
// Scaled pictures kept for redraws: several screens of cells at most.
constexpr int CachedCells = 1024;
} // namespace

// The vertical scroll bar is always shown, so the viewport width and the column count taken from
// it stay the same whether or not the list overflows; its value counts whole rows, not pixels.
TTileGrid::TTileGrid(int cellSize, QWidget *parent)
    : QAbstractScrollArea(parent)
    , m_cellSize(cellSize)
    , m_cache(CachedCells)
{
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setAutoFillBackground(true);
    QPalette p = viewport()->palette();
    p.setColor(QPalette::Window, Qt::white);
    viewport()->setPalette(p);
    // A single step of 1 scrolls one row of cells per arrow click.
    verticalScrollBar()->setSingleStep(1);
}

void TTileGrid::SetIds(const QList<int> &ids)
{
    m_ids = ids;
    // A new list drops any range selection, and relayout then puts the current cell back inside
    // it.
    m_anchor = -1;
    relayout();
}

int TTileGrid::ColumnCount() const
{
    // Only whole cells count, and a viewport narrower than one cell still gets one column.
    return std::max(1, viewport()->width() / m_cellSize);
}

int TTileGrid::RowCount() const
{
    // This always adds one row: 8 IDs in 4 columns give 3 rows, so the grid can end in an empty
    // row whose cells give CurrentId -1.
    return int(m_ids.size()) / ColumnCount() + 1;
}

int TTileGrid::CurrentId() const
{
    const int position = CurrentPosition();
    // The current cell may lie past the list's end (empty trailing cells), which reads as no ID.
    return position < m_ids.size() ? m_ids.at(position) : -1;
}

void TTileGrid::SetCurrentCell(int column, int row)
{
    const int columns = ColumnCount();
    // Both coordinates are clamped into the grid, so callers may pass out-of-range cells.
    m_column = std::clamp(column, 0, columns - 1);
    m_row = std::clamp(row, 0, RowCount() - 1);
    m_anchor = -1;
    ensureVisible(m_row);
    viewport()->update();
    emit CurrentChanged();
}

void TTileGrid::SetCurrentPosition(int position)
{
    const int columns = ColumnCount();
    // Example: position 11 with 5 columns is column 1 of row 2.
    SetCurrentCell(position % columns, position / columns);
}

bool TTileGrid::LocateID(int id)
{
    const qsizetype position = m_ids.indexOf(id);
    if (position < 0)
        return false;
    SetCurrentPosition(int(position));
    return true;
}

QList<int> TTileGrid::SelectedIds() const
{
    const int current = CurrentPosition();
    const int anchor = m_anchor < 0 ? current : m_anchor;
    const int first = std::min(anchor, current);
    // The end is trimmed to the last listed ID, so a range reaching into empty cells keeps only
    // real IDs, and an empty cell with no anchor gives an empty list.
    const int last = std::min(std::max(anchor, current), int(m_ids.size()) - 1);
    return first <= last ? m_ids.mid(first, last - first + 1) : QList<int>();
}

void TTileGrid::SetListedIds(const QList<int> &ids, const QSet<int> &free)
{
    m_showFree = !free.isEmpty();
    // Cached cells of slots entering or leaving the free set are dropped, because a free slot is
    // cached as an empty cell and a listed entry as a picture.
    for (int id : std::as_const(free))
        m_cache.remove(id);
    for (int id : std::as_const(m_free))
        m_cache.remove(id);
    m_free = free;
    SetIds(ids);
}

void TTileGrid::ApplyChange(int id, bool exists)
{
    m_cache.remove(id);
    if (exists) {
        m_free.remove(id);
        if (!m_ids.contains(id)) {
            // The new ID goes in before the first larger one, which keeps the list ascending if it
            // already was.
            const auto larger = std::find_if(m_ids.begin(), m_ids.end(), [id](int listed) { return listed > id; });
            m_ids.insert(larger - m_ids.begin(), id);
        }
    } else if (m_showFree && m_ids.contains(id)) {
        m_free.insert(id);
    } else {
        m_ids.removeAll(id);
    }
    relayout();
}

void TTileGrid::Invalidate(int id)
{
    // A negative ID clears every cached picture.
    if (id < 0)
        m_cache.clear();
    else
        m_cache.remove(id);
    viewport()->update();
}

QString TTileGrid::CurrentError() const
{
    const int id = CurrentId();
    if (id < 0)
        return {};
    // cell() fills the cache on a miss, so it is not const.
    const TCell *c = const_cast<TTileGrid *>(this)->cell(id);
    return c ? c->Error : QString();
}

QRect TTileGrid::CellRect(int column, int row) const
{
    // The y coordinate is relative to the top visible row, so rows scrolled above the view get
    // negative coordinates.
    return QRect(column * m_cellSize, (row - TopRow()) * m_cellSize, m_cellSize, m_cellSize);
}

QPoint TTileGrid::CellAt(const QPoint &point) const
{
    const int columns = ColumnCount();
    // Points in the part of the viewport right of the last whole column hit no cell.
    if (point.x() < 0 || point.y() < 0 || point.x() >= columns * m_cellSize)
        return {-1, -1};
    const int row = TopRow() + point.y() / m_cellSize;
    if (row >= RowCount())
        return {-1, -1};
    return {point.x() / m_cellSize, row};
}

int TTileGrid::TopRow() const
{
    return verticalScrollBar()->value();
}

int TTileGrid::GetSelectedType() const
{
    // Empty cells, free slots and grids without a selection provider report stNone.
    return CurrentId() >= 0 && !IsFree(CurrentId()) && SelectionProvider() ? int(SelectionType()) : int(stNone);
}

int TTileGrid::GetSelectedBlock() const
{
    return CurrentId();
}

void TTileGrid::GetSelectedItem(TSelectedItem &item)
{
    BrowserCommon::SelectedItem(SelectionProvider(), CurrentId(), item);
}

const TTileGrid::TCell *TTileGrid::cell(int id)
{
    if (const TCell *cached = m_cache.object(id))
        return cached;
    // The cache owns each cell once inserted, so the result is read back from the cache and not
    // from c.
    auto *c = new TCell;
    // A free slot has no entry to decode.
    if (m_free.contains(id)) {
        m_cache.insert(id, c);
        return m_cache.object(id);
    }
    try {
        const QImage picture = Picture(id);
        if (!picture.isNull()) {
            // Fitted into the cell with its proportions kept, so a tall item
            // is not squashed; square pictures fill the cell.
            c->Thumb = picture.scaled(m_cellSize - 1, m_cellSize - 1, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        }
    } catch (const EMulError &e) {
        // A failed decode is kept as the cell's error, so it is drawn as a red cross and not
        // retried until the cell leaves the cache.
        c->Error = e.message();
    }
    m_cache.insert(id, c);
    return m_cache.object(id);
}

void TTileGrid::relayout()
{
    // The remembered position is taken with the column count the grid was
    // drawn with, then placed again with the new one.
    int position = m_row * m_layoutColumns + m_column;
    // A position past a shortened list starts over at the first cell.
    if (position >= m_ids.size())
        position = 0;
    m_layoutColumns = ColumnCount();
    updateScrollBar();
    // Example: row 2, column 1 with 5 columns is position 11; with 4 columns it becomes row 2,
    // column 3.
    m_row = position / m_layoutColumns;
    m_column = position % m_layoutColumns;
    if (m_anchor >= m_ids.size())
        m_anchor = -1;
    ensureVisible(m_row);
    viewport()->update();
    emit CurrentChanged();
}

void TTileGrid::updateScrollBar()
{
    const int visible = std::max(1, viewport()->height() / m_cellSize);
    verticalScrollBar()->setPageStep(visible);
    // Example: 100 IDs in 10 columns make 11 rows; with 4 visible rows the bar runs from 0 to 7.
    verticalScrollBar()->setRange(0, std::max(0, RowCount() - visible));
}

void TTileGrid::ensureVisible(int row)
{
    const int visible = std::max(1, viewport()->height() / m_cellSize);
    QScrollBar *bar = verticalScrollBar();
    if (row < bar->value())
        bar->setValue(row);
    else if (row >= bar->value() + visible)
        bar->setValue(row - visible + 1);
}

int TTileGrid::visibleRows() const
{
    // One more row covers a partly visible row at the bottom.
    return viewport()->height() / m_cellSize + 1;
}

void TTileGrid::moveTo(int position, bool extend)
{
    const int columns = ColumnCount();
    // The last allowed position is the end of the last row, so keyboard moves can land on the
    // empty trailing cells.
    const int last = RowCount() * columns - 1;
    position = std::clamp(position, 0, last);
    const int before = CurrentPosition();
    // The first extending move anchors the range at the cell it started from; any plain move ends
    // the range.
    if (extend && m_anchor < 0)
        m_anchor = before;
    else if (!extend)
        m_anchor = -1;
    m_row = position / columns;
    m_column = position % columns;
    ensureVisible(m_row);
    viewport()->update();
    emit CurrentChanged();
}

void TTileGrid::paintEvent(QPaintEvent *)
{
    QPainter painter(viewport());
    const int columns = ColumnCount();
    const int top = TopRow();
    // Rows are clipped to those left below the top row.
    const int rows = std::min(visibleRows(), RowCount() - top);
    const QList<int> selected = SelectedIds();
    // A single selected cell gets no fill; only the red frame shows it.
    const bool range = selected.size() > 1;
    const int current = CurrentPosition();
    const int anchor = m_anchor < 0 ? current : m_anchor;
    const int first = std::min(anchor, current);
    const int lastSelected = std::max(anchor, current);
    painter.setPen(QColor(0xC0, 0xC0, 0xC0));
    for (int r = 0; r <= rows; ++r)
        painter.drawLine(0, r * m_cellSize - 1, columns * m_cellSize - 1, r * m_cellSize - 1);
    for (int c = 1; c <= columns; ++c)
        painter.drawLine(c * m_cellSize - 1, 0, c * m_cellSize - 1, rows * m_cellSize - 1);
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            const int position = (top + r) * columns + c;
            if (position >= m_ids.size())
                break;
            const QRect rect = CellRect(c, top + r).adjusted(0, 0, -1, -1);
            if (range && position >= first && position <= lastSelected)
                painter.fillRect(rect, QColor(0xCC, 0xE0, 0xFF));
            const int id = m_ids.at(position);
            if (m_free.contains(id)) {
                painter.setPen(QColor(0x90, 0x90, 0x90));
                // A free slot shows its ID as grey text in place of a picture.
                painter.drawText(rect, Qt::AlignCenter, BrowserCommon::Hex(id));
                continue;
            }
            const TCell *shown = cell(id);
            if (!shown->Error.isEmpty()) {
                painter.setPen(QPen(Qt::red, 2));
                painter.drawLine(rect.topLeft() + QPoint(6, 6), rect.bottomRight() - QPoint(6, 6));
                painter.drawLine(rect.topRight() + QPoint(-6, 6), rect.bottomLeft() + QPoint(6, -6));
            } else if (!shown->Thumb.isNull()) {
                const QSize size = shown->Thumb.size();
                // The thumbnail is centred, since aspect-kept scaling can leave it narrower or
                // shorter than the cell.
                painter.drawImage(rect.x() + (rect.width() - size.width()) / 2, rect.y() + (rect.height() - size.height()) / 2,
                                  shown->Thumb);
            }
        }
    }
    // The frame is drawn even on an empty trailing cell, and only while its row is on screen.
    if (m_row >= top && m_row < top + rows + 1) {
        painter.setPen(QColor(255, 0, 0));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(CellRect(m_column, m_row).adjusted(0, 0, -2, -2));
    }
}

void TTileGrid::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    relayout();
}

void TTileGrid::showEvent(QShowEvent *event)
{
    QAbstractScrollArea::showEvent(event);
    relayout();
}

void TTileGrid::mousePressEvent(QMouseEvent *event)
{
    const QPoint at = CellAt(event->position().toPoint());
    if (event->button() == Qt::LeftButton) {
        if (at.x() >= 0)
            moveTo(at.y() * ColumnCount() + at.x(), event->modifiers().testFlag(Qt::ShiftModifier));
        // A drag can only start from a press on a cell.
        m_pressed = at.x() >= 0;
    }
    event->accept();
}

void TTileGrid::mouseMoveEvent(QMouseEvent *event)
{
    // Dragging starts at once, without a distance threshold.
    if (m_pressed && event->buttons().testFlag(Qt::LeftButton)) {
        // The flag is cleared first so one press starts at most one drag.
        m_pressed = false;
        StartDrag();
    }
}

void TTileGrid::mouseReleaseEvent(QMouseEvent *)
{
    m_pressed = false;
}

void TTileGrid::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && CellAt(event->position().toPoint()).x() >= 0)
        emit Activated();
}

void TTileGrid::keyPressEvent(QKeyEvent *event)
{
    const int columns = ColumnCount();
    const int position = CurrentPosition();
    const bool extend = event->modifiers().testFlag(Qt::ShiftModifier);
    // A page moves by the number of whole visible rows, in cells.
    const int page = std::max(1, viewport()->height() / m_cellSize) * columns;
    switch (event->key()) {
    case Qt::Key_Left:
        return moveTo(position - 1, extend);
    case Qt::Key_Right:
        return moveTo(position + 1, extend);
    case Qt::Key_Up:
        return moveTo(position - columns, extend);
    case Qt::Key_Down:
        return moveTo(position + columns, extend);
    case Qt::Key_PageUp:
        return moveTo(position - page, extend);
    case Qt::Key_PageDown:
        return moveTo(position + page, extend);
    case Qt::Key_Home:
        return moveTo(0, extend);
    case Qt::Key_End:
        // End goes to the last listed ID, not to the end of the last row.
        return moveTo(std::max(0, int(m_ids.size()) - 1), extend);
    case Qt::Key_Return:
    case Qt::Key_Enter:
        emit Activated();
        return;
    default:
        QAbstractScrollArea::keyPressEvent(event);
    }
}

void TTileGrid::scrollContentsBy(int, int)
{
    // Painting reads the top row from the scroll bar, so a full repaint replaces pixel scrolling.
    viewport()->update();
}
