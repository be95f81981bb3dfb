// Dragging entries out of the art and texture browsers (needs a real display: xvfb-run).
#include "BrowserRun.h"
#include "UApplication.h"
#include "UArtBrowser.h"
#include "UArtFilter.h"
#include "UArtGrid.h"
#include "UBrowserWindows.h"
#include "UGumpBrowser.h"
#include "UGumpList.h"
#include "UMulError.h"
#include "UMultiEditor.h"
#include "UTextureBrowser.h"
#include "UTextureGrid.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QMouseEvent>
#include <QTableView>
#include <QTest>
#include <QTimer>

using namespace BrowserTest;

namespace {

// A drop target as the verdata editor builds its list: it asks the drag
// source for the selection interface and takes a copy on the drop.
class TDropTarget : public QWidget
{
    Q_OBJECT
public:
    // Accepting drops here lets the window receive the enter, move and drop events that the
    // handlers below use to record what arrived.
    TDropTarget() { setAcceptDrops(true); }
    // These fields keep their defaults (-1, empty, false) until a drop reaches dropEvent, so a
    // test can tell an unfinished drag from a delivered one.
    int DroppedId = -1;
    QString Error;
    int DroppedType = -1;
    bool HadBlock = false;
    bool HadIndex = false;

protected:
    void dragEnterEvent(QDragEnterEvent *event) override
    {
        // Only a drag whose source offers the selection interface and reports a nonzero selected
        // type is accepted; any other drag is left unaccepted and never drops here.
        ITileFactory *factory = Windowing::DragTileFactory(event);
        if (factory && factory->GetSelectedType() != 0)
            event->acceptProposedAction();
    }
    // Moves are accepted without checking again, because enter has already filtered the drag.
    void dragMoveEvent(QDragMoveEvent *event) override { event->acceptProposedAction(); }
    void dropEvent(QDropEvent *event) override
    {
        ITileFactory *factory = Windowing::DragTileFactory(event);
        if (!factory)
            return;
        // The type is recorded before the item is fetched, so a drop that fails to decode still
        // reports its type.
        DroppedType = factory->GetSelectedType();
        TSelectedItem item;
        try {
            factory->GetSelectedItem(item);
        } catch (const EMulError &e) {
            // On a decode error the message is kept and the item released, and the drop stays
            // unaccepted, so DroppedId stays -1.
            Error = e.message();
            item.Release();
            return;
        }
        DroppedId = item.ID;
        HadBlock = item.Block != nullptr;
        HadIndex = item.Index != nullptr;
        // The item is released once its ID and its block and index presence have been copied out.
        item.Release();
        event->acceptProposedAction();
    }
};

// Presses at `start` in `source`, moves with the button held and drops on `target`.
void dragTo(QWidget *source, const QPoint &start, QWidget &target)
{
    // The lambdas capture `c` and `target` by reference; both outlive every timer because
    // `context` is destroyed first.
    const QPoint c = target.rect().center();
    // The timers die with this context, so none reaches a later drag.
    QObject context;
    // The timers are armed before the press because the moves below may not return until a started
    // drag ends. Timer events then arrive inside that drag loop: two moves over the target, then a
    // release at 500 ms, then Escape at 4000 ms to cancel a drag that never ended.
    QTimer::singleShot(300, &context, [&] { QTest::mouseMove(&target, c - QPoint(5, 5)); });
    QTimer::singleShot(400, &context, [&] { QTest::mouseMove(&target, c); });
    QTimer::singleShot(500, &context, [&] { QTest::mouseRelease(&target, Qt::LeftButton, {}, c); });
    QTimer::singleShot(4000, &context, [&] { QTest::keyClick(target.windowHandle(), Qt::Key_Escape); });
    QTest::mousePress(source, Qt::LeftButton, {}, start);
    // The 2-pixel move stays below a typical start distance, and the 40-pixel move passes it.
    for (const QPoint &moved : {start + QPoint(2, 0), start + QPoint(40, 0)}) {
        // A move reports no changing button but lists the left button as held; without the held
        // button the source would see a plain hover.
        QMouseEvent move(QEvent::MouseMove, moved, source->mapToGlobal(moved), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(source, &move);
    }
}

// This negative kind runs the gump branch but drags the entry whose stored bytes cannot be
// decoded.
constexpr int DamagedGump = -stGump;

} // namespace

class TestBrowsersDragDrop : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        RegisterBrowserWindows();
        AnswerMessages();
        // The filter catalog's program and user folders point inside the temporary directory, so
        // the tests never write outside it.
        TArtFilterCatalog::SetProgramFolders(m_dir.filePath(QStringLiteral("ArtFilter")), m_dir.filePath(QStringLiteral("user")));
    }

    void dragsCarryTheSelection_data()
    {
        QTest::addColumn<int>("kind");
        QTest::newRow("art grid") << int(stArt);
        QTest::newRow("texture grid") << int(stTexture);
        QTest::newRow("gump list") << int(stGump);
        QTest::newRow("damaged gump") << DamagedGump;
    }

    void dragsCarryTheSelection()
    {
        QFETCH(int, kind);
        ShellFixture::TClientLayout layout;
        layout.UsedArt = {0, 1, 3};
        // Gumps 0 and 0x10 fill rows 0 and 1, so row 1 is the damaged 0x10, and the 0x20 stored
        // later lands in row 2.
        layout.UsedGumps = {0, 0x10};
        layout.UsedTextures = {0, 1, 2, 3, 4, 5, 6, 7};
        TRun run(layout);
        TRun::StoreArt(0x4010, Item(20, 30, qRgb(200, 0, 0)));
        QVERIFY(QTest::qWaitForWindowExposed(frmMain));

        TDropTarget target;
        target.resize(200, 200);
        target.move(frmMain->geometry().topRight() + QPoint(20, 0));
        target.show();
        QVERIFY(QTest::qWaitForWindowExposed(&target));

        if (kind == stArt) {
            frmMain->CommandAction(TWindowCommand::ArtBrowser)->trigger();
            TfrmArtBrowser *art = TRun::Children<TfrmArtBrowser>().value(0);
            QVERIFY(QTest::qWaitForWindowExposed(art));
            // The press selects the cell the drag then carries: 0x4010 is the fourth.
            TArtGrid *grid = art->dgArt;
            dragTo(grid->viewport(), grid->CellRect(3, 0).center(), target);
            QTRY_COMPARE(target.DroppedId, 0x4010);
            // The drop target sees type 1 for art, 2 for gumps and 3 for textures.
            QCOMPARE(target.DroppedType, 1);
            QVERIFY(target.HadBlock && target.HadIndex);
        } else if (kind == stGump || kind == DamagedGump) {
            frmMain->CommandAction(TWindowCommand::GumpBrowser)->trigger();
            TfrmGumpBrowser *gumps = TRun::Children<TfrmGumpBrowser>().value(0);
            QVERIFY(QTest::qWaitForWindowExposed(gumps));
            TGumpList *list = gumps->lvGumps;
            if (kind == DamagedGump) {
                // The client's gumps are filler bytes: the drop of one reaches
                // the target with the decode error naming the entry.
                dragTo(list->viewport(), list->visualRect(list->Model()->index(1)).center(), target);
                QTRY_VERIFY(!target.Error.isEmpty());
                QVERIFY2(target.Error.contains(QStringLiteral("0x10")), qPrintable(target.Error));
                // -1 shows that dropEvent returned at the caught error before any ID was assigned.
                QCOMPARE(target.DroppedId, -1);
                return;
            }
            // A gump stored as an editor does; the press selects the row the drag carries.
            TRun::StoreGump(0x20, Item(20, 30, qRgb(0, 0, 200)));
            QCOMPARE(list->Model()->RowOf(0x20), 2);
            dragTo(list->viewport(), list->visualRect(list->Model()->index(2)).center(), target);
            QTRY_COMPARE(target.DroppedId, 0x20);
            QVERIFY2(target.Error.isEmpty(), qPrintable(target.Error));
            QCOMPARE(target.DroppedType, 2);
            QVERIFY(target.HadBlock && target.HadIndex);
        } else {
            frmMain->CommandAction(TWindowCommand::TextureBrowser)->trigger();
            TfrmTextureBrowser *textures = TRun::Children<TfrmTextureBrowser>().value(0);
            QVERIFY(QTest::qWaitForWindowExposed(textures));
            TTextureGrid *grid = textures->dgTextures;
            // Textures 0 to 7 are used, so cell 2 holds texture ID 2.
            dragTo(grid->viewport(), grid->CellRect(2, 0).center(), target);
            QTRY_COMPARE(target.DroppedId, 2);
            QCOMPARE(target.DroppedType, 3);
            QVERIFY(target.HadBlock && target.HadIndex);
        }
    }

    void artDroppedOnTheMultiEditorBecomesAComponent()
    {
        TRun run;
        TRun::StoreArt(0x4010, Item(20, 30, qRgb(200, 0, 0)));
        QVERIFY(QTest::qWaitForWindowExposed(frmMain));
        frmMain->CommandAction(TWindowCommand::ArtBrowser)->trigger();
        TfrmArtBrowser *art = TRun::Children<TfrmArtBrowser>().value(0);
        QVERIFY(QTest::qWaitForWindowExposed(art));

        TMultiComponent centre;
        centre.Tile = 0x20;
        centre.X = 2;
        centre.Y = -1;
        centre.Z = 5;
        centre.Flags = 1;
        // Component 0 is given X 2, Y -1, Z 5 and Flags 1, so the test can see those values copied
        // onto a dropped tile.
        TfrmMultiEditor editor(7, {centre}, 12);
        editor.resize(700, 400);
        editor.move(frmMain->geometry().topRight() + QPoint(20, 0));
        editor.show();
        QVERIFY(QTest::qWaitForWindowExposed(&editor));
        // Selecting row 0 gives the drop a component whose place the new tile copies.
        editor.SelectRows({0});

        // Land art is refused; a static joins at the selected component's place.
        TArtGrid *grid = art->dgArt;
        dragTo(grid->viewport(), grid->CellRect(0, 0).center(), *editor.tvComponents->viewport());
        // A refused drop changes nothing that QTRY could wait for, so the wait lasts past the 500
        // ms release before the count is checked.
        QTest::qWait(600);
        QCOMPARE(editor.Components().size(), size_t(1));
        dragTo(grid->viewport(), grid->CellRect(3, 0).center(), *editor.tvComponents->viewport());
        QTRY_COMPARE(editor.Components().size(), size_t(2));
        TMultiComponent added = centre;
        added.Tile = 0x10;
        // The added component equals `centre` except for its tile, and the tile 0x10 comes from
        // the dragged art entry.
        QCOMPARE(editor.Components()[1], added);
        // After the drop the selection moves to the new row 1, and undo then removes that
        // component.
        QCOMPARE(editor.SelectedRows(), QList<int>{1});
        editor.mniUndo->trigger();
        QCOMPARE(editor.Components().size(), size_t(1));
        // The editor closes through cancel, so the test's changes are not kept.
        editor.CancelClick();
    }

private:
    // The directory is removed when the test object is destroyed, after every test function has
    // run.
    QTemporaryDir m_dir;
};

int main(int argc, char *argv[])
{
    // The application object is built before the test runs, because the browsers and the drag loop
    // need it.
    TApplication app(argc, argv);
    TestBrowsersDragDrop test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_browsers_dnd.moc"
