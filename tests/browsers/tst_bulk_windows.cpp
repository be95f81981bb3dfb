// The browsers' "Import..." preview and the "Tile Data" table window, driven as a user does.
#include "BrowserRun.h"
#include "TestFiles.h"
#include "UApplication.h"
#include "UArtBrowser.h"
#include "UBrowserImport.h"
#include "UBrowserWindows.h"
#include "UTileDataProvider.h"
#include "UTileDataTable.h"

#include <QAction>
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
    for (int r = 0; r < table->rowCount(); ++r)
        if (table->item(r, 0) && table->item(r, 0)->text().startsWith(id))
            return r;
    return -1;
}

} // namespace

class TestBulkWindows : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        RegisterBrowserWindows();
        AnswerMessages();
    }

    void importPreviewShowsEachProblemAndBlocksImport()
    {
        TRun run;
        QTemporaryDir folder;
        const auto at = [&](const char *name) { return folder.filePath(QString::fromLatin1(name)); };
        Item(30, 40, qRgb(0, 200, 0)).save(at("0x4001.png"));
        Picture(40, 40, qRgb(9, 9, 9)).save(at("0x0002.png"));
        writeAll(at("0x4003.png"), "not a picture");
        Item(10, 10, qRgb(1, 2, 3)).save(at("0x20000.png"));
        Item(10, 10, qRgb(1, 2, 3)).save(at("0x4004.png"));
        Item(10, 10, qRgb(1, 2, 3)).save(at("16388.bmp"));
        Item(10, 10, qRgb(1, 2, 3)).save(at("reagent.png"));

        BrowserImport::TfrmImportPictures dialog(MulManager->ArtProvider(), PictureExport::TKind::Art);
        dialog.show();
        dialog.LoadSource(folder.path());
        QTableWidget *table = dialog.findChild<QTableWidget *>(QStringLiteral("tvPreview"));
        QVERIFY(table);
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
            QVERIFY2(*e.Problem ? problem.contains(QString::fromLatin1(e.Problem)) : problem.isEmpty(), qPrintable(problem));
        }
        QCOMPARE(table->item(rowOf(table, QStringLiteral("0x4001")), 2)->text(), QStringLiteral("new"));
        QVERIFY(!dialog.findChild<QPushButton *>(QStringLiteral("btnImport"))->isEnabled());
        QVERIFY(dialog.findChild<QLabel *>(QStringLiteral("lblSkipped"))->text().contains(QStringLiteral("reagent.png")));
        QVERIFY(dialog.findChild<QLabel *>(QStringLiteral("lblSummary"))->text().contains(QStringLiteral("with problems")));

        // A list file: a line without an ID shows as a problem of its own.
        writeAll(at("list.txt"), "0x4001 0x4001.png\nno id here\n");
        dialog.LoadSource(at("list.txt"));
        QCOMPARE(table->rowCount(), 2);
        QVERIFY(table->item(1, 4)->text().contains(QStringLiteral("(line 2)")));
        QVERIFY(!dialog.btnImport->isEnabled());
    }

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
        const int replaced = rowOf(table, QStringLiteral("0x1 "));
        QCOMPARE(table->item(replaced, 2)->text(), QStringLiteral("replaces"));
        QVERIFY(!table->item(replaced, 3)->data(Qt::DecorationRole).value<QPixmap>().isNull());
        QVERIFY(dialog.btnImport->isEnabled());

        // Cancel while the pictures are prepared: nothing is written.
        QTimer::singleShot(0, dialog.btnCancel, &QPushButton::click);
        QTest::mouseClick(dialog.btnImport, Qt::LeftButton);
        QCOMPARE(dialog.Imported(), 0);
        QVERIFY(dialog.isVisible());
        QCOMPARE(hashOf(files), before);
        QVERIFY(dialog.lblSummary->text().contains(QStringLiteral("Cancelled")));

        QTest::mouseClick(dialog.btnImport, Qt::LeftButton);
        QCOMPARE(dialog.Imported(), 2);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QVERIFY(MulManager->ArtProvider()->Exists(0x4001));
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
        QCOMPARE(window.Model->rowCount(), MulManager->TileDataProvider()->Count());
        QVERIFY(window.lblCount->text().startsWith(QStringLiteral("%1 of").arg(window.Model->rowCount())));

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
        for (int id : ids)
            window.tvTiles->selectionModel()->select(window.Filter->mapFromSource(window.Model->index(id, 0)),
                                                     QItemSelectionModel::Select | QItemSelectionModel::Rows);
        QCOMPARE(window.SelectedIds(), ids);
        QCOMPARE(window.SetFieldOnSelection(QStringLiteral("height"), 9), 3);
        QCOMPARE(window.SetFlagOnSelection(6, true), 3); // Impassable
        const QByteArray after = readAll(tiledata);
        // What the provider holds; the bytes on disk are compared below.
        TTileDataProvider &reread = *MulManager->TileDataProvider();
        for (int id = 0x4000; id < 0x4010; ++id) {
            const bool chosen = ids.contains(id);
            QCOMPARE(reread.StaticTiles(id - 0x4000)->Height == 9, chosen);
            QCOMPARE(bool(reread.StaticTiles(id - 0x4000)->Flags & 0x40), chosen);
        }
        int differing = 0;
        for (qsizetype i = 0; i < after.size(); ++i)
            differing += after[i] != before[i];
        QCOMPARE(differing, 6);
        QCOMPARE(window.Model->index(0x4003, TTileDataTableModel::cHeight).data().toInt(), 9);

        // The flag filter finds them; a click on a check cell clears one.
        window.cbFlagFilter->setCurrentIndex(window.cbFlagFilter->findData(6));
        QCOMPARE(window.Filter->rowCount(), 3);
        const int impassable = TTileDataTableModel::cFirstFlag + int(TTileDataTableModel::CommonFlags().indexOf(6));
        const QModelIndex cell = window.Filter->index(1, impassable);
        window.tvTiles->scrollTo(cell);
        const QRect rect = window.tvTiles->visualRect(cell);
        QTest::mouseClick(window.tvTiles->viewport(), Qt::LeftButton, {}, QPoint(rect.left() + 10, rect.center().y()));
        QCOMPARE(window.Filter->rowCount(), 2); // the cleared record leaves the filtered list
        QVERIFY(!(MulManager->TileDataProvider()->StaticTiles(3)->Flags & 0x40));
        QCOMPARE(readAll(tiledata).at(TTileDataProvider::StaticSectionStart + 4 + 3 * 37) & 0x40, 0);

        // Sorting by name puts the named records first in the other order.
        window.cbFlagFilter->setCurrentIndex(0);
        window.tvTiles->sortByColumn(TTileDataTableModel::cName, Qt::DescendingOrder);
        QCOMPARE(window.Filter->index(0, TTileDataTableModel::cName).data().toString(), QStringLiteral("grass  "));
    }

    void tileDataWindowFromTheToolsMenu()
    {
        TRun run;
        QAction *item = frmMain->findChild<QAction *>(QStringLiteral("mniTileDataTable"));
        QVERIFY(item && item->isEnabled());
        item->trigger();
        QCOMPARE(TRun::Children<TfrmTileDataTable>().size(), 1);
        TfrmTileDataTable *window = TRun::Children<TfrmTileDataTable>().constFirst();
        // Opening a record opens the tile data editor beside it.
        const int before = int(frmMain->mdiClient->subWindowList().size());
        window->OpenRecord(window->Filter->mapFromSource(window->Model->index(0x4010, 0)));
        QCOMPARE(int(frmMain->mdiClient->subWindowList().size()), before + 1);
    }
};

int main(int argc, char *argv[])
{
    TApplication app(argc, argv);
    TestBulkWindows test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_bulk_windows.moc"
