// Window-level tests of the Compare Clients window on a demo client and a copy changed by known edits.
#include "DataFile.h"
#include "PlatformFileLock.h"
#include "ShellFixture.h"
#include "TestFiles.h"
#include "UArt.h"
#include "UArtProvider.h"
#include "UClientCompare.h"
#include "UCompareClients.h"
#include "UComparePatch.h"
#include "UCompareSides.h"
#include "UCompareWindows.h"
#include "UData.h"
#include "UDemoClient.h"
#include "UEntryTransaction.h"
#include "UGumpProvider.h"
#include "UHue.h"
#include "UHueProvider.h"
#include "ULocalizationList.h"
#include "UMain.h"
#include "UMulManager.h"
#include "UMulti.h"
#include "UTileDataProvider.h"
#include "UTiledata.h"
#include "UWindowing.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <QTreeWidget>

#include <memory>

using namespace TestFiles;

namespace {

// Function-local static that collects the text of every message box shown. Each TClients
// constructor clears it, and some tests clear it again just before the step whose messages they
// count.
QStringList &messages()
{
    static QStringList list;
    return list;
}

// Every message box is answered Yes (or OK) and remembered.
void answerMessages()
{
    // Every message kind gets Yes, so confirmation questions always go ahead. This is why a
    // successful copy leaves exactly one text (the question) and a failed one leaves two (the
    // question, then the error).
    Windowing::SetMessageHandler([](Windowing::TMessageKind, const QString &, const QString &text, Windowing::TMessageButtons) {
        messages().append(text);
        return Windowing::TMessageResult::Yes;
    });
}

// Joins a bare file name onto a client folder. All client files used here sit directly in the
// folder.
QString file(const QString &dir, const char *name)
{
    return QDir(dir).filePath(QString::fromLatin1(name));
}

// One multi component: a static tile number and its cell offset from the multi's origin. Offsets
// may be negative, as in (-4, -4).
struct TPlaced
{
    int Tile;
    qint16 X, Y;
};

// multi.idx/multi.mul of 12-byte records (all visible) holding `multis`,
// an empty list for an unused entry.
void writeMultis(const QString &dir, const QList<QList<TPlaced>> &multis)
{
    // data collects the component records of every entry one after another. index gets one record
    // per entry, in list order, so list position i is multi id i.
    QByteArray data, index;
    for (const QList<TPlaced> &multi : multis) {
        QByteArray entry;
        for (const TPlaced &c : multi)
            entry += le16(quint16(c.Tile)) + le16(quint16(c.X)) + le16(quint16(c.Y)) + le16(0) + le32(1);
        // An empty list gets offset and length -1 and no data. Otherwise the offset is the data
        // written so far. In A, multi 0 has 7 components (84 bytes), so multi 1 gets offset 84 and
        // length 24.
        index += entry.isEmpty() ? indexRecord(-1, -1, 0) : indexRecord(qint32(data.size()), qint32(entry.size()), 0);
        data += entry;
    }
    writeAll(file(dir, "multi.mul"), data);
    writeAll(file(dir, "multi.idx"), index);
}

// Client A is a demo client, loaded by the editor; client B a copy changed
// by one known edit per kind.
struct TClients
{
    // Holds both client folders and the settings file. The whole tree goes away when the fixture
    // is destroyed.
    QTemporaryDir Dir;
    QString A;
    QString B;
    std::unique_ptr<TdmMain> Data;
    // ChangedArt, AddedArt, RemovedGump and ClilocNumber start at -1. editB fills them from what
    // the demo client actually holds, and the tests select entries by these values.
    int ChangedArt = -1;
    int AddedArt = -1;
    int RemovedGump = -1;
    int ChangedTile = 0x4001;
    int ChangedHue = 5;
    int ClilocNumber = -1;
    // Index of the map block whose altitude editB changes. On the 64 x 64 radar it lands at x =
    // 100 / 64 = 1, y = 100 % 64 = 36.
    int MapBlock = 100;
    // Multi 0 changes (one component moves out to the north-west), 1 is
    // removed in B, 2 added.
    int ChangedMulti = 0;
    int RemovedMulti = 1;
    int AddedMulti = 2;

