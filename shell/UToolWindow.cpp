// Docks by name and the position rules of the tool windows.
#include "UToolWindow.h"

#include <QLayout>
#include <QMainWindow>
#include <QMoveEvent>

#include <algorithm>
#include <set>

namespace {
bool isVerticalArea(Qt::DockWidgetArea area)
{
    return area == Qt::LeftDockWidgetArea || area == Qt::RightDockWidgetArea;
}
} // namespace

TDock::TDock(const QString &name, Qt::DockWidgetArea area, QMainWindow *frame)
    : QObject(frame)
    , m_area(area)
    , m_frame(frame)
{
    setObjectName(name);
}

TToolWindow::TToolWindow(const QString &name, const QString &caption, QMainWindow *frame)
    : QDockWidget(caption, frame)
    , m_frame(frame)
{
    setObjectName(name);
}

TDock *TToolWindow::CurrentDock() const
{
    if (isFloating() || !m_frame)
        return nullptr;
    const Qt::DockWidgetArea area = m_frame->dockWidgetArea(const_cast<TToolWindow *>(this));
    const QList<TDock *> docks = m_frame->findChildren<TDock *>(Qt::FindDirectChildrenOnly);
    for (TDock *dock : docks) {
        if (dock->Area() == area)
            return dock;
    }
    return nullptr;
}

void TToolWindow::SetCurrentDock(TDock *dock)
{
    if (!dock) {
        if (CanFloat() && !isFloating()) {
            const QPoint position = m_floatingPos;
            setFloating(true);
            move(position);
        }
        return;
    }
    if (!isAreaAllowed(dock->Area()))
        return;
    setFloating(false);
    arrangeDock(dock->Area());
}

QList<TToolWindow *> TToolWindow::dockedIn(Qt::DockWidgetArea area) const
{
    QList<TToolWindow *> result;
    const QList<TToolWindow *> all = m_frame->findChildren<TToolWindow *>();
    for (TToolWindow *w : all) {
        if (!w->isFloating() && m_frame->dockWidgetArea(w) == area)
            result.append(w);
    }
    return result;
}

// Line across the dock: x for the side docks, y for top and bottom.
int TToolWindow::lineCoordinate() const
{
    const Qt::DockWidgetArea area = m_frame->dockWidgetArea(const_cast<TToolWindow *>(this));
    return isVerticalArea(area) ? geometry().x() : geometry().y();
}

int TToolWindow::axisCoordinate() const
{
    const Qt::DockWidgetArea area = m_frame->dockWidgetArea(const_cast<TToolWindow *>(this));
    return isVerticalArea(area) ? geometry().y() : geometry().x();
}

int TToolWindow::DockRow() const
{
    const TDock *dock = CurrentDock();
    if (!dock)
        return m_wantedRow;
    std::set<int> lines;
    for (const TToolWindow *w : dockedIn(dock->Area()))
        lines.insert(w->lineCoordinate());
    const int mine = lineCoordinate();
    int row = int(std::distance(lines.begin(), lines.find(mine)));
    // Right and bottom docks count their lines from the frame's edge inwards.
    if (dock->Area() == Qt::RightDockWidgetArea || dock->Area() == Qt::BottomDockWidgetArea)
        row = int(lines.size()) - 1 - row;
    return row;
}

int TToolWindow::DockPos() const
{
    const TDock *dock = CurrentDock();
    if (!dock)
        return m_wantedPos;
    int start = axisCoordinate();
    for (const TToolWindow *w : dockedIn(dock->Area()))
        start = std::min(start, w->axisCoordinate());
    return axisCoordinate() - start;
}

void TToolWindow::SetDockPos(int pos)
{
    m_wantedPos = pos;
    if (const TDock *dock = CurrentDock())
        arrangeDock(dock->Area());
}

void TToolWindow::SetDockRow(int row)
{
    m_wantedRow = row;
    if (const TDock *dock = CurrentDock())
        arrangeDock(dock->Area());
}

// Re-adds every tool window of the dock in (Row, Pos) order: QMainWindow has
// no notion of rows, only of the order and direction in which widgets were added.
void TToolWindow::arrangeDock(Qt::DockWidgetArea area)
{
    // Rows and positions are read from geometry, which a pending relayout
    // (from the previous call) would leave stale.
    m_frame->layout()->activate();
    QList<TToolWindow *> members = dockedIn(area);
    if (!members.contains(this))
        members.append(this);
    for (TToolWindow *w : members) {
        if (w != this) {
            w->m_wantedRow = w->DockRow();
            w->m_wantedPos = w->DockPos();
        }
    }
    // QMainWindow puts a new line of the right and bottom docks outside the
    // existing ones; their outermost row 0 must therefore be added last.
    const bool outward = area == Qt::RightDockWidgetArea || area == Qt::BottomDockWidgetArea;
    std::stable_sort(members.begin(), members.end(), [outward](const TToolWindow *a, const TToolWindow *b) {
        if (a->m_wantedRow != b->m_wantedRow)
            return outward ? a->m_wantedRow > b->m_wantedRow : a->m_wantedRow < b->m_wantedRow;
        return a->m_wantedPos < b->m_wantedPos;
    });
    const Qt::Orientation along = isVerticalArea(area) ? Qt::Vertical : Qt::Horizontal;
    const Qt::Orientation across = along == Qt::Vertical ? Qt::Horizontal : Qt::Vertical;
    TToolWindow *previous = nullptr;
    for (TToolWindow *w : members) {
        const bool hidden = w->isHidden();
        if (!previous)
            m_frame->addDockWidget(area, w, along);
        else if (previous->m_wantedRow == w->m_wantedRow)
            m_frame->splitDockWidget(previous, w, along);
        else
            m_frame->addDockWidget(area, w, across);
        w->setHidden(hidden);
        previous = w;
    }
    m_frame->layout()->activate();
}

QPoint TToolWindow::FloatingPosition() const
{
    return isFloating() ? pos() : m_floatingPos;
}

void TToolWindow::SetFloatingPosition(const QPoint &position)
{
    m_floatingPos = position;
    if (isFloating())
        move(position);
}

void TToolWindow::moveEvent(QMoveEvent *event)
{
    QDockWidget::moveEvent(event);
    if (isFloating())
        m_floatingPos = pos();
}
