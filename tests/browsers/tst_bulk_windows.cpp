// The browsers' "Import..." preview and the "Tile Data" table window, driven as a user does.
#include "BrowserRun.h"
#include "TestFiles.h"
#include "UApplication.h"
#include "UArtBrowser.h"
#include "UArtGrid.h"
#include "UBrowserFind.h"
#include "UBrowserImport.h"
#include "UBrowserWindows.h"
#include "UGumpBrowser.h"
#include "UGumpList.h"
#include "UTextureBrowser.h"
#include "UTextureGrid.h"
#include "UTileDataProvider.h"
#include "UTileDataTable.h"
#include "UUndoStack.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QCryptographicHash>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

using namespace BrowserTest;
using namespace TestFiles;

namespace {

// Feeds the files' contents into one SHA-256 in the order given, so a change to any byte of any
// file changes the result; callers compare a hash taken before an action with one taken after it.
QByteArray hashOf(const QStringList &paths)
{
    QCryptographicHash h(QCryptographicHash::Sha256);
    for (const QString &p : paths)
        h.addData(readAll(p));
    return h.result();
}

// The row of the preview table whose ID cell starts with `id`.
int rowOf(QTableWidget *table, const QString &id)
{
    // Rows with no item in column 0 are skipped, and the match is a prefix test, so a search text
    // such as "0x2 " with its trailing space cannot match "0x20000"; returns -1 when no row
    // matches.
    for (int r = 0; r < table->rowCount(); ++r)
        if (table->item(r, 0) && table->item(r, 0)->text().startsWith(id))
            return r;
    return -1;
}

// Every client file of a run, for "nothing was written".
QStringList clientFiles(const TRun &run)
{
    // The paths are sorted so that two calls on the same run hash the files in the same order,
    // whatever order the map returns them in.
    QStringList files = run.Paths.values();
    files.sort();
    return files;
}

} // namespace

// Every test slot except initTestCase builds its own TRun, so the client files and providers of
// one test never reach the next.
class TestBulkWindows : public QObject
{
    Q_OBJECT

private slots:
    // Qt runs this once before any test slot, so the browser windows are registered and message
    // boxes are answered before any window is created.
    void initTestCase()
    {
        RegisterBrowserWindows();
        AnswerMessages();
    }

    // Each picture in the folder is built to trigger one problem in the preview, and one file has
    // no ID at all, so the test can check every row's problem text and that the Import button
    // stays disabled.
    void importPreviewShowsEachProblemAndBlocksImport()
    {
        TRun run;
        QTemporaryDir folder;
        const auto at = [&](const char *name) { return folder.filePath(QString::fromLatin1(name)); };
        Item(30, 40, qRgb(0, 200, 0)).save(at("0x4001.png"));
        // Land art here is 40x40, not the 44x44 the preview demands.
        Picture(40, 40, qRgb(9, 9, 9)).save(at("0x0002.png"));
        writeAll(at("0x4003.png"), "not a picture");
        // 0x20000 lies past the end of the art range, so the row is reported as "outside the
        // file's range".
        Item(10, 10, qRgb(1, 2, 3)).save(at("0x20000.png"));
        Item(10, 10, qRgb(1, 2, 3)).save(at("0x4004.png"));
        // 16388 in decimal is 0x4004, so this file and 0x4004.png claim the same ID and produce
        // the duplicate problem.
        Item(10, 10, qRgb(1, 2, 3)).save(at("16388.bmp"));
        // A name with no ID is not a row at all; it only shows in the skipped label.
        Item(10, 10, qRgb(1, 2, 3)).save(at("reagent.png"));

        BrowserImport::TfrmImportPictures dialog(MulManager->ArtProvider(), PictureExport::TKind::Art);
        dialog.show();
        dialog.LoadSource(folder.path());
        QTableWidget *table = dialog.findChild<QTableWidget *>(QStringLiteral("tvPreview"));
        QVERIFY(table);
        // "0x2 " carries a trailing space so that rowOf cannot land on the 0x20000 row; an empty
        // Problem means the row must have no problem text.
        const struct
        {
            const char *Id;
            const char *Problem;
        } expected[] = {{"0x4001", ""},
                        {"0x2 ", "Land art must be 44x44 in size!"},
                        {"0x4003", "Cannot read picture"},
                        {"0x20000", "outside the file's range"},
                        {"0x4004", "two pictures for ID 0x4004"}};
        for (const auto &e : expected) {
            const int row = rowOf(table, QString::fromLatin1(e.Id));
            QVERIFY2(row >= 0, e.Id);
            const QString problem = table->item(row, 4)->text();
            // An expected problem only has to be contained in the cell, and an empty one requires
            // the cell to be empty; the message shows the actual text when the check fails.
            QVERIFY2(*e.Problem ? problem.contains(QString::fromLatin1(e.Problem)) : problem.isEmpty(), qPrintable(problem));
        }
        // Column 2 holds the row's status; 0x4001 has no existing entry here, so it reads "new".
        QCOMPARE(table->item(rowOf(table, QStringLiteral("0x4001")), 2)->text(), QStringLiteral("new"));
        // One row with a problem is enough to keep the whole import disabled.
        QVERIFY(!dialog.findChild<QPushButton *>(QStringLiteral("btnImport"))->isEnabled());
        QVERIFY(dialog.findChild<QLabel *>(QStringLiteral("lblSkipped"))->text().contains(QStringLiteral("reagent.png")));
        QVERIFY(dialog.findChild<QLabel *>(QStringLiteral("lblSummary"))->text().contains(QStringLiteral("with problems")));

        // A list file: a line without an ID shows as a problem of its own.
        writeAll(at("list.txt"), "0x4001 0x4001.png\nno id here\n");
        // Loading a list file replaces the folder's rows, so only its two lines remain, and the
        // second line becomes row 1.
        dialog.LoadSource(at("list.txt"));
        QCOMPARE(table->rowCount(), 2);
        QVERIFY(table->item(1, 4)->text().contains(QStringLiteral("(line 2)")));
        QVERIFY(!dialog.btnImport->isEnabled());
    }