    TClients()
    {
        // Clearing here drops messages left over from an earlier test, so assertions such as "no
        // messages after comparing" see only this test's messages.
        messages().clear();
        A = Dir.filePath(QStringLiteral("a"));
        B = Dir.filePath(QStringLiteral("b"));
        WriteDemoClient(A);
        QDir().mkpath(B);
        // Copies only plain files, not subfolders, so B starts as an exact file-for-file copy of A
        // before the edits.
        for (const QString &name : QDir(A).entryList(QDir::Files))
            QFile::copy(QDir(A).filePath(name), QDir(B).filePath(name));
        // editB must run first: writeMultisAB picks its tiles from ids after ChangedArt, which
        // editB chooses.
        editB();
        writeMultisAB();
        // Writes a settings file that points every listed path at client A only. The editor
        // therefore loads A, and B is seen only through the compare window.
        const QString settingsPath = Dir.filePath(QStringLiteral("tessarine.dat"));
        {
            // Scoped so that settings is destroyed before TdmMain opens the same file path.
            TDataFile settings(settingsPath);
            const char *files[][2] = {{"ArtMul", "art.mul"},           {"ArtIdxMul", "artidx.mul"},   {"GumpArtMul", "gumpart.mul"},
                                      {"GumpIdxMul", "gumpidx.mul"},   {"TexMapsMul", "texmaps.mul"}, {"TexIdxMul", "texidx.mul"},
                                      {"TiledataMul", "tiledata.mul"}, {"HuesMul", "hues.mul"},       {"RadarColMul", "radarcol.mul"},
                                      {"MultiMul", "multi.mul"},       {"MultiIdxMul", "multi.idx"}};
            QMap<QString, QString> paths;
            for (const auto &f : files)
                paths.insert(QString::fromLatin1(f[0]), file(A, f[1]));
            ShellFixture::WritePaths(settings, paths);
        }
        // Built after the settings block has closed. The tests rely on CreateForms having run,
        // since they reach the main window and the loaded providers from here on.
        Data = std::make_unique<TdmMain>(settingsPath, QStringList());
        Data->CreateForms();
    }
    // Tears down the editor explicitly before Dir removes the folders whose files it was using.
    ~TClients() { Data.reset(); }

    void editB()
    {
        {
            TArtProvider art(file(B, "art.mul"), false, file(B, "artidx.mul"));
            // Scans upward from TArt::StaticBase. The first existing id becomes ChangedArt, and
            // then the first missing id after it becomes AddedArt. AddedArt is therefore always
            // greater than ChangedArt, which fixes their order in the entry list. The loop stops
            // once both are found.
            for (int id = TArt::StaticBase; id < art.IndexCount() && (ChangedArt < 0 || AddedArt < 0); ++id) {
                if (art.Exists(id) && ChangedArt < 0)
                    ChangedArt = id;
                else if (!art.Exists(id) && AddedArt < 0 && ChangedArt >= 0)
                    AddedArt = id;
            }
            // Each edit below changes the block and then calls Changed() on it. Holding the block
            // through TBlockReleaser hands it back when the scope ends.
            std::unique_ptr<TMulBlock, TBlockReleaser> changed(art.GetBlock(ChangedArt));
            QImage &picture = static_cast<TArt *>(changed.get())->Graphic;
            // Exactly one pixel, at the centre, is repainted. The first test expects
            // DifferentPixels() to be 1 and the marked pixel to be at that same centre.
            picture.setPixel(picture.width() / 2, picture.height() / 2, qRgb(0, 0, 248));
            changed->Changed();
            std::unique_ptr<TMulBlock, TBlockReleaser> added(art.GetBlock(AddedArt));
            // A 4 x 3 green picture with a black corner at (0, 0). It fills the unused id, so B
            // gains one art entry. The first test checks this 4 x 3 size on side B.
            QImage item(4, 3, QImage::Format_RGB32);
            item.fill(qRgb(0, 248, 0));
            item.setPixel(0, 0, qRgb(0, 0, 0));
            static_cast<TArt *>(added.get())->Graphic = item;
            added->Changed();
        }
        {
            TGumpProvider gumps(file(B, "gumpart.mul"), false, file(B, "gumpidx.mul"));
            // Takes the first gump that exists in B.
            for (int id = 0; id < gumps.IndexCount() && RemovedGump < 0; ++id)
                if (gumps.Exists(id))
                    RemovedGump = id;
            TEntryTransaction unused(gumps);
            // Putting empty bytes for the gump inside a committed transaction leaves the entry
            // unused in B. The compare window therefore counts it as removed (0/0/1).
            unused.Put(RemovedGump, QByteArray(), 0);
            unused.Commit();
        }
        {
            TTileDataProvider tiles(file(B, "tiledata.mul"), false);
            std::unique_ptr<TMulBlock, TBlockReleaser> tile(tiles.GetBlock(ChangedTile));
            // The name is padded with NUL bytes to the fixed field size. Only the name field
            // differs, which the tile data test checks by finding exactly one bold row.
            static_cast<TTileData *>(tile.get())->TileName = QByteArray("renamed").leftJustified(TTileData::NameSize, '\0');
            tile->Changed();
        }
        {
            THueProvider hues(file(B, "hues.mul"), false);
            std::unique_ptr<TMulBlock, TBlockReleaser> hue(hues.GetBlock(ChangedHue));
            // XOR with a fixed mask changes the fourth colour of hue 5 in B, while A's copy keeps
            // the original value.
            static_cast<THue *>(hue.get())->Colors[3] ^= 0x7C00;
            hue->Changed();
        }
        {
            TLocalizationList list;
            list.load(file(B, "cliloc.enu"));
            // Keeps the number of the first localization entry so the test can select it. Only its
            // text changes, so the entry counts as changed, not as added or removed.
            ClilocNumber = list.at(0)->Number;
            list.setEntry(0, ClilocNumber, QStringLiteral("Another text"));
            list.save(file(B, "cliloc.enu"));
        }
        {
            QFile map(file(B, "map0.mul"));
            QVERIFY(map.open(QIODevice::ReadWrite));
            // Byte offset of the altitude to change. With MapBlock 100 it is 100 * 196 + 6 =
            // 19606.
            const qint64 z = qint64(MapBlock) * 196 + 4 + 2; // the first cell's altitude
            map.seek(z);
            // The read moves the file position forward by one, so the second seek is needed to
            // write back over the same byte. Adding 7 to the char always gives a different byte,
            // even if the value wraps.
            const char old = map.read(1).at(0);
            map.seek(z);
            map.write(QByteArray(1, char(old + 7)));
        }
    }

