// Drag and drop into the verdata editor and the end-to-end path to a patched client (needs a display: xvfb-run).
#include "UApplication.h"
#include "UArt.h"
#include "UArtProvider.h"
#include "UDemoClient.h"
#include "UGumpProvider.h"
#include "UMulManager.h"
#include "UTexmapProvider.h"
#include "UVerdataEditor.h"
#include "UVerdataEntries.h"
#include "UVerdataListBox.h"
#include "UVerdataPositions.h"
#include "UVerdataWindows.h"
#include "VerdataDrag.h"
#include "VerdataFixtures.h"
#include "VerdataWindowsFixture.h"

#include <QAction>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMouseEvent>
#include <QProcess>
#include <QTimer>

using namespace VerdataWindowsFixture;
using namespace VerdataFixtures;
using namespace VerdataDrag;

namespace {

// Stands in for the art browser: a window whose selection is one art entry.
class TArtSource : public QWidget, public ITileFactory
{
public:
    int ID = 0;
    // Set only after Windowing::StartTileDrag has returned, so the test can tell that the drag
    // started by the press ran to its end.
    bool DragEnded = false;

    int GetSelectedType() const override { return stArt; }
    int GetSelectedBlock() const override { return ID; }
    // Fills the block and index for ID from the art provider, as the real art browser would for a
    // dragged tile.
    void GetSelectedItem(TSelectedItem &item) override
    {
        item.ID = ID;
        MulManager->ArtProvider()->GetBlockEx(ID, item.Block, item.Index);
    }

protected:
    // The press alone starts the drag; the caller's dropWhile supplies the drop while
    // StartTileDrag is running.
    void mousePressEvent(QMouseEvent *) override
    {
        Windowing::StartTileDrag(this);
        DragEnded = true;
    }
};

} // namespace

// One GUI test: initTestCase writes a demo client and starts the editor on it, and the single test
// case drives drags, an edit, save, export and patching against that client.
class TestVerdataWindowsDragDrop : public QObject
{
    Q_OBJECT

    QTemporaryDir m_work;
    // Folder of the demo client inside the temporary directory; the patched copy is later compared
    // against it.
    QString m_client;
    // Keeps the started editor alive for the whole test; it is reset only in cleanupTestCase,
    // after the sub-windows have closed.
    std::unique_ptr<TStartedEditor> m_run;

    // Triggers the editor command and takes the newest MDI sub-window as the new editor; the
    // caller's position keeps two editors apart (x 10 and x 300 with width 260), and the short
    // wait lets the layout settle before drops aim at it.
    TfrmVerdataEditor *openEditor(QPoint at)
    {
        frmMain->CommandAction(TWindowCommand::VerdataEditor)->trigger();
        auto *editor = qobject_cast<TfrmVerdataEditor *>(frmMain->mdiClient->subWindowList().constLast()->widget());
        editor->parentWidget()->move(at);
        editor->parentWidget()->resize(260, 300);
        QTest::qWait(50);
        return editor;
    }

    // Drops aim at the centre of the list's viewport, so they land on the list whatever its size.
    QPoint dropPoint(TfrmVerdataEditor *editor) { return editor->lbContent->viewport()->rect().center(); }

private slots:
    // The demo client must exist before TStartedEditor is built, since the editor is started on
    // m_client.
    void initTestCase()
    {
        m_client = m_work.filePath(QStringLiteral("client"));
        WriteDemoClient(m_client);
        RegisterVerdataWindows();
        m_run = std::make_unique<TStartedEditor>(m_client);
        frmMain->resize(1000, 700);
        frmMain->move(0, 0);
        QVERIFY(QTest::qWaitForWindowExposed(frmMain));
    }

    void cleanupTestCase()
    {
        // The answer is set to No before the sub-windows close, and the answers object stays alive
        // while they close.
        TAnswers answers;
        answers.Answer = Windowing::TMessageResult::No;
        frmMain->mdiClient->closeAllSubWindows();
        m_run.reset();
    }