    // The layout uses art IDs 0, 1, 3 and 0x4005, so everything else counts as free; the hash
    // taken first shows at the end that browsing wrote no client file.
    void freeSlotsShownHiddenAndWalkedWithF3()
    {
        ShellFixture::TClientLayout l;
        l.UsedArt = {0, 1, 3, 0x4005};
        l.UsedTextures = {2, 3, 5};
        TRun run(l);
        const QByteArray before = hashOf(clientFiles(run));

        TfrmArtBrowser art;
        art.show();
        QVERIFY(QTest::qWaitForWindowActive(&art));
        QCOMPARE(art.dgArt->Ids(), (QList<int>{0, 1, 3, 0x4005}));
        art.pnlFind->chkFreeSlots->setChecked(true);
        QVERIFY(art.pnlFind->mniShowFreeSlots->isChecked());
        // With free slots shown, the grid lists the whole art range: 0x8000 IDs, from 0 to 0x7FFF.
        QCOMPARE(art.dgArt->Ids().size(), 0x8000);
        QCOMPARE(art.dgArt->Ids().mid(0, 6), (QList<int>{0, 1, 2, 3, 4, 5}));
        QVERIFY(art.dgArt->IsFree(2) && !art.dgArt->IsFree(3) && art.dgArt->IsFree(0x7FFF));
        // A free slot is no tile source for drops.
        art.dgArt->LocateID(2);
        QCOMPARE(art.dgArt->GetSelectedType(), int(stNone));
        QCOMPARE(art.StatusText(1), QStringLiteral("(unused)"));

        // F3 from a used entry, across used ones and from the end of land art.
        struct
        {
            int From;
            int Next;
        } const walks[] = {{0, 2}, {2, 4}, {3, 4}, {0x3FFF, 0x4000}, {0x4004, 0x4006}};
        for (const auto &w : walks) {
            art.dgArt->LocateID(w.From);
            art.dgArt->setFocus();
            QTest::keyClick(art.dgArt, Qt::Key_F3);
            QCOMPARE(art.dgArt->CurrentId(), w.Next);
        }
        art.dgArt->LocateID(0x7FFF);
        // The last slot has nothing after it, so GoToNextFree reports failure, does not wrap
        // around, and leaves the cursor where it was.
        QVERIFY(!art.pnlFind->GoToNextFree());
        QCOMPARE(art.dgArt->CurrentId(), 0x7FFF);

        // Hidden again: the used entries only; F3 shows them again.
        art.pnlFind->mniShowFreeSlots->setChecked(false);
        QVERIFY(!art.pnlFind->chkFreeSlots->isChecked());
        QCOMPARE(art.dgArt->Ids(), (QList<int>{0, 1, 3, 0x4005}));
        art.dgArt->LocateID(3);
        // Asking for the next free slot while free slots are hidden turns showing them back on,
        // then moves from 3 to 4.
        art.pnlFind->mniNextFreeSlot->trigger();
        QVERIFY(art.pnlFind->ShowFree());
        QCOMPARE(art.dgArt->CurrentId(), 4);

        // The texture browser: its own, smaller range.
        TfrmTextureBrowser textures;
        // The texture browser is never shown; its range is 0x1000 IDs, and the layout uses 2, 3
        // and 5, so from 2 the next free slot is 4.
        textures.pnlFind->SetShowFree(true);
        QCOMPARE(textures.dgTextures->Ids().size(), 0x1000);
        textures.dgTextures->LocateID(2);
        textures.pnlFind->mniNextFreeSlot->trigger();
        QCOMPARE(textures.dgTextures->CurrentId(), 4);
        QCOMPARE(textures.StatusText(), QStringLiteral("ID: $4 (unused)"));
        textures.pnlFind->SetShowFree(false);
        QCOMPARE(textures.dgTextures->Ids(), (QList<int>{2, 3, 5}));

        // The gump browser's list marks its free slots in the text.
        TfrmGumpBrowser gumps;
        // With free slots hidden, the gump list holds only 0 and 0x10, as checked at the end of
        // this block.
        gumps.lvGumps->LocateID(0x10);
        QTest::keyClick(gumps.pnlFind->edtSearch, Qt::Key_F3); // F3 in the box searches, the box is empty
        QCOMPARE(gumps.lvGumps->CurrentId(), 0x10);
        gumps.pnlFind->mniNextFreeSlot->trigger();
        QCOMPARE(gumps.lvGumps->CurrentId(), 0x11);
        // Triggering the next free slot turned on the full range of 0x10000 gump IDs and moved the
        // cursor to 0x11, which has no tile source.
        QCOMPARE(gumps.lvGumps->Ids().size(), 0x10000);
        QCOMPARE(gumps.lvGumps->GetSelectedType(), int(stNone));
        QCOMPARE(gumps.lvGumps->model()->index(0x11, 0).data().toString(), QStringLiteral("0011 (unused)"));
        QCOMPARE(gumps.lvGumps->model()->index(0x10, 0).data().toString(), QStringLiteral("0010"));
        gumps.pnlFind->chkFreeSlots->setChecked(false);
        QCOMPARE(gumps.lvGumps->Ids(), (QList<int>{0, 0x10}));

        // None of the three browsers wrote to any client file.
        QCOMPARE(hashOf(clientFiles(run)), before);
    }