    void writeMultisAB()
    {
        // Static tiles with art of their own in both clients, the changed art left out.
        QList<int> tiles;
        {
            // Tiles are chosen from A. Because B's art differs only at ChangedArt and AddedArt,
            // and AddedArt was missing in A, the chosen ids have the same art in both clients.
            TArtProvider art(file(A, "art.mul"), true, file(A, "artidx.mul"));
            for (int id = ChangedArt + 1; id < art.IndexCount() && tiles.size() < 3; ++id)
                if (art.Exists(id))
                    tiles << id - TArt::StaticBase;
        }
        QVERIFY(tiles.size() == 3);
        QList<TPlaced> row;
        // Six components along y = 0 at x = 0..5, alternating tiles[0] and tiles[1] (x % 2).
        for (qint16 x = 0; x < 6; ++x)
            row.append({tiles[x % 2], x, 0});
        // The seventh component sits at (0, 2) in A and at (-4, -4) in B. This gives the expected
        // extents: 6 x 3 cells from (0, 0) to (5, 2) in A, and 10 x 5 cells from (-4, -4) to (5,
        // 0) in B.
        const QList<TPlaced> before = row + QList<TPlaced>{{tiles[2], 0, 2}};
        const QList<TPlaced> after = row + QList<TPlaced>{{tiles[2], -4, -4}};
        const QList<TPlaced> pair{{tiles[0], 0, 0}, {tiles[1], 0, 1}};
        // A holds multis 0 and 1 and leaves 2 unused. B changes 0, leaves 1 unused and fills 2
        // with a single component. Together these give the 1/1/1 counts.
        writeMultis(A, {before, pair, {}});
        writeMultis(B, {after, {}, {{tiles[2], 0, 0}}});
    }

    // Opens the window through the Tools command and compares with B.
    TfrmCompareClients *compare()
    {
        // The command opens a new window each time. Taking the last window in creation order picks
        // the one just opened, even if another compare window is still open.
        frmMain->CommandAction(TWindowCommand::CompareClients)->trigger();
        QList<TfrmCompareClients *> windows;
        for (QMdiSubWindow *sub : frmMain->mdiClient->subWindowList(QMdiArea::CreationOrder))
            if (auto *w = qobject_cast<TfrmCompareClients *>(sub->widget()))
                windows << w;
        if (windows.isEmpty())
            return nullptr;
        TfrmCompareClients *w = windows.last();
        // The comparison started by the click runs in the background. Callers wait for it with
        // waitForCompare before reading results.
        w->SetOtherClient(B);
        QTest::mouseClick(w->btnCompare, Qt::LeftButton);
        return w;
    }
};

bool waitForCompare(TfrmCompareClients *w)
{
    // Runs the event loop while polling until IsComparing() turns false. Returns false if that
    // takes longer than 30 seconds.
    return QTest::qWaitFor([w] { return !w->IsComparing(); }, 30000);
}

QTreeWidgetItem *kindItem(TfrmCompareClients *w, const QString &kind)
{
    // Finds a kind by the text in column 0. Columns 1 to 3 hold the changed, added and removed
    // counts that counts() reads.
    for (int i = 0; i < w->twKinds->topLevelItemCount(); ++i)
        if (w->twKinds->topLevelItem(i)->text(0) == kind)
            return w->twKinds->topLevelItem(i);
    return nullptr;
}

// "changed/added/removed" as the tree shows them.
QString counts(TfrmCompareClients *w, const QString &kind)
{
    QTreeWidgetItem *item = kindItem(w, kind);
    // Returns "missing" when the kind has no row. An empty column stays empty in the result, as in
    // "1//" for the map.
    return item ? QStringLiteral("%1/%2/%3").arg(item->text(1), item->text(2), item->text(3)) : QStringLiteral("missing");
}

QList<int> shownIds(TfrmCompareClients *w)
{
    QList<int> ids;
    // Column 0 of each row carries the entry id in Qt::UserRole. The result follows the rows in
    // the order the list view shows them.
    for (int row = 0; row < w->lvEntries->model()->rowCount(); ++row)
        ids << w->lvEntries->model()->index(row, 0).data(Qt::UserRole).toInt();
    return ids;
}

void selectEntry(TfrmCompareClients *w, int id)
{
    // First limits the selection to the id, then makes its row current so the sides panel shows
    // it. If the id is not shown, indexOf gives -1 and the index is invalid.
    w->SelectIds({id});
    const QList<int> ids = shownIds(w);
    w->lvEntries->setCurrentIndex(w->lvEntries->model()->index(int(ids.indexOf(id)), 0));
}

QByteArray artBytes(const QString &dir, int id)
{
    // The editor holds client A's files; the test reads them as its own.
    const Platform::TOwnFilesScope ownFiles;
    // Opened with true here, unlike the edits in editB, which open with false.
    TArtProvider art(file(dir, "art.mul"), true, file(dir, "artidx.mul"));
    if (!art.Exists(id))
        return {};
    std::unique_ptr<TMulBlock, TBlockReleaser> block(art.GetBlock(id));
    const QImage &g = static_cast<TArt *>(block.get())->Graphic;
    // Appends the width to the pixel bytes, so two pictures with the same bytes but different
    // shapes (say 4 x 3 and 3 x 4) still compare unequal. An unused id gives an empty array.
    return QByteArray(reinterpret_cast<const char *>(g.constBits()), g.sizeInBytes()) + QByteArray::number(g.width());
}

} // namespace

