// Drag and drop from the "Mul Files" tree into another window (needs a real display: xvfb-run).
#include "DataFile.h"
#include "ShellFixture.h"
#include "UApplication.h"
#include "UData.h"
#include "UMain.h"
#include "UMulFilesModel.h"
#include "UMulFilesTree.h"
#include "UWindowing.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QGuiApplication>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <xcb/xcb.h>

namespace {

// A drop target as the verdata editor and the wizard build theirs: it asks the
// drag source for the selection interface and takes a copy on the drop.
class TDropTarget : public QWidget
{
    Q_OBJECT
public:
    // Accepting drops is required for Qt to deliver any of the drag events below to this widget.
    TDropTarget() { setAcceptDrops(true); }
    // These are counters the test reads after the drag; -1 in DroppedId and DroppedType means no
    // drop reached dropEvent.
    int Entered = 0;
    int DroppedId = -1;
    int DroppedType = -1;
    bool HadBlock = false;

protected:
    // Each enter bumps Entered. The drag is accepted only when the source offers a selection
    // interface whose selected type is nonzero, so a drag with nothing selected is refused here.
    void dragEnterEvent(QDragEnterEvent *event) override
    {
        ++Entered;
        ITileFactory *factory = Windowing::DragTileFactory(event);
        if (factory && factory->GetSelectedType() != 0)
            event->acceptProposedAction();
    }
    // Accepting every move keeps the drop allowed while the cursor crosses the widget.
    void dragMoveEvent(QDragMoveEvent *event) override { event->acceptProposedAction(); }
    void dropEvent(QDropEvent *event) override
    {
        // Without a selection interface the drop is left unaccepted, and the fields keep their
        // initial values.
        ITileFactory *factory = Windowing::DragTileFactory(event);
        if (!factory)
            return;
        DroppedType = factory->GetSelectedType();
        TSelectedItem item;
        // The factory fills the item; only its ID and whether its Block is set are kept before
        // Release is called on it.
        factory->GetSelectedItem(item);
        DroppedId = item.ID;
        HadBlock = item.Block != nullptr;
        item.Release();
        event->acceptProposedAction();
    }
};

} // namespace

