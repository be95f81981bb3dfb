// Window-level tests of the Multis window and the multi editor.
#include "BrowserRun.h"
#include "TestFiles.h"
#include "UMulti.h"
#include "UMultiEditor.h"
#include "UMultiView.h"
#include "UMultisWindow.h"
#include "URecordingCanvas.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTableView>
#include <QTest>

using namespace BrowserTest;
using namespace TestFiles;

namespace {

QByteArray record12(quint16 tile, qint16 x, qint16 y, qint16 z, quint32 flags)
{
    return le16(tile) + le16(quint16(x)) + le16(quint16(y)) + le16(quint16(z)) + le32(qint32(flags));
}

// Three statics of 44 x 44 pixels: tiles 0x10 (red), 0x11 (green), 0x12 (blue).
void storeArt()
{
    TRun::StoreArt(0x4010, Item(44, 44, qRgb(248, 0, 0)));
    TRun::StoreArt(0x4011, Item(44, 44, qRgb(0, 248, 0)));
    TRun::StoreArt(0x4012, Item(44, 44, qRgb(0, 0, 248)));
}

// multi.idx/multi.mul of 12-byte records: 0 holds three components in the
// order B, C, A (A at the centre, B one cell east, C one cell south and 5
// up), 1 is unused, 2 one hidden helper, 3 a record and a half, 4 points
// past the data, 5 a component absurdly far out.
struct TMultiFiles
{
    QString Data;
    QString Index;
};

TMultiFiles writeMultis(const QString &dir)
{
    const QByteArray m0 = record12(0x11, 1, 0, 0, 1) + record12(0x12, 0, 1, 5, 1) + record12(0x10, 0, 0, 0, 1);
    const QByteArray m2 = record12(0x10, 0, 0, 0, 0);
    const QByteArray m3 = record12(0x10, 0, 0, 0, 1) + QByteArray(6, '\x7F');
    const QByteArray m5 = record12(0x10, 0, 0, 0, 1) + record12(0x11, 32767, -32767, 0, 1);
    QByteArray data;
    QByteArray index;
    const auto add = [&](const QByteArray &entry) {
        index += indexRecord(qint32(data.size()), qint32(entry.size()), 0);
        data += entry;
    };
    add(m0);
    index += indexRecord(-1, -1, -1);
    add(m2);
    add(m3);
    index += indexRecord(qint32(data.size()) + 1000, 24, 0);
    add(m5);
    TMultiFiles files{QDir(dir).filePath(QStringLiteral("multi.mul")), QDir(dir).filePath(QStringLiteral("multi.idx"))};
    writeAll(files.Data, data);
    writeAll(files.Index, index);
    return files;
}

TMultiFiles loadMultis(TRun &run)
{
    const TMultiFiles files = writeMultis(run.Dir.path());
    MulManager->SetMultiProvider(new TMultiProvider(files.Data, false, files.Index));
    return files;
}

// Answers every file dialog with `path`.
auto answerFiles(const QString &path)
{
    Windowing::SetFileDialogHandler([path](Windowing::TFileDialogKind, const QString &, const QString &, const QString &) { return path; });
    return qScopeGuard([] { Windowing::SetFileDialogHandler({}); });
}

std::vector<TMultiComponent> stored(int id)
{
    std::unique_ptr<TMulti, TBlockReleaser> multi(MulManager->MultiProvider()->GetMulti(id));
    return multi->Components;
}

TMultiComponent component(quint16 tile, qint16 x, qint16 y, qint16 z, quint32 flags)
{
    TMultiComponent c;
    c.Tile = tile;
    c.X = x;
    c.Y = y;
    c.Z = z;
    c.Flags = flags;
    return c;
}

// The first vertex of every quad drawn, in order.
QStringList quadCorners(const QStringList &calls)
{
    QStringList out;
    for (qsizetype i = 0; i + 2 < calls.size(); ++i)
        if (calls[i] == QStringLiteral("Begin(Quads)"))
            out << calls[i + 2];
    return out;
}

} // namespace

class TestMultiWindows : public QObject
{
    Q_OBJECT

    TfrmMultis *openWindow()
    {
        frmMain->CommandAction(TWindowCommand::Multis)->trigger();
        const QList<TfrmMultis *> windows = TRun::Children<TfrmMultis>();
        return windows.isEmpty() ? nullptr : windows.last();
    }

private slots:
    void initTestCase()
    {
        AnswerMessages();
        RegisterMultiWindows();
    }

