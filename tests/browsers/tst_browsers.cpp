// Window-level tests of the art, gump and texture browsers, the image editors and export.
#include "BrowserRun.h"
#include "TestFiles.h"
#include "UAnimData.h"
#include "UApplication.h"
#include "UArtBrowser.h"
#include "UArtEditor.h"
#include "UArtFilter.h"
#include "UArtGrid.h"
#include "UBrowserExport.h"
#include "UBrowserWindows.h"
#include "UFormManager.h"
#include "UGraphicHelper.h"
#include "UGump.h"
#include "UGumpBrowser.h"
#include "UGumpEditor.h"
#include "UGumpList.h"
#include "UGumpProvider.h"
#include "UImageEditor.h"
#include "UMulFilesModel.h"
#include "UMulFilesTree.h"
#include "UMulManager.h"
#include "UPictureExport.h"
#include "UTexmapProvider.h"
#include "UTexture.h"
#include "UTextureBrowser.h"
#include "UTextureEditor.h"
#include "UTextureGrid.h"
#include "UTileDataProvider.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QRandomGenerator>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QtEndian>

using namespace BrowserTest;
using namespace TestFiles;

namespace {

// Runs deletes posted with deleteLater, such as closed editors, so later counts of child windows
// and registered forms no longer include them.
void flushDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

// The bytes of art/gump/texture entry `id` as its files hold them now.
QByteArray storedEntry(const QString &indexPath, const QString &dataPath, int id)
{
    // Each index record is 12 bytes: a little-endian 32-bit offset at 0, a length at 4 and a
    // further field at 8, which tests read directly. For id 2 the offset is at bytes 24 to 27. An
    // offset of -1 marks an unused entry and gives an empty array.
    const QByteArray index = readAll(indexPath);
    const qint32 lookup = qFromLittleEndian<qint32>(index.constData() + id * 12);
    const qint32 size = qFromLittleEndian<qint32>(index.constData() + id * 12 + 4);
    if (lookup == -1)
        return {};
    return readAll(dataPath).mid(lookup, size);
}

// Entries that exist in the synthetic client for most tests. The browsers report art 0x4005 as
// damaged.
ShellFixture::TClientLayout layout()
{
    ShellFixture::TClientLayout l;
    // 0x4010 gets a real picture from the tests that need it.
    l.UsedArt = {0, 1, 3, 0x4005};
    l.UsedGumps = {0, 0x10, 0xFF, 0xFFFF};
    l.UsedTextures = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    return l;
}

// A grid whose viewport is exactly `width` pixels wide.
void setViewportWidth(TTileGrid *grid, int width)
{
    // Without a frame, the viewport width equals the widget width minus the scroll bar's hinted
    // width. processEvents lets the resize settle before the grid is measured.
    grid->setFrameShape(QFrame::NoFrame);
    grid->resize(width + grid->verticalScrollBar()->sizeHint().width(), 300);
    QCoreApplication::processEvents();
}

// A grid that records every ID it decodes and draws each cell from the same small picture, so
// tests can count decoding without client files.
class TTestGrid : public TTileGrid
{
public:
    // The test cases agree with 44-pixel cells: 440 pixels give 10 columns and 220 give 5.
    TTestGrid()
        : TTileGrid(44)
    {
    }
    QStringList Decoded;

protected:
    // Called once per cell the grid decodes; it logs the ID as decimal text.
    QImage Picture(int id) override
    {
        Decoded.append(QString::number(id));
        return Picture(4, 4, qRgb(1, 2, 3));
    }
    // Forwards to BrowserTest::Picture, which the in-class name Picture would otherwise hide.
    static QImage Picture(int w, int h, QRgb c) { return BrowserTest::Picture(w, h, c); }
};

} // namespace

class TestBrowsers : public QObject
{
    Q_OBJECT

private slots:
    // Registers the browser windows and routes every message box into Messages(). It also points
    // the art filter catalog at folders that do not exist, so browsers start with only the None
    // filter.
    void initTestCase()
    {
        RegisterBrowserWindows();
        AnswerMessages();
        QDir(m_filters.path()).mkpath(QStringLiteral("none"));
        // No filter folder unless a test makes one.
        TArtFilterCatalog::SetProgramFolders(m_filters.filePath(QStringLiteral("none/ArtFilter")),
                                             m_filters.filePath(QStringLiteral("none/user/ArtFilter")));
    }

    void gridGeometry()
    {
        // Each case gives the number of IDs and the viewport width in pixels, with the columns and
        // rows expected.
        struct TCase
        {
            int Ids;
            int Width;
            int Columns;
            int Rows;
        };
        // Expected rows are IDs divided by columns, rounded down, plus one: 10 IDs in 10 columns
        // give 2 rows, 11 IDs also give 2, and no IDs give 1. At 20 or 0 pixels there is still one
        // column, so 3 IDs give 4 rows and 5 IDs give 6.
        const TCase cases[] = {{10, 440, 10, 2}, {11, 440, 10, 2}, {0, 440, 10, 1}, {3, 20, 1, 4}, {5, 0, 1, 6}};
        for (const TCase &c : cases) {
            TTestGrid grid;
            grid.show();
            setViewportWidth(&grid, c.Width);
            QList<int> ids;
            for (int i = 0; i < c.Ids; ++i)
                ids.append(100 + i);
            grid.SetIds(ids);
            // Labels a failed case with its ID count and width.
            const QByteArray what = QByteArray::number(c.Ids) + " IDs in " + QByteArray::number(c.Width) + " px";
            QVERIFY2(grid.viewport()->width() == c.Width, what);
            QVERIFY2(grid.ColumnCount() == c.Columns, what);
            QVERIFY2(grid.RowCount() == c.Rows, what);
        }
    }