class TestShellDragDrop : public QObject
{
    Q_OBJECT

private slots:
    void treeDragReachesSelectionInterface()
    {
        // Any message during start-up is answered Ok at once, so no dialog waits for a click.
        Windowing::SetMessageHandler([](Windowing::TMessageKind, const QString &, const QString &, Windowing::TMessageButtons) {
            return Windowing::TMessageResult::Ok;
        });
        QTemporaryDir dir;
        const QString settingsPath = dir.filePath(QStringLiteral("t.dat"));
        {
            // The inner scope ends the settings object before TdmMain opens the same file.
            TDataFile settings(settingsPath);
            ShellFixture::WritePaths(settings, ShellFixture::WriteClient(dir.path()));
        }
        TdmMain data(settingsPath, {});
        data.CreateForms();
        QVERIFY(QTest::qWaitForWindowExposed(frmMain));

        TMulFilesTree *tree = frmMain->vstMuls;
        // This picks entry 0x10 of the first group under the static tiles node. The tree is
        // scrolled and the node selected so that the press below lands on a visible, selected row.
        TMulNode *tile = frmMain->StaticTilesNode()->Children[0]->Children[0x10].get();
        const QModelIndex index = tree->Model()->IndexOf(tile);
        tree->scrollTo(index);
        tree->SelectNode(tile);
        // A short wait lets the view lay out the scrolled row before its rectangle is read.
        QTest::qWait(50);
        const QPoint start = tree->visualRect(index).center();

        TDropTarget target;
        target.resize(200, 200);
        // Placing the target to the right of the main window keeps it clear of the tree, so the
        // synthetic release hits the target and not the source.
        target.move(frmMain->geometry().topRight() + QPoint(20, 0));
        target.show();
        QVERIFY(QTest::qWaitForWindowExposed(&target));
        const QPoint c = target.rect().center();

        bool finished = false;
        // These timers fire inside the event loop that QDrag::exec runs. At 300 and 400 ms the
        // cursor moves onto the target's centre, and at 500 ms the button is released there to
        // drop. Parenting them to target discards any that have not fired when target is
        // destroyed.
        QTimer::singleShot(300, &target, [&] { QTest::mouseMove(&target, c - QPoint(5, 5)); });
        QTimer::singleShot(400, &target, [&] { QTest::mouseMove(&target, c); });
        QTimer::singleShot(500, &target, [&] { QTest::mouseRelease(&target, Qt::LeftButton, {}, c); });
        // If the drag is still running after four seconds, Escape cancels it, so the test fails on
        // the comparisons instead of hanging.
        QTimer::singleShot(4000, &target, [&] {
            if (!finished)
                QTest::keyClick(target.windowHandle(), Qt::Key_Escape);
        });
        QTest::mousePress(tree->viewport(), Qt::LeftButton, {}, start);
        // Moves with the button held: the first arms the view's drag, the second
        // starts it; QDrag::exec then blocks until the timers above have dropped.
        for (const QPoint &moved : {start + QPoint(2, 0), start + QPoint(40, 0)}) {
            QMouseEvent move(QEvent::MouseMove, moved, tree->viewport()->mapToGlobal(moved), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(tree->viewport(), &move);
        }
        // This is reached only once exec has returned, and it stops the Escape timer from sending
        // its key.
        finished = true;

        // QTRY_COMPARE polls so the drop has time to arrive; 0x4010 is the ID the factory must
        // report for the tile selected above.
        QTRY_COMPARE(target.DroppedId, 0x4010);
        QVERIFY(target.Entered > 0);
        QCOMPARE(target.DroppedType, 4);
        QVERIFY(target.HadBlock);
    }

    // What the window system shows as the frame's title, not what Qt was told.
    void maximisedChildNamesTheProgramOnce()
    {
        QTemporaryDir dir;
        const QString settingsPath = dir.filePath(QStringLiteral("t.dat"));
        {
            TDataFile settings(settingsPath);
            ShellFixture::WritePaths(settings, ShellFixture::WriteClient(dir.path()));
        }
        TdmMain data(settingsPath, {});
        data.CreateForms();
        QVERIFY(QTest::qWaitForWindowExposed(frmMain));
        QCOMPARE(shownTitle(frmMain), QStringLiteral("UO Tessarine"));
        auto *child = new QWidget;
        child->setWindowTitle(QStringLiteral("Map Editor - map2.mul"));
        frmMain->AddChildWindow(child)->showMaximized();
        // The native title can lag behind the one Qt holds, so Qt's title is polled first and then
        // the one the window system shows.
        QTRY_COMPARE(frmMain->windowTitle(), QStringLiteral("UO Tessarine - [Map Editor - map2.mul]"));
        QTRY_COMPARE(shownTitle(frmMain), QStringLiteral("UO Tessarine - [Map Editor - map2.mul]"));
    }

private:
    // This reads _NET_WM_NAME from the X server for the window's native handle. Off X11 it returns
    // a fixed text that matches no expected title, so the comparisons fail rather than pass.
    static QString shownTitle(QWidget *window)
    {
        auto *x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
        if (!x11)
            return QStringLiteral("(not on X11)");
        xcb_connection_t *c = x11->connection();
        // The lambda interns an atom by name, creating it if absent. A failed request gives
        // XCB_ATOM_NONE, and the reply is released with free.
        const auto atom = [c](const char *name) {
            xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, quint16(strlen(name)), name), nullptr);
            const xcb_atom_t a = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
            free(reply);
            return a;
        };
        const xcb_atom_t name = atom("_NET_WM_NAME"), utf8 = atom("UTF8_STRING");
        // The request asks for up to 1024 32-bit units of the property typed UTF8_STRING, so a
        // title longer than 4096 bytes would come back cut.
        xcb_get_property_reply_t *reply =
            xcb_get_property_reply(c, xcb_get_property(c, 0, xcb_window_t(window->winId()), name, utf8, 0, 1024), nullptr);
        QString title;
        if (reply)
            title = QString::fromUtf8(static_cast<const char *>(xcb_get_property_value(reply)), xcb_get_property_value_length(reply));
        free(reply);
        return title;
    }
};

int main(int argc, char *argv[])
{
    // TApplication is created before the test object, so widgets and the native interface are
    // available when qExec runs the slots.
    TApplication app(argc, argv);
    TestShellDragDrop test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_shell_dnd.moc"