    void listViewRecordedCallsAndPicture()
    {
        TRun run;
        storeArt();
        loadMultis(run);
        TfrmMultis *w = openWindow();
        QVERIFY(w);
        QVERIFY(w->lblProblem->isHidden());

        // Used entries only, with their component counts and sizes.
        QAbstractItemModel *list = w->lvMultis->model();
        QCOMPARE(list->rowCount(), 5);
        QCOMPARE(list->index(0, 1).data().toInt(), 3);
        QCOMPARE(list->index(0, 2).data().toString(), QStringLiteral("2 x 2"));
        QCOMPARE(list->index(1, 0).data(Qt::UserRole).toInt(), 2);

        // Through the window: back to front (A, then C before B on the next
        // diagonal), each the map view's static quad at its offset.
        TRecordingCanvas canvas;
        w->pbMulti->SetCanvas(&canvas);
        w->pbMulti->resize(400, 300);
        w->SelectMulti(0);
        QCOMPARE(w->SelectedMulti(), 0);
        canvas.Calls.clear();
        w->pbMulti->Render();
        // Extent: A (-22,0), C (-44,2), B (0,22), each 44 x 44: its centre
        // (0,32) goes to the middle (200,150), so the origin is (200,118).
        QCOMPARE(quadCorners(canvas.Calls), (QStringList{QStringLiteral("Vertex2d(178,118)"), QStringLiteral("Vertex2d(156,120)"),
                                                         QStringLiteral("Vertex2d(200,140)")}));
        QCOMPARE(canvas.Calls.first(), QStringLiteral("Clear"));
        // Nothing selected: every item at full colour.
        const QStringList colours = canvas.Calls.filter(QStringLiteral("Color4f"));
        QCOMPARE(colours.count(QStringLiteral("Color4f(1,1,1,1)")), colours.size());
        QCOMPARE(canvas.Calls.count(QStringLiteral("Begin(Quads)")), 3);
        QCOMPARE(canvas.Calls.last(), QStringLiteral("SwapBuffers"));
        QCOMPARE(canvas.TexturesCreated, 3);
        // A second paint uploads nothing.
        w->pbMulti->Render();
        QCOMPARE(canvas.TexturesCreated, 3);

        // Flat: one 44-pixel square a cell.
        w->cbFlat->click();
        canvas.Calls.clear();
        w->pbMulti->Render();
        // Extent (0,0)-(87,87): centre (43,43), origin (157,107); same order.
        QCOMPARE(quadCorners(canvas.Calls), (QStringList{QStringLiteral("Vertex2d(157,107)"), QStringLiteral("Vertex2d(157,151)"),
                                                         QStringLiteral("Vertex2d(201,107)")}));
        QVERIFY(canvas.Calls.contains(QStringLiteral("Vertex2d(201,151)"))); // A's square is 44 wide, not the texture's 64
        w->cbFlat->click();

        // A hidden helper is not drawn; the view says nothing is wrong.
        w->SelectMulti(2);
        canvas.Calls.clear();
        w->pbMulti->Render();
        QCOMPARE(canvas.Calls.count(QStringLiteral("Begin(Quads)")), 0);

        // The picture: cropped to the drawn pixels, transparent elsewhere.
        w->pbMulti->SetCanvas(nullptr);
        w->SelectMulti(0);
        QTemporaryDir dir;
        const QString png = dir.filePath(QStringLiteral("m.png"));
        {
            auto guard = answerFiles(png);
            w->ExportPicture();
        }
        QImage picture(png);
        QCOMPARE(picture.size(), QSize(88, 66));
        // A spans x 22..65, y 0..43; C x 0..43, y 2..45 (over A); B x 44..87, y 22..65.
        QCOMPARE(picture.pixel(60, 10), qRgb(255, 0, 0)); // 5-bit 31 shown as 255
        QCOMPARE(picture.pixel(30, 30), qRgb(0, 0, 255));
        QCOMPARE(picture.pixel(70, 52), qRgb(0, 255, 0));
        QCOMPARE(qAlpha(picture.pixel(87, 0)), 0);
    }