    // Drags from the tree and a browser stand-in, between editors and into
    // itself; an entry edited; saved, exported, applied to a copy of the
    // client, whose files then hold exactly the entries' bytes.
    void dragEditSaveExportAndApply()
    {
        TAnswers answers;
        TFakeEntryEditors editors;
        // Static art is searched from 0x4000 upwards; the list later shows its id less 0x4000.
        const int landArt = firstUsed(MulManager->ArtProvider(), 0);
        const int staticArt = firstUsed(MulManager->ArtProvider(), 0x4000);
        const int gump = firstUsed(MulManager->GumpProvider(), 0);
        const int texture = firstUsed(MulManager->TexmapProvider(), 0);
        // The demo client must hold at least one used entry of each kind, or none of the drags
        // below would mean anything.
        QVERIFY(landArt >= 0 && staticArt >= 0 && gump >= 0 && texture >= 0);

        TfrmVerdataEditor *editor = openEditor(QPoint(10, 10));
        TVerdataListBox *list = editor->lbContent;
        // Four tree drags in this order give the first four lines; tileNode(0x4010) appears as
        // "StaticTileData: $10".
        for (TMulNode *node : {artNode(staticArt), gumpNode(gump), textureNode(texture), tileNode(0x4010)})
            dragTreeNode(node, list->viewport(), dropPoint(editor));
        QCOMPARE(list->count(), 4);

        TArtSource browser;
        browser.ID = landArt;
        browser.resize(120, 120);
        browser.move(frmMain->geometry().topRight() + QPoint(20, 0));
        browser.show();
        QVERIFY(QTest::qWaitForWindowExposed(&browser));
        dropWhile(list->viewport(), dropPoint(editor), [&] { QTest::mousePress(&browser, Qt::LeftButton, {}, QPoint(60, 60)); });
        QVERIFY(browser.DragEnded);
        QCOMPARE(list->count(), 5);
        // The expected texts follow the drop order, with hex ids, e.g. a static art id of 0x4005
        // shows as "Staticart: $5".
        const QStringList lines = {QStringLiteral("Staticart: $") + hex(staticArt - 0x4000), QStringLiteral("Gump: $") + hex(gump),
                                   QStringLiteral("Texture: $") + hex(texture), QStringLiteral("StaticTileData: $10"),
                                   QStringLiteral("Landart: $") + hex(landArt)};
        for (int i = 0; i < 5; ++i)
            QCOMPARE(list->item(i)->text(), lines[i]);

        // Into itself: refused. Into a second editor: the focused line is copied.
        list->setCurrentRow(1);
        // Row 1, the gump, is dragged onto its own list 40 pixels lower; the count stays 5 because
        // a drop into the same editor is refused.
        dropWhile(list->viewport(), dropPoint(editor) + QPoint(0, 40),
                  [&] { dragFromView(list, list->visualItemRect(list->item(1)).center()); });
        QCOMPARE(list->count(), 5);
        // A second editor, opened further right, receives a copy of the focused gump line with the
        // same block id and extra.
        TfrmVerdataEditor *second = openEditor(QPoint(300, 10));
        list->setCurrentRow(1);
        dropWhile(second->lbContent->viewport(), dropPoint(second),
                  [&] { dragFromView(list, list->visualItemRect(list->item(1)).center()); });
        QCOMPARE(second->lbContent->count(), 1);
        QCOMPARE(second->Entries().Header(0).BlockID, gump);
        QCOMPARE(second->Entries().Header(0).Extra, editor->Entries().Header(1).Extra);

        // The static art redrawn in its editor, opened by double-click.
        editors.Modal = [](TMulBlock *block) {
            auto *art = dynamic_cast<TArt *>(block);
            QVERIFY(art);
            art->Graphic = picture(9, 14, 7);
            block->Changed();
            block->Finished();
        };
        list->setCurrentRow(0);
        const QPoint line = list->visualItemRect(list->item(0)).center();
        // Press and release select the line before the double-click opens it.
        QTest::mousePress(list->viewport(), Qt::LeftButton, {}, line);
        QTest::mouseRelease(list->viewport(), Qt::LeftButton, {}, line);
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, line);
        // Exactly one entry editor was opened by the double-click.
        QCOMPARE(editors.Opened.size(), 1);
        QCOMPARE(dynamic_cast<const TArt &>(editor->Entries().Entry(0)).Graphic.size(), QSize(9, 14));