class TestCompareWindows : public QObject
{
    Q_OBJECT

private slots:
    // Runs once before all tests. The message handler stays installed for every test, and the
    // compare windows are registered before any command opens one.
    void initTestCase()
    {
        answerMessages();
        RegisterCompareWindows();
    }

    void compareShowsKindsCountsAndBothSides()
    {
        TClients clients;
        QVERIFY(frmMain->CommandAction(TWindowCommand::CompareClients)->isEnabled());
        QVERIFY(frmMain->findChild<QWidget *>(QStringLiteral("btnNavCompareClients")));
        TfrmCompareClients *w = clients.compare();
        QVERIFY(w);
        QCOMPARE(QDir(w->ThisClient()).canonicalPath(), QDir(clients.A).canonicalPath());
        QVERIFY(waitForCompare(w));
        // A clean comparison shows no message box. Any texts collected are printed if this fails.
        QVERIFY2(messages().isEmpty(), qPrintable(messages().join(u'\n')));

        // Exactly the edits, per kind.
        QCOMPARE(counts(w, QStringLiteral("art")), QStringLiteral("1/1/0"));
        QCOMPARE(counts(w, QStringLiteral("gump")), QStringLiteral("0/0/1"));
        QCOMPARE(counts(w, QStringLiteral("texture")), QStringLiteral("0/0/0"));
        QCOMPARE(counts(w, QStringLiteral("tiledata")), QStringLiteral("1/0/0"));
        QCOMPARE(counts(w, QStringLiteral("hue")), QStringLiteral("1/0/0"));
        QCOMPARE(counts(w, QStringLiteral("cliloc.enu")), QStringLiteral("1/0/0"));
        // The map kind fills only the changed column: one changed block, with the added and
        // removed columns left empty.
        QCOMPARE(counts(w, QStringLiteral("map0")), QStringLiteral("1//"));

        // Art: both pictures; the difference marks the one changed pixel.
        QVERIFY(w->SelectKind(QStringLiteral("art")));
        // Changed art comes first because editB picked AddedArt above ChangedArt.
        QCOMPARE(shownIds(w), (QList<int>{clients.ChangedArt, clients.AddedArt}));
        selectEntry(w, clients.ChangedArt);
        QCOMPARE(w->pnlSides->pcSides->currentWidget()->objectName(), QStringLiteral("tsPictures"));
        QVERIFY(!w->pnlSides->imgSideA->pixmap().isNull());
        QVERIFY(!w->pnlSides->imgSideB->pixmap().isNull());
        QCOMPARE(w->pnlSides->DifferentPixels(), 1);
        w->pnlSides->cbDifference->setChecked(true);
        const QImage marked = w->pnlSides->ShownA();
        const QPoint centre(marked.width() / 2, marked.height() / 2);
        QCOMPARE(marked.pixel(centre), TCompareSides::DifferenceColour);
        // Checks a neighbour on the centre row: column 0, or column 1 if the centre itself is in
        // column 0. This shows that only the changed pixel is marked.
        QVERIFY(marked.pixel(centre.x() == 0 ? 1 : 0, centre.y()) != TCompareSides::DifferenceColour);
        QCOMPARE(w->pnlSides->lblDifference->text(), QStringLiteral("1 pixels differ."));
        selectEntry(w, clients.AddedArt);
        QVERIFY(w->pnlSides->imgSideA->pixmap().isNull());
        QCOMPARE(w->pnlSides->imgSideA->text(), QStringLiteral("unused"));
        QCOMPARE(w->pnlSides->ShownB().size(), QSize(4, 3));
        // Nothing to mark against: the picture is shown as it is.
        QVERIFY(w->pnlSides->cbDifference->isChecked());
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 4; ++x)
                QVERIFY(w->pnlSides->ShownB().pixel(x, y) != TCompareSides::DifferenceColour);
        QCOMPARE(w->pnlSides->lblDifference->text(), QStringLiteral("Only one side has a picture."));

