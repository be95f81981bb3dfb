// The map editor window driven as a user drives it, on the demo client's art (needs a window system with OpenGL: xvfb-run).
#include "DataFile.h"
#include "EditorFixture.h"
#include "UApplication.h"
#include "UData.h"
#include "UDiffFileDialog.h"
#include "UErrorDialog.h"
#include "UFormManager.h"
#include "UGraphicHelper.h"
#include "UHueProvider.h"
#include "ULandscape.h"
#include "UMain.h"
#include "UMapEditorWidgets.h"
#include "UMapFileChooser.h"
#include "UMapGLView.h"
#include "UMapSizeGroup.h"
#include "UMulError.h"
#include "UMulFilesModel.h"
#include "UMulFilesTree.h"
#include "UMulti.h"
#include "UMultiStore.h"
#include "UOpenMap.h"
#include "UUndoStack.h"
#include "UUopFile.h"
#include "UUopMapStream.h"
#include "UUopPairs.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDockWidget>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QRandomGenerator>
#include <QScrollBar>
#include <QSlider>
#include <QSpinBox>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTimer>
#include <QToolButton>
#include <QtEndian>
#include <optional>

using namespace MapFixture;
using namespace EditorFixture;

// An art browser as the editor sees one: found by its class name, asked
// through its invokable methods.
class TfrmArtBrowser : public QWidget
{
    Q_OBJECT
public:
    // The ID the editor reads through GetSelectedBlock. The value -1 stands for no current cell,
    // and artBrowserAsTileSource sets it to check that drawing then leaves the cell as it was.
    int Selected = -1;
    // Every ID the editor passed to LocateID, in call order. A test can then check which art the
    // browser was asked to show after a selection.
    QList<int> Located;
    // Marked Q_INVOKABLE so the editor can call it by name through the meta-object system without
    // knowing this class. It hands back Selected unchanged.
    Q_INVOKABLE int GetSelectedBlock() const { return Selected; }
    // Only records the request in Located; nothing is shown or searched.
    Q_INVOKABLE void LocateID(int id) { Located << id; }
};

namespace {

// The first land ID the demo catalogue lists for grass. It is the default tile of every test
// facet, so an untouched cell can be told apart from one that was drawn with otherLandTile. A new
// catalogue is built on each call and the ID is returned by value.
int landTile()
{
    return TDemoCatalogue().landOf(TDemoTerrain::Grass).front();
}
// The first sand land ID. Tests switch cells between this and landTile, so a changed tile always
// differs from the grass the facets start with.
int otherLandTile()
{
    return TDemoCatalogue().landOf(TDemoTerrain::Sand).front();
}
// A static tile with the given minimum height.
const TDemoStaticTile &staticTile(int minimumHeight)
{
    // Built once, on the first call, and kept for the whole run, so the reference this function
    // returns stays valid after it returns.
    static const TDemoCatalogue catalogue;
    // The catalogue is scanned in its own order and the first fitting static is taken. For
    // example, staticTile(0) is the first static numbered below 0x4000, and staticTile(8) is the
    // first one at least 8 high. The bound keeps 0x4000 + number, which the tests put in the pool
    // to mean a static, apart from land IDs.
    for (const TDemoStaticTile &t : catalogue.statics())
        if (t.height >= minimumHeight && t.number < 0x4000)
            return t;
    // Stops the whole run when no static reaches the height, so callers never handle a missing
    // tile.
    qFatal("no static tile that high");
}

// Runs the command-line tool whose path the build supplies as TESS_CLI, and parses what it prints
// as a JSON array, one element per reported cell or static.
QJsonArray cli(const QStringList &args)
{
    QProcess p;
    p.start(QStringLiteral(TESS_CLI), args);
    // Waits at most 30 seconds. A non-zero exit only logs the tool's error output; stdout is still
    // parsed. Output that is not a JSON array comes back as an empty array, so the caller's size
    // check fails.
    p.waitForFinished(30000);
    if (p.exitCode() != 0)
        qWarning("%s", p.readAllStandardError().constData());
    return QJsonDocument::fromJson(p.readAllStandardOutput()).array();
}

} // namespace

// Each slot opens one or more editors over facets written into m_dir. The providers loaded in
// initTestCase are shared by all slots until cleanupTestCase deletes them.
class TestMapEditor : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Numbers the facet directories facet1, facet2 and so on. Every facet writes the same three
    // file names, so each needs a directory of its own or a later test would overwrite an earlier
    // one's files.
    int m_facets = 0;

    // A flat facet of grass at Z 0 with the given statics (block by block).
    Facet facet(int bw, int bh, const Statics &statics, const std::function<Cell(int, int)> &cell = {})
    {
        // Looked up once and captured by value, so the default cell lambda does not build a
        // catalogue for every cell.
        const int grass = landTile();
        // With no cell function given, every cell is grass at Z 0.
        return WriteFacet(
            m_dir.filePath(QStringLiteral("facet%1").arg(++m_facets)), bw, bh,
            cell ? cell : [grass](int, int) { return Cell{quint16(grass), 0}; }, statics);
    }

    // The facet with its map moved into map0LegacyMUL.uop beside it (the
    // classic file removed), optionally followed by the extra block some
    // containers carry; the statics stay classic files.
    static Facet inContainer(Facet f, bool extraBlock = true)
    {
        // The container sits beside the classic files, and only the map moves into it.
        const QString uop = QFileInfo(f.map).dir().filePath(QStringLiteral("map0LegacyMUL.uop"));
        std::vector<TUopNewEntry> parts;
        const QByteArray map = f.bytes(f.map);
        // The map bytes are cut into consecutive parts of UopMapChunkSize bytes, and part n is
        // stored under the hash for map part n. The last part may be shorter. A 4 x 4 facet, 16
        // blocks of 196 bytes, gives 3136 bytes to split.
        for (qint64 at = 0, n = 0; at < map.size(); at += UopMapChunkSize, ++n)
            parts.push_back({UopEntryHash(TUopKind::Map, int(n), 0), map.mid(at, UopMapChunkSize), 0});
        // The extra part takes the number right after the last map part and holds 196 bytes of one
        // repeated value. Tests later check that the file still ends with exactly these bytes,
        // which shows the editor wrote the map in place.
        if (extraBlock)
            parts.push_back({UopEntryHash(TUopKind::Map, int(parts.size()), 0), QByteArray(196, '\x5A'), 0});
        WriteUopFile(uop, parts);
        // With the classic map removed, the editor can only reach the map through the container
        // path that f.map now holds.
        QFile::remove(f.map);
        f.map = uop;
        return f;
    }

    // The map a file holds: a container's parts joined in number order, read
    // from the file's bytes (the editor may hold the file open meanwhile).
    static QByteArray mapOf(const Facet &f)
    {
        // A classic map file is returned whole.
        if (!IsUopMapFile(f.map))
            return f.bytes(f.map);
        // The container is read from an in-memory copy of its bytes, so this helper never opens
        // the file itself while an editor may still have it open.
        TUopFile uop(new TMemoryStream(f.bytes(f.map)), true);
        QByteArray map;
        // Parts are looked up by number from 0 and joined until the first number Find cannot
        // locate. The extra block comes along, as it carries the next number.
        for (int n = 0, at = 0; (at = uop.Find(UopEntryHash(TUopKind::Map, n, 0))) >= 0; ++n)
            map += uop.ReadEntry(uop.Entries()[size_t(at)]);
        // Cutting to bw * bh * 196 bytes drops the extra block and anything after the map. For a 4
        // x 4 facet that keeps 3136 bytes.
        return map.left(qint64(f.bw) * f.bh * 196);
    }

    // Creates the editor with no parent and shows it at 900 x 650. It then sets the view position
    // through the scroll boxes, as a user would, and paints. That paint fills ScreenBuffer, which
    // PointOf and click read. If the window is never exposed, nullptr comes back.
    TfrmMapEditor *open(const Facet &f, int x = 0, int y = 0)
    {
        auto *editor = new TfrmMapEditor(nullptr, f.map, f.statics, f.staIdx, f.bw, f.bh);
        editor->resize(900, 650);
        editor->show();
        if (!QTest::qWaitForWindowExposed(editor))
            return nullptr;
        editor->sbX->setValue(x);
        editor->sbY->setValue(y);
        editor->PaintNow();
        return editor;
    }

    // Clicks the topmost visible pixel of the item, so the click reaches that item and not
    // something drawn over it. It repaints afterwards so the next PointOf sees the new state, such
    // as changed selection highlights or a newly drawn static.
    void click(TfrmMapEditor *editor, const TWorldItem *item, Qt::MouseButton button = Qt::LeftButton, Qt::KeyboardModifiers mods = {})
    {
        const QPoint p = PointOf(editor, item);
        // PointOf returns (-1, -1) when no pixel of the item is both inside the view and topmost.
        // The check fails here, naming that cause.
        QVERIFY2(p.x() >= 0, "item not visible");
        QTest::mouseClick(editor->pbView, button, mods, p);
        editor->PaintNow();
    }

    // The static at position index in the cell's list, or nullptr when the cell has no list or too
    // few statics.
    static TStaticItem *staticAt(TfrmMapEditor *editor, int x, int y, int index = 0)
    {
        auto *list = editor->Landscape->GetStaticList(x, y);
        return list && int(list->size()) > index ? (*list)[std::size_t(index)] : nullptr;
    }

    // Everything undo promises to restore: every cell, every cell list of
    // statics in its order, and which blocks count as changed.
    struct Snapshot
    {
        // Every block's map bytes, appended block by block in the order snapshot walks them.
        QByteArray map;
        // One list of records per block, in the landscape's order, so a changed order within a
        // block makes two snapshots differ.
        std::vector<std::vector<TStaticRecord>> statics;
        // The block numbers the landscape reports for kind 0, kept as part of what undo must
        // restore.
        std::vector<int> changedMap;
        // The block numbers the landscape reports for kind 1.
        std::vector<int> changedStatics;
        // The defaulted comparison checks all four members, so equal snapshots mean the same
        // cells, the same statics in the same order, and the same blocks marked as changed.
        bool operator==(const Snapshot &) const = default;
    };
    static Snapshot snapshot(TfrmMapEditor *e)
    {
        TLandscape &l = *e->Landscape;
        Snapshot s;
        // Blocks are visited with bx in the outer loop. Snapshots only compare with each other, so
        // any fixed order works as long as every snapshot uses this one.
        for (int bx = 0; bx < l.Width; ++bx)
            for (int by = 0; by < l.Height; ++by) {
                char bytes[TMapBlock::BlockSize];
                // Each block is serialized to TMapBlock::BlockSize bytes, the same form as the map
                // file.
                l.GetMapBlock(bx, by, true)->WriteTo(bytes);
                s.map.append(bytes, sizeof bytes);
                s.statics.push_back(l.StaticRecords(bx, by));
            }
        // Taken after the cells, from the landscape's own records of changed blocks. A redo that
        // restored the data but not these marks would still give a different snapshot.
        s.changedMap = l.ChangedBlockNumbers(0);
        s.changedStatics = l.ChangedBlockNumbers(1);
        return s;
    }
    // The statics records a file set holds per block, in record order
    // (saving sorts runs, wherever it puts them).
    static std::vector<QList<QByteArray>> staticsOf(const Facet &f)
    {
        // The index holds 12-byte records, one per block. The first int32 is where the block's
        // statics start in the data file, and the second is how many bytes they take; the third is
        // not read.
        const QByteArray index = f.bytes(f.staIdx), data = f.bytes(f.statics);
        std::vector<QList<QByteArray>> out;
        for (qsizetype at = 0; at + 12 <= index.size(); at += 12) {
            const qint32 lookup = int32At(index, at), size = int32At(index, at + 4);
            QList<QByteArray> records;
            // A lookup of -1 means the block has no statics. Otherwise the block's bytes are read
            // as 7-byte records. For example, lookup 14 and size 21 give three records, at bytes
            // 14, 21 and 28, and a final piece shorter than 7 bytes is skipped.
            for (qint32 r = 0; lookup != -1 && r + 7 <= size; r += 7)
                records << data.mid(lookup + r, 7);
            // Sorting the raw records makes the comparison ignore both where saving put a block's
            // run and in what order it wrote the records.
            std::sort(records.begin(), records.end());
            out.push_back(records);
        }
        return out;
    }
    // Adds the item to the editor's Selection and sets its flag, keeping the two in step. An item
    // that is already selected is left alone, so selecting it twice never adds it twice.
    static void select(TfrmMapEditor *e, TWorldItem *item)
    {
        if (!item->Selected()) {
            e->Selection->Add(item);
            item->SetSelected(true);
        }
    }
    // Tries up to 40 random cells and returns a random static from the first cell that has any.
    // After 40 empty cells it returns nullptr, which callers treat as nothing to select.
    static TStaticItem *someStatic(TfrmMapEditor *e, QRandomGenerator &rng)
    {
        for (int tries = 0; tries < 40; ++tries) {
            // Coordinates are drawn from rng, so a given seed always picks the same statics as
            // long as the map holds the same statics in the same order.
            auto *list = e->Landscape->GetStaticList(int(rng.bounded(e->Landscape->CellWidth)), int(rng.bounded(e->Landscape->CellHeight)));
            if (list && !list->empty())
                return (*list)[rng.bounded(quint32(list->size()))];
        }
        return nullptr;
    }
    // One edit as a user makes it: a selection, then a menu command, a key
    // or a click of the draw tool.
    void randomEdit(TfrmMapEditor *e, Dialogs &dialogs, QRandomGenerator &rng)
    {
        TLandscape &l = *e->Landscape;
        // Each call draws a new random cell anywhere on the map.
        auto cell = [&] { return l.GetMapCell(int(rng.bounded(l.CellWidth)), int(rng.bounded(l.CellHeight))); };
        // Every edit starts with no selection and an empty pool. Otherwise a tile left in the pool
        // or an item left selected by one edit would change what the next one does.
        e->ClearSelection();
        e->btnClearPoolClick();
        // Eleven cases. Cases 2 and 3 share one branch, which gives altitude commands double
        // weight. Case 10 clears all changes only one time in eight.
        switch (rng.bounded(11)) {
        case 0: // draw land, maybe at a forced altitude
            e->AddToPool(rng.bounded(2) ? landTile() : otherLandTile());
            // bounded(2) yields 0 or 1, which setChecked takes as false or true.
            e->cbForceAltitude->setChecked(rng.bounded(2));
            // The upper bound is exclusive, so the altitude lies in -10..9.
            e->edForceAltitude->setValue(int(rng.bounded(-10, 10)));
            e->DrawOnItem(cell());
            break;
        case 1: // draw a static on land or on a static
            // Adding 0x4000 to a static's number puts a static in the pool; a plain number puts a
            // land tile, as drawingStaticsAndLand shows through the pool's "(S)" and "(L)" labels.
            e->AddToPool(0x4000 + staticTile(1).number);
            e->cbForceAltitude->setChecked(false);
            // The coin is only drawn when a static was found. So whether someStatic succeeds also
            // shifts the random numbers every later edit draws.
            if (TStaticItem *s = someStatic(e, rng); s && rng.bounded(2))
                e->DrawOnItem(s);
            else
                e->DrawOnItem(cell());
            break;
        case 2:
        case 3: // set or random altitude of land and statics
            for (int i = 0; i < 4; ++i)
                select(e, cell());
            if (TStaticItem *s = someStatic(e, rng))
                select(e, s);
            if (rng.bounded(2)) {
                // Set Altitude prompts once; the single answer lies in -30..29.
                dialogs.Inputs = {QString::number(rng.bounded(-30, 30))};
                e->tbiSetAltitudeClick();
            } else {
                // Random Altitude prompts twice and takes the answers in order, the lower bound
                // first.
                dialogs.Inputs = {QStringLiteral("-5"), QStringLiteral("5")};
                e->tbiRandomAltitudeClick();
            }
            break;
        case 4: // raise or lower
            select(e, cell());
            if (TStaticItem *s = someStatic(e, rng))
                select(e, s);
            // With the keypad modifier the keys count as numpad plus and minus, which raise and
            // lower the selection, as fillAndAltitudeCommands shows.
            QTest::keyClick(e->pbView, rng.bounded(2) ? Qt::Key_Plus : Qt::Key_Minus, Qt::KeypadModifier);
            break;
        case 5: // move, often into the next block
            for (int i = 0; i < 3; ++i)
                if (TStaticItem *s = someStatic(e, rng))
                    select(e, s);
            // Key_1 + 0..8 gives numpad 1 to 9, one direction per key. Moves at a block's edge
            // take statics into the next block, which tests moving between block lists.
            QTest::keyClick(e->pbView, Qt::Key(Qt::Key_1 + rng.bounded(9)), Qt::KeypadModifier);
            break;
        case 6: // delete
            if (TStaticItem *s = someStatic(e, rng))
                select(e, s);
            QTest::keyClick(e->pbView, Qt::Key_Delete);
            break;
        case 7: // hue
            if (TStaticItem *s = someStatic(e, rng))
                select(e, s);
            // Index 1..19 in the hue list. Index 0, "$0", is never chosen here.
            e->cbHue->setCurrentIndex(int(rng.bounded(1, 20)));
            // Setting the index by code is followed by a direct call to the handler that recolours
            // the selected statics, as a user's choice in the list would trigger.
            e->cbHueChange();
            break;
        case 8: // copy and paste somewhere else
            for (int i = 0; i < 3; ++i)
                if (TStaticItem *s = someStatic(e, rng))
                    select(e, s);
            e->tbiCopyClick();
            // The copied statics are pasted relative to the new view position, so paste may land
            // anywhere on the map, or partly off it.
            e->sbX->setValue(int(rng.bounded(l.CellWidth)));
            e->sbY->setValue(int(rng.bounded(l.CellHeight)));
            e->tbiPasteClick();
            break;
        case 9: // fill
            // The pool gets either a land tile or a static, so fill is tried both as retiling and
            // as placing statics.
            e->AddToPool(rng.bounded(2) ? otherLandTile() : 0x4000 + staticTile(1).number);
            for (int i = 0; i < 3; ++i)
                select(e, cell());
            e->btnFillClick();
            break;
        case 10: // now and then, everything goes
            // The confirmation goes through the Dialogs passed in, whose Answer decides whether
            // everything is undone.
            if (rng.bounded(8) == 0)
                e->tbiClearChangesClick();
            break;
        }
    }