        const QString saved = m_work.filePath(QStringLiteral("patch.mul"));
        const QString program = m_work.filePath(QStringLiteral("Patcher.exe"));
        // The two file names are handed out in order: first to the save prompt, then to the export
        // prompt.
        answers.Files = {saved, program};
        editor->Save1->trigger();
        editor->ExportSFX->trigger();
        // Neither save nor export raised a message.
        QVERIFY(answers.Messages.isEmpty());
        QVERIFY(QFileInfo(program).isExecutable());

        // A copy of the client, patched by the exported program.
        const QString target = m_work.filePath(QStringLiteral("target"));
        // The patch is applied to a copy, so the original client can still be compared afterwards.
        QDir().mkpath(target);
        for (const QString &name : QDir(m_client).entryList(QDir::Files))
            QVERIFY(QFile::copy(QDir(m_client).filePath(name), QDir(target).filePath(name)));
        const TRun applied = run(program, {QStringLiteral("--apply"), target});
        // On failure, the patch program's error output becomes the test message.
        QVERIFY2(applied.Status == 0, applied.Err.constData());

        // The command line tool lists the saved verdata as a JSON array whose items carry file_id,
        // block_id, lookup, size and extra.
        const TRun listed = run(QStringLiteral(TESS_CLI), {QStringLiteral("verdata"), QStringLiteral("list"), saved});
        QVERIFY2(listed.Status == 0, listed.Err.constData());
        const QJsonArray entries = QJsonDocument::fromJson(listed.Out).array();
        QCOMPARE(entries.size(), 5);
        const QByteArray verdata = fileBytes(saved);
        for (int i = 0; i < 5; ++i) {
            const QJsonObject e = entries[i].toObject();
            const int fileId = e[QStringLiteral("file_id")].toInt();
            const int blockId = e[QStringLiteral("block_id")].toInt();
            QCOMPARE(fileId, int(editor->Entries().Header(i).FileID));
            QCOMPARE(blockId, editor->Entries().Header(i).BlockID);
            // Each entry's bytes are sliced from the saved file by lookup and size, then matched
            // against what the editor holds.
            const QByteArray data = verdata.mid(e[QStringLiteral("lookup")].toInt(), e[QStringLiteral("size")].toInt());
            QCOMPARE(data, bytesOf(editor->Entries().Entry(i)));
            const TVerdataKind *kind = FindVerdataKind(quint8(fileId));
            QVERIFY(kind);
            // Kinds without an index file are checked in place, at the entry's fixed position in
            // the patched data file.
            if (!kind->Indexed()) {
                const QByteArray tiledata = fileBytes(QDir(target).filePath(QLatin1String(kind->DataFile)));
                QCOMPARE(tiledata.mid(DirectEntryPosition(quint8(fileId), blockId), data.size()), data);
                continue;
            }
            // Indexed kinds are read back from the patched index and data by block id; the tool's
            // extra must match the verdata's extra.
            const QString out = m_work.filePath(QStringLiteral("entry%1.bin").arg(i));
            const TRun got = run(QStringLiteral(TESS_CLI),
                                 {QStringLiteral("raw"), QStringLiteral("get"), QDir(target).filePath(QLatin1String(kind->IndexFile)),
                                  QDir(target).filePath(QLatin1String(kind->DataFile)), QString::number(blockId), out});
            QVERIFY2(got.Status == 0, got.Err.constData());
            QCOMPARE(fileBytes(out), data);
            QCOMPARE(QJsonDocument::fromJson(got.Out).object()[QStringLiteral("extra")].toInt(), e[QStringLiteral("extra")].toInt());
        }
        // The editor never wrote to the client it was loaded from.
        QCOMPARE(fileBytes(m_run->Paths[QStringLiteral("ArtMul")]), fileBytes(QDir(m_client).filePath(QStringLiteral("art.mul"))));
        // The patched copy's art.mul differs from the client's, so the redrawn static art really
        // reached it.
        QVERIFY(fileBytes(QDir(target).filePath(QStringLiteral("art.mul"))) !=
                fileBytes(QDir(m_client).filePath(QStringLiteral("art.mul"))));
    }
};

// The application object is built before the test object, since the tests use frmMain and the
// application's windows.
int main(int argc, char *argv[])
{
    TApplication app(argc, argv);
    TestVerdataWindowsDragDrop test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_verdata_windows_dnd.moc"