        // Tile data: the changed field is marked, the others are not.
        QVERIFY(w->SelectKind(QStringLiteral("tiledata")));
        selectEntry(w, clients.ChangedTile);
        QCOMPARE(w->pnlSides->pcSides->currentWidget(), w->pnlSides->lvFields);
        QStringList marked_fields;
        for (int i = 0; i < w->pnlSides->lvFields->topLevelItemCount(); ++i) {
            QTreeWidgetItem *row = w->pnlSides->lvFields->topLevelItem(i);
            if (row->font(0).bold())
                marked_fields << row->text(0);
        }
        QCOMPARE(marked_fields, QStringList{QStringLiteral("name")});
        // The first field row is the name. Column 2 shows client B's value.
        QTreeWidgetItem *name = w->pnlSides->lvFields->topLevelItem(0);
        QCOMPARE(name->text(2), QStringLiteral("renamed"));

        // Hues as strips with their texts; localization as text.
        QVERIFY(w->SelectKind(QStringLiteral("hue")));
        selectEntry(w, clients.ChangedHue);
        QCOMPARE(w->pnlSides->pcSides->currentWidget()->objectName(), QStringLiteral("tsHues"));
        QVERIFY(w->pnlSides->lblHueA->text().startsWith(QStringLiteral("Name: ")));
        QVERIFY(w->SelectKind(QStringLiteral("cliloc.enu")));
        selectEntry(w, clients.ClilocNumber);
        QVERIFY(w->pnlSides->edTextB->toPlainText().startsWith(QStringLiteral("Another text")));
        QVERIFY(!w->pnlSides->edTextA->toPlainText().startsWith(QStringLiteral("Another text")));