    void damagedEntriesShowWhatCanBeRead()
    {
        TRun run;
        storeArt();
        const TMultiFiles files = loadMultis(run);
        const QByteArray data = readAll(files.Data), index = readAll(files.Index);
        TfrmMultis *w = openWindow();
        TRecordingCanvas canvas;
        w->pbMulti->SetCanvas(&canvas);

        // A record and a half: the whole record is drawn, the rest named.
        w->SelectMulti(3);
        QCOMPARE(w->ShownComponents().size(), size_t(1));
        QVERIFY(w->lblStatus->text().contains(QStringLiteral("multi 3")));
        QVERIFY(w->lblStatus->text().contains(QStringLiteral("multi.mul")));
        canvas.Calls.clear();
        w->pbMulti->Render();
        QCOMPARE(canvas.Calls.count(QStringLiteral("Begin(Quads)")), 1);

        // Pointing past the data: nothing to draw, the message names it.
        w->SelectMulti(4);
        QVERIFY(w->ShownComponents().empty());
        QVERIFY(w->lblStatus->text().contains(QStringLiteral("multi.mul")));
        w->pbMulti->Render();

        // Absurd offsets: the plausible component is drawn, the other named.
        w->SelectMulti(5);
        canvas.Calls.clear();
        w->pbMulti->Render();
        QCOMPARE(canvas.Calls.count(QStringLiteral("Begin(Quads)")), 1);
        QVERIFY(!w->pbMulti->Problem().isEmpty());
        // Its picture stays within the plausible part.
        w->pbMulti->SetCanvas(nullptr);
        QCOMPARE(w->pbMulti->Picture().size(), QSize(44, 44));

        QCOMPARE(readAll(files.Data), data);
        QCOMPARE(readAll(files.Index), index);
    }

    void editorAddDeleteMoveOkAndCancel()
    {
        TRun run;
        storeArt();
        const TMultiFiles files = loadMultis(run);
        TfrmMultis *w = openWindow();
        w->SelectMulti(0);
        w->EditMulti();
        QList<TfrmMultiEditor *> editors = TRun::Children<TfrmMultiEditor>();
        QCOMPARE(editors.size(), 1);
        TfrmMultiEditor *e = editors.first();
        QCOMPARE(e->MultiID(), 0);
        QCOMPARE(e->tvComponents->model()->rowCount(), 3);
        QCOMPARE(e->tvComponents->model()->columnCount(), 5); // 12-byte records: no extra

        // Cancel after edits leaves the files as they were.
        const QByteArray data = readAll(files.Data), index = readAll(files.Index);
        e->edTile->setText(QStringLiteral("0x12"));
        e->btnAdd->click();
        QCOMPARE(e->Components().size(), size_t(4));
        QVERIFY(e->Modified());
        e->btnCancel->click();
        QTRY_VERIFY(TRun::Children<TfrmMultiEditor>().isEmpty());
        QCOMPARE(readAll(files.Data), data);
        QCOMPARE(readAll(files.Index), index);

        // Enter on the list opens the editor, as a double-click does.
        QMdiSubWindow *sub = qobject_cast<QMdiSubWindow *>(w->parentWidget());
        QWidget *top = sub ? sub->window() : w->window();
        top->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(top));
        w->lvMultis->setFocus();
        QTRY_VERIFY(w->lvMultis->hasFocus());
        QTest::keyClick(w->lvMultis, Qt::Key_Return);
        QTRY_COMPARE(TRun::Children<TfrmMultiEditor>().size(), 1);
        e = TRun::Children<TfrmMultiEditor>().first();
        e->resize(800, 500);
        e->show();
        QVERIFY(QTest::qWaitForWindowExposed(e));
        e->pbMulti->Render();

        // Clicking in the view selects the component drawn there (row 0 is B).
        const QPoint atB = e->pbMulti->PointOf(0);
        QVERIFY(atB.x() >= 0);
        QTest::mouseClick(e->pbMulti, Qt::LeftButton, {}, atB);
        QCOMPARE(e->SelectedRows(), QList<int>{0});
        // Arrows move x/y, + and - change z: all through the undo stack.
        QTest::keyClick(e->pbMulti, Qt::Key_Right);
        QTest::keyClick(e->pbMulti, Qt::Key_Down);
        QTest::keyClick(e->pbMulti, Qt::Key_Down);
        QTest::keyClick(e->pbMulti, Qt::Key_Plus);
        QCOMPARE(e->Components()[0], component(0x11, 2, 2, 1, 1));
        QTest::keyClick(e->pbMulti, Qt::Key_Minus);
        QCOMPARE(e->Components()[0].Z, qint16(0));
        e->mniUndo->trigger();
        QCOMPARE(e->Components()[0].Z, qint16(1));
        QCOMPARE(e->SelectedRows(), QList<int>{0});

