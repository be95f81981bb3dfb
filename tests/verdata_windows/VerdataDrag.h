// Drags under a real window system into the verdata editor and runs of the command-line tools (xvfb-run).
#pragma once

#include "UMain.h"
#include "UMulFilesModel.h"
#include "UMulFilesTree.h"
#include "UMulProvider.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QProcess>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <functional>
#include <memory>

namespace VerdataDrag {

// Drops over `target` at `at` from timers while `start` runs the blocking drag.
// Returns only after every timer of this drag has fired or been dropped, so
// that none of them reaches into the next drag.
inline void dropWhile(QWidget *target, QPoint at, const std::function<void()> &start)
{
    QObject timers;
    auto finished = std::make_shared<bool>(false);
    QTimer::singleShot(300, &timers, [=] { QTest::mouseMove(target, at - QPoint(5, 5)); });
    QTimer::singleShot(400, &timers, [=] { QTest::mouseMove(target, at); });
    QTimer::singleShot(500, &timers, [=] { QTest::mouseRelease(target, Qt::LeftButton, {}, at); });
    QTimer::singleShot(4000, &timers, [finished, target] {
        if (!*finished)
            QTest::keyClick(target->window()->windowHandle(), Qt::Key_Escape);
    });
    QElapsedTimer clock;
    clock.start();
    start();
    *finished = true;
    QTest::qWait(int(std::max<qint64>(50, 600 - clock.elapsed())));
}

// A press at `start` and two moves with the button held: what starts a drag
// in an item view's viewport and in the browsers' grids.
inline void pressAndMove(QWidget *surface, QPoint start)
{
    QTest::mousePress(surface, Qt::LeftButton, {}, start);
    for (const QPoint &moved : {start + QPoint(2, 0), start + QPoint(40, 0)}) {
        QMouseEvent move(QEvent::MouseMove, moved, surface->mapToGlobal(moved), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(surface, &move);
    }
}

inline void dragFromView(QAbstractItemView *view, QPoint start)
{
    pressAndMove(view->viewport(), start);
}

inline void dragTreeNode(TMulNode *node, QWidget *target, QPoint at)
{
    TMulFilesTree *tree = frmMain->vstMuls;
    const QModelIndex index = tree->Model()->IndexOf(node);
    tree->scrollTo(index);
    tree->SelectNode(node);
    QTest::qWait(50);
    const QPoint start = tree->visualRect(index).center();
    dropWhile(target, at, [&] { dragFromView(tree, start); });
}

struct TRun
{
    int Status;
    QByteArray Out;
    QByteArray Err;
};

inline TRun run(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(60000))
        return {-1, {}, "did not finish"};
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, p.readAllStandardOutput(), p.readAllStandardError()};
}

// Entry numbers in upper-case hexadecimal, as the display lines show them.
inline QString hex(int v)
{
    return QString::number(v, 16).toUpper();
}

// The first used entry at or after `from` (within 0x4000 entries); -1 when none.
inline int firstUsed(TIndexedMulProvider *provider, int from)
{
    for (int id = from; id < from + 0x4000; ++id) {
        if (provider->Exists(id))
            return id;
    }
    return -1;
}

} // namespace VerdataDrag