        // Map blocks on the radar, the changed one in the map cells' colour.
        QVERIFY(w->SelectKind(QStringLiteral("map0")));
        QCOMPARE(shownIds(w), QList<int>{clients.MapBlock});
        QCOMPARE(w->pnlSides->pcSides->currentWidget()->objectName(), QStringLiteral("tsRadar"));
        const QImage radar = w->pnlSides->pbRadar->Image();
        QCOMPARE(radar.size(), QSize(64, 64));
        // Block 100 is drawn at x = 1, y = 36 of the radar image.
        QCOMPARE(radar.pixel(clients.MapBlock / 64, clients.MapBlock % 64), TCompareRadarView::MapColour);
        QCOMPARE(w->pnlSides->pbRadar->Selected(), clients.MapBlock);
        // Both clients compared: a patch can be made from them.
        QVERIFY(!w->btnCreatePatch->isHidden());
        QVERIFY(w->btnCreatePatch->isEnabled());
    }

    void multisAreDrawnSideBySide()
    {
        TClients clients;
        QVERIFY(MulManager->MultiProvider());
        TfrmCompareClients *w = clients.compare();
        QVERIFY(waitForCompare(w));
        // One changed, one added and one removed multi, matching the lists writeMultisAB wrote.
        QCOMPARE(counts(w, QStringLiteral("multi")), QStringLiteral("1/1/1"));
        QVERIFY(w->SelectKind(QStringLiteral("multi")));
        TCompareSides *sides = w->pnlSides;

        // Changed: both drawn over one origin, so the six components both
        // sides hold give equal pixels and only the moved one differs.
        selectEntry(w, clients.ChangedMulti);
        QCOMPARE(sides->pcSides->currentWidget()->objectName(), QStringLiteral("tsPictures"));
        const QImage a = sides->imgSideA->pixmap().toImage();
        const QImage b = sides->imgSideB->pixmap().toImage();
        QVERIFY(!a.isNull());
        QVERIFY(!b.isNull());
        QCOMPARE(a.size(), b.size());
        QVERIFY(a != b);
        // Counts A's non-transparent pixels. The check below requires the differing pixels to be
        // more than zero but fewer than half of them, which only holds if the six shared
        // components line up.
        int opaque = 0;
        const QImage argb = a.convertToFormat(QImage::Format_ARGB32);
        for (int y = 0; y < argb.height(); ++y)
            for (int x = 0; x < argb.width(); ++x)
                opaque += qAlpha(argb.pixel(x, y)) ? 1 : 0;
        QVERIFY2(sides->DifferentPixels() > 0 && sides->DifferentPixels() * 2 < opaque,
                 qPrintable(QStringLiteral("%1 of %2").arg(sides->DifferentPixels()).arg(opaque)));
        QCOMPARE(sides->lblInfoA->text(), QStringLiteral("7 components, 6 x 3 cells from (0, 0) to (5, 2)"));
        QCOMPARE(sides->lblInfoB->text(), QStringLiteral("7 components, 10 x 5 cells from (-4, -4) to (5, 0)"));
        QVERIFY(!sides->lblInfoA->isHidden());
        // Larger than their sides, the two pictures scroll as one.
        w->resize(700, 400);
        QApplication::processEvents();
        auto *scrollA = sides->findChild<QScrollArea *>(QStringLiteral("sbSideA"));
        auto *scrollB = sides->findChild<QScrollArea *>(QStringLiteral("sbSideB"));
        QVERIFY(scrollA->horizontalScrollBar()->maximum() > 20);
        // Moving A's horizontal scroll bar must move B's to the same value.
        scrollA->horizontalScrollBar()->setValue(20);
        QCOMPARE(scrollB->horizontalScrollBar()->value(), 20);

        // Removed and added: the side that holds it, and an empty other side.
        const struct
        {
            int Id;
            bool InA;
            QString Info;
        } cases[] = {
            {clients.RemovedMulti, true, QStringLiteral("2 components, 1 x 2 cells from (0, 0) to (0, 1)")},
            {clients.AddedMulti, false, QStringLiteral("1 component, 1 x 1 cells from (0, 0) to (0, 0)")},
        };
        for (const auto &c : cases) {
            selectEntry(w, c.Id);
            QLabel *held = c.InA ? sides->imgSideA : sides->imgSideB;
            QLabel *empty = c.InA ? sides->imgSideB : sides->imgSideA;
            QVERIFY(!held->pixmap().isNull());
            QVERIFY(empty->pixmap().isNull());
            QCOMPARE(empty->text(), QStringLiteral("unused"));
            QCOMPARE((c.InA ? sides->lblInfoA : sides->lblInfoB)->text(), c.Info);
            // The side without the multi shows "unused" and an empty info line.
            QCOMPARE((c.InA ? sides->lblInfoB : sides->lblInfoA)->text(), QString());
        }

        // Pictures of other kinds keep no multi lines.
        QVERIFY(w->SelectKind(QStringLiteral("art")));
        selectEntry(w, clients.ChangedArt);
        // The info label is hidden again once a non-multi picture is shown.
        QVERIFY(sides->lblInfoA->isHidden());
    }

    void damagedMultiNamesFileAndEntry()
    {
        TClients clients;
        TfrmCompareClients *w = clients.compare();
        QVERIFY(waitForCompare(w));
        // B's data file loses its bytes after the comparison: its entries now
        // point past its end.
        QVERIFY(QFile::resize(file(clients.B, "multi.mul"), 0));
        QVERIFY(w->SelectKind(QStringLiteral("multi")));
        selectEntry(w, clients.ChangedMulti);
        QVERIFY(!w->pnlSides->imgSideA->pixmap().isNull());
        QVERIFY(w->pnlSides->imgSideB->pixmap().isNull());
        const QString note = w->pnlSides->imgSideB->text();
        QVERIFY2(note.contains(QStringLiteral("multi.mul")) && note.contains(QStringLiteral("multi 0 ")), qPrintable(note));
        QCOMPARE(w->pnlSides->lblInfoB->text(), QString());
    }

    void createPatchTurnsTheOtherClientIntoThisOne()
    {
        TClients clients;
        TfrmCompareClients *w = clients.compare();
        QVERIFY(waitForCompare(w));
        const QString program = QDir(clients.Dir.path()).filePath(QStringLiteral("to-a.patch"));
        QStringList asked;
        // The save dialog is answered with the patch program's path, and each title asked is
        // recorded. The test expects exactly one, "Create Patch".
        Windowing::SetFileDialogHandler([&](Windowing::TFileDialogKind, const QString &title, const QString &, const QString &) {
            asked << title;
            return program;
        });
        bool answered = false;
        // A zero timer fires inside the modal dialog's event loop that the click starts. If the
        // active modal widget is not a TfrmCreatePatch, answered stays false and the test fails
        // below.
        QTimer::singleShot(0, [&] {
            auto *dialog = qobject_cast<TfrmCreatePatch *>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            // The loaded client is the one the patch makes; Windows is offered first.
            QVERIFY(dialog->rbOtherToThis->isChecked());
            QCOMPARE(dialog->cbTarget->itemText(0), QStringLiteral("Windows"));
            // Switches away from the first target offered before accepting.
            dialog->cbTarget->setCurrentIndex(1);
            answered = true;
            dialog->accept();
        });
        messages().clear();
        QTest::mouseClick(w->btnCreatePatch, Qt::LeftButton);
        // Removes the handler so later tests do not get this path back.
        Windowing::SetFileDialogHandler({});
        QVERIFY(answered);
        QCOMPARE(asked, QStringList{QStringLiteral("Create Patch")});
        QCOMPARE(messages().size(), 1);
        QVERIFY2(messages().constFirst().startsWith(QStringLiteral("Wrote to-a.patch:")), qPrintable(messages().constFirst()));

        // A player's copy of B becomes A entry for entry; A itself is refused.
        const QString player = QDir(clients.Dir.path()).filePath(QStringLiteral("player"));
        QDir().mkpath(player);
        for (const QString &name : QDir(clients.B).entryList(QDir::Files))
            QVERIFY(QFile::copy(QDir(clients.B).filePath(name), QDir(player).filePath(name)));
        QProcess run;
        // Runs the written patch program against a copy of B. It must exit with 0 within 60
        // seconds.
        run.start(program, {QStringLiteral("--apply"), player});
        QVERIFY(run.waitForFinished(60000));
        QVERIFY2(run.exitCode() == 0, run.readAllStandardError().constData());
        // A is loaded, so its files are this process's own.
        const Platform::TOwnFilesScope ownFiles;
        // After the patch, the player's folder must match A in every kind and leave no problems.
        const ClientCompare::TResult left = ClientCompare::Compare(player, clients.A);
        for (const ClientCompare::TKindDiff &kind : left.Kinds)
            QVERIFY2(kind.IsEmpty(), qPrintable(kind.Key));
        for (const ClientCompare::TProblem &problem : left.Problems)
            QFAIL(qPrintable(problem.File + QStringLiteral(": ") + problem.Message));
    }

    void filtersByChangeAndIdRange()
    {
        TClients clients;
        TfrmCompareClients *w = clients.compare();
        QVERIFY(waitForCompare(w));
        QVERIFY(w->SelectKind(QStringLiteral("art")));
        // Turning off added entries leaves only the changed one, and the reverse leaves only the
        // added one. Both boxes are checked again afterwards, so the range cases see every entry.
        w->cbAdded->setChecked(false);
        QCOMPARE(shownIds(w), QList<int>{clients.ChangedArt});
        w->cbAdded->setChecked(true);
        w->cbChanged->setChecked(false);
        QCOMPARE(shownIds(w), QList<int>{clients.AddedArt});
        w->cbChanged->setChecked(true);
        const struct
        {
            QString From, To;
            QList<int> Shown;
        } cases[] = {
            {QString::number(clients.ChangedArt + 1), QString(), {clients.AddedArt}},
            {QString(), QStringLiteral("0x%1").arg(clients.ChangedArt, 0, 16), {clients.ChangedArt}},
            {QStringLiteral("$%1").arg(clients.AddedArt, 0, 16), QString::number(clients.AddedArt), {clients.AddedArt}},
            {QStringLiteral("nonsense"), QString(), {clients.ChangedArt, clients.AddedArt}},
        };
        for (const auto &c : cases) {
            w->edIdFrom->setText(c.From);
            w->edIdTo->setText(c.To);
            QCOMPARE(shownIds(w), c.Shown);
        }
        // The last case shows both entries, so the selection label starts with "2 of 2 shown".
        QVERIFY(w->lblSelection->text().startsWith(QStringLiteral("2 of 2 shown")));
    }

    void copyBothWaysUpdatesFilesProvidersAndView()
    {
        TClients clients;
        TfrmCompareClients *w = clients.compare();
        QVERIFY(waitForCompare(w));
        const QByteArray bArt = artBytes(clients.B, clients.ChangedArt);
        const QByteArray aHues = readAll(file(clients.A, "hues.mul"));
        const QByteArray aTiles = readAll(file(clients.A, "tiledata.mul"));

        // The loaded art provider's listeners hear of the copied entry.
        QList<int> heard;
        struct TListener
        {
            QList<int> *Heard;
            void changed(TMulBlock *block) { Heard->append(block->ID); }
        } listener{&heard};
        // Registered before the copy and removed right after it, so heard lists exactly the ids
        // the loaded art provider reported changed during this one copy.
        MulManager->ArtProvider()->RegisterOnChangeEvent(TMulBlockEvent(&listener, &TListener::changed));

        // B -> A: the selected art entry.
        QVERIFY(w->SelectKind(QStringLiteral("art")));
        w->SelectIds({clients.ChangedArt});
        QVERIFY(w->btnCopyHere->isEnabled());
        // Copies B's selected art into A. The Yes answer to its question is the single message
        // checked below. The window then compares again, hence the wait.
        QVERIFY(w->CopyToThisClient());
        QVERIFY(waitForCompare(w));
        MulManager->ArtProvider()->UnregisterOnChangeEvent(TMulBlockEvent(&listener, &TListener::changed));
        QVERIFY2(messages().size() == 1, qPrintable(messages().join(u'\n'))); // the question only
        QCOMPARE(artBytes(clients.A, clients.ChangedArt), bArt);
        QCOMPARE(heard, QList<int>{clients.ChangedArt});
        {
            std::unique_ptr<TMulBlock, TBlockReleaser> loaded(MulManager->ArtProvider()->GetBlock(clients.ChangedArt));
            const QImage &g = static_cast<TArt *>(loaded.get())->Graphic;
            // The block the loaded provider now returns must hold B's picture too, not just the
            // file on disk.
            QCOMPARE(QByteArray(reinterpret_cast<const char *>(g.constBits()), g.sizeInBytes()) + QByteArray::number(g.width()), bArt);
        }
        // Only the added entry is left to differ.
        QCOMPARE(counts(w, QStringLiteral("art")), QStringLiteral("0/1/0"));

        // B -> A: tile data as a whole kind, through the loaded provider.
        w->SetKindChecked(QStringLiteral("tiledata"), true);
        QVERIFY(w->CopyToThisClient());
        QVERIFY(waitForCompare(w));
        QCOMPARE(counts(w, QStringLiteral("tiledata")), QStringLiteral("0/0/0"));
        QCOMPARE(MulManager->TileDataProvider()->TileData(clients.ChangedTile)->NameText(), QByteArray("renamed"));
        QCOMPARE(readAll(file(clients.A, "tiledata.mul")), readAll(file(clients.B, "tiledata.mul")));
        // A's tile data file really changed, and now equals B's byte for byte.
        QVERIFY(readAll(file(clients.A, "tiledata.mul")) != aTiles);

        // A -> B: the hue goes back; A's file is untouched.
        QVERIFY(w->SelectKind(QStringLiteral("hue")));
        w->SelectIds({clients.ChangedHue});
        QVERIFY(w->CopyToOtherClient());
        QVERIFY(waitForCompare(w));
        // Copying towards B restores A's hue file in B, while A's own file keeps its earlier
        // bytes.
        QCOMPARE(readAll(file(clients.B, "hues.mul")), aHues);
        QCOMPARE(readAll(file(clients.A, "hues.mul")), aHues);
        // After the copy the hue kind either disappears from the tree or shows no differences.
        QVERIFY(!kindItem(w, QStringLiteral("hue")) || counts(w, QStringLiteral("hue")) == QStringLiteral("0/0/0"));
    }

    void failedCopyChangesNothing()
    {
        TClients clients;
        TfrmCompareClients *w = clients.compare();
        QVERIFY(waitForCompare(w));
        // Art and tile data from B, but B's tile data is gone by the time of
        // the copy: neither is written.
        QVERIFY(w->SelectKind(QStringLiteral("art")));
        w->SelectIds({clients.ChangedArt, clients.AddedArt});
        w->SetKindChecked(QStringLiteral("tiledata"), true);
        // Both the selected art entries and the checked tile data kind are set to be copied.
        QCOMPARE(w->CopySelection().keys(), (QStringList{QStringLiteral("art"), QStringLiteral("tiledata")}));
        // Cutting B's tile data to 1000 bytes after the comparison makes reading it fail during
        // the copy.
        QFile::resize(file(clients.B, "tiledata.mul"), 1000);
        // Snapshots every file of A so that each one can be checked byte for byte after the failed
        // copy.
        QMap<QString, QByteArray> before;
        for (const QString &name : QDir(clients.A).entryList(QDir::Files))
            before.insert(name, readAll(QDir(clients.A).filePath(name)));
        messages().clear();
        QVERIFY(!w->CopyToThisClient());
        QCOMPARE(messages().size(), 2); // the question, then the error
        QVERIFY(messages().last().contains(QStringLiteral("Nothing was copied")));
        for (auto it = before.begin(); it != before.end(); ++it)
            QVERIFY2(readAll(QDir(clients.A).filePath(it.key())) == it.value(), qPrintable(it.key()));
        // The view still shows the comparison from before the failed copy, and copying stays
        // possible.
        QCOMPARE(counts(w, QStringLiteral("art")), QStringLiteral("1/1/0"));
        QVERIFY(w->btnCopyHere->isEnabled());
    }

    void cancelKeepsTheLastComparison()
    {
        TClients clients;
        TfrmCompareClients *w = clients.compare();
        QVERIFY(waitForCompare(w));
        QCOMPARE(counts(w, QStringLiteral("art")), QStringLiteral("1/1/0"));
        // The thread may finish before the click lands; either way the list
        // shows a complete comparison and the window is usable again.
        w->Compare();
        QVERIFY(w->IsComparing());
        QVERIFY(!w->btnCompare->isEnabled());
        QVERIFY(w->btnCancel->isEnabled());
        QVERIFY(!w->btnCopyHere->isEnabled());
        QTest::mouseClick(w->btnCancel, Qt::LeftButton);
        QVERIFY(waitForCompare(w));
        const QString status = w->lblStatus->text();
        // Either the cancel landed and the old list was kept, or the run finished first. In both
        // cases the art counts below are unchanged.
        QVERIFY2(status == QStringLiteral("Cancelled; the list shows the last complete comparison.") ||
                     status == QStringLiteral("10 differences in 8 kinds."),
                 qPrintable(status));
        QCOMPARE(counts(w, QStringLiteral("art")), QStringLiteral("1/1/0"));
        QVERIFY(w->btnCompare->isEnabled());
    }

    void refusesFoldersThatCannotBeCompared()
    {
        TClients clients;
        QTemporaryDir empty;
        const struct
        {
            QString Folder;
        } cases[] = {{clients.A}, {empty.path()}, {empty.filePath(QStringLiteral("missing"))}};
        frmMain->CommandAction(TWindowCommand::CompareClients)->trigger();
        TfrmCompareClients *w = nullptr;
        // Keeps the last compare window in the MDI area's default order.
        for (QMdiSubWindow *sub : frmMain->mdiClient->subWindowList())
            if (auto *c = qobject_cast<TfrmCompareClients *>(sub->widget()))
                w = c;
        QVERIFY(w);
        for (const auto &c : cases) {
            messages().clear();
            w->SetOtherClient(c.Folder);
            w->Compare();
            QVERIFY(waitForCompare(w));
            // Each refusal shows exactly one message and leaves no kinds and no copy action.
            QCOMPARE(messages().size(), 1);
            QVERIFY(w->twKinds->topLevelItemCount() == 0);
            QVERIFY(!w->btnCopyHere->isEnabled());
        }
    }
};

// QTEST_MAIN creates the application object the widgets need. The .moc include is required because
// the test class declares Q_OBJECT inside this source file.
QTEST_MAIN(TestCompareWindows)
#include "tst_compare_windows.moc"