    // Tile names carry mixed case and a leading space, so the search must match names without
    // regard to case and find text inside a name.
    void searchByIdAndByName()
    {
        ShellFixture::TClientLayout l;
        l.UsedArt = {0, 1, 3, 0x4005, 0x4006, 0x4010};
        l.TileNames = {{0x0003, "grass"}, {0x4005, " Lamp Post"}, {0x4006, "LAMP shade"}, {0x4010, "chair"}};
        TRun run(l);
        const QByteArray before = hashOf(clientFiles(run));
        TfrmArtBrowser art;
        art.show();
        QVERIFY(QTest::qWaitForWindowActive(&art));
        QLineEdit *search = art.findChild<QLineEdit *>(QStringLiteral("edtSearch"));
        QVERIFY(search);

        struct
        {
            const char *Text;
            int Id; // -1: not found, the current cell stays
            bool Free;
        } const cases[] = {{"3", 3, false},          {"0x4005", 0x4005, false},
                           {"$4010", 0x4010, false}, {" 0X4006 ", 0x4006, false},
                           {"16400", 0x4010, false}, {"2", 2, true},
                           {"0x8000", -1, false},    {"$", -1, false},
                           {"grass", 3, false},      {"CHAIR", 0x4010, false},
                           {"no such", -1, false}};
        for (const auto &c : cases) {
            // Every case starts from the same state, free slots hidden and the cursor on 0, so a
            // result cannot carry over from the case before.
            art.pnlFind->SetShowFree(false);
            art.dgArt->LocateID(0);
            search->setText(QString::fromLatin1(c.Text));
            QTest::keyClick(search, Qt::Key_Return);
            // A failed search leaves the cursor on 0, where the case started.
            QCOMPARE(art.dgArt->CurrentId(), c.Id < 0 ? 0 : c.Id);
            QCOMPARE(art.pnlFind->ShowFree(), c.Free);
        }
        // After the last case, "no such", the status text names the search that found nothing.
        QVERIFY(art.StatusText(1).contains(QStringLiteral("no such")));

        // Enter and F3 in the box walk the matches and wrap around.
        art.dgArt->LocateID(0);
        search->setText(QStringLiteral("lamp"));
        // "lamp" matches " Lamp Post" at 0x4005 and "LAMP shade" at 0x4006; Return or F3 moves to
        // the next match, and after 0x4006 it wraps back to 0x4005.
        QTest::keyClick(search, Qt::Key_Return);
        QCOMPARE(art.dgArt->CurrentId(), 0x4005);
        QTest::keyClick(search, Qt::Key_F3);
        QCOMPARE(art.dgArt->CurrentId(), 0x4006);
        QTest::keyClick(search, Qt::Key_Return);
        QCOMPARE(art.dgArt->CurrentId(), 0x4005);
        // Free slots shown: names are still found among the used entries.
        art.pnlFind->SetShowFree(true);
        // Starting again from 0x4005, the next match is 0x4006, and no free slot in between is
        // taken as a match.
        QTest::keyClick(search, Qt::Key_Return);
        QCOMPARE(art.dgArt->CurrentId(), 0x4006);

        QCOMPARE(hashOf(clientFiles(run)), before);
    }