    void gridLocateKeepsPositionAndDecodesOnlyVisibleRows()
    {
        TTestGrid grid;
        grid.show();
        setViewportWidth(&grid, 440);
        QList<int> ids;
        // 32768 IDs, far more than fit on screen, so the test can check that only visible rows are
        // decoded.
        for (int i = 0; i < 32768; ++i)
            ids.append(i);
        grid.SetIds(ids);
        // With 10 columns, ID 25 sits at position 25, which is row 2, column 5 (25 = 2 * 10 + 5).
        grid.LocateID(25);
        QCOMPARE(grid.CurrentRow(), 2);
        QCOMPARE(grid.CurrentColumn(), 5);
        QCOMPARE(grid.CurrentId(), 25);
        // 40000 is not in the list, so LocateID returns false and the current cell stays put.
        QVERIFY(!grid.LocateID(40000)); // unlisted: nothing changes
        QCOMPARE(grid.CurrentId(), 25);
        // A narrower grid keeps the list position.
        setViewportWidth(&grid, 220);
        // At 220 pixels 5 columns fit. Position 25 stays current and now lies in row 5 (25 = 5 *
        // 5).
        QCOMPARE(grid.ColumnCount(), 5);
        QCOMPARE(grid.CurrentPosition(), 25);
        QCOMPARE(grid.CurrentRow(), 5);
        grid.Decoded.clear();
        grid.Invalidate();
        grid.repaint();
        QVERIFY(!grid.Decoded.isEmpty());
        // Decoding is bounded by the visible rows plus two. A 300-pixel viewport holds 300 / 44 =
        // 6 rows, so at most 5 * 8 = 40 cells are decoded.
        QVERIFY(grid.Decoded.size() <= 5 * (300 / 44 + 2));
        grid.LocateID(32767);
        grid.repaint();
        QCOMPARE(grid.CurrentId(), 32767);
        // Jumping to the last ID decodes around it, while ID 16000, far from both positions, is
        // never decoded.
        QVERIFY(grid.Decoded.contains(QStringLiteral("32767")));
        QVERIFY(!grid.Decoded.contains(QStringLiteral("16000")));
    }

    void commandsAreEnabled()
    {
        TRun run(layout());
        // Each browser command is enabled, and art, gump and texture each have an editor in the
        // registry.
        for (TWindowCommand c : {TWindowCommand::ArtBrowser, TWindowCommand::GumpBrowser, TWindowCommand::TextureBrowser})
            QVERIFY(frmMain->CommandAction(c)->isEnabled());
        for (int type : {int(stArt), int(stGump), int(stTexture)})
            QVERIFY(TfrmMain::EntryEditor(type));
    }

    void artBrowserStatusLocateAndCopy()
    {
        TRun run(layout());
        TRun::StoreArt(0x4010, Item(20, 30, qRgb(200, 0, 0)));
        frmMain->CommandAction(TWindowCommand::ArtBrowser)->trigger();
        TfrmArtBrowser *browser = TRun::Children<TfrmArtBrowser>().value(0);
        QVERIFY(browser);
        QCOMPARE(browser->windowTitle(), QStringLiteral("Art Browser"));
        QVERIFY(FormManager->Forms.contains(browser));
        // The grid lists used entries in ascending order, including the entry just stored.
        QCOMPARE(browser->dgArt->Ids(), (QList<int>{0, 1, 3, 0x4005, 0x4010}));

        browser->LocateID(3);
        // Land IDs carry "(L)"; static IDs are shown minus 0x4000 with "(S)", so 0x4010 shows as
        // "$10 (S)".
        QCOMPARE(browser->StatusText(0), QStringLiteral("ID: $3 (L)"));
        QCOMPARE(browser->StatusText(1), QStringLiteral("grass"));
        QCOMPARE(browser->GetSelectedBlock(), 3);
        browser->LocateID(0x4010);
        QCOMPARE(browser->StatusText(0), QStringLiteral("ID: $10 (S)"));
        QCOMPARE(browser->StatusText(1), QStringLiteral("lamp post"));
        QVERIFY(browser->imgPreview->pixmap().size() == QSize(20, 30));
        browser->CopyIdHex();
        // The hex copy uses "$" without the land or static tag; the decimal copy of 0x10 gives 16.
        QCOMPARE(Windowing::ClipboardText(), QStringLiteral("$10"));
        browser->CopyIdDec();
        QCOMPARE(Windowing::ClipboardText(), QStringLiteral("16"));

        // The tile data editor is reached through the registry; the panel
        // then shows the full ID.
        int openedOn = -1;
        TfrmMain::RegisterEntryEditor(stTileData, [&](TfrmMain *, TMulBlock *block) {
            openedOn = block->ID;
            ReleaseBlock(block);
        });
        browser->ShowTileDataEditor();
        TfrmMain::RegisterEntryEditor(stTileData, {});
        QCOMPARE(openedOn, 0x4010);
        QCOMPARE(browser->StatusText(0), QStringLiteral("ID: $4010"));

        // A damaged entry: the cell stays, the status bar says why.
        browser->LocateID(0x4005);
        QCOMPARE(browser->StatusText(0), QStringLiteral("ID: $5 (S)"));
        // For a damaged entry the second status field names the data file; qPrintable shows the
        // text when the check fails.
        QVERIFY2(browser->StatusText(1).contains(QStringLiteral("Art.mul")), qPrintable(browser->StatusText(1)));
        // ... and no editor opens on it, with a message naming the entry.
        Messages().clear();
        browser->ShowArtEditor();
        QVERIFY(TRun::Children<TfrmArtEditor>().isEmpty());
        // Exactly one message and no editor window.
        QCOMPARE(Messages().size(), 1);

        browser->LocateID(0x4010);
        browser->ShowArtEditor();
        QCOMPARE(TRun::Children<TfrmArtEditor>().size(), 1);
        QCOMPARE(TRun::Children<TfrmArtEditor>().constFirst()->windowTitle(), QStringLiteral("Art Editor ($10)"));

        frmMain->mdiClient->closeAllSubWindows();
        flushDeletes();
        // Closing all windows and running deferred deletes must take the browser out of
        // FormManager's forms.
        QVERIFY(!FormManager->Forms.contains(browser));
    }

    void artPreviewAnimatesStaticsWithTheAnimationFlag()
    {
        ShellFixture::TClientLayout l = layout();
        // Gives the client animation data, so record 0x10 can be stored below.
        l.AnimDataGroups = 3;
        TRun run(l);
        TRun::StoreArt(0x4010, Item(20, 30, qRgb(200, 0, 0)));
        TRun::StoreArt(0x4012, Item(10, 12, qRgb(0, 200, 0)));
        {
            // Record 0x10 with frames 0 and 2 and interval 1. The checks below show this becomes
            // art 0x4010 and 0x4012 with a 100 ms timer.
            TAnimData record;
            record.ID = 0x10;
            record.SetFrames({0, 2});
            record.FrameInterval = 1;
            MulManager->AnimDataProvider()->SetBlock(0x10, &record);
        }
        frmMain->CommandAction(TWindowCommand::ArtBrowser)->trigger();
        TfrmArtBrowser *browser = TRun::Children<TfrmArtBrowser>().value(0);
        QVERIFY(browser);

        // Without the flag the record is not looked at.
        browser->LocateID(0x4010);
        QVERIFY(browser->PreviewFrames().isEmpty());
        QVERIFY(!browser->tmPreview->isActive());
        QCOMPARE(browser->imgPreview->pixmap().size(), QSize(20, 30));

        // Copies the tile data of static 0x10, sets bit 0x01000000 in its flags and stores it for
        // art 0x4010. Without that bit the previous checks showed no animation.
        std::unique_ptr<TStaticTileData> tile(MulManager->TileDataProvider()->StaticTiles(0x10)->Clone());
        tile->Flags |= 0x01000000;
        MulManager->TileDataProvider()->SetBlock(0x4010, tile.get());
        // Leaving the entry and coming back makes the browser read its tile data again.
        browser->LocateID(3);
        browser->LocateID(0x4010);
        QCOMPARE(browser->PreviewFrames(), (QList<int>{0x4010, 0x4012}));
        QVERIFY(browser->tmPreview->isActive());
        QCOMPARE(browser->tmPreview->interval(), 100);
        // QTRY waits for the timer to show the second frame, then the first again.
        QTRY_COMPARE(browser->imgPreview->pixmap().size(), QSize(10, 12));
        QTRY_COMPARE(browser->imgPreview->pixmap().size(), QSize(20, 30));

        // Another entry stops the animation.
        browser->LocateID(3);
        QVERIFY(!browser->tmPreview->isActive());
        QVERIFY(browser->PreviewFrames().isEmpty());
    }