private slots:
    // Runs once before every test slot: checks the platform and loads the demo client's providers,
    // which all later slots share.
    void initTestCase()
    {
        const QString pf = QGuiApplication::platformName();
        // Only the xcb platform is accepted, since the editor's view needs OpenGL on a real window
        // system.
        QVERIFY2(pf == QStringLiteral("xcb"), "the map editor's tests need a window system with OpenGL (run under xvfb-run)");
        SetUpProviders(m_dir.filePath(QStringLiteral("client")));
    }

    // Checks the editor's starting state: scroll ranges, altitude bounds, tool buttons, hue list,
    // dock and menu actions.
    void controlsMenusAndToolWindow()
    {
        Dialogs dialogs;
        std::unique_ptr<TfrmMapEditor> e(open(facet(4, 4, Statics(16))));
        QCOMPARE(e->StatusText(), QStringLiteral("X: 0, Y: 0"));
        // A 4 x 4-block facet is 32 cells each way, so the last cell index is 31.
        QCOMPARE(e->sbX->maximum(), 31);
        QCOMPARE(e->sbY->maximum(), 31);
        QCOMPARE(e->tbMinZ->value(), -128);
        QCOMPARE(e->tbMaxZ->value(), 127);
        QVERIFY(e->btnSelect->isChecked() && !e->btnDraw->isChecked());
        QVERIFY(e->cbSelectDrawn->isChecked());
        QVERIFY(!e->edForceAltitude->isEnabled());
        e->cbForceAltitude->setChecked(true);
        QVERIFY(e->edForceAltitude->isEnabled());
        // One entry more than the provider has hues. Entry 0 is "$0", and entry i shows i in hex
        // with a "$" in front, so entry 26 reads "$1A".
        QCOMPARE(e->cbHue->count(), MulManager->HueProvider()->HueCount() + 1);
        QCOMPARE(e->cbHue->itemText(0), QStringLiteral("$0"));
        QCOMPARE(e->cbHue->itemText(26), QStringLiteral("$1A"));
        // The closed box draws the chosen hue's colour strip, as the list does.
        {
            // Entry 26 is drawn with the colours of provider hue 25. Entries are one ahead of the
            // provider's indices, the same offset that "Hue 4 is index 3" describes further down.
            e->cbHue->setCurrentIndex(26);
            const QImage closed = e->cbHue->grab().toImage();
            QList<QRgb> expected;
            for (quint16 c : MulManager->HueProvider()->GetHue(25)->Colors)
                expected << RGBToQRgb(Color15ToRGB(c));
            const QStyleOptionComboBox opt = [&] {
                QStyleOptionComboBox o;
                o.initFrom(e->cbHue);
                return o;
            }();
            const QRect edit = e->cbHue->style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, e->cbHue);
            // The grabbed image may be in device pixels, so widget coordinates are scaled by its
            // device pixel ratio before sampling.
            const qreal dpr = closed.devicePixelRatio();
            // Samples the middle row of the edit field, and later columns 2, 17 and 33 from its
            // left, for colours 0, 15 and 31 of the strip.
            const int y = int((edit.top() + edit.height() / 2) * dpr);
            for (int i : {0, 15, 31})
                QCOMPARE(closed.pixel(int((edit.left() + 2 + i) * dpr), y) & 0xFFFFFF, expected[i] & 0xFFFFFF);
            e->cbHue->setCurrentIndex(0);
        }
        QCOMPARE(e->cbSource->itemText(0), QStringLiteral("Pool"));
        // The tool window starts in the right dock area and cannot be closed, so the pool and
        // tools stay reachable.
        QCOMPARE(e->frmInner->dockWidgetArea(e->twTools), Qt::RightDockWidgetArea);
        QVERIFY(!(e->twTools->features() & QDockWidget::DockWidgetClosable));
        // Each action's text, including its & marker, and its shortcut. An empty key sequence
        // means the action has no shortcut.
        const struct
        {
            QAction *action;
            const char *text;
            QKeySequence key;
        } items[] = {{e->tbiSave, "&Save", QKeySequence(Qt::CTRL | Qt::Key_S)},
                     {e->tbiLoadDiff, "&Load Diff", {}},
                     {e->tbiSaveDiff, "Save &Diff", {}},
                     {e->tbiDefrag, "&Defragment", {}},
                     {e->tbiCopy, "&Copy statics", QKeySequence(Qt::CTRL | Qt::Key_C)},
                     {e->tbiPaste, "&Paste statics", QKeySequence(Qt::CTRL | Qt::Key_V)},
                     {e->tbiSetAltitude, "Set &Altitude", QKeySequence(Qt::CTRL | Qt::Key_A)},
                     {e->tbiRandomAltitude, "&Random Altitude", QKeySequence(Qt::CTRL | Qt::Key_R)},
                     {e->tbiClearChanges, "&Clear all changes", {}},
                     {e->tbiGoto, "&Goto", QKeySequence(Qt::CTRL | Qt::Key_G)},
                     {e->tbiRenderISO, "&ISO", QKeySequence(Qt::Key_F1)},
                     {e->tbiRenderFlat, "&Flat", QKeySequence(Qt::Key_F2)},
                     {e->tbiRenderRadar, "&Radar Map", QKeySequence(Qt::Key_F3)},
                     {e->tbiDrawMap, "Draw &Map", QKeySequence(Qt::CTRL | Qt::Key_F1)},
                     {e->tbiDrawStatics, "Draw &Statics", QKeySequence(Qt::CTRL | Qt::Key_F2)},
                     {e->tbiShowChanges, "Highlight &Changes", {}},
                     {e->tbiHelp, "&Help", {}}};
        for (const auto &i : items) {
            QCOMPARE(i.action->text(), QString::fromLatin1(i.text));
            QCOMPARE(i.action->shortcut(), i.key);
        }
        // ISO, Draw Map and Draw Statics start checked.
        QVERIFY(e->tbiRenderISO->isChecked() && e->tbiDrawMap->isChecked() && e->tbiDrawStatics->isChecked());
        e->tbiRenderFlat->trigger();
        // The render actions exclude each other: triggering Flat unchecks ISO, and the view state
        // follows.
        QVERIFY(e->tbiRenderFlat->isChecked() && !e->tbiRenderISO->isChecked());
        QCOMPARE(e->ViewState().View, TViewKind::Flat);
        // Help goes through the message handler, so Dialogs records the text.
        e->tbiHelpClick();
        QCOMPARE(dialogs.Messages.last(), TfrmMapEditor::HelpText());
        QVERIFY(TfrmMapEditor::HelpText().startsWith(QStringLiteral("Use the numpad to move tiles around.\r\n\r\n")));
    }

    // Exercises the Edit menu's undo and redo: their shortcuts, texts and enabled state, and how
    // they interact with saving.
    void undoAndRedoInTheEditMenu()
    {
        Dialogs dialogs;
        std::unique_ptr<TfrmMapEditor> e(open(facet(4, 4, Statics(16)), 4, 4));
        // The Edit menu is the menu bar's second action; undo comes first in it and redo second.
        auto *edit = e->frmInner->menuBar()->actions().at(1)->menu();
        QCOMPARE(edit->actions().at(0), e->tbiUndo);
        QCOMPARE(edit->actions().at(1), e->tbiRedo);
        QCOMPARE(e->tbiUndo->shortcuts(), QList<QKeySequence>{QKeySequence(Qt::CTRL | Qt::Key_Z)});
        QCOMPARE(e->tbiRedo->shortcuts(),
                 (QList<QKeySequence>{QKeySequence(Qt::CTRL | Qt::Key_Y), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)}));
        // A new editor has nothing to undo or redo.
        QVERIFY(!e->tbiUndo->isEnabled() && !e->tbiRedo->isEnabled());

        TMapCell *a = e->Landscape->GetMapCell(3, 3);
        click(e.get(), a);
        dialogs.Inputs = {QStringLiteral("12")};
        e->tbiSetAltitudeClick();
        QCOMPARE(int(a->Z()), 12);
        // The undo action's text names the last command.
        QCOMPARE(e->tbiUndo->text(), QStringLiteral("Undo Set Altitude"));
        QVERIFY(e->HasUnsavedChanges());

        // The keys act while the focus is anywhere in the editor.
        e->activateWindow();
        QApplication::setActiveWindow(e.get());
        QTRY_COMPARE(QApplication::activeWindow(), e.get());
        e->pbView->setFocus();
        QTest::keyClick(e->pbView, Qt::Key_Z, Qt::ControlModifier);
        // The cell is looked up again after the undo rather than through the pointer taken before
        // it.
        a = e->Landscape->GetMapCell(3, 3);
        QCOMPARE(int(a->Z()), 0);
        // Undoing back to the state just opened clears both the unsaved flag and the landscape's
        // change record.
        QVERIFY(!e->HasUnsavedChanges());
        QVERIFY(!e->Landscape->HasChanges());
        QCOMPARE(e->tbiRedo->text(), QStringLiteral("Redo Set Altitude"));
        // Ctrl+Shift+Z redoes, like Ctrl+Y.
        QTest::keyClick(e->pbView, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(int(e->Landscape->GetMapCell(3, 3)->Z()), 12);
        QTest::keyClick(e->pbView, Qt::Key_Z, Qt::ControlModifier);
        // Ctrl+Y is sent to the hue list while the view has no part in it; redo still happens,
        // since the shortcut belongs to the editor window.
        QTest::keyClick(e->cbHue, Qt::Key_Y, Qt::ControlModifier);
        QCOMPARE(int(e->Landscape->GetMapCell(3, 3)->Z()), 12);

        // Saving keeps the stack; back past the save is a change to save again.
        e->tbiSaveClick();
        QVERIFY(!e->HasUnsavedChanges());
        QVERIFY(e->tbiUndo->isEnabled());
        e->tbiUndo->trigger();
        QVERIFY(e->HasUnsavedChanges());
        QVERIFY(e->Landscape->HasChanges());
        e->tbiRedo->trigger();
        QVERIFY(!e->HasUnsavedChanges());

        // Drawing with Select drawn tile checked leaves only the new static selected. Copy and
        // paste of that selection is then one command named Paste Statics.
        e->AddToPool(0x4000 + staticTile(1).number);
        e->DrawOnItem(e->Landscape->GetMapCell(3, 3));
        QCOMPARE(e->tbiUndo->text(), QStringLiteral("Undo Draw"));
        QCOMPARE(e->Selection->Count(), 1);
        e->tbiCopyClick();
        e->tbiPasteClick();
        QCOMPARE(e->tbiUndo->text(), QStringLiteral("Undo Paste Statics"));
    }

    // Two fixed seeds, so a failure can be repeated exactly.
    void randomEditsUndoneAndRedone_data()
    {
        QTest::addColumn<quint32>("seed");
        QTest::newRow("seed 1") << 1u;
        QTest::newRow("seed 2") << 2u;
    }

    // Two hundred random edits must undo to the original and redo to the edited state, both in
    // memory and in the saved files.
    void randomEditsUndoneAndRedone()
    {
        QFETCH(quint32, seed);
        Dialogs dialogs;
        // Yes confirms the Clear all changes that randomEdit sometimes triggers.
        dialogs.Answer = Windowing::TMessageResult::Yes;
        Statics st(3 * 3);
        // Blocks 0, 2, 4, 6 and 8 each get two statics. One lies at (n % 8, 3) with Z n; the other
        // at (1, 1), Z 2, hue 4. Block 6, for example, has one at (6, 3) with Z 6.
        for (int n = 0; n < 9; n += 2)
            st.put(n, staticRecord(quint16(staticTile(1).number), quint8(n % 8), 3, qint8(n), 0) +
                          staticRecord(quint16(staticTile(1).number), 1, 1, 2, 4));
        // Tiles alternate by column and Z is y - x. Cell (0, 5), for example, is sand at Z 5. On
        // the 24 x 24 cells Z ranges from -23 to 23.
        const Facet f = facet(3, 3, st, [](int x, int y) { return Cell{quint16(x % 2 ? landTile() : otherLandTile()), qint8(y - x)}; });
        // The files' original bytes, to compare with after everything is undone and saved.
        const QByteArray map = f.bytes(f.map), index = f.bytes(f.staIdx), statics = f.bytes(f.statics);
        // The view opens at the centre of the 24 x 24 cells.
        std::unique_ptr<TfrmMapEditor> e(open(f, 12, 12));
        // The state undo must bring back exactly.
        const Snapshot original = snapshot(e.get());

        QRandomGenerator rng(seed);
        for (int i = 0; i < 200; ++i)
            randomEdit(e.get(), dialogs, rng);
        // The selection is cleared before the snapshot, as selection flags are not part of it.
        e->ClearSelection();
        const Snapshot edited = snapshot(e.get());
        QVERIFY(!(edited == original));
        // More than 100 commands on the stack shows that most edits did change something.
        QVERIFY(e->UndoStack->count() > 100);

        // Undo until nothing is left to undo.
        while (e->tbiUndo->isEnabled())
            e->tbiUndo->trigger();
        QVERIFY(snapshot(e.get()) == original);
        QVERIFY(!e->HasUnsavedChanges());
        // A save with no changes must still reproduce the original files byte for byte.
        e->tbiSaveClick();
        QCOMPARE(f.bytes(f.map), map);
        QCOMPARE(f.bytes(f.staIdx), index);
        QCOMPARE(f.bytes(f.statics), statics);

        // Redo until nothing is left to redo, which must give the edited state again.
        while (e->tbiRedo->isEnabled())
            e->tbiRedo->trigger();
        QVERIFY(snapshot(e.get()) == edited);
        QVERIFY(e->HasUnsavedChanges());

        // Across a save: the edits saved, all undone and saved again give the
        // map back byte for byte and every block its statics.
        const auto originalStatics = staticsOf(f);
        e->tbiSaveClick();
        QVERIFY(!e->HasUnsavedChanges());
        while (e->tbiUndo->isEnabled())
            e->tbiUndo->trigger();
        QVERIFY(e->HasUnsavedChanges());
        e->tbiSaveClick();
        QCOMPARE(f.bytes(f.map), map);
        QVERIFY(staticsOf(f) == originalStatics);
        QVERIFY(!e->Landscape->HasChanges());
        // "rror" matches both "Error" and "error" in any message.
        QVERIFY(dialogs.Messages.filter(QStringLiteral("rror")).isEmpty());
    }

    // A hilly facet with statics on most cells (some hued, some high up),
    // so that pictures reach across cells and into neighbouring bands.
    Facet busyFacet()
    {
        // 6 x 6 blocks are 48 x 48 cells.
        const int w = 6;
        const int h = 6;
        // Block b's i-th record is derived from v = b * 131 + i * 71. For b 0 and i 1, v is 71: a
        // static of staticTile(2), at (7, 0), Z 7, no hue, since 71 % 4 is not 0.
        Statics st(w * h);
        for (int b = 0; b < w * h; ++b) {
            QByteArray records;
            for (int i = 0; i < 40; ++i) {
                const quint32 v = quint32(b * 131 + i * 71);
                // The tile's minimum height is v % 3. The cell is (v % 8, (v / 8) % 8), Z is (v %
                // 5) * 7, from 0 to 28, and one record in four gets a hue from 1 to 6.
                records += staticRecord(quint16(staticTile(int(v % 3)).number), quint8(v % 8), quint8((v / 8) % 8), qint8((v % 5) * 7),
                                        qint16(v % 4 == 0 ? 1 + v % 6 : 0));
            }
            st.put(b, records);
        }
        // The tile changes every three columns and every two rows. Z is ((7x + 3y) % 11) - 5, in
        // -5..5; for example cell (1, 1) gives 10 - 5 = 5.
        return facet(w, h, st, [](int x, int y) {
            return Cell{quint16((x / 3 + y / 2) % 2 ? landTile() : otherLandTile()), qint8(((x * 7 + y * 3) % 11) - 5)};
        });
    }

    // One action of a sequence, by name.
    void act(TfrmMapEditor *e, const QString &step, QRandomGenerator &rng)
    {
        // Runs one named step at the current view position. Steps that use rng draw a fixed number
        // of values for a given map state, so a sequence and seed always give the same edits.
        TLandscape &l = *e->Landscape;
        const int cx = e->sbX->value();
        const int cy = e->sbY->value();
        // A random cell up to spread cells from the view position in each direction.
        // bounded(-spread, spread + 1) includes both ends, and the result is clamped to the map.
        auto near = [&](int spread) {
            return QPoint(qBound(0, cx + int(rng.bounded(-spread, spread + 1)), l.CellWidth - 1),
                          qBound(0, cy + int(rng.bounded(-spread, spread + 1)), l.CellHeight - 1));
        };
        // Up to 40 tries at cells within 8 of the view, each asking for the static at position 0,
        // 1 or 2 in that cell's list.
        auto staticNear = [&]() -> TStaticItem * {
            for (int tries = 0; tries < 40; ++tries) {
                const QPoint p = near(8);
                if (TStaticItem *s = staticAt(e, p.x(), p.y(), int(rng.bounded(3))))
                    return s;
            }
            return nullptr;
        };
        if (step == QStringLiteral("right"))
            e->sbX->setValue(cx + 1);
        else if (step == QStringLiteral("left"))
            e->sbX->setValue(cx - 1);
        else if (step == QStringLiteral("down"))
            e->sbY->setValue(cy + 1);
        else if (step == QStringLiteral("up"))
            e->sbY->setValue(cy - 1);
        else if (step == QStringLiteral("jump")) { // a few cells both ways
            e->sbX->setValue(cx + int(rng.bounded(-4, 5)));
            e->sbY->setValue(cy + int(rng.bounded(-4, 5)));
        } else if (step == QStringLiteral("screen")) { // further than the view is wide
            // Moves 20 cells each way, toward the map's centre when past 24, which is further than
            // the view reaches.
            e->sbX->setValue(cx > 24 ? cx - 20 : cx + 20);
            e->sbY->setValue(cy > 24 ? cy - 20 : cy + 20);
        } else if (step == QStringLiteral("corner")) {
            e->sbX->setValue(l.CellWidth - 1);
            e->sbY->setValue(l.CellHeight - 1);
        } else if (step == QStringLiteral("land")) { // altitude: the cell and its neighbours' slopes
            const QPoint p = near(6);
            // A new Z in -20..39. Changing a cell's altitude also changes the slopes its
            // neighbours draw.
            l.GetMapCell(p.x(), p.y())->SetZ(qint8(rng.bounded(-20, 40)));
        } else if (step == QStringLiteral("tile")) {
            const QPoint p = near(6);
            TMapCell *c = l.GetMapCell(p.x(), p.y());
            // Swaps the cell between grass and sand, whichever it is not.
            c->SetTileID(quint16(c->TileID() == quint16(landTile()) ? otherLandTile() : landTile()));
        } else if (step == QStringLiteral("lift")) { // a picture that reaches far up
            if (TStaticItem *s = staticNear())
                l.ElevateStatic(s, qint8(rng.bounded(40, 120)));
        } else if (step == QStringLiteral("add")) {
            const QPoint p = near(6);
            // A static of random minimum height 0..2 at Z 0..29. If AddStatic refuses it, the step
            // deletes it itself.
            auto *s = new TStaticItem(quint16(staticTile(int(rng.bounded(3))).number), qint16(p.x()), qint16(p.y()),
                                      qint8(rng.bounded(0, 30)), 0);
            if (!l.AddStatic(s))
                delete s;
        } else if (step == QStringLiteral("delete")) {
            if (TStaticItem *s = staticNear()) {
                // The static leaves the screen buffer first, so the buffer no longer refers to it
                // when the landscape removes it.
                e->ScreenBuffer->Delete(s);
                l.DeleteStatic(s);
            }
        } else if (step == QStringLiteral("hue")) {
            if (TStaticItem *s = staticNear())
                s->SetHue(qint16(rng.bounded(0, 8)));
        } else if (step == QStringLiteral("select")) {
            if (TStaticItem *s = staticNear())
                select(e, s);
            const QPoint p = near(6);
            // Also selects a nearby land cell, so highlights on both land and statics take part.
            select(e, l.GetMapCell(p.x(), p.y()));
        } else if (step == QStringLiteral("deselect")) {
            e->ClearSelection();
        } else if (step == QStringLiteral("flat")) {
            e->tbiRenderFlat->trigger();
        } else if (step == QStringLiteral("radar")) {
            e->tbiRenderRadar->trigger();
        } else if (step == QStringLiteral("iso")) {
            e->tbiRenderISO->trigger();
        } else if (step == QStringLiteral("hide")) { // view switches: everything anew
            // Toggles hiding of the selection, which changes what every selected item draws.
            e->cbHideSelected->setChecked(!e->cbHideSelected->isChecked());
        } else if (step == QStringLiteral("edit")) { // any edit a user makes
            // A fresh Dialogs answers any confirmation No, so a Clear all changes in a sequence is
            // declined. Its destructor removes the handlers again when the step ends.
            Dialogs dialogs;
            dialogs.Answer = Windowing::TMessageResult::No;
            randomEdit(e, dialogs, rng);
        } else {
            // A misspelt step in the test data fails the row rather than being skipped.
            QFAIL(qPrintable(QStringLiteral("unknown step ") + step));
        }
    }

    // The frame kept and redrawn in parts equals the frame drawn whole, and
    // drawing front to back with the depth test (into the kept frame or
    // straight onto the surface) equals drawing in the renderer's order.
    static void compareWithWholeFrame(TfrmMapEditor *e, const QString &where)
    {
        // Each grabFramebuffer paints the view. The first grab is the kept frame as the steps left
        // it. Turning keep frame off and on forces a whole new frame, first in renderer order and
        // then front to back. Both are also drawn straight onto the surface. The function leaves
        // depth order and the kept frame on, the state later steps paint with.
        TMapGLView *view = e->pbView;
        const QImage kept = view->grabFramebuffer();
        view->SetDepthOrder(false);
        // A new kept frame: the next paint draws everything.
        view->SetKeepFrame(false);
        view->SetKeepFrame(true);
        const QImage wholeInOrder = view->grabFramebuffer();
        // In renderer order nothing is drawn by depth.
        QCOMPARE(view->LastDepthOrdered(), 0);
        view->SetKeepFrame(false);
        const QImage surfaceInOrder = view->grabFramebuffer();
        view->SetDepthOrder(true);
        const QImage surface = view->grabFramebuffer();
        const int surfaceDepthOrdered = view->LastDepthOrdered();
        view->SetKeepFrame(true);
        const QImage whole = view->grabFramebuffer();
        // The radar view is not held to drawing anything by depth.
        if (e->ViewState().View != TViewKind::Radar) {
            QVERIFY2(surfaceDepthOrdered > 0, qPrintable(where));
            QVERIFY2(view->LastDepthOrdered() > 0, qPrintable(where));
        }
        // The number of differing pixels, or -1 when the sizes differ. Alpha is compared too.
        const auto differing = [](const QImage &a, const QImage &b) {
            if (a.size() != b.size())
                return -1;
            int n = 0;
            for (int y = 0; y < a.height(); ++y)
                for (int x = 0; x < a.width(); ++x)
                    n += a.pixel(x, y) != b.pixel(x, y);
            return n;
        };
        const struct
        {
            const char *what;
            // The pairs refer to the images above, which outlive the loop.
            const QImage &a, &b;
        } pairs[] = {{"kept frame and whole frame", kept, whole},
                     {"whole frame front to back and in order", whole, wholeInOrder},
                     {"surface front to back and in order", surface, surfaceInOrder}};
        for (const auto &p : pairs) {
            const int n = differing(p.a, p.b);
            QVERIFY2(n == 0, qPrintable(QStringLiteral("%1, %2: %3 pixels differ").arg(where, QLatin1String(p.what)).arg(n)));
        }
    }

    // Each row is a space-separated list of steps. Every "check" compares the frames, and partial
    // says whether at least one paint after an action should redraw only part of the view.
    void keptFrameEqualsWholeFrame_data()
    {
        QTest::addColumn<QString>("steps");
        QTest::addColumn<quint32>("seed");
        QTest::addColumn<bool>("partial"); // whether some paint redraws only a part
        const QString check = QStringLiteral(" check");
        QTest::newRow("scroll by one cell each way") << QStringLiteral("right check down check left check up check") << 1u << true;
        QTest::newRow("scrolls in a row") << QStringLiteral("right right down jump up left jump check") << 2u << true;
        // Each move of 20 cells goes past the view, so every paint in this row is whole.
        QTest::newRow("scroll by a screen and back") << QStringLiteral("screen check screen check") << 3u << false;
        QTest::newRow("to the map's corner") << QStringLiteral("corner check up left check") << 4u << true;
        QTest::newRow("land altitude and tile") << QStringLiteral("land check land tile land check") << 5u << true;
        QTest::newRow("statics lifted, added, deleted") << QStringLiteral("lift check add delete check lift lift add check") << 6u << true;
        QTest::newRow("hue and selection") << QStringLiteral("hue check select check deselect check hide select check") << 7u << true;
        QTest::newRow("flat and radar views") << QStringLiteral("flat check lift add check radar check iso right check") << 9u << true;
        QTest::newRow("edits between scrolls") << QStringLiteral("land right lift down add check select left delete up check") << 8u
                                               << true;
        // "edit" appears twice in this list of 16 names, doubling its weight. Random rows never
        // switch the view mode or jump to the corner.
        const QStringList names = {QStringLiteral("right"),    QStringLiteral("left"),   QStringLiteral("down"), QStringLiteral("up"),
                                   QStringLiteral("jump"),     QStringLiteral("land"),   QStringLiteral("tile"), QStringLiteral("lift"),
                                   QStringLiteral("add"),      QStringLiteral("delete"), QStringLiteral("hue"),  QStringLiteral("select"),
                                   QStringLiteral("deselect"), QStringLiteral("edit"),   QStringLiteral("edit"), QStringLiteral("screen")};
        for (quint32 seed : {11u, 12u, 13u}) {
            QRandomGenerator rng(seed);
            QString steps;
            // Thirty random steps, each followed by a check with chance one in three. A final
            // check is added, and trimmed drops the leading space.
            for (int i = 0; i < 30; ++i) {
                steps += QLatin1Char(' ') + names[int(rng.bounded(names.size()))];
                if (rng.bounded(3) == 0)
                    steps += check;
            }
            QTest::newRow(qPrintable(QStringLiteral("random %1").arg(seed))) << (steps + check).trimmed() << seed << true;
        }
    }

    void keptFrameEqualsWholeFrame()
    {
        QFETCH(QString, steps);
        QFETCH(quint32, seed);
        QFETCH(bool, partial);
        // Opens at the centre of the busy facet's 48 x 48 cells.
        std::unique_ptr<TfrmMapEditor> e(open(busyFacet(), 24, 24));
        QVERIFY(e);
        // The view must keep a frame at all, or there would be nothing to redraw in parts.
        QVERIFY(!e->pbView->KeptFrameSize().isEmpty());
        QRandomGenerator rng(seed);
        // A first paint, so the first action updates an existing kept frame.
        e->pbView->grabFramebuffer();
        int n = 0;
        int partialPaints = 0;
        // n counts checks too and names the step in failure messages.
        for (const QString &step : steps.split(QLatin1Char(' '))) {
            ++n;
            if (step == QStringLiteral("check")) {
                compareWithWholeFrame(e.get(), QStringLiteral("step %1").arg(n));
                // Stops at the first failing check, since every later frame builds on the wrong
                // one.
                if (QTest::currentTestFailed())
                    return;
                continue;
            }
            act(e.get(), step, rng);
            // Each action is painted, as the editor paints it.
            e->pbView->grabFramebuffer();
            partialPaints += !e->LastRedraw().Whole;
        }
        // Rows that expect partial paints need at least one; the screen-sized scrolls need none.
        QCOMPARE(partialPaints > 0, partial);
    }

    // Compares the painted frame, pixel for pixel, with what the screen buffer says lies at each
    // point.
    void pixelsOfLandAndStatic()
    {
        const TDemoStaticTile &tree = staticTile(1);
        Statics st(16);
        // The static is at cell (3, 3) of block 0.
        st.put(0, staticRecord(quint16(tree.number), 3, 3, 0, 0));
        std::unique_ptr<TfrmMapEditor> e(open(facet(4, 4, st)));
        const QImage frame = e->pbView->grabFramebuffer();
        const int w = e->pbView->width();
        const int h = e->pbView->height();
        // Nothing lies left of and above cell (0, 0): black.
        QCOMPARE(frame.pixel(2, 2) & 0xFFFFFF, 0u);
        TMapCell *cell = e->Landscape->GetMapCell(0, 0);
        TStaticItem *item = staticAt(e.get(), 3, 3);
        QVERIFY(item);
        // Every visible pixel shows the material of the item Find reports
        // there; where Find reports nothing the view is black.
        int landChecked = 0;
        int staticChecked = 0;
        // Every fifth pixel in both directions is sampled.
        for (int y = 0; y < h; y += 5) {
            for (int x = 0; x < w; x += 5) {
                TBlockInfo *node = e->ScreenBuffer->Find(QPoint(x, y));
                if (!node) {
                    QCOMPARE(frame.pixel(x, y) & 0xFFFFFF, 0u);
                    continue;
                }
                // A node's material image is placed unscaled at the node's Left and Top, so the
                // expected colour is read at the point's offset from there.
                const QRgb expected = node->Material->Pixels().pixel(x - node->Left, y - node->Top) & 0xFFFFFF;
                QCOMPARE(frame.pixel(x, y) & 0xFFFFFF, expected);
                landChecked += node->Item == cell;
                staticChecked += node->Item == item;
            }
        }
        // Both items must actually have been hit by samples, so the comparisons covered land and
        // the static.
        QVERIFY(landChecked > 10);
        QVERIFY(staticChecked > 3);
        // Outside the diamond of cell (1, 0) lies the cell drawn before it.
        const TViewState v = e->ViewState();
        // One pixel right of the view's centre and 23 below it, a point the screen buffer assigns
        // to cell (0, 0).
        const QPoint corner(v.Width / 2 + 1, v.Height / 2 + 22 + 1);
        TBlockInfo *below = e->ScreenBuffer->Find(corner);
        QVERIFY(below);
        QCOMPARE(below->Item, static_cast<TWorldItem *>(cell));
        QCOMPARE(frame.pixel(corner) & 0xFFFFFF,
                 below->Material->Pixels().pixel(corner.x() - below->Left, corner.y() - below->Top) & 0xFFFFFF);
    }

    // Changes a hue the way the Hues window saves it, and checks that the editor's next paint uses
    // the new colours.
    void savedHueRedrawsHuedItems()
    {
        const TDemoStaticTile &tree = staticTile(1);
        Statics st(16);
        // The static carries hue 4.
        st.put(0, staticRecord(quint16(tree.number), 3, 3, 0, 4));
        std::unique_ptr<TfrmMapEditor> e(open(facet(4, 4, st)));
        TStaticItem *item = staticAt(e.get(), 3, 3);
        QVERIFY(item);
        // A coloured pixel of the item as drawn, found through the screen buffer.
        const auto shown = [&]() -> std::optional<QRgb> {
            e->PaintNow();
            const QImage frame = e->pbView->grabFramebuffer();
            for (int y = 0; y < frame.height(); ++y) {
                for (int x = 0; x < frame.width(); ++x) {
                    TBlockInfo *node = e->ScreenBuffer->Find(QPoint(x, y));
                    if (node && node->Item == item && (frame.pixel(x, y) & 0xFFFFFF) != 0)
                        return frame.pixel(x, y) & 0xFFFFFF;
                }
            }
            return std::nullopt;
        };
        const std::optional<QRgb> before = shown();
        QVERIFY(before);
        // Hue 4 is index 3: every colour pure red, saved as the Hues window does.
        TMulBlock *block = MulManager->HueProvider()->GetBlock(3);
        // 31 << 10 sets the top five of the fifteen colour bits, which the test expects to show as
        // strong red with no green or blue.
        static_cast<THue *>(block)->Colors.fill(quint16(31 << 10));
        // The block is marked changed and then released, the same order in which the Hues window
        // saves it.
        block->Changed();
        ReleaseBlock(block);
        const std::optional<QRgb> after = shown();
        QVERIFY(after);
        QVERIFY(*after != *before);
        QCOMPARE(qGreen(*after), 0);
        QCOMPARE(qBlue(*after), 0);
        QVERIFY(qRed(*after) > 200);
    }

    // Tests plain, Shift and Ctrl selection, including a static hidden under an equal one.
    void selectCtrlAndShiftArea()
    {
        const TDemoStaticTile &tree = staticTile(1);
        Statics st(16);
        // Two equal statics on one cell: the first is hidden under the second.
        st.put(0, staticRecord(quint16(tree.number), 5, 5, 0, 0) + staticRecord(quint16(tree.number), 5, 5, 0, 0));
        std::unique_ptr<TfrmMapEditor> e(open(facet(4, 4, st), 4, 4));
        TMapCell *a = e->Landscape->GetMapCell(3, 3);
        TMapCell *b = e->Landscape->GetMapCell(6, 6);
        click(e.get(), a);
        QVERIFY(a->Selected());
        QCOMPARE(e->Selection->Count(), 1);
        // Shift selects the area from a (3, 3) to b (6, 6): 4 x 4 cells, plus both statics at (5,
        // 5) inside it.
        click(e.get(), b, Qt::LeftButton, Qt::ShiftModifier);
        // 16 land cells and both statics, the hidden one too.
        QCOMPARE(e->Selection->Count(), 16 + 2);
        QVERIFY(staticAt(e.get(), 5, 5, 0)->Selected() && staticAt(e.get(), 5, 5, 1)->Selected());
        // Ctrl-click on a selected item deselects only that item.
        TMapCell *c = e->Landscape->GetMapCell(4, 4);
        // Ctrl on a selected item deselects it, and it becomes the new anchor.
        click(e.get(), c, Qt::LeftButton, Qt::ControlModifier);
        QVERIFY(!c->Selected());
        QCOMPARE(e->Selection->Count(), 17);
        // With the anchor (c) deselected, Shift deselects the area.
        click(e.get(), a, Qt::LeftButton, Qt::ShiftModifier);
        QVERIFY(!a->Selected());
        QCOMPARE(e->Selection->Count(), 17 - 3);
        // A plain click selects only the clicked item.
        click(e.get(), b);
        QCOMPARE(e->Selection->Count(), 1);
        QVERIFY(b->Selected());
        // Hovering shows the cell's tile in hex, its position and Z. QTRY waits for the status to
        // follow the move.
        QTest::mouseMove(e->pbView, PointOf(e.get(), b));
        QTRY_COMPARE(e->StatusText(), QStringLiteral("TileID: %1, X: 6, Y: 6, Z: 0").arg(HexId(landTile())));
    }

    // Deleting the anchor item must clear LastItem, so a later Shift-click has no dead anchor.
    void anchorDeletedIsForgotten()
    {
        const TDemoStaticTile &tree = staticTile(1);
        Statics st(16);
        st.put(0, staticRecord(quint16(tree.number), 5, 5, 0, 0));
        std::unique_ptr<TfrmMapEditor> e(open(facet(4, 4, st), 4, 4));
        click(e.get(), staticAt(e.get(), 5, 5));
        QVERIFY(e->LastItem);
        QTest::keyClick(e->pbView, Qt::Key_Delete);
        QVERIFY(!e->LastItem);
        QVERIFY(e->Landscape->GetStaticList(5, 5)->empty());
        e->PaintNow();
        // No anchor: a Shift-click is a plain click.
        TMapCell *cell = e->Landscape->GetMapCell(2, 2);
        click(e.get(), cell, Qt::LeftButton, Qt::ShiftModifier);
        QCOMPARE(e->Selection->Count(), 1);
        QVERIFY(cell->Selected());
    }

    // Keeps a deselected anchor in a far block while many other blocks are loaded, then uses it as
    // the anchor of Shift areas.
    void anchorSurvivesScrollingFarAway()
    {
        // 64 x 64 blocks are 512 x 512 cells. The anchor, cell (20, 20), lies in block (2, 2).
        std::unique_ptr<TfrmMapEditor> e(open(facet(64, 64, Statics(64 * 64)), 20, 20));
        TMapCell *anchor = e->Landscape->GetMapCell(20, 20);
        click(e.get(), anchor);
        click(e.get(), anchor, Qt::LeftButton, Qt::ControlModifier); // deselected, still the anchor
        QVERIFY(!anchor->Selected());
        QCOMPARE(e->LastItem, static_cast<TWorldItem *>(anchor));
        // Far more blocks than the cache holds pass through the view.
        for (int y = 60; y < 512; y += 60)
            for (int x = 60; x < 512; x += 90) {
                e->sbX->setValue(x);
                e->sbY->setValue(y);
                e->PaintNow();
            }
        // The landscape still hands out the same block object that owns the anchor.
        QCOMPARE(e->Landscape->GetMapBlock(2, 2, false), static_cast<TMapBlock *>(anchor->Owner()));
        e->sbX->setValue(24);
        e->sbY->setValue(24);
        e->PaintNow();
        // The area from the anchor (20, 20) to (22, 21) is 3 x 2 cells. The anchor is deselected,
        // so the whole area is deselected and nothing stays selected.
        click(e.get(), e->Landscape->GetMapCell(22, 21), Qt::LeftButton, Qt::ShiftModifier);
        QCOMPARE(e->Selection->Count(), 0); // the anchor's state (deselected) spread over the area
        click(e.get(), e->Landscape->GetMapCell(22, 21));
        click(e.get(), anchor, Qt::LeftButton, Qt::ShiftModifier);
        // A plain click makes (22, 21) the anchor; Shift back to (20, 20) selects the 3 x 2 area.
        QCOMPARE(e->Selection->Count(), 3 * 2);
    }

    // Defragmenting drops bytes no block uses and moves the used runs up front.
    void defragmentPacksTheStaticsFile()
    {
        Dialogs dialogs;
        const TDemoStaticTile &tree = staticTile(1);
        Statics st(16);
        // Seventy bytes that no index record points to.
        st.data = QByteArray(70, 'x'); // an unused run before the used ones
        st.put(3, staticRecord(quint16(tree.number), 1, 1, 0, 0));
        const Facet f = facet(4, 4, st);
        QPointer<TfrmMapEditor> e = open(f);
        e->tbiDefragClick();
        QCOMPARE(dialogs.Messages.last(), QStringLiteral("The defragmentation has finished."));
        // The file is read only after the editor window has closed and been deleted.
        e->close();
        QTRY_VERIFY(e.isNull());
        // Only the block's one record is left, starting at offset 0.
        QCOMPARE(f.bytes(f.statics), staticRecord(quint16(tree.number), 1, 1, 0, 0));
        // Block 3's index record now points at offset 0 with length 7.
        QCOMPARE(f.bytes(f.staIdx).mid(3 * 12, 12), indexRecord(0, 7));
    }

    // Drawing statics on statics and land, forced altitude, and land tiles on statics and on land.
    void drawingStaticsAndLand()
    {
        Dialogs dialogs;
        const TDemoStaticTile &low = staticTile(1);
        const TDemoStaticTile &high = staticTile(8);
        Statics st(16);
        st.put(0, staticRecord(quint16(low.number), 5, 5, 10, 0));
        std::unique_ptr<TfrmMapEditor> e(open(facet(4, 4, st), 4, 4));
        e->btnDraw->click();
        QVERIFY(e->btnDraw->isChecked());
        // The draw tool shows a pointing-hand cursor over the view.
        QCOMPARE(e->pbView->cursor().shape(), Qt::PointingHandCursor);
        // Nothing to draw with: nothing happens.
        click(e.get(), staticAt(e.get(), 5, 5));
        QCOMPARE(e->Landscape->GetStaticList(5, 5)->size(), std::size_t(1));

        e->AddToPool(0x4000 + high.number);
        QCOMPARE(e->lbPool->count(), 1);
        // A static in the pool is listed as its number in upper-case hex with "(S)".
        QCOMPARE(e->lbPool->item(0)->text(), QStringLiteral("$%1 (S)").arg(QString::number(high.number, 16).toUpper()));
        TStaticItem *base = staticAt(e.get(), 5, 5);
        click(e.get(), base);
        auto *list = e->Landscape->GetStaticList(5, 5);
        QCOMPARE(list->size(), std::size_t(2));
        // The drawn static is whichever of the two list entries is not the base.
        TStaticItem *drawn = (*list)[0] == base ? (*list)[1] : (*list)[0];
        // Drawn on a static, the new one sits on the base's top: base Z 10 plus the drawn tile's
        // height.
        QCOMPARE(int(drawn->Z()), 10 + high.height);
        QCOMPARE(int(drawn->TileID()), high.number);
        QVERIFY(drawn->Selected()); // "Select drawn tile"

        // Forced altitude 120 plus the drawn tile's height stops at 127.
        e->cbForceAltitude->setChecked(true);
        e->edForceAltitude->setValue(120);
        click(e.get(), drawn);
        QCOMPARE(list->size(), std::size_t(3));
        int top = -128;
        for (TStaticItem *s : *list)
            top = qMax(top, int(s->Z()));
        QCOMPARE(top, 127);

        // A land tile on a static does nothing; on land it replaces the tile.
        e->btnClearPoolClick();
        QCOMPARE(e->lbPool->count(), 0);
        e->AddToPool(otherLandTile());
        QCOMPARE(e->lbPool->item(0)->text(), QStringLiteral("$%1 (L)").arg(QString::number(otherLandTile(), 16).toUpper()));
        e->cbForceAltitude->setChecked(false);
        // A land tile drawn on a static leaves the cell's statics as they were.
        click(e.get(), (*list)[0]);
        QCOMPARE(list->size(), std::size_t(3));
        for (TStaticItem *s : *list)
            QVERIFY(s->TileID() == low.number || s->TileID() == high.number);
        TMapCell *cell = e->Landscape->GetMapCell(2, 3);
        click(e.get(), cell);
        QCOMPARE(int(cell->TileID()), otherLandTile());
        QVERIFY(e->Landscape->HasChanges());
    }

    void fillAndAltitudeCommands()
    {
        Dialogs dialogs;
        // Selection, altitude and fill commands on a 3 x 2 area of cells.
        std::unique_ptr<TfrmMapEditor> e(open(facet(4, 4, Statics(16)), 4, 4));
        TMapCell *a = e->Landscape->GetMapCell(3, 3);
        TMapCell *b = e->Landscape->GetMapCell(5, 4);
        click(e.get(), a);
        // The area from (3, 3) to (5, 4) is 3 x 2 cells.
        click(e.get(), b, Qt::LeftButton, Qt::ShiftModifier);
        QCOMPARE(e->Selection->Count(), 6);

        // Random altitude 5 .. 6 always gives 5.
        dialogs.Inputs = {QStringLiteral("5"), QStringLiteral("6")};
        e->tbiRandomAltitudeClick();
        TBlockInfo *node = nullptr;
        while (e->Selection->Iterate(node))
            QCOMPARE(int(node->Item->Z()), 5);
        // Not an integer: a message and nothing changes.
        dialogs.Inputs = {QStringLiteral("12x")};
        e->tbiSetAltitudeClick();
        // A bad number is reported with its text, and no altitude changes.
        QCOMPARE(dialogs.Messages.last(), QStringLiteral("'12x' is not a valid integer value."));
        QCOMPARE(int(a->Z()), 5);
        // An altitude beyond the range is clamped to 127.
        dialogs.Inputs = {QStringLiteral("400")};
        e->tbiSetAltitudeClick();
        QCOMPARE(int(a->Z()), 127);
        // Numpad + at 127 changes nothing; numpad - lowers.
        QTest::keyClick(e->pbView, Qt::Key_Plus, Qt::KeypadModifier);
        QCOMPARE(int(a->Z()), 127);
        QTest::keyClick(e->pbView, Qt::Key_Minus, Qt::KeypadModifier);
        QCOMPARE(int(b->Z()), 126);

        // Fill with a static: one static on every selected land cell.
        e->AddToPool(0x4000 + staticTile(1).number);
        e->btnFillClick();
        // Fill adds one static to each of the six land cells, and the drawn statics join the
        // selection.
        QCOMPARE(e->Selection->Count(), 6 + 6);
        QCOMPARE(e->Landscape->GetStaticList(4, 3)->size(), std::size_t(1));
    }

    // Numpad moves of the selection, a move off the map, and the Insert key switching tools.
    void keysMoveStatics()
    {
        const TDemoStaticTile &tree = staticTile(1);
        Statics st(16);
        st.put(0, staticRecord(quint16(tree.number), 5, 5, 0, 0));
        // Block 1 is column 0, row 1 of blocks (the block number is bx * 4 + by here), so cell (0,
        // 7) of it is map cell (0, 15).
        st.put(1, staticRecord(quint16(tree.number), 0, 7, 0, 0)); // (0, 15)
        std::unique_ptr<TfrmMapEditor> e(open(facet(4, 4, st), 4, 4));
        TStaticItem *s = staticAt(e.get(), 5, 5);
        click(e.get(), s);
        // Keys reach the editor whatever control has the focus.
        e->cbHue->setFocus();
        // The numpad key sent to the hue list still reaches the editor; numpad 2 moves the static
        // from (5, 5) to (6, 6).
        QTest::keyClick(e->cbHue, Qt::Key_2, Qt::KeypadModifier);
        QCOMPARE(QPoint(s->X(), s->Y()), QPoint(6, 6));
        QTest::keyClick(e->pbView, Qt::Key_7, Qt::KeypadModifier);
        // Numpad 7 then 9 together move it back by one in x and y.
        QTest::keyClick(e->pbView, Qt::Key_9, Qt::KeypadModifier);
        QCOMPARE(QPoint(s->X(), s->Y()), QPoint(5, 5));
        // A move off the map is ignored.
        e->sbY->setValue(12);
        e->PaintNow();
        TStaticItem *edge = staticAt(e.get(), 0, 15);
        QVERIFY(edge);
        click(e.get(), edge);
        // The static is in column 0, and numpad 4 would take it past the map's edge; the move is
        // ignored.
        QTest::keyClick(e->pbView, Qt::Key_4, Qt::KeypadModifier);
        QCOMPARE(QPoint(edge->X(), edge->Y()), QPoint(0, 15));
        // Insert toggles the tool.
        QTest::keyClick(e->pbView, Qt::Key_Insert);
        QVERIFY(e->btnDraw->isChecked());
        QTest::keyClick(e->pbView, Qt::Key_Insert);
        QVERIFY(e->btnSelect->isChecked());
    }

    // Arrow keys move the view diagonally on the isometric screen and straight in flat view.
    // Shift+Down and the page keys move by the page step.
    void arrowKeysScrollTheView()
    {
        std::unique_ptr<TfrmMapEditor> e(open(facet(64, 64, Statics(64 * 64)), 100, 100));
        const auto at = [&] { return QPoint(e->sbX->value(), e->sbY->value()); };
        const int page = e->sbY->pageStep();
        QCOMPARE(e->pbView->focusPolicy(), Qt::StrongFocus);
        e->pbView->setFocus();
        // On the isometric screen, as the numpad moves go.
        const struct
        {
            Qt::Key Key;
            Qt::KeyboardModifiers Modifiers;
            QPoint Iso;
            QPoint Flat;
        } cases[] = {
            {Qt::Key_Right, Qt::NoModifier, {1, -1}, {1, 0}},
            {Qt::Key_Left, Qt::NoModifier, {-1, 1}, {-1, 0}},
            {Qt::Key_Up, Qt::NoModifier, {-1, -1}, {0, -1}},
            {Qt::Key_Down, Qt::NoModifier, {1, 1}, {0, 1}},
            {Qt::Key_Down, Qt::ShiftModifier, {page, page}, {0, page}},
            {Qt::Key_PageDown, Qt::NoModifier, {0, page}, {0, page}},
            {Qt::Key_PageUp, Qt::NoModifier, {0, -page}, {0, -page}},
        };
        for (const bool iso : {true, false}) {
            (iso ? e->tbiRenderISO : e->tbiRenderFlat)->trigger();
            for (const auto &c : cases) {
                const QPoint before = at();
                QTest::keyClick(e->pbView, c.Key, c.Modifiers);
                // The view must move by exactly the expected cells in each case.
                QCOMPARE(at() - before, iso ? c.Iso : c.Flat);
            }
        }
        // Scrolling stops at the map's edge.
        e->sbX->setValue(0);
        // At column 0, Left leaves the view where it is.
        QTest::keyClick(e->pbView, Qt::Key_Left);
        QCOMPARE(e->sbX->value(), 0);
        // The numpad still moves the selection only, and other controls keep their arrow keys.
        const QPoint before = at();
        // With nothing selected, numpad 6 moves nothing and leaves the view in place. Down in the
        // hue list stays with the list.
        QTest::keyClick(e->pbView, Qt::Key_6, Qt::KeypadModifier);
        e->cbHue->setFocus();
        QTest::keyClick(e->cbHue, Qt::Key_Down);
        QCOMPARE(at(), before);
    }

    // Copy and paste keep each static's offset from the view position, plus its Z and hue.
    void copyAndPasteStatics()
    {
        const TDemoStaticTile &tree = staticTile(1);
        Statics st(16 * 16);
        // Block 12 * 16 + 12 is block (12, 12); cell (4, 4) in it is map cell (100, 100). The
        // static has Z 3 and hue 7.
        st.put(12 * 16 + 12, staticRecord(quint16(tree.number), 4, 4, 3, 7)); // (100, 100)
        std::unique_ptr<TfrmMapEditor> e(open(facet(16, 16, st), 100, 100));
        click(e.get(), staticAt(e.get(), 100, 100));
        // The copy is taken with the view at (90, 95), so the static's offset from the view is
        // (10, 5).
        e->sbX->setValue(90);
        e->sbY->setValue(95);
        e->tbiCopyClick();
        e->sbX->setValue(0);
        e->sbY->setValue(0);
        e->tbiPasteClick();
        // Pasted with the view at (0, 0), the offset puts the static at (10, 5).
        TStaticItem *pasted = staticAt(e.get(), 10, 5);
        QVERIFY(pasted);
        QCOMPARE(int(pasted->Z()), 3);
        QCOMPARE(int(pasted->Hue()), 7);
        QVERIFY(pasted->Selected());
        // The hue list recolours the selected statics.
        e->cbHue->setCurrentIndex(5);
        e->cbHueChange();
        QCOMPARE(int(pasted->Hue()), 5);
        // A second paste adds another static at the same cell.
        e->tbiPasteClick();
        QCOMPARE(e->Landscape->GetStaticList(10, 5)->size(), std::size_t(2));
        // Outside the map: discarded.
        e->sbX->setValue(127);
        e->tbiPasteClick();
        QVERIFY(e->Selection->IsEmpty());
    }

    // A 400 x 300 radar view centred on (500, 500). The point (210, 160) lies 10 pixels right of
    // and below the centre, and maps to cell (510, 510).
    void radarClickMovesTheViewAndSwitchesToIso()
    {
        std::unique_ptr<TfrmMapEditor> e(open(facet(64, 64, Statics(64 * 64)), 500, 500));
        e->pbView->setFixedSize(400, 300);
        QTRY_COMPARE(e->pbView->size(), QSize(400, 300));
        e->tbiRenderRadar->trigger();
        e->PaintNow();
        const QPoint at(210, 160);
        QMouseEvent move(QEvent::MouseMove, at, e->pbView->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(e->pbView, &move);
        QCOMPARE(e->StatusText(), QStringLiteral("X: 510, Y: 510"));
        QTest::mouseClick(e->pbView, Qt::LeftButton, {}, QPoint(210, 160));
        QCOMPARE(e->sbX->value(), 510);
        QCOMPARE(e->sbY->value(), 510);
        QVERIFY(e->tbiRenderISO->isChecked());
    }

    // Goto parses "x, y" with spaces around the numbers, reports bad numbers and clamps to the
    // map.
    void gotoPosition()
    {
        Dialogs dialogs;
        std::unique_ptr<TfrmMapEditor> e(open(facet(4, 4, Statics(16))));
        dialogs.Inputs = {QStringLiteral(" 10 , 20 ")};
        e->tbiGotoClick();
        QCOMPARE(QPoint(e->sbX->value(), e->sbY->value()), QPoint(10, 20));
        // Only the bad part is named, and the view stays put.
        dialogs.Inputs = {QStringLiteral("3, y")};
        e->tbiGotoClick();
        QCOMPARE(dialogs.Messages.last(), QStringLiteral("'y' is not a valid integer value."));
        QCOMPARE(QPoint(e->sbX->value(), e->sbY->value()), QPoint(10, 20));
        // 500 is past the last column, 31, so x is clamped to it.
        dialogs.Inputs = {QStringLiteral("500,2")}; // kept within the range
        e->tbiGotoClick();
        QCOMPARE(QPoint(e->sbX->value(), e->sbY->value()), QPoint(31, 2));
        // The scroll bars' handler is back: scrolling repaints again.
        dialogs.Inputs = {QString()};
        e->tbiGotoClick();
        QCOMPARE(QPoint(e->sbX->value(), e->sbY->value()), QPoint(31, 2));
    }

    // Edits, saves and closes the editor, then checks the files through the command-line tool.
    void saveWritesWhatTheCliReadsBack()
    {
        Dialogs dialogs;
        const TDemoStaticTile &tree = staticTile(1);
        Statics st(16);
        // Block 5 is block (1, 1) with 4 rows of blocks, and cell (1, 2) in it is map cell (9,
        // 10).
        st.put(5, staticRecord(quint16(tree.number), 1, 2, 4, 0)); // block (1, 1): cell (9, 10)
        const Facet f = facet(4, 4, st);
        QPointer<TfrmMapEditor> e = open(f, 9, 9);
        TMapCell *cell = e->Landscape->GetMapCell(8, 8);
        cell->SetTileID(quint16(otherLandTile()));
        cell->SetZ(7);
        click(e, staticAt(e, 9, 10));
        // Numpad 3 moves the static from (9, 10) to (10, 10).
        QTest::keyClick(e->pbView, Qt::Key_3, Qt::KeypadModifier); // to (10, 10)
        e->tbiSaveClick();
        QVERIFY(!e->Landscape->HasChanges());
        // Saved: closing asks nothing. The CLI reads the files once the
        // editor no longer holds them.
        e->close();
        QTRY_VERIFY(e.isNull());
        // The tool needs the map's size in cells: 4 blocks of 8 cells each way.
        const QString size = QStringLiteral("32");
        const QJsonArray cells = cli({QStringLiteral("map"), QStringLiteral("cells"), f.map, QStringLiteral("8"), QStringLiteral("8"),
                                      QStringLiteral("--width"), size, QStringLiteral("--height"), size});
        QCOMPARE(cells.size(), 1);
        // The tool reads cell (8, 8) as sand at Z 7.
        QCOMPARE(cells[0].toObject()[QStringLiteral("tile")].toInt(), otherLandTile());
        QCOMPARE(cells[0].toObject()[QStringLiteral("z")].toInt(), 7);
        // The statics of block (1, 1) hold only the moved static, at (10, 10) with Z 4.
        const QJsonArray statics = cli({QStringLiteral("map"), QStringLiteral("statics"), f.staIdx, f.statics, QStringLiteral("1"),
                                        QStringLiteral("1"), QStringLiteral("--width"), size, QStringLiteral("--height"), size});
        QCOMPARE(statics.size(), 1);
        QCOMPARE(statics[0].toObject()[QStringLiteral("x")].toInt(), 10);
        QCOMPARE(statics[0].toObject()[QStringLiteral("y")].toInt(), 10);
        QCOMPARE(statics[0].toObject()[QStringLiteral("z")].toInt(), 4);
        QVERIFY(dialogs.Messages.isEmpty());
    }

    // Closing with unsaved changes asks first: Cancel keeps the window, No discards the changes
    // and Yes saves them.
    void closingWithChangesAsks()
    {
        Dialogs dialogs;
        const Facet f = facet(4, 4, Statics(16));
        const QByteArray before = f.bytes(f.map);
        QPointer<TfrmMapEditor> e = open(f);
        e->Landscape->GetMapCell(1, 1)->SetZ(9);
        dialogs.Answer = Windowing::TMessageResult::Cancel;
        // Cancel refuses the close, so close() returns false and the window lives on.
        QVERIFY(!e->close());
        QCOMPARE(dialogs.Messages.last(), QStringLiteral("Save changes to the map before closing?"));
        QVERIFY(!e.isNull());
        dialogs.Answer = Windowing::TMessageResult::No;
        QVERIFY(e->close());
        QTRY_VERIFY(e.isNull());
        QCOMPARE(f.bytes(f.map), before);

        e = open(f);
        e->Landscape->GetMapCell(1, 1)->SetZ(9);
        dialogs.Answer = Windowing::TMessageResult::Yes;
        QVERIFY(e->close());
        QTRY_VERIFY(e.isNull());
        // Block 0 starts with a 4-byte header, then 3 bytes per cell in rows of 8, with Z as the
        // third byte. Cell (1, 1) puts Z at 4 + 3 * 9 + 2 = 33.
        QCOMPARE(int(qint8(f.bytes(f.map).at(4 + 3 * (1 * 8 + 1) + 2))), 9);
    }

    void diffSaveAndLoadRoundTrip_data()
    {
        QTest::addColumn<bool>("uop");
        QTest::newRow("map file") << false;
        QTest::newRow("map container") << true;
    }
    // Runs once on a classic map file and once on a map container.
    void diffSaveAndLoadRoundTrip()
    {
        QFETCH(bool, uop);
        Dialogs dialogs;
        const TDemoStaticTile &tree = staticTile(1);
        Statics st(16);
        st.put(0, staticRecord(quint16(tree.number), 2, 2, 0, 0));
        const Facet f = uop ? inContainer(facet(4, 4, st)) : facet(4, 4, st);
        const QByteArray fileBefore = f.bytes(f.map);
        const QByteArray mapBefore = mapOf(f);
        const QByteArray indexBefore = f.bytes(f.staIdx);
        std::unique_ptr<TfrmMapEditor> e(open(f, 4, 4));
        e->Landscape->GetMapCell(20, 20)->SetZ(-3);
        click(e.get(), staticAt(e.get(), 2, 2));
        QTest::keyClick(e->pbView, Qt::Key_Delete);
        // Each row gets a diff directory of its own.
        const QString diffDir = m_dir.filePath(uop ? QStringLiteral("uop-diffs") : QStringLiteral("diffs"));
        QDir().mkpath(diffDir);

        // The dialog, answered as a user would.
        auto answer = [&](bool checkStatics) {
            // Runs once the modal dialog's event loop is running: it picks map and optionally
            // statics diffs with index 3 in diffDir, then presses OK.
            QTimer::singleShot(0, this, [=] {
                auto *d = qobject_cast<TfrmDiffFile *>(QApplication::activeModalWidget());
                QVERIFY(d);
                d->cbMapDiff->setChecked(true);
                d->edMapDirectory->setText(diffDir);
                d->edMapIndex->setValue(3);
                d->cbStaticsDiff->setChecked(checkStatics);
                d->edStaticsDirectory->setText(diffDir);
                d->edStaticsIndex->setValue(3);
                d->btnOK->click();
            });
        };
        answer(true);
        e->tbiSaveDiffClick();
        QVERIFY(!e->Landscape->HasChanges());
        // Saving as diff files puts the landscape back to the stored map. The edit lives only in
        // the diffs.
        QCOMPARE(int(e->Landscape->GetMapCell(20, 20)->Z()), 0); // the map as stored again
        QCOMPARE(e->Landscape->GetStaticList(2, 2)->size(), std::size_t(1));
        for (const char *name : {"mapdif3.mul", "mapdifl3.mul", "stadif3.mul", "stadifl3.mul", "stadifi3.mul"})
            QVERIFY2(QFile::exists(QDir(diffDir).filePath(QString::fromLatin1(name))), name);
        // Four bytes in the map diff list, matching the single block that changed: block (2, 2),
        // which holds cell (20, 20).
        QCOMPARE(QFileInfo(QDir(diffDir).filePath(QStringLiteral("mapdifl3.mul"))).size(), 4);
        // The map file itself is untouched.
        QCOMPARE(f.bytes(f.map), fileBefore);

        answer(true);
        e->tbiLoadDiffClick();
        // Loading the diffs brings back both edits, as unsaved changes.
        QVERIFY(e->DiffLoaded);
        QCOMPARE(int(e->Landscape->GetMapCell(20, 20)->Z()), -3);
        QVERIFY(e->Landscape->GetStaticList(2, 2)->empty());
        QVERIFY(e->Landscape->HasChanges());
        // Saving a loaded diff warns first; No keeps the files as they are.
        dialogs.Answer = Windowing::TMessageResult::No;
        e->tbiSaveClick();
        // The first save warns, and No writes nothing.
        QVERIFY(dialogs.Messages.last().startsWith(QStringLiteral("Warning! You have loaded a diff file.")));
        QCOMPARE(f.bytes(f.map), fileBefore);
        dialogs.Answer = Windowing::TMessageResult::Yes;
        e->tbiSaveClick();
        // Cell (20, 20) is cell (4, 4) of block (2, 2), block number 10. Its Z byte is at 196 * 10
        // + 4 + 3 * 36 + 2 = 2074.
        QCOMPARE(int(qint8(mapOf(f).at(196 * (2 * 4 + 2) + 4 + 3 * (4 * 8 + 4) + 2))), -3);
        // Written in place: the file keeps its length, a container its extra block.
        QCOMPARE(f.bytes(f.map).size(), fileBefore.size());
        if (uop)
            QCOMPARE(f.bytes(f.map).right(196), QByteArray(196, '\x5A'));
        // Block 0 lost its only static, so its index record now starts with -1.
        QCOMPARE(qFromLittleEndian<qint32>(f.bytes(f.staIdx).constData()), -1); // the emptied block
        QVERIFY(f.bytes(f.staIdx) != indexBefore);
        // DiffLoaded stays set after saving, so the next save warns again.
        QVERIFY(e->DiffLoaded); // the warning stays for the next save

        // Clear all changes resets it.
        dialogs.Answer = Windowing::TMessageResult::Yes;
        e->tbiClearChangesClick();
        QVERIFY(!e->DiffLoaded);
    }

    // The diff dialog's labels, which fields are enabled, and its checks on OK.
    void diffDialogChecks()
    {
        Dialogs dialogs;
        TfrmDiffFile load(nullptr, true);
        QCOMPARE(load.windowTitle(), QStringLiteral("Load from diff files"));
        QCOMPARE(load.lblMapAffectedFiles->text(), QStringLiteral("Affected files: mapdif0.mul, mapdifl0.mul"));
        QCOMPARE(load.lblStaticsAffectedFiles->text(), QStringLiteral("Affected files: stadif0.mul, stadifl0.mul, stadifi0.mul"));
        QVERIFY(!load.edMapDirectory->isEnabled());
        load.cbMapDiff->setChecked(true);
        QVERIFY(load.edMapDirectory->isEnabled() && load.edMapIndex->isEnabled());
        load.edMapIndex->setValue(12);
        // The listed file names follow the index.
        QCOMPARE(load.lblMapAffectedFiles->text(), QStringLiteral("Affected files: mapdif12.mul, mapdifl12.mul"));
        load.edMapDirectory->setText(m_dir.path());
        load.show();
        load.btnOKClick();
        // A map diff that is not present keeps the dialog open with a message.
        QCOMPARE(dialogs.Messages.last(), QStringLiteral("The selected path does not contain the required diff files."));
        QVERIFY(load.isVisible());
        load.cbMapDiff->setChecked(false);
        // With no diff chosen, OK accepts at once.
        load.btnOKClick();
        QCOMPARE(load.result(), int(QDialog::Accepted));

        TfrmDiffFile save(nullptr, false);
        QCOMPARE(save.lblTitle->text(), QStringLiteral("Save as diff files"));
        save.cbStaticsDiff->setChecked(true);
        save.edStaticsDirectory->setText(m_dir.filePath(QStringLiteral("missing")));
        save.show();
        save.btnOKClick();
        // A missing statics directory is refused and the dialog stays open.
        QCOMPARE(dialogs.Messages.last(), QStringLiteral("The selected directory does not exist."));
        QVERIFY(save.isVisible());
    }

    // With -readonly the editor refuses to save or defragment, for both a classic map and a
    // container.
    void readOnlyRefusesSave()
    {
        Dialogs dialogs;
        const QString settings = m_dir.filePath(QStringLiteral("ro.dat"));
        {
            TDataFile file(settings);
            file.WriteString(QStringLiteral("Paths"), QStringLiteral("ArtMul"), QStringLiteral("x"));
        }
        // The settings file names an art path only so the data module has settings to read.
        TdmMain data(settings, {QStringLiteral("-readonly")});
        QVERIFY(dmMain && dmMain->ReadOnly);
        for (const bool uop : {false, true}) {
            const Facet f = uop ? inContainer(facet(4, 4, Statics(16))) : facet(4, 4, Statics(16));
            const QByteArray map = f.bytes(f.map);
            const QByteArray index = f.bytes(f.staIdx);
            QPointer<TfrmMapEditor> e = open(f);
            QVERIFY(e->ReadOnly);
            e->Landscape->GetMapCell(1, 1)->SetZ(9);
            e->tbiSaveClick();
            QVERIFY(dialogs.Messages.last().contains(QStringLiteral("reading only")));
            QVERIFY(e->Landscape->HasChanges());
            // Even past the window, the map stream refuses to write.
            QVERIFY_THROWS_EXCEPTION(EMulError, e->MapFile->writeBytes(QByteArray(4, 'x')));
            e->tbiDefragClick();
            dialogs.Answer = Windowing::TMessageResult::No;
            QVERIFY(e->close());
            QTRY_VERIFY(e.isNull());
            // Neither save nor defragment changed the files.
            QCOMPARE(f.bytes(f.map), map);
            QCOMPARE(f.bytes(f.staIdx), index);
        }
    }

    // Opens a container through the Open Map window, edits and saves, then checks that only the
    // edited bytes changed.
    void uopFacetThroughOpenMapIsEditedInPlace()
    {
        Dialogs dialogs;
        dialogs.Answer = Windowing::TMessageResult::Yes;
        // An error would otherwise wait in its dialog.
        const auto previousReport = TfrmError::SetReportHandler([&](const TErrorReport &report) {
            dialogs.Messages << report.Message;
            return TErrorAction::Continue;
        });
        // The previous error handler comes back when the test ends, even if it fails early.
        const auto restoreReport = qScopeGuard([&] { TfrmError::SetReportHandler(previousReport); });
        const int grass = landTile();
        const Facet f = inContainer(facet(64, 64, Statics(64 * 64)));
        const QByteArray before = f.bytes(f.map);
        const QJsonArray tableBefore = cli({QStringLiteral("uop"), QStringLiteral("list"), f.map});
        // Two entries: the map's one part and the extra block.
        QCOMPARE(tableBefore.size(), 2);

        // Chosen as a user does: the container, its implied statics, a custom size.
        Windowing::SetFileDialogHandler(
            [&](Windowing::TFileDialogKind, const QString &, const QString &, const QString &) { return f.map; });
        QPointer<TfrmOpenMap> window = TfrmOpenMap::Open(nullptr);
        QTest::mouseClick(window->edMap->btnBrowse, Qt::LeftButton);
        Windowing::SetFileDialogHandler({});
        // One message, about the classic statics beside the container, answered Yes.
        QCOMPARE(dialogs.Messages.size(), 1); // the implied files, answered Yes
        dialogs.Messages.clear();
        QCOMPARE(window->edStatics->FileName(), f.statics);
        QCOMPARE(window->edStaIdx->FileName(), f.staIdx);
        // The size is set by hand after a preset, to 512 x 512 cells, the 64 x 64 blocks the
        // container holds.
        window->gbSize->SelectPreset(0);
        window->edWidth->setValue(512);
        window->edHeight->setValue(512);
        QTest::mouseClick(window->btnOK, Qt::LeftButton);
        QTRY_VERIFY(window.isNull());
        QPointer<TfrmMapEditor> e;
        // The editor is found among the top-level windows, since the Open Map window created it.
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *editor = qobject_cast<TfrmMapEditor *>(w))
                e = editor;
        QVERIFY(e);
        QCOMPARE(e->windowTitle(), QStringLiteral("Map Editor - map0LegacyMUL.uop"));
        e->resize(900, 650);
        QVERIFY(QTest::qWaitForWindowExposed(e));
        e->sbX->setValue(100);
        e->sbY->setValue(300);
        e->PaintNow();

        // Draw a land tile on one cell, raise another.
        e->btnDraw->click();
        e->AddToPool(otherLandTile());
        TMapCell *drawn = e->Landscape->GetMapCell(101, 300);
        click(e, drawn);
        QCOMPARE(int(drawn->TileID()), otherLandTile());
        e->btnSelect->click();
        TMapCell *raised = e->Landscape->GetMapCell(99, 301);
        click(e, raised);
        QTest::keyClick(e->pbView, Qt::Key_Plus, Qt::KeypadModifier);
        QCOMPARE(int(raised->Z()), 1);
        e->tbiSaveClick();
        QVERIFY(!e->Landscape->HasChanges());
        QVERIFY2(dialogs.Messages.isEmpty(), qPrintable(dialogs.Messages.join(u'\n')));
        e->close();
        QTRY_VERIFY(e.isNull());

        // The map commands read the edits; the container's table is as it was.
        const QJsonArray cells = cli({QStringLiteral("map"), QStringLiteral("cells"), f.map, QStringLiteral("99"), QStringLiteral("300"),
                                      QStringLiteral("101"), QStringLiteral("301"), QStringLiteral("--width"), QStringLiteral("512"),
                                      QStringLiteral("--height"), QStringLiteral("512")});
        // Columns 99 to 101 by rows 300 to 301 are six cells.
        QCOMPARE(cells.size(), 6);
        for (const QJsonValue &v : cells) {
            const QJsonObject c = v.toObject();
            const int x = c[QStringLiteral("x")].toInt(), y = c[QStringLiteral("y")].toInt();
            QCOMPARE(c[QStringLiteral("tile")].toInt(), x == 101 && y == 300 ? otherLandTile() : grass);
            QCOMPARE(c[QStringLiteral("z")].toInt(), x == 99 && y == 301 ? 1 : 0);
        }
        // The container's table is unchanged.
        QCOMPARE(cli({QStringLiteral("uop"), QStringLiteral("list"), f.map}), tableBefore);
        // Only the two cells changed, inside the part; the extra block stays.
        const QByteArray expected = mapBytes(64, 64, [&](int x, int y) {
            return Cell{quint16(x == 101 && y == 300 ? otherLandTile() : grass), qint8(x == 99 && y == 301 ? 1 : 0)};
        });
        QCOMPARE(mapOf(f), expected);
        const QByteArray after = f.bytes(f.map);
        QCOMPARE(after.size(), before.size());
        // The extra block after the map is still there.
        QCOMPARE(after.right(196), QByteArray(196, '\x5A'));
        int changed = 0;
        for (qsizetype i = 0; i < after.size(); ++i)
            changed += after[i] != before[i];
        // Only a few bytes may differ: those of the new tile ID and the raised cell's Z.
        QVERIFY(changed >= 2 && changed <= 6);
    }

    // A container with a compressed record, or one cut short, must be refused with EMulError,
    // leaving the file untouched.
    void damagedContainerIsRefused()
    {
        Dialogs dialogs;
        const Facet f = inContainer(facet(4, 4, Statics(16)));
        const QByteArray sound = f.bytes(f.map);
        QByteArray compressed = sound;
        // The qint64 at byte 12 is where the first table starts. 12 + 32 bytes further on is the
        // first record's compression field, as the comment says.
        compressed[qFromLittleEndian<qint64>(sound.constData() + 12) + 12 + 32] = 1; // the first record's compression
        for (const QByteArray &bytes : {compressed, sound.left(sound.size() - 300)}) {
            writeFile(f.map, bytes);
            // Each damaged form is refused while the editor is being constructed.
            QVERIFY_THROWS_EXCEPTION(EMulError, new TfrmMapEditor(nullptr, f.map, f.statics, f.staIdx, f.bw, f.bh));
            QCOMPARE(f.bytes(f.map), bytes);
        }
        // A sound container whose parts hold another size than the one given.
        writeFile(f.map, sound);
        try {
            // A size that does not match the container's parts is also refused, and the error
            // names the file.
            new TfrmMapEditor(nullptr, f.map, f.statics, f.staIdx, f.bw, f.bh + 1);
            QFAIL("opened");
        } catch (const EMulError &error) {
            QVERIFY2(error.message().contains(f.map), qPrintable(error.message()));
        }
        QCOMPARE(f.bytes(f.map), sound);
        // Refusals throw; none of them shows a message.
        QVERIFY(dialogs.Messages.isEmpty());
    }

    // Registered art browsers become tile sources next to the pool, chosen through cbSource.
    void artBrowserAsTileSource()
    {
        Dialogs dialogs;
        TfrmArtBrowser first;
        first.setWindowTitle(QStringLiteral("Art Browser 1"));
        FormManager->RegisterForm(&first);
        std::unique_ptr<TfrmMapEditor> e(open(facet(4, 4, Statics(16)), 4, 4));
        TfrmArtBrowser second;
        second.setWindowTitle(QStringLiteral("Art Browser 2"));
        FormManager->RegisterForm(&second);
        // The pool plus both browsers, the one registered before the editor opened and the one
        // registered after.
        QCOMPARE(e->cbSource->count(), 3);
        QCOMPARE(e->cbSource->itemText(1), QStringLiteral("Art Browser 1"));
        QCOMPARE(e->cbSource->itemText(2), QStringLiteral("Art Browser 2"));
        e->cbSource->setCurrentIndex(2);
        second.Selected = otherLandTile();
        // With a browser chosen, the tile to draw is the browser's selection.
        QCOMPARE(e->GetDrawTileID(), otherLandTile());
        // Selecting locates the item's art ID in the browser.
        TMapCell *cell = e->Landscape->GetMapCell(3, 3);
        click(e.get(), cell);
        // Selecting grass asks the browser to locate grass's ID.
        QCOMPARE(second.Located, QList<int>{landTile()});
        e->btnDraw->click();
        click(e.get(), cell);
        QCOMPARE(int(cell->TileID()), otherLandTile());
        second.Selected = -1; // no current cell: nothing happens
        click(e.get(), e->Landscape->GetMapCell(4, 4));
        QCOMPARE(int(e->Landscape->GetMapCell(4, 4)->TileID()), landTile());
        // Right button with Ctrl takes the altitude.
        e->Landscape->GetMapCell(4, 4)->SetZ(6);
        e->PaintNow();
        // Ctrl with the right button copies the clicked cell's Z into the forced altitude.
        click(e.get(), e->Landscape->GetMapCell(4, 4), Qt::RightButton, Qt::ControlModifier);
        QCOMPARE(e->edForceAltitude->value(), 6);
        // Closing the chosen browser selects the entry before it.
        FormManager->UnregisterForm(&second);
        QCOMPARE(e->cbSource->count(), 2);
        QCOMPARE(e->cbSource->currentIndex(), 1);
        FormManager->UnregisterForm(&first);
        QCOMPARE(e->cbSource->currentIndex(), 0);
    }

    // Last: the main window takes over (and finally frees) the providers.
    void poolTakesArtDraggedFromTheMulFilesTree()
    {
        Dialogs dialogs;
        const QString client = m_dir.filePath(QStringLiteral("client"));
        const QString settingsPath = m_dir.filePath(QStringLiteral("dnd.dat"));
        {
            TDataFile settings(settingsPath);
            // One path per client file the main window loads.
            const char *keys[][2] = {{"ArtMul", "art.mul"},           {"ArtIdxMul", "artidx.mul"},   {"GumpArtMul", "gumpart.mul"},
                                     {"GumpIdxMul", "gumpidx.mul"},   {"TexMapsMul", "texmaps.mul"}, {"TexIdxMul", "texidx.mul"},
                                     {"TiledataMul", "tiledata.mul"}, {"HuesMul", "hues.mul"},       {"RadarColMul", "radarcol.mul"}};
            for (const auto &k : keys)
                settings.WriteString(QStringLiteral("Paths"), QString::fromLatin1(k[0]), QDir(client).filePath(QString::fromLatin1(k[1])));
        }
        TdmMain data(settingsPath, {});
        // CreateForms builds the main window, which frmMain then points to.
        data.CreateForms();
        QVERIFY(frmMain && QTest::qWaitForWindowExposed(frmMain));
        const int artId = 0x4000 + staticTile(1).number;

        const Facet f = facet(4, 4, Statics(16));
        auto *editor = new TfrmMapEditor(frmMain, f.map, f.statics, f.staIdx, f.bw, f.bh);
        QPointer<TfrmMapEditor> guard = editor;
        frmMain->resize(1200, 900);
        // The main window places the editor in its MDI area and shows it maximized.
        frmMain->AddChildWindow(editor)->showMaximized();
        QVERIFY(QTest::qWaitForWindowExposed(editor));
        // The pool must be on screen to receive the drop.
        QTRY_VERIFY(editor->lbPool->isVisible() && !editor->lbPool->visibleRegion().isEmpty());

        // Depth-first search for the node of type 1 with the static's art ID.
        std::function<TMulNode *(TMulNode *)> find = [&](TMulNode *node) -> TMulNode * {
            if (node->Info.NodeType == 1 && node->Info.ID == artId)
                return node;
            for (auto &child : node->Children)
                if (TMulNode *hit = find(child.get()))
                    return hit;
            return nullptr;
        };
        TMulNode *node = find(frmMain->StaticArtNode());
        QVERIFY(node);
        TMulFilesTree *tree = frmMain->vstMuls;
        const QModelIndex index = tree->Model()->IndexOf(node);
        tree->scrollTo(index);
        tree->SelectNode(node);
        QTest::qWait(50);
        const QPoint start = tree->visualRect(index).center();
        QWidget *target = editor->lbPool->viewport();
        const QPoint c = target->rect().center();
        bool finished = false;
        // The drag runs its own event loop, so these timers move the mouse over the pool and
        // release there while it runs. The Escape after 4 seconds ends a drag that never finished.
        QTimer::singleShot(300, target, [&] { QTest::mouseMove(target, c - QPoint(5, 5)); });
        QTimer::singleShot(400, target, [&] { QTest::mouseMove(target, c); });
        QTimer::singleShot(500, target, [&] { QTest::mouseRelease(target, Qt::LeftButton, {}, c); });
        QTimer::singleShot(4000, target, [&] {
            if (!finished)
                QTest::keyClick(target->window()->windowHandle(), Qt::Key_Escape);
        });
        // The press and the moves of 2 and 40 pixels pass the drag distance. sendEvent only
        // returns once the drag has ended.
        QTest::mousePress(tree->viewport(), Qt::LeftButton, {}, start);
        for (const QPoint &moved : {start + QPoint(2, 0), start + QPoint(40, 0)}) {
            QMouseEvent move(QEvent::MouseMove, moved, tree->viewport()->mapToGlobal(moved), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(tree->viewport(), &move);
        }
        finished = true;
        QTRY_COMPARE(editor->lbPool->count(), 1);
        // The pool lists the static under its number, the art ID minus 0x4000, in hex.
        QCOMPARE(editor->lbPool->item(0)->text(), QStringLiteral("$%1 (S)").arg(QString::number(artId % 16384, 16).toUpper()));
        QCOMPARE(editor->GetDrawTileID(), artId);
        // Placed once, by the caller.
        QCOMPARE(frmMain->mdiClient->subWindowList().size(), 1);
        editor->parentWidget()->close();
        QTRY_VERIFY(guard.isNull());
        QTRY_COMPARE(frmMain->mdiClient->subWindowList().size(), 0);

        // Without the caller placing it, the editor becomes a child itself,
        // filling the client area the first time.
        QPointer<TfrmMapEditor> own = new TfrmMapEditor(frmMain, f.map, f.statics, f.staIdx, f.bw, f.bh);
        QTRY_VERIFY(qobject_cast<QMdiSubWindow *>(own->parentWidget()));
        QTRY_COMPARE(frmMain->mdiClient->subWindowList().size(), 1);
        QWidget *frame = own->parentWidget();
        QCOMPARE(frame->geometry(), QRect(QPoint(0, 0), frmMain->mdiClient->viewport()->size()));
        QVERIFY(own->pbView->width() > frame->width() / 2);
        // Closed, its size is kept for the next editor.
        // (Narrower only: the tool panel sets the least height.)
        const QSize kept(700, frame->height());
        frame->resize(kept);
        QVERIFY(frame->close());
        QTRY_VERIFY(own.isNull());
        // Closing stores the frame's size in the settings.
        QCOMPARE(data.DataFile->ReadInteger(QStringLiteral("frmMapEditor"), QStringLiteral("Width"), 0), kept.width());
        QCOMPARE(data.DataFile->ReadInteger(QStringLiteral("frmMapEditor"), QStringLiteral("Height"), 0), kept.height());
        QPointer<TfrmMapEditor> next = new TfrmMapEditor(frmMain, f.map, f.statics, f.staIdx, f.bw, f.bh);
        QTRY_VERIFY(qobject_cast<QMdiSubWindow *>(next->parentWidget()));
        // The next editor opens at the stored size.
        QCOMPARE(next->parentWidget()->size(), kept);
        delete next.data();
    }

    // Places a multi from a small multi file, makes a new multi from the placed statics, and
    // checks undo, redo and refusals.
    void placeMultiAndMakeOneFromTheSelection()
    {
        // A test before may have run a whole editor, whose end freed the providers.
        if (!MulManager)
            SetUpProviders(m_dir.filePath(QStringLiteral("client")));
        const int tree = staticTile(1).number, other = staticTile(0).number;
        // Multi 1: a visible centre, one east 2 up, one south-west and a hidden helper.
        QByteArray entry;
        // Each component is four little-endian 16-bit values (tile, x, y, z) and four flag bytes,
        // with the flags in the first: 12 bytes in all.
        const auto component = [&](int tile, int x, int y, int z, int flags) {
            for (int v : {tile, x, y, z})
                entry += char(v & 0xFF), entry += char((v >> 8) & 0xFF);
            for (int i = 0; i < 4; ++i)
                entry += char(i == 0 ? flags : 0);
        };
        // Flags 1 marks a component that is placed; the last one, with flags 0, is the hidden
        // helper.
        component(tree, 0, 0, 0, 1);
        component(other, 1, 0, 2, 1);
        component(tree, -1, 1, 0, 1);
        component(other, 0, -1, 0, 0);
        const QString data = m_dir.filePath(QStringLiteral("multi.mul")), index = m_dir.filePath(QStringLiteral("multi.idx"));
        writeFile(data, entry);
        // Record 0 is empty (-1) and record 1 covers all 48 bytes, so only multi 1 exists.
        QByteArray records = indexRecord(-1, -1, -1) + indexRecord(0, qint32(entry.size()), 0);
        writeFile(index, records);
        MulManager->SetMultiProvider(new TMultiProvider(data, false, index));
        // The multi provider is removed when the test ends, pass or fail.
        auto noMultis = qScopeGuard([] { MulManager->SetMultiProvider(nullptr); });

        // Every cell is grass at Z 3, with the view at (10, 10).
        std::unique_ptr<TfrmMapEditor> e(open(facet(4, 4, Statics(16), [&](int, int) { return Cell{quint16(landTile()), 3}; }), 10, 10));
        const Snapshot before = snapshot(e.get());
        Dialogs dialogs;
        // At the clicked land cell (10, 12): its altitude 3 is the base.
        click(e.get(), e->Landscape->GetMapCell(10, 12));
        dialogs.Inputs << QStringLiteral("1");
        e->tbiPlaceMulti->trigger();
        QCOMPARE(dialogs.Messages, QStringList());
        QCOMPARE(e->tbiUndo->text(), QStringLiteral("Undo Place Multi"));
        const auto only = [&](int x, int y) -> TStaticItem * {
            auto *list = e->Landscape->GetStaticList(x, y);
            return list && list->size() == 1 ? list->front() : nullptr;
        };
        QVERIFY(only(10, 12) && only(11, 12) && only(9, 13));
        QCOMPARE(int(only(10, 12)->TileID()), tree);
        QCOMPARE(int(only(11, 12)->TileID()), other);
        QCOMPARE(int(only(11, 12)->Z()), 5);
        QCOMPARE(int(only(9, 13)->Z()), 3);
        QVERIFY(e->Landscape->GetStaticList(10, 11)->empty()); // the hidden helper
        // The three placed statics are selected.
        QCOMPARE(e->Selection->Count(), 3);

        // The placed statics, selected, make multi 0 again (the first free
        // ID): offsets from the centre of (9..11, 12..13), altitudes above 3.
        dialogs.Inputs << QStringLiteral("0");
        e->tbiMakeMulti->trigger();
        QCOMPARE(dialogs.Messages, QStringList());
        QCOMPARE(dialogs.Prompts.last(), QStringLiteral("Make Multi"));
        std::unique_ptr<TMulti, TBlockReleaser> made(MulManager->MultiProvider()->GetMulti(0));
        std::vector<std::tuple<int, int, int, int, quint32>> got;
        for (const TMultiComponent &c : made->Components)
            got.emplace_back(c.Tile, c.X, c.Y, c.Z, c.Flags);
        const std::vector<std::tuple<int, int, int, int, quint32>> expected{
            {tree, -1, 1, 0, 1u}, {tree, 0, 0, 0, 1u}, {other, 1, 0, 2, 1u}};
        // The components must match in this exact order.
        QCOMPARE(got, expected);
        // Multi 1 is still in the file beside the new multi 0.
        QVERIFY(MultiUsed(*MulManager->MultiProvider(), 1)); // multi 1 kept

        // One command: undo takes every placed static away, redo brings them back.
        e->tbiUndo->trigger();
        // Placing was one command, so one undo gives the map before it.
        QVERIFY(snapshot(e.get()) == before);
        e->tbiRedo->trigger();
        QVERIFY(only(10, 12) && only(11, 12) && only(9, 13));

        // Nothing selected: making a multi says so and stores nothing.
        e->ClearSelection();
        dialogs.Messages.clear();
        e->tbiMakeMulti->trigger();
        // An empty selection gives one message and stores nothing.
        QCOMPARE(dialogs.Messages.size(), 1);
        // An unused multi is refused with a message; the map stays.
        const Snapshot placed = snapshot(e.get());
        dialogs.Messages.clear();
        // Multi 7 has no entry, so placing it is refused with one message and the map is
        // unchanged.
        dialogs.Inputs << QStringLiteral("0x7");
        e->tbiPlaceMulti->trigger();
        QCOMPARE(dialogs.Messages.size(), 1);
        QVERIFY(snapshot(e.get()) == placed);
    }

    // Frees the providers, unless a test before already did, and leaves MulManager null.
    void cleanupTestCase()
    {
        delete MulManager;
        MulManager = nullptr;
    }
};

// The test object runs inside the program's own application class, which QTest::qExec then drives.
int main(int argc, char *argv[])
{
    TApplication app(argc, argv);
    TestMapEditor test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_map_editor.moc"