    // Two good pictures: item 0x4001, whose file name carries a prefix before the ID, and a 44x44
    // land picture for ID 1, which already exists. Only the art data and index files are hashed.
    void importWritesAllOrNothing()
    {
        TRun run;
        QTemporaryDir folder;
        Item(30, 40, qRgb(0, 200, 0)).save(folder.filePath(QStringLiteral("art-0x4001.png")));
        Picture(44, 44, qRgb(200, 0, 0)).save(folder.filePath(QStringLiteral("1.png")));
        const QStringList files{run.Paths.value(QStringLiteral("ArtMul")), run.Paths.value(QStringLiteral("ArtIdxMul"))};
        const QByteArray before = hashOf(files);

        BrowserImport::TfrmImportPictures dialog(MulManager->ArtProvider(), PictureExport::TKind::Art);
        dialog.show();
        dialog.LoadSource(folder.path());
        QTableWidget *table = dialog.tvPreview;
        // The trailing space keeps "0x1 " from matching a row such as 0x1000.
        const int replaced = rowOf(table, QStringLiteral("0x1 "));
        QCOMPARE(table->item(replaced, 2)->text(), QStringLiteral("replaces"));
        // A row that replaces an entry shows a non-null picture in column 3.
        QVERIFY(!table->item(replaced, 3)->data(Qt::DecorationRole).value<QPixmap>().isNull());
        QVERIFY(dialog.btnImport->isEnabled());

        // Cancel while the pictures are prepared: nothing is written.
        QTimer::singleShot(0, dialog.btnCancel, &QPushButton::click);
        QTest::mouseClick(dialog.btnImport, Qt::LeftButton);
        // A cancelled import writes nothing, leaves the dialog open and says "Cancelled" in the
        // summary.
        QCOMPARE(dialog.Imported(), 0);
        QVERIFY(dialog.isVisible());
        QCOMPARE(hashOf(files), before);
        QVERIFY(dialog.lblSummary->text().contains(QStringLiteral("Cancelled")));

        // The second click runs without being cancelled: both rows are written and the dialog is
        // accepted.
        QTest::mouseClick(dialog.btnImport, Qt::LeftButton);
        QCOMPARE(dialog.Imported(), 2);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QVERIFY(MulManager->ArtProvider()->Exists(0x4001));
        // TBlockReleaser gives the block back when the pointer goes out of scope; the stored
        // picture keeps the 30x40 size it was saved with.
        std::unique_ptr<TMulBlock, TBlockReleaser> art(MulManager->ArtProvider()->GetBlock(0x4001));
        QCOMPARE(static_cast<TArt *>(art.get())->Graphic.size(), QSize(30, 40));
    }