    void filterFolderMissingOrEmpty()
    {
        TRun run(layout());
        TRun::StoreArt(0x4010, Item(20, 30, qRgb(200, 0, 0)));
        // No folder: "None" only, nothing written.
        TfrmArtBrowser none;
        // With the filter folder missing, only None is offered, the group box is disabled and no
        // file is written.
        QCOMPARE(none.cbFilter->count(), 1);
        QCOMPARE(none.cbFilter->itemText(0), QStringLiteral("None"));
        QVERIFY(!none.cbGroup->isEnabled());

        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("ArtFilter"));
        QDir().mkpath(folder);
        TArtFilterCatalog::SetProgramFolders(folder, dir.filePath(QStringLiteral("user/ArtFilter")));
        // Puts the missing folders back when the test ends, even after a failed check, so later
        // tests start without filters.
        auto restore = qScopeGuard([this] {
            TArtFilterCatalog::SetProgramFolders(m_filters.filePath(QStringLiteral("none/ArtFilter")),
                                                 m_filters.filePath(QStringLiteral("none/user/ArtFilter")));
        });
        const QString defaultPath = QDir(folder).filePath(QStringLiteral("Default.xml"));
        {
            // A browser over an empty filter folder writes Default.xml and offers it as the second
            // filter, but leaves None selected.
            TfrmArtBrowser first;
            QCOMPARE(first.cbFilter->count(), 2);
            QCOMPARE(first.cbFilter->itemText(1), QStringLiteral("Default"));
            QCOMPARE(first.cbFilter->currentIndex(), 0);
            QVERIFY(QFile::exists(defaultPath));
            // The Static group lists tile numbers; its offset makes them art IDs.
            const TArtFilter filter = TArtFilter::FromFile(defaultPath);
            QCOMPARE(filter.GroupNames(), (QStringList{QStringLiteral("Land"), QStringLiteral("Static")}));
            // Offset 16384 (0x4000) turns the Static group's tile numbers 5 and 0x10 into art IDs
            // 0x4005 and 0x4010.
            QCOMPARE(filter.Groups().at(1).Offset, 16384);
            QCOMPARE(filter.Groups().at(1).Tiles, (QList<qint64>{5, 0x10}));
            QCOMPARE(filter.Groups().at(0).Tiles, (QList<qint64>{0, 1, 3}));
            first.cbFilter->setCurrentIndex(1);
            QCOMPARE(first.cbGroup->count(), 2);
            QVERIFY(first.cbGroup->isEnabled());
            QCOMPARE(first.dgArt->Ids(), (QList<int>{0, 1, 3}));
            first.cbGroup->setCurrentIndex(1);
            QCOMPARE(first.dgArt->Ids(), (QList<int>{0x4005, 0x4010}));
        }
        // A second browser reads the file and does not write it again.
        const QByteArray marked = readAll(defaultPath).replace("Static", "Items");
        writeAll(defaultPath, marked);
        TfrmArtBrowser second;
        QCOMPARE(second.cbFilter->count(), 2);
        QCOMPARE(readAll(defaultPath), marked);
    }

    void filterGroupsDuplicatesAndErrors()
    {
        TRun run(layout());
        TRun::StoreArt(0x4010, Item(20, 30, qRgb(200, 0, 0)));
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("ArtFilter"));
        QDir().mkpath(folder);
        // A.xml's group "Twice" names $10 and 16, which both become 0x4010 with offset $4000. It
        // also names the unused tile 99 and a tile with no ID, and has a second unnamed group.
        // B.xml is cut short, and C.xml has a non-integer ID.
        writeAll(QDir(folder).filePath(QStringLiteral("A.xml")),
                 "<?xml version=\"1.0\"?>\n<ArtFilter>\n <Group Name=\"Twice\" Offset=\"$4000\">\n  <Tile ID=\"$10\"/>\n"
                 "  <Tile ID=\"16\"/>\n  <Tile ID=\"99\"/>\n  <Tile/>\n </Group>\n <Group>\n  <Tile ID=\"3\"/>\n </Group>\n</ArtFilter>\n");
        writeAll(QDir(folder).filePath(QStringLiteral("B.xml")), "<ArtFilter>\n<Group Name=\"x\">\n</ArtFilter>\n");
        writeAll(QDir(folder).filePath(QStringLiteral("C.xml")),
                 "<ArtFilter>\n<Group Name=\"x\">\n<Tile ID=\"ten\"/>\n</Group>\n</ArtFilter>\n");
        TArtFilterCatalog::SetProgramFolders(folder, {});
        auto restore = qScopeGuard([this] {
            TArtFilterCatalog::SetProgramFolders(m_filters.filePath(QStringLiteral("none/ArtFilter")),
                                                 m_filters.filePath(QStringLiteral("none/user/ArtFilter")));
        });
        TfrmArtBrowser browser;
        // The list holds None plus the three files. Because filter files exist, no Default.xml is
        // written.
        QCOMPARE(browser.cbFilter->count(), 4);
        QVERIFY(!QFile::exists(QDir(folder).filePath(QStringLiteral("Default.xml"))));
        browser.cbFilter->setCurrentIndex(1);
        // Both tiles name art 0x4010; 99 is unused, a missing ID means 0.
        QCOMPARE(browser.dgArt->Ids(), (QList<int>{0x4010, 0x4010, 0x4000}.mid(0, 2)));
        // An unnamed group is labelled by its position.
        QCOMPARE(browser.cbGroup->itemText(1), QStringLiteral("Group 2"));
        browser.dgArt->SetCurrentPosition(1);
        QCOMPARE(browser.GetSelectedBlock(), 0x4010);

        struct TBad
        {
            int Item;
            QString Text;
        };
        // Each broken file has its combo index and text that its single message must contain.
        // After a failed load the group box is empty and the grid keeps the previous list.
        const TBad bad[] = {{2, QStringLiteral("B.xml (line 3")},
                            {3, QStringLiteral("C.xml (line 3): Attribute ID of element Tile does not have an integer value.")}};
        for (const TBad &b : bad) {
            Messages().clear();
            browser.cbFilter->setCurrentIndex(b.Item);
            QCOMPARE(Messages().size(), 1);
            QVERIFY2(Messages().constFirst().contains(b.Text), qPrintable(Messages().constFirst()));
            QCOMPARE(browser.cbGroup->count(), 0);
            QCOMPARE(browser.dgArt->Ids(), (QList<int>{0x4010, 0x4010}));
        }
        browser.cbFilter->setCurrentIndex(0);
        // Going back to None lists every used entry again.
        QCOMPARE(browser.dgArt->Ids(), (QList<int>{0, 1, 3, 0x4005, 0x4010}));
    }

    void insertionRuleAfterStores()
    {
        TRun run(layout());
        TRun::StoreArt(0x4010, Item(20, 30, qRgb(200, 0, 0)));
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("ArtFilter"));
        QDir().mkpath(folder);
        writeAll(QDir(folder).filePath(QStringLiteral("F.xml")),
                 "<ArtFilter><Group Name=\"g\"><Tile ID=\"$4010\"/><Tile ID=\"3\"/></Group></ArtFilter>");
        TArtFilterCatalog::SetProgramFolders(folder, {});
        auto restore = qScopeGuard([this] {
            TArtFilterCatalog::SetProgramFolders(m_filters.filePath(QStringLiteral("none/ArtFilter")),
                                                 m_filters.filePath(QStringLiteral("none/user/ArtFilter")));
        });
        // An unfiltered and a filtered browser, both kept up to date as entries are stored.
        TfrmArtBrowser plain;
        TfrmArtBrowser filtered;
        filtered.cbFilter->setCurrentIndex(1);
        QCOMPARE(filtered.dgArt->Ids(), (QList<int>{0x4010, 3}));

        TRun::StoreArt(0x4020, Picture(8, 8, qRgb(0, 0, 255)));
        QCOMPARE(plain.dgArt->Ids(), (QList<int>{0, 1, 3, 0x4005, 0x4010, 0x4020}));
        // An ID missing from the filtered list goes in front of the first listed ID greater than
        // it, or at the end. So 0x4020 lands last, and 2 below lands before 0x4010.
        QCOMPARE(filtered.dgArt->Ids(), (QList<int>{0x4010, 3, 0x4020}));
        TRun::StoreArt(2, Picture(44, 44, qRgb(0, 255, 0)));
        QCOMPARE(plain.dgArt->Ids(), (QList<int>{0, 1, 2, 3, 0x4005, 0x4010, 0x4020}));
        QCOMPARE(filtered.dgArt->Ids(), (QList<int>{2, 0x4010, 3, 0x4020}));
        // Storing an empty picture makes the entry unused: it leaves every list.
        TRun::StoreArt(0x4010, QImage());
        QCOMPARE(plain.dgArt->Ids(), (QList<int>{0, 1, 2, 3, 0x4005, 0x4020}));
        QCOMPARE(filtered.dgArt->Ids(), (QList<int>{2, 3, 0x4020}));
    }

    void artEditorSizeRuleAndExactBytes()
    {
        TRun run(layout());
        TArtProvider *art = MulManager->ArtProvider();
        const QString idx = run.Paths[QStringLiteral("ArtIdxMul")];
        const QString mul = run.Paths[QStringLiteral("ArtMul")];
        (*TfrmMain::EntryEditor(stArt))(frmMain, art->GetBlock(3));
        TfrmArtEditor *editor = TRun::Children<TfrmArtEditor>().value(0);
        QVERIFY(editor);
        QCOMPARE(editor->windowTitle(), QStringLiteral("Art Editor ($3)"));
        QCOMPARE(editor->edWidth->text(), QStringLiteral("44"));
        // Bytes of both files, to prove a rejected OK writes nothing.
        const QByteArray before = readAll(mul) + readAll(idx);

        Messages().clear();
        // A 44x43 land picture fails the size rule on OK: there is one message, the editor stays
        // open and the files are unchanged.
        editor->SetPicture(Picture(44, 43, qRgb(10, 20, 30)));
        QCOMPARE(editor->edHeight->text(), QStringLiteral("43"));
        editor->OkClick();
        QCOMPARE(Messages(), QStringList{QStringLiteral("Land art must be 44x44 in size!")});
        QCOMPARE(TRun::Children<TfrmArtEditor>().size(), 1);
        QCOMPARE(readAll(mul) + readAll(idx), before);

        const QImage land = Picture(44, 44, qRgb(80, 160, 240));
        editor->SetPicture(land);
        editor->OkClick();
        flushDeletes();
        QVERIFY(TRun::Children<TfrmArtEditor>().isEmpty());
        // The bytes a land entry with this picture must have, compared with what the index now
        // points to.
        TArt expected(nullptr, nullptr, atLand);
        expected.ID = 3;
        expected.Graphic = land;
        expected.RefreshBuffer();
        QCOMPARE(storedEntry(idx, mul, 3), expected.Buffer());

        // A static picture of any size passes; the caption shows ID mod 0x4000.
        (*TfrmMain::EntryEditor(stArt))(frmMain, art->GetBlock(0x4010));
        editor = TRun::Children<TfrmArtEditor>().value(0);
        QCOMPARE(editor->windowTitle(), QStringLiteral("Art Editor ($10)"));
        const QImage item = Picture(100, 150, qRgb(255, 255, 0));
        editor->SetPicture(item);
        editor->OkClick();
        flushDeletes();
        // Only the buffer is compared, so this expected entry keeps its default ID.
        TArt expectedItem(nullptr, nullptr, atStatic);
        expectedItem.Graphic = item;
        expectedItem.RefreshBuffer();
        QCOMPARE(storedEntry(idx, mul, 0x4010), expectedItem.Buffer());

        // Clearing land art passes the rule and leaves the entry unused.
        (*TfrmMain::EntryEditor(stArt))(frmMain, art->GetBlock(1));
        editor = TRun::Children<TfrmArtEditor>().value(0);
        // Clearing leaves a picture of width 0. OK accepts it even for land art, and the entry
        // becomes unused.
        editor->ClearPicture();
        QCOMPARE(editor->edWidth->text(), QStringLiteral("0"));
        editor->OkClick();
        flushDeletes();
        QVERIFY(!art->Exists(1));
    }

    void imageEditorLabelsStayClearOfTheirEdits_data()
    {
        // Runs the label layout check at 6 and 16 points.
        QTest::addColumn<int>("pointSize");
        QTest::newRow("small font") << 6;
        QTest::newRow("large font") << 16;
    }

    // "Width:" and "Height:" show whole in front of their edits, whatever the font.
    void imageEditorLabelsStayClearOfTheirEdits()
    {
        QFETCH(int, pointSize);
        // The application font changes for the whole check and is restored at the end.
        const QFont before = QApplication::font();
        QFont font = before;
        font.setPointSize(pointSize);
        QApplication::setFont(font);
        TRun run(layout());
        (*TfrmMain::EntryEditor(stArt))(frmMain, MulManager->ArtProvider()->GetBlock(3));
        TfrmArtEditor *editor = TRun::Children<TfrmArtEditor>().value(0);
        QVERIFY(editor);
        const QList<QPair<QString, QLineEdit *>> pairs = {{QStringLiteral("lblWidth"), editor->edWidth},
                                                          {QStringLiteral("lblHeight"), editor->edHeight}};
        QRect previous;
        // Each label must be wide enough for its text, end before its edit, and not overlap the
        // previous edit.
        for (const auto &[name, edit] : pairs) {
            auto *label = editor->findChild<QLabel *>(name);
            QVERIFY(label);
            QVERIFY(label->width() >= label->fontMetrics().horizontalAdvance(label->text()));
            QVERIFY2(label->geometry().right() < edit->geometry().left(), qPrintable(name));
            QVERIFY(!label->geometry().intersects(previous));
            previous = edit->geometry();
        }
        // The window leaves at least 8 pixels after the height edit.
        QVERIFY(editor->width() >= editor->edHeight->geometry().right() + 8);
        if (pointSize == 6) {
            // Where the text fits, the design places hold.
            QCOMPARE(editor->edWidth->pos(), QPoint(48, 32));
            QCOMPARE(editor->edHeight->pos(), QPoint(168, 32));
        }
        QApplication::setFont(before);
    }

    void imageEditorsUndoLoadPasteAndClear_data()
    {
        // One row per editor kind: art, gump and texture.
        QTest::addColumn<int>("kind");
        QTest::newRow("art") << int(stArt);
        QTest::newRow("gump") << int(stGump);
        QTest::newRow("texture") << int(stTexture);
    }

    void imageEditorsUndoLoadPasteAndClear()
    {
        QFETCH(int, kind);
        TRun run(layout());
        QStringList files;
        // The files of all three editors, so bytes() notices a write to any of them.
        for (const char *key : {"ArtIdxMul", "ArtMul", "GumpIdxMul", "GumpArtMul", "TexIdxMul", "TexMapsMul"})
            files << run.Paths[QString::fromLatin1(key)];
        auto bytes = [&] {
            QByteArray all;
            for (const QString &f : files)
                all += readAll(f);
            return all;
        };
        const QByteArray before = bytes();
        // Art 0x4010, gump 1 or texture 2, depending on the row.
        TMulBlock *entry = kind == stArt    ? MulManager->ArtProvider()->GetBlock(0x4010)
                           : kind == stGump ? MulManager->GumpProvider()->GetBlock(1)
                                            : MulManager->TexmapProvider()->GetBlock(2);
        (*TfrmMain::EntryEditor(TSelectedType(kind)))(frmMain, entry);
        TfrmImageEditor *editor = TRun::Children<TfrmImageEditor>().value(0);
        QVERIFY(editor);
        // AddUndoActions put Undo and then Redo first in the edit menu, with the shortcuts checked
        // here.
        QCOMPARE(editor->tbmEdit->actions().value(0), editor->mniUndo);
        QCOMPARE(editor->tbmEdit->actions().value(1), editor->mniRedo);
        QCOMPARE(editor->mniUndo->shortcuts(), QList<QKeySequence>{QKeySequence(Qt::CTRL | Qt::Key_Z)});
        QCOMPARE(editor->mniRedo->shortcuts(),
                 (QList<QKeySequence>{QKeySequence(Qt::CTRL | Qt::Key_Y), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)}));
        const QImage original = editor->Picture();

        // 200 random loads, pastes and clears.
        QRandomGenerator rng(uint(kind) + 1);
        for (int i = 0; i < 200; ++i) {
            // Width and height are from 1 to 63 and red varies, so successive pictures usually
            // differ.
            const QImage p = Picture(int(rng.bounded(1, 64)), int(rng.bounded(1, 64)), qRgb(int(rng.bounded(256)), 7, 9));
            // Each step loads, pastes or clears, and the Undo text names the last command.
            switch (rng.bounded(3)) {
            case 0:
                editor->SetPicture(p);
                QCOMPARE(editor->mniUndo->text(), QStringLiteral("Undo Load Picture"));
                break;
            case 1:
                Windowing::SetClipboardPicture(p);
                editor->PastePicture();
                QCOMPARE(editor->mniUndo->text(), QStringLiteral("Undo Paste Picture"));
                break;
            default:
                editor->ClearPicture();
                QCOMPARE(editor->mniUndo->text(), QStringLiteral("Undo Clear Picture"));
                break;
            }
        }
        const QImage edited = editor->Picture();
        QVERIFY(editor->Modified());
        // Undoing everything restores the original picture and its width and clears Modified.
        // Redoing everything brings back a picture of the final size.
        while (editor->mniUndo->isEnabled())
            editor->mniUndo->trigger();
        QCOMPARE(editor->Picture(), original);
        QCOMPARE(editor->edWidth->text(), QString::number(original.width()));
        QVERIFY(!editor->Modified());
        while (editor->mniRedo->isEnabled())
            editor->mniRedo->trigger();
        QCOMPARE(editor->Picture().size(), edited.size());
        QVERIFY(editor->Modified());
        // Back at the start, OK stores nothing.
        while (editor->mniUndo->isEnabled())
            editor->mniUndo->trigger();
        // After undoing back to the start, OK closes the editor and every file keeps its bytes.
        editor->OkClick();
        flushDeletes();
        QVERIFY(TRun::Children<TfrmImageEditor>().isEmpty());
        QCOMPARE(bytes(), before);
    }

    void editorCancelAndUnmodifiedOkWriteNothing()
    {
        TRun run(layout());
        const QString idx = run.Paths[QStringLiteral("TexIdxMul")];
        const QString mul = run.Paths[QStringLiteral("TexMapsMul")];
        const QByteArray before = readAll(mul) + readAll(idx);
        // A 64x64 picture on the clipboard for the paste.
        Windowing::SetClipboardPicture(Picture(64, 64, qRgb(1, 2, 3)));
        (*TfrmMain::EntryEditor(stTexture))(frmMain, MulManager->TexmapProvider()->GetBlock(2));
        TfrmTextureEditor *editor = TRun::Children<TfrmTextureEditor>().value(0);
        QVERIFY(editor);
        QCOMPARE(editor->windowTitle(), QStringLiteral("Texture Editor"));
        editor->PastePicture();
        QVERIFY(editor->Modified());
        // Cancel after a change closes without storing. A second editor closed with OK and no
        // change stores nothing either.
        editor->CancelClick();
        flushDeletes();
        QVERIFY(TRun::Children<TfrmTextureEditor>().isEmpty());
        (*TfrmMain::EntryEditor(stTexture))(frmMain, MulManager->TexmapProvider()->GetBlock(2));
        TRun::Children<TfrmTextureEditor>().value(0)->OkClick();
        flushDeletes();
        QCOMPARE(readAll(mul) + readAll(idx), before);
    }

    void textureAndGumpSizeRules()
    {
        TRun run(layout());
        const QString idx = run.Paths[QStringLiteral("TexIdxMul")];
        const QString mul = run.Paths[QStringLiteral("TexMapsMul")];
        (*TfrmMain::EntryEditor(stTexture))(frmMain, MulManager->TexmapProvider()->GetBlock(2));
        TfrmTextureEditor *editor = TRun::Children<TfrmTextureEditor>().value(0);
        const QByteArray before = readAll(mul) + readAll(idx);
        Messages().clear();
        // 128x64 fails because textures must be 128x128 or 64x64.
        editor->SetPicture(Picture(128, 64, qRgb(9, 9, 9)));
        editor->OkClick();
        QCOMPARE(Messages(), QStringList{QStringLiteral("Textures must either be 128x128 or 64x64 in size!")});
        QCOMPARE(readAll(mul) + readAll(idx), before);
        const QImage big = Picture(128, 128, qRgb(40, 80, 120));
        editor->SetPicture(big);
        editor->OkClick();
        flushDeletes();
        TTexture expected(1);
        expected.Graphic = big;
        expected.RefreshBuffer();
        QCOMPARE(storedEntry(idx, mul, 2), expected.Buffer());
        // The field at offset 8 of record 2 (bytes 32 to 35) must read 1 after a 128x128 texture
        // is stored.
        QCOMPARE(qFromLittleEndian<qint32>(readAll(idx).constData() + 2 * 12 + 8), 1);

        // Gumps take any size; the index records it.
        const QString gidx = run.Paths[QStringLiteral("GumpIdxMul")];
        (*TfrmMain::EntryEditor(stGump))(frmMain, MulManager->GumpProvider()->GetBlock(0x20));
        TfrmGumpEditor *gump = TRun::Children<TfrmGumpEditor>().value(0);
        QVERIFY(gump);
        QCOMPARE(gump->windowTitle(), QStringLiteral("Gump Editor"));
        gump->SetPicture(Picture(7, 3, qRgb(255, 0, 0)));
        gump->OkClick();
        flushDeletes();
        // The gump index field at offset 8 holds width in the upper 16 bits and height in the
        // lower 16: 7x3 gives (7 << 16) | 3 = 458755.
        QCOMPARE(qFromLittleEndian<qint32>(readAll(gidx).constData() + 0x20 * 12 + 8), (7 << 16) | 3);
    }

    void editorFilesPngRoundTripAndBadPicture()
    {
        TRun run(layout());
        TRun::StoreArt(0x4010, Item(20, 30, qRgb(200, 0, 0)));
        (*TfrmMain::EntryEditor(stArt))(frmMain, MulManager->ArtProvider()->GetBlock(0x4010));
        TfrmArtEditor *editor = TRun::Children<TfrmArtEditor>().value(0);
        QTemporaryDir dir;
        QString proposed;
        QString answer;
        Windowing::SetFileDialogHandler([&](Windowing::TFileDialogKind, const QString &, const QString &, const QString &initial) {
            proposed = initial;
            return answer;
        });
        auto restore = qScopeGuard([] { Windowing::SetFileDialogHandler({}); });
        answer = dir.filePath(QStringLiteral("item.png"));
        // Saving proposes the entry's hex ID with .bmp. Choosing a .png name still writes PNG, as
        // QImageReader detects.
        editor->SaveToBitmap();
        // In the client's folder first.
        QCOMPARE(proposed, QDir(run.Dir.path()).filePath(QStringLiteral("4010.bmp")));
        QCOMPARE(QImageReader(answer).format(), QByteArray("png"));

        // A picture with colours the client format keeps exactly.
        QImage drawn(5, 4, QImage::Format_RGB32);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 5; ++x)
                drawn.setPixel(x, y, x + y == 0 ? qRgb(0, 0, 0) : qRgb(x * 40, y * 64, 248));
        QVERIFY(drawn.save(answer, "PNG"));
        // Loading now starts in the folder the save remembered, with the pattern "*.bmp".
        editor->LoadFromBitmap();
        // Then where a picture was saved last.
        QCOMPARE(proposed, QDir(dir.path()).filePath(QStringLiteral("*.bmp")));
        QCOMPARE(editor->Picture().size(), QSize(5, 4));
        editor->OkClick();
        flushDeletes();
        TMulBlock *block = MulManager->ArtProvider()->GetBlock(0x4010);
        // Converts the stored graphic so its pixels compare directly with the drawn picture.
        const QImage stored = GraphicHelper::ToRGB888(static_cast<TArt *>(block)->Graphic);
        QCOMPARE(stored.size(), drawn.size());
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 5; ++x)
                QCOMPARE(stored.pixel(x, y), drawn.pixel(x, y));
        ReleaseBlock(block);

        // Not a picture, or a bitmap cut short: a message naming the file; the picture stays.
        (*TfrmMain::EntryEditor(stArt))(frmMain, MulManager->ArtProvider()->GetBlock(0x4010));
        editor = TRun::Children<TfrmArtEditor>().value(0);
        QVERIFY(drawn.save(dir.filePath(QStringLiteral("whole.bmp")), "BMP"));
        // cut.bmp is whole.bmp with its last 20 bytes removed.
        writeAll(dir.filePath(QStringLiteral("cut.bmp")), readAll(dir.filePath(QStringLiteral("whole.bmp"))).chopped(5 * 4));
        writeAll(dir.filePath(QStringLiteral("broken.bmp")), "BM not really");
        // Each bad file gives one message naming it, and the editor keeps its unmodified 5x4
        // picture.
        for (const QString &name : {QStringLiteral("broken.bmp"), QStringLiteral("cut.bmp")}) {
            answer = dir.filePath(name);
            Messages().clear();
            editor->LoadFromBitmap();
            QCOMPARE(Messages().size(), 1);
            QVERIFY2(Messages().constFirst().contains(name), qPrintable(Messages().constFirst()));
            QVERIFY(!editor->Modified());
            QCOMPARE(editor->Picture().size(), QSize(5, 4));
        }
        editor->CancelClick();
        flushDeletes();
    }

    void treeDoubleClickOpensEditor()
    {
        TRun run(layout());
        // Child 0x10 of the static art node's first group, which the editor opens as art 0x4010.
        TMulNode *node = frmMain->StaticArtNode()->Children[0]->Children[0x10].get();
        frmMain->vstMuls->SelectNode(node);
        frmMain->vstMulsDblClick();
        QCOMPARE(TRun::Children<TfrmArtEditor>().size(), 1);
        QCOMPARE(TRun::Children<TfrmArtEditor>().constFirst()->Entry()->ID, 0x4010);
    }

    void entriesOpenOnEveryDoubleClickAndOnEnter()
    {
        TRun run(layout());
        // The fixture's gumps are damaged: store one the editor can show.
        TGump stored(0, 0);
        stored.ID = 0x10;
        stored.Graphic = Picture(8, 8, qRgb(1, 2, 3));
        // DoOnChanged stores the gump the way an editor's OK does.
        MulManager->GumpProvider()->DoOnChanged(&stored);
        frmMain->CommandAction(TWindowCommand::GumpBrowser)->trigger();
        TGumpList *list = TRun::Children<TfrmGumpBrowser>().value(0)->lvGumps;
        // Centre of the list cell for gump 0x10, used as the click point.
        const QPoint at = list->visualRect(list->Model()->index(list->Model()->RowOf(0x10))).center();
        // The events of a real double-click: the second press comes before the double-click.
        for (int opened = 1; opened <= 2; ++opened) {
            QTest::mousePress(list->viewport(), Qt::LeftButton, {}, at);
            QTest::mouseRelease(list->viewport(), Qt::LeftButton, {}, at);
            QTest::mousePress(list->viewport(), Qt::LeftButton, {}, at);
            QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
            QTest::mouseRelease(list->viewport(), Qt::LeftButton, {}, at);
            // Each double-click opens one more editor, so the count reaches 1 and then 2.
            QCOMPARE(TRun::Children<TfrmGumpEditor>().size(), opened);
        }
        QTest::keyClick(list, Qt::Key_Return);
        // Return on the list opens a third editor for the same gump.
        QCOMPARE(TRun::Children<TfrmGumpEditor>().size(), 3);
        QCOMPARE(TRun::Children<TfrmGumpEditor>().constLast()->Entry()->ID, 0x10);

        // The tree: Enter on an entry opens its editor, on a group it expands or collapses.
        TMulFilesTree *tree = frmMain->vstMuls;
        tree->SelectNode(frmMain->StaticArtNode()->Children[0]->Children[0x10].get());
        // Enter on an art entry in the tree opens an art editor on it.
        QTest::keyClick(tree, Qt::Key_Enter);
        QCOMPARE(TRun::Children<TfrmArtEditor>().size(), 1);
        QCOMPARE(TRun::Children<TfrmArtEditor>().constFirst()->Entry()->ID, 0x4010);
        // Return on the gump group node expands it and opens no editor.
        const QModelIndex gumps = tree->Model()->IndexOf(frmMain->GumpNode());
        tree->SelectNode(frmMain->GumpNode());
        QVERIFY(!tree->isExpanded(gumps));
        QTest::keyClick(tree, Qt::Key_Return);
        QVERIFY(tree->isExpanded(gumps));
        QCOMPARE(TRun::Children<TfrmArtEditor>().size(), 1);
    }

    void childMenuBarOwnsItsAccessKeys()
    {
        TRun run(layout());
        // Key presses reach menus only while the main window is active.
        QVERIFY(QTest::qWaitForWindowActive(frmMain));
        frmMain->CommandAction(TWindowCommand::TextureBrowser)->trigger();
        TfrmTextureBrowser *browser = TRun::Children<TfrmTextureBrowser>().value(0);
        browser->dgTextures->LocateID(3);
        browser->dgTexturesDblClick();
        TfrmTextureEditor *editor = TRun::Children<TfrmTextureEditor>().value(0);
        QVERIFY(editor);
        QMenu *own = editor->tbMainMenu->findChild<QMenu *>(QStringLiteral("tbmFile"));
        QCOMPARE(own->title(), QStringLiteral("&Texture"));
        QMenu *tools = frmMain->menuBar()->findChild<QMenu *>(QStringLiteral("tbmTools"));
        // Sends Alt+T to the focus widget, closes any popup it opened and returns that popup.
        const auto pressAltT = [] {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_T, Qt::AltModifier);
            QWidget *popup = QApplication::activePopupWidget();
            if (popup)
                popup->close();
            return popup;
        };

        // Twice: the frame's bar must not get every other press either.
        frmMain->mdiClient->setActiveSubWindow(qobject_cast<QMdiSubWindow *>(editor->parentWidget()));
        // The focus must be inside the editor (or on its frame) before the presses.
        QVERIFY(editor->isAncestorOf(QApplication::focusWidget()) || editor->parentWidget() == QApplication::focusWidget());
        QCOMPARE(pressAltT(), own);
        QCOMPARE(pressAltT(), own);
        // A key the child's bar lacks still reaches the frame's menu.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_V, Qt::AltModifier);
        // Alt+V is missing from the editor's bar, so it opens the main window's View menu.
        QCOMPARE(QApplication::activePopupWidget(), frmMain->menuBar()->findChild<QMenu *>(QStringLiteral("tbmView")));
        QApplication::activePopupWidget()->close();
        // With the focus in the frame's own tree, the frame's menu opens.
        frmMain->vstMuls->setFocus();
        // With the focus in the main tree, Alt+T opens the main Tools menu every time.
        QCOMPARE(pressAltT(), tools);
        QCOMPARE(pressAltT(), tools);
    }

    void gumpBrowserListAndChanges()
    {
        TRun run(layout());
        frmMain->CommandAction(TWindowCommand::GumpBrowser)->trigger();
        TfrmGumpBrowser *browser = TRun::Children<TfrmGumpBrowser>().value(0);
        QVERIFY(browser);
        QCOMPARE(browser->windowTitle(), QStringLiteral("Gump Browser"));
        // After the gump browser opens, the progress bar is back at 0.
        QCOMPARE(frmMain->pbProgress->value(), 0);
        TGumpListModel *model = browser->lvGumps->Model();
        QCOMPARE(model->Ids(), (QList<int>{0, 0x10, 0xFF, 0xFFFF}));
        // IDs are shown as four hex digits.
        QCOMPARE(model->data(model->index(2), Qt::DisplayRole).toString(), QStringLiteral("00FF"));
        QCOMPARE(model->data(model->index(3), Qt::DisplayRole).toString(), QStringLiteral("FFFF"));
        QCOMPARE(model->headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("ID"));

        // Stored as an editor would, also over the fixture's damaged entries.
        const auto store = [](int id, const QImage &picture) {
            TGump gump(0, 0);
            gump.ID = id;
            gump.Graphic = picture;
            MulManager->GumpProvider()->DoOnChanged(&gump);
        };
        // The fixture's gumps are damaged: the preview says why.
        browser->lvGumps->SelectId(0x10);
        QVERIFY(!browser->PreviewError().isEmpty());
        // For the selection, the list reports type 2 and the gump's ID.
        QCOMPARE(browser->lvGumps->GetSelectedType(), 2);
        QCOMPARE(browser->lvGumps->GetSelectedBlock(), 0x10);
        store(0x10, Picture(30, 20, qRgb(0, 0, 200)));
        QVERIFY(browser->PreviewError().isEmpty());
        QCOMPARE(browser->imgGump->pixmap().size(), QSize(30, 20));
        store(0xFF, Picture(3, 3, qRgb(1, 1, 1))); // listed, not selected: no second item
        store(0x100, Picture(3, 3, qRgb(1, 1, 1)));
        // The new gump 0x100 takes its place in ID order.
        QCOMPARE(model->Ids(), (QList<int>{0, 0x10, 0xFF, 0x100, 0xFFFF}));
        store(0x10, QImage()); // clearing the selected gump removes its item
        QCOMPARE(model->Ids(), (QList<int>{0, 0xFF, 0x100, 0xFFFF}));
        store(0xFFFF, QImage());
        QCOMPARE(model->Ids(), (QList<int>{0, 0xFF, 0x100}));

        browser->lvGumps->SelectId(0xFF);
        browser->lvGumpsDblClick();
        QCOMPARE(TRun::Children<TfrmGumpEditor>().size(), 1);
    }

    void textureBrowserGridAndStatus()
    {
        TRun run(layout());
        frmMain->CommandAction(TWindowCommand::TextureBrowser)->trigger();
        TfrmTextureBrowser *browser = TRun::Children<TfrmTextureBrowser>().value(0);
        QVERIFY(browser);
        QCOMPARE(browser->windowTitle(), QStringLiteral("Texture Browser"));
        {
            // A separate 320-pixel texture grid gets 5 columns. Column 2 of row 1 is position 1 *
            // 5 + 2 = 7, which is texture 7.
            TTextureGrid grid;
            grid.show();
            setViewportWidth(&grid, 320);
            grid.SetIds(browser->dgTextures->Ids());
            QCOMPARE(grid.ColumnCount(), 5);
            grid.SetCurrentCell(2, 1);
            QCOMPARE(grid.GetSelectedBlock(), 7);
            QCOMPARE(grid.GetSelectedType(), 3);
        }
        browser->dgTextures->LocateID(7);
        QCOMPARE(browser->StatusText(), QStringLiteral("ID: $7"));
        // GetSelectedItem fills in the ID, block and index; Release frees them.
        TSelectedItem item;
        browser->dgTextures->GetSelectedItem(item);
        QCOMPARE(item.ID, 7);
        QVERIFY(item.Block && item.Index);
        item.Release();
        browser->CopyIdHex();
        QCOMPARE(Windowing::ClipboardText(), QStringLiteral("$7"));
        browser->CopyIdDec();
        QCOMPARE(Windowing::ClipboardText(), QStringLiteral("7"));
        // The last cell of the last row always lies beyond the list.
        browser->dgTextures->SetCurrentCell(browser->dgTextures->ColumnCount() - 1, browser->dgTextures->RowCount() - 1);
        // Outside the list the status is empty, the type is 0 and the block is -1.
        QCOMPARE(browser->StatusText(), QString());
        QCOMPARE(browser->dgTextures->GetSelectedType(), 0);
        QCOMPARE(browser->dgTextures->GetSelectedBlock(), -1);
        browser->dgTextures->GetSelectedItem(item);
        QVERIFY(!item.Block && !item.Index);

        // Storing texture 100, greater than every listed ID, appends it to the grid.
        TMulBlock *block = MulManager->TexmapProvider()->GetBlock(100);
        static_cast<TTexture *>(block)->Graphic = Picture(64, 64, qRgb(5, 5, 5));
        block->Changed();
        ReleaseBlock(block);
        QCOMPARE(browser->dgTextures->Ids().constLast(), 100);
        browser->dgTextures->LocateID(3);
        browser->dgTexturesDblClick();
        QCOMPARE(TRun::Children<TfrmTextureEditor>().size(), 1);
    }

    void exportManyStopsAtDamagedEntry()
    {
        TRun run(layout());
        TRun::StoreArt(0x4010, Item(20, 30, qRgb(200, 0, 0)));
        TfrmArtBrowser browser;
        QTemporaryDir dir;
        BrowserExport::TChoice wanted;
        wanted.Folder = dir.filePath(QStringLiteral("out"));
        wanted.Format = QStringLiteral("bmp");
        wanted.SelectedOnly = false;
        BrowserExport::SetChoiceHandler([&](BrowserExport::TChoice &choice) {
            choice = wanted;
            return true;
        });
        auto restore = qScopeGuard([] { BrowserExport::SetChoiceHandler({}); });
        Messages().clear();
        browser.ExportPictures();
        // 0, 1 and 3 are written; 0x4005 is damaged and stops the export.
        QCOMPARE(Messages().size(), 1);
        // The message names the damaged entry. File names carry the ID as four hex digits.
        QVERIFY2(Messages().constFirst().contains(QStringLiteral("0x4005")), qPrintable(Messages().constFirst()));
        QCOMPARE(QDir(wanted.Folder).entryList(QDir::Files),
                 (QStringList{QStringLiteral("art-0x0000.bmp"), QStringLiteral("art-0x0001.bmp"), QStringLiteral("art-0x0003.bmp")}));

        // The selected entry alone, as PNG, exactly what the CLI's export writes.
        wanted.SelectedOnly = true;
        wanted.Format = QStringLiteral("png");
        browser.LocateID(0x4010);
        Messages().clear();
        browser.ExportPictures();
        QCOMPARE(Messages().size(), 1); // the summary
        const QString png = QDir(wanted.Folder).filePath(QStringLiteral("art-0x4010.png"));
        const QImage exported(png);
        QCOMPARE(exported.size(), QSize(20, 30));
        QCOMPARE(exported.pixel(0, 0), qRgb(0, 0, 0));
        QCOMPARE(exported.pixel(5, 7), qRgb(200, 0, 0));

        // Cancelled in the dialog: nothing is written.
        BrowserExport::SetChoiceHandler([](BrowserExport::TChoice &) { return false; });
        QFile::remove(png);
        browser.ExportPictures();
        QVERIFY(!QFile::exists(png));
    }

private:
    // Holds an empty "none" folder. The filter paths point at subfolders below it that do not
    // exist.
    QTemporaryDir m_filters;
};

int main(int argc, char *argv[])
{
    // The application object must exist before the test object and its widgets.
    TApplication app(argc, argv);
    TestBrowsers test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_browsers.moc"
