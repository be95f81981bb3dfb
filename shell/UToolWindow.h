// Named docks and dockable tool windows whose place can be read and set.
#pragma once

#include <QDockWidget>
#include <QPoint>

class QMainWindow;

// One side of the frame (TBDock1 top, TBDock2 right, TBDock3 bottom, TBDock4
// left), found by name when a layout is restored.
class TDock : public QObject
{
    Q_OBJECT
public:
    TDock(const QString &name, Qt::DockWidgetArea area, QMainWindow *frame);

    Qt::DockWidgetArea Area() const { return m_area; }
    QMainWindow *Frame() const { return m_frame; }

private:
    Qt::DockWidgetArea m_area;
    QMainWindow *m_frame;
};

// A dockable tool window. Row is the line of the dock it sits in (0 nearest
// the frame's edge), Pos its offset in pixels along that line; restoring
// places tool windows of one dock in (Row, Pos) order.
class TToolWindow : public QDockWidget
{
    Q_OBJECT
public:
    TToolWindow(const QString &name, const QString &caption, QMainWindow *frame);

    // Null while floating.
    TDock *CurrentDock() const;
    // Docks into `dock` (if this tool window may go there) or floats for null.
    void SetCurrentDock(TDock *dock);
    int DockPos() const;
    int DockRow() const;
    void SetDockPos(int pos);
    void SetDockRow(int row);
    // Where the window sits (or would sit) when floating.
    QPoint FloatingPosition() const;
    void SetFloatingPosition(const QPoint &position);
    bool CanFloat() const { return features().testFlag(DockWidgetFloatable); }

protected:
    void moveEvent(QMoveEvent *event) override;

private:
    void arrangeDock(Qt::DockWidgetArea area);
    QList<TToolWindow *> dockedIn(Qt::DockWidgetArea area) const;
    int lineCoordinate() const;
    int axisCoordinate() const;

    QMainWindow *m_frame;
    QPoint m_floatingPos{100, 100};
    int m_wantedPos = 0;
    int m_wantedRow = 0;
};