        // The visible flag, then delete the other two.
        e->cbVisible->click();
        QCOMPARE(e->Components()[0].Flags, 0u);
        e->SelectRows({1, 2});
        QTest::keyClick(e->pbMulti, Qt::Key_Delete);
        QCOMPARE(e->Components().size(), size_t(1));

        // Typed tiles are added at the selected component's place.
        e->SelectRows({0});
        e->edTile->setText(QStringLiteral("16"));
        e->btnAdd->click();
        QCOMPARE(e->Components()[1], component(0x10, 2, 2, 1, 1));
        Messages().clear();
        e->edTile->setText(QStringLiteral("tile"));
        e->btnAdd->click();
        QCOMPARE(Messages().size(), 1);
        QCOMPARE(e->Components().size(), size_t(2));

        // A cell edit in the table is one command too.
        QAbstractItemModel *table = e->tvComponents->model();
        QVERIFY(table->setData(table->index(1, 3), QStringLiteral("7")));
        QCOMPARE(e->Components()[1].Z, qint16(7));
        e->mniUndo->trigger();
        QCOMPARE(e->Components()[1].Z, qint16(1));
        e->mniRedo->trigger();

        // OK stores the entry through the provider; the window follows.
        const std::vector<TMultiComponent> expected{component(0x11, 2, 2, 1, 0), component(0x10, 2, 2, 7, 1)};
        e->btnOK->click();
        QTRY_VERIFY(TRun::Children<TfrmMultiEditor>().isEmpty());
        QCOMPARE(stored(0), expected);
        QCOMPARE(w->lvMultis->model()->index(0, 1).data().toInt(), 2);
        QCOMPARE(w->ShownComponents(), expected);
        // Two 12-byte records.
        QCOMPARE(MulManager->MultiProvider()->ReadIndexEntry(0).Size, 24);
    }

    void importAndExportCsvAndText()
    {
        TRun run;
        storeArt();
        const TMultiFiles files = loadMultis(run);
        TfrmMultis *w = openWindow();
        QTemporaryDir dir;

        // Export both forms of multi 0, then import them into a new entry.
        w->SelectMulti(0);
        const QString csv = dir.filePath(QStringLiteral("m.csv")), text = dir.filePath(QStringLiteral("m.txt"));
        {
            auto guard = answerFiles(csv);
            w->ExportMulti();
        }
        QCOMPARE(readAll(csv), QByteArray("tile,x,y,z,flags\n17,1,0,0,1\n18,0,1,5,1\n16,0,0,0,1\n"));
        {
            auto guard = answerFiles(text);
            w->ExportMulti();
        }
        QCOMPARE(readAll(text), QByteArray("17 1 0 0 1\n18 0 1 5 1\n16 0 0 0 1\n"));

        // Replacing the first import asks first.
        Windowing::SetMessageHandler([](Windowing::TMessageKind, const QString &, const QString &message, Windowing::TMessageButtons) {
            Messages().append(message);
            return Windowing::TMessageResult::Yes;
        });
        auto answerOk = qScopeGuard([] { AnswerMessages(); });
        for (const QString &path : {csv, text}) {
            w->lvMultis->selectionModel()->clear();
            Windowing::SetInputHandler([](const QString &, const QString &, QString &value) {
                value = QStringLiteral("0x20");
                return true;
            });
            {
                auto guard = answerFiles(path);
                w->ImportMulti();
            }
            Windowing::SetInputHandler({});
            QCOMPARE(stored(0x20), stored(0));
            QCOMPARE(w->SelectedMulti(), 0x20);
        }
        QCOMPARE(Messages().size(), 1);
        QVERIFY(Messages().first().startsWith(QStringLiteral("Replace multi 0x0020 with the 3 components of m.txt")));
        AnswerMessages();

        // A bad line is named with its file; nothing is stored.
        const QString bad = dir.filePath(QStringLiteral("bad.csv"));
        writeAll(bad, "tile,x,y,z,flags\n16,0,0,0,1\n17,zero,0,0,1\n");
        const QByteArray data = readAll(files.Data), index = readAll(files.Index);
        Messages().clear();
        {
            auto guard = answerFiles(bad);
            w->ImportMulti();
        }
        QCOMPARE(Messages().size(), 1);
        QVERIFY(Messages().first().contains(QStringLiteral("bad.csv")));
        QVERIFY(Messages().first().contains(QStringLiteral("3")));
        QCOMPARE(readAll(files.Data), data);
        QCOMPARE(readAll(files.Index), index);
    }
};

QTEST_MAIN(TestMultiWindows)
#include "tst_multi_windows.moc"
