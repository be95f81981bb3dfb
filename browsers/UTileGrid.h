// An owner-drawn grid of equal picture cells over a list of entry IDs.
#pragma once

#include "UBrowserFind.h"
#include "USelectedItem.h"

#include <QAbstractScrollArea>
#include <QCache>
#include <QImage>
#include <QList>
#include <QSet>

class TIndexedMulProvider;

// Cells are laid out row by row: list position = row x column count +
// column. Only the rows on screen are decoded; scaled cell pictures are kept
// in a bounded cache, so memory does not grow with the rows scrolled past.
// A grid narrower than one cell still has one column.
// As a selection interface it answers the subclass's type code while its
// current cell shows an ID and the subclass's provider is loaded.
class TTileGrid : public QAbstractScrollArea, public ITileFactory, public IFindView
{
    Q_OBJECT
public:
    TTileGrid(int cellSize, QWidget *parent = nullptr);

    int CellSize() const { return m_cellSize; }
    const QList<int> &Ids() const override { return m_ids; }
    // Replaces the list and lays the grid out again, keeping the current
    // position (0 when it lies beyond the new list).
    void SetIds(const QList<int> &ids);

    int ColumnCount() const;
    int RowCount() const;
    int CurrentRow() const { return m_row; }
    int CurrentColumn() const { return m_column; }
    int CurrentPosition() const override { return m_row * ColumnCount() + m_column; }
    // The ID at the current position, or -1 beyond the list.
    int CurrentId() const override;
    void SetCurrentCell(int column, int row);
    void SetCurrentPosition(int position) override;
    // Makes the ID's first cell current; false (and nothing changes) when unlisted.
    bool LocateID(int id) override;
    // IDs from the range anchor to the current cell in list order (the
    // current ID alone without a range); empty beyond the list.
    QList<int> SelectedIds() const;

    // The change rule of the browsers: a saved entry that exists is inserted
    // before the first larger listed ID unless listed already (appended when
    // larger than all); one that no longer exists is removed.
    void ApplyChange(int id, bool exists);
    // Free slots: IDs listed among the used ones but drawn as empty cells
    // with their number. While shown, a removed entry stays as a free slot.
    void SetListedIds(const QList<int> &ids, const QSet<int> &free) override;
    bool IsFree(int id) const override { return m_free.contains(id); }
    // Drops the cached cell of `id` (or every cell) and repaints.
    void Invalidate(int id = -1);
    // The reason the current cell could not be drawn, or empty.
    QString CurrentError() const;
    // The rectangle of a cell in viewport coordinates.
    QRect CellRect(int column, int row) const;
    // The cell at a viewport point (column, row); (-1, -1) outside the cells.
    QPoint CellAt(const QPoint &point) const;
    int TopRow() const;

    int GetSelectedType() const override;
    int GetSelectedBlock() const override;
    // ID, index entry and block of the current cell (owned by the caller);
    // all empty without a selection or when the entry cannot be read.
    void GetSelectedItem(TSelectedItem &item) override;

signals:
    void CurrentChanged();
    void Activated();

protected:
    // The full picture of `id`; EMulError when its entry cannot be decoded.
    virtual QImage Picture(int id) = 0;
    // Called on a move with the left button held over the grid.
    virtual void StartDrag() {}
    // What the selection interface reads the current cell from; a grid
    // without one answers no selection.
    virtual TIndexedMulProvider *SelectionProvider() const { return nullptr; }
    virtual TSelectedType SelectionType() const { return stNone; }

    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    struct TCell
    {
        QImage Thumb;
        QString Error;
    };
    const TCell *cell(int id);
    void relayout();
    void updateScrollBar();
    void ensureVisible(int row);
    void moveTo(int position, bool extend);
    int visibleRows() const;

    int m_cellSize;
    QList<int> m_ids;
    int m_row = 0;
    int m_column = 0;
    int m_anchor = -1; // list position where a range started; -1 for none
    int m_layoutColumns = 1;
    bool m_pressed = false;
    QCache<int, TCell> m_cache;
    QSet<int> m_free;
    bool m_showFree = false;
};