    void tileDataTableFiltersAndEditsInBulk()
    {
        TRun run;
        const QString tiledata = run.Paths.value(QStringLiteral("TiledataMul"));
        TfrmTileDataTable window;
        window.resize(900, 500);
        window.show();
        // The model has one row per tile data record, and the count label starts with the number
        // of visible rows.
        QCOMPARE(window.Model->rowCount(), MulManager->TileDataProvider()->Count());
        QVERIFY(window.lblCount->text().startsWith(QStringLiteral("%1 of").arg(window.Model->rowCount())));

        // The filter matches names without regard to case ("LAMP" finds "  lamp post") and also
        // matches IDs such as "0x4010".
        QTest::keyClicks(window.edFilter, QStringLiteral("LAMP"));
        QCOMPARE(window.Filter->rowCount(), 1);
        QCOMPARE(window.Filter->index(0, TTileDataTableModel::cName).data().toString(), QStringLiteral("  lamp post"));
        window.edFilter->clear();
        QTest::keyClicks(window.edFilter, QStringLiteral("0x4010"));
        QCOMPARE(window.Filter->rowCount(), 1);
        window.edFilter->clear();

        // Three rows selected; a field and a flag set on them change exactly those records.
        const QByteArray before = readAll(tiledata);
        const QList<int> ids{0x4001, 0x4003, 0x4007};
        // The model's row is the tile ID, and the view shows the filter proxy, so each source
        // index is mapped to the proxy before it is selected.
        for (int id : ids)
            window.tvTiles->selectionModel()->select(window.Filter->mapFromSource(window.Model->index(id, 0)),
                                                     QItemSelectionModel::Select | QItemSelectionModel::Rows);
        QCOMPARE(window.SelectedIds(), ids);
        // Each call returns how many records it changed: all three here.
        QCOMPARE(window.SetFieldOnSelection(QStringLiteral("height"), 9), 3);
        QCOMPARE(window.SetFlagOnSelection(6, true), 3); // Impassable
        const QByteArray after = readAll(tiledata);
        // What the provider holds; the bytes on disk are compared below.
        TTileDataProvider &reread = *MulManager->TileDataProvider();
        // Static record n is tile ID 0x4000 + n; only the three chosen records in 0x4000 to 0x400F
        // have height 9 and flag bit 6 (0x40).
        for (int id = 0x4000; id < 0x4010; ++id) {
            const bool chosen = ids.contains(id);
            QCOMPARE(reread.StaticTiles(id - 0x4000)->Height == 9, chosen);
            QCOMPARE(bool(reread.StaticTiles(id - 0x4000)->Flags & 0x40), chosen);
        }
        // Three records with one height byte and one flag byte each make exactly 6 changed bytes,
        // so no other record was touched.
        int differing = 0;
        for (qsizetype i = 0; i < after.size(); ++i)
            differing += after[i] != before[i];
        QCOMPARE(differing, 6);
        QCOMPARE(window.Model->index(0x4003, TTileDataTableModel::cHeight).data().toInt(), 9);

        // The flag filter finds them; a click on a check cell clears one.
        window.cbFlagFilter->setCurrentIndex(window.cbFlagFilter->findData(6));
        QCOMPARE(window.Filter->rowCount(), 3);
        // A flag's column is cFirstFlag plus the flag's position in CommonFlags.
        const int impassable = TTileDataTableModel::cFirstFlag + int(TTileDataTableModel::CommonFlags().indexOf(6));
        // In the filtered list, sorted by ID (0x4001, 0x4003, 0x4007), row 1 is 0x4003, that is
        // static record 3.
        const QModelIndex cell = window.Filter->index(1, impassable);
        window.tvTiles->scrollTo(cell);
        const QRect rect = window.tvTiles->visualRect(cell);
        // The click lands 10 pixels inside the cell's left edge, on the check, so it clears the
        // flag of 0x4003.
        QTest::mouseClick(window.tvTiles->viewport(), Qt::LeftButton, {}, QPoint(rect.left() + 10, rect.center().y()));
        QCOMPARE(window.Filter->rowCount(), 2); // the cleared record leaves the filtered list
        QVERIFY(!(MulManager->TileDataProvider()->StaticTiles(3)->Flags & 0x40));
        // The change is already on disk: the byte at StaticSectionStart + 4 + 3 * 37, which is
        // StaticSectionStart + 115, no longer has bit 0x40.
        QCOMPARE(readAll(tiledata).at(TTileDataProvider::StaticSectionStart + 4 + 3 * 37) & 0x40, 0);

        // Sorting by name puts the named records first in the other order.
        window.cbFlagFilter->setCurrentIndex(0);
        window.tvTiles->sortByColumn(TTileDataTableModel::cName, Qt::DescendingOrder);
        QCOMPARE(window.Filter->index(0, TTileDataTableModel::cName).data().toString(), QStringLiteral("grass  "));
    }

    // Each bulk change is one undo command however many records it touches; undo and redo are
    // checked against file snapshots taken after each step.
    void bulkChangesUndoAndRedoAsOneCommand()
    {
        TRun run;
        const QString tiledata = run.Paths.value(QStringLiteral("TiledataMul"));
        TfrmTileDataTable window;
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        const QList<int> ids{0x4001, 0x4003, 0x4007};
        for (int id : ids)
            window.tvTiles->selectionModel()->select(window.Filter->mapFromSource(window.Model->index(id, 0)),
                                                     QItemSelectionModel::Select | QItemSelectionModel::Rows);
        const QByteArray original = readAll(tiledata);
        QCOMPARE(window.SetFieldOnSelection(QStringLiteral("height"), 9), 3);
        const QByteArray height = readAll(tiledata);
        QCOMPARE(window.SetFlagOnSelection(6, true), 3);
        const QByteArray both = readAll(tiledata);
        // A change that writes nothing is no command.
        QCOMPARE(window.SetFieldOnSelection(QStringLiteral("height"), 9), 0);
        QCOMPARE(window.UndoStack->count(), 2);

        window.tvTiles->setFocus();
        // With the table focused, Ctrl+Z undoes only the newer command, the flag, so the file
        // matches the snapshot taken after the height change.
        QTest::keyClick(window.tvTiles, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(readAll(tiledata), height);
        QVERIFY(!(MulManager->TileDataProvider()->StaticTiles(3)->Flags & 0x40));
        // The second undo restores the original bytes, and the model shows the provider's height
        // again; with nothing left to undo, Undo is disabled.
        window.mniUndo->trigger();
        QCOMPARE(readAll(tiledata), original);
        QCOMPARE(window.Model->index(0x4003, TTileDataTableModel::cHeight).data().toInt(),
                 int(MulManager->TileDataProvider()->StaticTiles(3)->Height));
        QVERIFY(!window.mniUndo->isEnabled());
        // Two redos apply both commands again, in order, and bring back the bytes seen after both
        // changes.
        window.mniRedo->trigger();
        window.mniRedo->trigger();
        QCOMPARE(readAll(tiledata), both);
        QCOMPARE(window.Model->index(0x4003, TTileDataTableModel::cHeight).data().toInt(), 9);
    }

    void tileDataWindowFromTheToolsMenu()
    {
        TRun run;
        // The Tools menu's action is found by object name on the main window, and it must be
        // enabled once a run is loaded.
        QAction *item = frmMain->findChild<QAction *>(QStringLiteral("mniTileDataTable"));
        QVERIFY(item && item->isEnabled());
        item->trigger();
        QCOMPARE(TRun::Children<TfrmTileDataTable>().size(), 1);
        TfrmTileDataTable *window = TRun::Children<TfrmTileDataTable>().constFirst();
        // Opening a record opens the tile data editor beside it.
        const int before = int(frmMain->mdiClient->subWindowList().size());
        // OpenRecord takes a proxy index, so the model index is mapped first; the editor opens as
        // one more MDI subwindow.
        window->OpenRecord(window->Filter->mapFromSource(window->Model->index(0x4010, 0)));
        QCOMPARE(int(frmMain->mdiClient->subWindowList().size()), before + 1);
    }
};

int main(int argc, char *argv[])
{
    // TApplication is created before the test object, and argc and argv go to qExec, so single
    // test slots can be picked on the command line.
    TApplication app(argc, argv);
    TestBulkWindows test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_bulk_windows.moc"
