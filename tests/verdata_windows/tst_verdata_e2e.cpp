// End to end on the demo client with the real windows: entries dragged out of the
// browsers, the Mul Files tree and the wearable wizard into the verdata editor,
// edited in the real entry editors, saved, exported as a patch program and
// applied to a copy of the client (needs a display: xvfb-run).
#include "UApplication.h"
#include "UArt.h"
#include "UArtBrowser.h"
#include "UArtEditor.h"
#include "UArtGrid.h"
#include "UArtProvider.h"
#include "UBrowserWindows.h"
#include "UDemoClient.h"
#include "UGump.h"
#include "UGumpBrowser.h"
#include "UGumpList.h"
#include "UGumpProvider.h"
#include "UMulManager.h"
#include "UNewWearableWizard.h"
#include "UTexmapProvider.h"
#include "UTileDataEditor.h"
#include "UTileNumberEdit.h"
#include "UTiledata.h"
#include "UVerdataEditor.h"
#include "UVerdataEntries.h"
#include "UVerdataListBox.h"
#include "UVerdataPositions.h"
#include "UVerdataWindows.h"
#include "UWearableDropField.h"
#include "UWearableFinishList.h"
#include "VerdataDrag.h"
#include "VerdataFixtures.h"
#include "VerdataWindowsFixture.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>

using namespace VerdataWindowsFixture;
using namespace VerdataFixtures;
using namespace VerdataDrag;

namespace {

// The next used ID after `after`, for a second entry of the same kind.
int nextUsed(TIndexedMulProvider *provider, int after)
{
    // Searching from after + 1 skips `after` itself, so a second call gives a different entry of
    // the same kind. For example, if IDs 5 and 9 are used, nextUsed(provider, 5) starts at 6 and
    // lands on 9, whatever firstUsed finds from there on.
    return firstUsed(provider, after + 1);
}

QMdiSubWindow *frameOf(QWidget *window)
{
    // An MDI child's parent widget is its QMdiSubWindow frame. qobject_cast gives null for a
    // window that is not in the MDI area, and the callers dereference the result, so they may pass
    // only child windows.
    return qobject_cast<QMdiSubWindow *>(window->parentWidget());
}

void placeChild(QWidget *window, QRect at)
{
    // The geometry goes to the frame rather than the widget, because the frame holds the position
    // inside the MDI area. The 50 ms wait lets the move and resize events settle before any drag
    // coordinates are read from the window.
    frameOf(window)->setGeometry(at);
    QTest::qWait(50);
}

} // namespace

// Each slot drives real windows with real mouse drags. m_work holds the pristine client, the copy
// the editor loads, and every saved, exported and patched file, so all of them vanish with the
// temporary directory. Windows left open by a slot are closed again by cleanup.
class TestVerdataEndToEnd : public QObject
{
    Q_OBJECT

    QTemporaryDir m_work;
    // The pristine demo client. The editor never loads it; each patched copy is made from it, and
    // the unchanged-art check compares against it.
    QString m_client;
    // Keeps the editor started on the "loaded" copy for the whole run; its Paths map names the
    // files that copy was opened from.
    std::unique_ptr<TStartedEditor> m_run;

    TfrmVerdataEditor *openEditor(QRect at)
    {
        // QMdiArea lists sub windows in creation order by default, so the last one is the editor
        // this trigger just opened; the cast gives null if anything else came last.
        frmMain->CommandAction(TWindowCommand::VerdataEditor)->trigger();
        auto *editor = qobject_cast<TfrmVerdataEditor *>(frmMain->mdiClient->subWindowList().constLast()->widget());
        placeChild(editor, at);
        return editor;
    }

    // Every drop aims at the centre of the list viewport, whatever rows it already shows.
    static QPoint dropPoint(TfrmVerdataEditor *editor) { return editor->lbContent->viewport()->rect().center(); }

    // A copy of the demo client patched by `program`.
    QString patchedCopy(const QString &program, const QString &name)
    {
        // The target folder is named after the test, e.g. "browsers-client", so the two tests
        // patch separate copies. Only plain files are copied, and QFile::copy does not overwrite,
        // so the folder must not already hold them.
        const QString target = m_work.filePath(name);
        QDir().mkpath(target);
        for (const QString &file : QDir(m_client).entryList(QDir::Files))
            QFile::copy(QDir(m_client).filePath(file), QDir(target).filePath(file));
        // The exported program patches the folder given after --apply; its status and stderr come
        // back in TRun.
        const TRun applied = run(program, {QStringLiteral("--apply"), target});
        if (applied.Status != 0)
            qWarning("%s", applied.Err.constData());
        // An empty string tells the caller the apply failed; the reason was already printed as a
        // warning.
        return applied.Status == 0 ? target : QString();
    }

    // The saved file lists the editor's entries (command-line tool's `verdata
    // list`), and the patched client holds each entry's bytes: `raw get` for
    // indexed files with their Extra, the record position for tile data.
    void verifyPatched(TfrmVerdataEditor *editor, const QString &saved, const QString &target)
    {
        // The editor's in-memory list is the reference; the tool's JSON must list the same entries
        // in the same order, row for row.
        const TVerdataEntryList &list = editor->Entries();
        const TRun listed = run(QStringLiteral(TESS_CLI), {QStringLiteral("verdata"), QStringLiteral("list"), saved});
        QVERIFY2(listed.Status == 0, listed.Err.constData());
        const QJsonArray entries = QJsonDocument::fromJson(listed.Out).array();
        QCOMPARE(entries.size(), list.Count());
        // Read once: each entry's bytes are sliced out of it using the lookup offset and size the
        // tool reports.
        const QByteArray verdata = fileBytes(saved);
        for (int i = 0; i < list.Count(); ++i) {
            const QJsonObject e = entries[i].toObject();
            const int fileId = e[QStringLiteral("file_id")].toInt();
            const int blockId = e[QStringLiteral("block_id")].toInt();
            QCOMPARE(fileId, int(list.Header(i).FileID));
            QCOMPARE(blockId, list.Header(i).BlockID);
            QCOMPARE(e[QStringLiteral("extra")].toInt(), list.Header(i).Extra);
            // For example, lookup 12 and size 30 select bytes 12 to 41 of the saved file, which
            // must equal the entry's own bytes in memory.
            const QByteArray data = verdata.mid(e[QStringLiteral("lookup")].toInt(), e[QStringLiteral("size")].toInt());
            QCOMPARE(data, bytesOf(list.Entry(i)));
            // The kind says whether the entry lives in an index/data pair or at a fixed record
            // position in a single data file.
            const TVerdataKind *kind = FindVerdataKind(quint8(fileId));
            QVERIFY(kind);
            if (!kind->Indexed()) {
                const QByteArray tiledata = fileBytes(QDir(target).filePath(QLatin1String(kind->DataFile)));
                // Tile data has no index, so the record is checked in place: the bytes at
                // DirectEntryPosition for this file and block must equal the entry.
                QCOMPARE(tiledata.mid(DirectEntryPosition(quint8(fileId), blockId), data.size()), data);
                continue;
            }
            const QString out = m_work.filePath(QStringLiteral("entry.bin"));
            // Removed first so a `raw get` that writes nothing cannot pass on a file left by the
            // previous entry.
            QFile::remove(out);
            const TRun got = run(QStringLiteral(TESS_CLI),
                                 {QStringLiteral("raw"), QStringLiteral("get"), QDir(target).filePath(QLatin1String(kind->IndexFile)),
                                  QDir(target).filePath(QLatin1String(kind->DataFile)), QString::number(blockId), out});
            QVERIFY2(got.Status == 0, got.Err.constData());
            QCOMPARE(fileBytes(out), data);
            // Besides the bytes, the index record's Extra in the patched client must equal the one
            // the saved verdata carried.
            QCOMPARE(QJsonDocument::fromJson(got.Out).object()[QStringLiteral("extra")].toInt(), e[QStringLiteral("extra")].toInt());
        }
    }

    void saveExportAndApply(TfrmVerdataEditor *editor, const QString &name)
    {
        // The answers queue feeds file dialogs in order: the first path goes to the Save dialog,
        // the second to the export dialog, so the two triggers must stay in this order.
        TAnswers answers;
        const QString saved = m_work.filePath(name + QStringLiteral(".mul"));
        const QString program = m_work.filePath(name + QStringLiteral("-patch.exe"));
        answers.Files = {saved, program};
        editor->Save1->trigger();
        editor->ExportSFX->trigger();
        // Any message shown during save or export fails the test, and its texts are printed.
        QVERIFY2(answers.Messages.isEmpty(), qPrintable(answers.Texts().join(u'\n')));
        // Export is expected to leave a runnable program, which patchedCopy then executes.
        QVERIFY(QFileInfo(program).isExecutable());
        const QString target = patchedCopy(program, name + QStringLiteral("-client"));
        QVERIFY(!target.isEmpty());
        verifyPatched(editor, saved, target);
        // The editor never wrote to the client it was loaded from.
        QCOMPARE(fileBytes(m_run->Paths[QStringLiteral("ArtMul")]), fileBytes(QDir(m_client).filePath(QStringLiteral("art.mul"))));
    }

private slots:
    void initTestCase()
    {
        m_client = m_work.filePath(QStringLiteral("client"));
        // Writes the demo client that both the loaded copy and every patched copy start from.
        WriteDemoClient(m_client);
        // Both layers as the program registers them: the verdata editor opens
        // the real image editors and tile data editor.
        RegisterBrowserWindows();
        // Without the browser layer the verdata editor could not open the image editors and tile
        // data editor on a double-click.
        RegisterVerdataWindows();
        // The run works on its own copy, so the client stays as written.
        const QString loaded = m_work.filePath(QStringLiteral("loaded"));
        // The loaded copy must hold every client file; a failed copy stops the whole test case
        // here.
        QDir().mkpath(loaded);
        for (const QString &file : QDir(m_client).entryList(QDir::Files))
            QVERIFY(QFile::copy(QDir(m_client).filePath(file), QDir(loaded).filePath(file)));
        m_run = std::make_unique<TStartedEditor>(loaded);
        // Wide enough for the windows placed side by side later, the rightmost reaching x = 1100.
        frmMain->setGeometry(0, 0, 1200, 900);
        // Real drags need mapped windows; the tests would send events to an unexposed window
        // without this wait.
        QVERIFY(QTest::qWaitForWindowExposed(frmMain));
    }

    void cleanup()
    {
        TAnswers answers;
        // "No" answers any save question, so editors with unsaved entries close discarding them
        // and the next slot starts with an empty MDI area.
        answers.Answer = Windowing::TMessageResult::No;
        frmMain->mdiClient->closeAllSubWindows();
        // Lets the closes run before the next slot opens windows of the same types.
        QTest::qWait(50);
    }

    // Static art from the art browser, a gump from the gump browser, a texture
    // and a tile data record from the tree; the art redrawn and the record
    // renamed in the real editors opened by double-click.
    void browsersTreeAndEditorsToPatchedClient()
    {
        // The second used static art and the second used gump are taken, so the chosen gump is not
        // the selected row before the drag. Both IDs are full art IDs, i.e. 0x4000 or above for
        // statics.
        const int staticArt = nextUsed(MulManager->ArtProvider(), firstUsed(MulManager->ArtProvider(), 0x4000));
        const int gump = nextUsed(MulManager->GumpProvider(), firstUsed(MulManager->GumpProvider(), 0));
        const int texture = firstUsed(MulManager->TexmapProvider(), 0);
        // firstUsed and nextUsed give -1 when no used ID is found.
        QVERIFY(staticArt >= 0 && gump >= 0 && texture >= 0);

        TfrmVerdataEditor *editor = openEditor(QRect(0, 0, 260, 360));
        TVerdataListBox *list = editor->lbContent;

        frmMain->CommandAction(TWindowCommand::ArtBrowser)->trigger();
        TfrmArtBrowser *arts = childWindow<TfrmArtBrowser>();
        QVERIFY(arts);
        placeChild(arts, QRect(270, 0, 420, 400));
        TArtGrid *grid = arts->dgArt;
        // LocateID makes the cell current; its rectangle is read after a short wait, once the grid
        // has scrolled to it.
        QVERIFY(grid->LocateID(staticArt));
        QTest::qWait(50);
        const QPoint cell = grid->CellRect(grid->CurrentColumn(), grid->CurrentRow()).center();
        // dropWhile keeps the drop point waiting on the list while the lambda presses on the cell
        // and starts moving, which begins the real drag.
        dropWhile(list->viewport(), dropPoint(editor), [&] { pressAndMove(grid->viewport(), cell); });
        QCOMPARE(list->count(), 1);

        frmMain->CommandAction(TWindowCommand::GumpBrowser)->trigger();
        TfrmGumpBrowser *gumps = childWindow<TfrmGumpBrowser>();
        QVERIFY(gumps);
        placeChild(gumps, QRect(700, 0, 400, 400));
        TGumpList *gumpList = gumps->lvGumps;
        // The gump's row in the browser's model; scrollTo brings it into view so visualRect lies
        // inside the viewport.
        const QModelIndex row = gumpList->Model()->index(gumpList->Model()->RowOf(gump));
        gumpList->scrollTo(row);
        QTest::qWait(50);
        // The press itself selects the row the drag carries.
        QVERIFY(gumpList->SelectedId() != gump);
        dropWhile(list->viewport(), dropPoint(editor), [&] { dragFromView(gumpList, gumpList->visualRect(row).center()); });
        QCOMPARE(list->count(), 2);

        // The texture and the static tile data record come from the Mul Files tree, each making
        // one more row.
        for (TMulNode *node : {textureNode(texture), tileNode(0x4010)})
            dragTreeNode(node, list->viewport(), dropPoint(editor));
        QCOMPARE(list->count(), 4);
        // Static art is shown less 0x4000: art 0x4005 would read "Staticart: $5". Tile 0x4010
        // likewise reads "$10".
        const QStringList lines = {QStringLiteral("Staticart: $") + hex(staticArt - 0x4000), QStringLiteral("Gump: $") + hex(gump),
                                   QStringLiteral("Texture: $") + hex(texture), QStringLiteral("StaticTileData: $10")};
        for (int i = 0; i < lines.size(); ++i)
            QCOMPARE(list->item(i)->text(), lines[i]);
        QCOMPARE(editor->Entries().Header(1).BlockID, gump);
        TSelectedItem stored;
        // The provider's own index record gives the Extra the dropped gump must carry; Release
        // frees the block afterwards.
        MulManager->GumpProvider()->GetBlockEx(gump, stored.Block, stored.Index);
        const int extra = stored.Index->Extra;
        stored.Release();
        QCOMPARE(editor->Entries().Header(1).Extra, extra);

        // The art editor, opened by double-click, loads a bitmap; OK stores it
        // into the list, not into the client.
        const QString bitmap = m_work.filePath(QStringLiteral("redrawn.bmp"));
        QVERIFY(picture(9, 14, 7).save(bitmap, "BMP"));
        // The current row is set and a press/release precedes the double-click, the order a real
        // mouse sends.
        auto doubleClick = [list](int at) {
            list->setCurrentRow(at);
            const QPoint line = list->visualItemRect(list->item(at)).center();
            QTest::mousePress(list->viewport(), Qt::LeftButton, {}, line);
            QTest::mouseRelease(list->viewport(), Qt::LeftButton, {}, line);
            QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, line);
        };
        doubleClick(0);
        QPointer<TfrmArtEditor> artEditor = childWindow<TfrmArtEditor>();
        QVERIFY(artEditor);
        // The title shows the static art number less 0x4000, in upper-case hex.
        QCOMPARE(artEditor->windowTitle(), QStringLiteral("Art Editor ($%1)").arg(hex(staticArt - 0x4000)));
        // A fixed-size editor in a tool window's frame: close only.
        const Qt::WindowFlags buttons = frameOf(artEditor)->windowFlags();
        QVERIFY(buttons.testFlag(Qt::WindowCloseButtonHint));
        QVERIFY(!buttons.testFlag(Qt::WindowMaximizeButtonHint) && !buttons.testFlag(Qt::WindowMinimizeButtonHint));
        {
            // The answers object is scoped so its queued bitmap path serves only the load dialog;
            // its messages are checked before it goes away.
            TAnswers answers;
            answers.Files = {bitmap};
            artEditor->mniLoad->trigger();
            QTest::mouseClick(artEditor->btnOK, Qt::LeftButton);
            QVERIFY(answers.Messages.isEmpty());
        }
        // The editor closes after OK through deferred deletion, so the QPointer is polled until it
        // turns null.
        QTRY_VERIFY(!artEditor);
        const auto &art = dynamic_cast<const TArt &>(editor->Entries().Entry(0));
        QCOMPARE(art.Graphic.size(), QSize(9, 14));
        // The mask keeps the upper five bits of each red, green and blue byte, e.g. 0x123456 &
        // 0xF8F8F8 = 0x103050. Lower bits may differ after the picture is stored into the entry.
        QCOMPARE(art.Graphic.pixel(3, 5) & 0xF8F8F8u, picture(9, 14, 7).pixel(3, 5) & 0xF8F8F8u);
        QVERIFY(editor->isWindowModified());

        // The tile data editor renames the record; Cancel in a second opening changes nothing.
        doubleClick(3);
        QPointer<TfrmTileDataEditor> tileEditor = childWindow<TfrmTileDataEditor>();
        QVERIFY(tileEditor);
        tileEditor->edTileName->setText(QStringLiteral("patched"));
        QTest::mouseClick(tileEditor->btnOk, Qt::LeftButton);
        QTRY_VERIFY(!tileEditor);
        QCOMPARE(dynamic_cast<const TStaticTileData &>(editor->Entries().Entry(3)).NameText(), QByteArray("patched"));
        // A second opening edits the name too, but Cancel must leave the first rename in the
        // entry.
        doubleClick(3);
        tileEditor = childWindow<TfrmTileDataEditor>();
        QVERIFY(tileEditor);
        tileEditor->edTileName->setText(QStringLiteral("not kept"));
        QTest::mouseClick(tileEditor->btnCancel, Qt::LeftButton);
        QTRY_VERIFY(!tileEditor);
        QCOMPARE(dynamic_cast<const TStaticTileData &>(editor->Entries().Entry(3)).NameText(), QByteArray("patched"));

        // Saves, exports, applies the patch to a fresh copy and checks every entry in the patched
        // files.
        saveExportAndApply(editor, QStringLiteral("browsers"));
    }

    // Every line of the wizard's finish list dragged into a verdata editor:
    // art, the tile data record at its position, the male and female gumps
    // at animation + 50000 and + 60000 with their sizes in Extra.
    void wizardFinishListToPatchedClient()
    {
        // The first used static art and two different gumps: the male gump and the next used one
        // for the female.
        const int staticArt = firstUsed(MulManager->ArtProvider(), 0x4000);
        const int maleGump = firstUsed(MulManager->GumpProvider(), 0);
        const int femaleGump = nextUsed(MulManager->GumpProvider(), maleGump);
        QVERIFY(staticArt >= 0 && maleGump >= 0 && femaleGump >= 0);

        frmMain->CommandAction(TWindowCommand::AddWearable)->trigger();
        QPointer<TfrmNewWearableWizard> wizard = childWindow<TfrmNewWearableWizard>();
        QVERIFY(wizard);
        // The frame goes to the top left, clear of the gump browser placed at x = 760.
        frameOf(wizard)->move(0, 0);
        QTest::qWait(50);
        // The first Next leaves the opening page for the art page.
        QTest::mouseClick(wizard->btnNext, Qt::LeftButton);
        QCOMPARE(wizard->CurrentPage(), wizard->wpSelectArt);
        dragTreeNode(artNode(staticArt), wizard->imgArt, wizard->imgArt->rect().center());
        // Dropping the art node sets the wizard's art; the label shows its number less 0x4000.
        QCOMPARE(wizard->lblArtID->text(), QStringLiteral("$") + hex(staticArt - 0x4000));

        // The real art editor on the wizard's art: the wizard waits for it,
        // and its OK stores the loaded picture into the wizard.
        const QString bitmap = m_work.filePath(QStringLiteral("wearable.bmp"));
        QVERIFY(picture(11, 17, 3).save(bitmap, "BMP"));
        QTest::mouseDClick(wizard->imgArt, Qt::LeftButton);
        QPointer<TfrmArtEditor> artEditor = childWindow<TfrmArtEditor>();
        QVERIFY(artEditor);
        // The wizard is disabled while the art editor it opened is still showing.
        QVERIFY(!wizard->isEnabled());
        {
            TAnswers answers;
            answers.Files = {bitmap};
            artEditor->mniLoad->trigger();
            QTest::mouseClick(artEditor->btnOK, Qt::LeftButton);
            QVERIFY(answers.Messages.isEmpty());
        }
        QTRY_VERIFY(!artEditor);
        QVERIFY(wizard->isEnabled());
        QCOMPARE(wizard->imgArt->Picture().size(), QSize(11, 17));
        // Article, name, weapon and layer set here must come back later as the record's name and
        // flags.
        wizard->cbTileArticle->setCurrentIndex(2);
        QTest::keyClicks(wizard->edTileName, QStringLiteral("cloak"));
        wizard->rbWeapon->click();
        wizard->cbTileLayer->setCurrentText(QStringLiteral("Twohanded"));
        QTest::mouseClick(wizard->btnNext, Qt::LeftButton);
        QCOMPARE(wizard->CurrentPage(), wizard->wpSelectAnim);

        // The male gump from the gump browser, the female one from the tree.
        frmMain->CommandAction(TWindowCommand::GumpBrowser)->trigger();
        TfrmGumpBrowser *gumps = childWindow<TfrmGumpBrowser>();
        QVERIFY(gumps);
        placeChild(gumps, QRect(760, 0, 400, 400));
        TGumpList *gumpList = gumps->lvGumps;
        const QModelIndex row = gumpList->Model()->index(gumpList->Model()->RowOf(maleGump));
        // The male gump is dragged from the browser row onto the male image; the female one below
        // comes from the tree.
        dropWhile(wizard->imgMaleGump, wizard->imgMaleGump->rect().center(),
                  [&] { dragFromView(gumpList, gumpList->visualRect(row).center()); });
        dragTreeNode(gumpNode(femaleGump), wizard->imgFemaleGump, wizard->imgFemaleGump->rect().center());
        // Dropping a female gump ticks the "use female gump" box on its own.
        QVERIFY(wizard->cbUseFemaleGump->isChecked());
        // The block is freed through TBlockReleaser once the size has been read; the male image
        // must show the gump at that size.
        const QSize maleSize =
            dynamic_cast<TGump &>(*std::unique_ptr<TMulBlock, TBlockReleaser>(MulManager->GumpProvider()->GetBlock(maleGump)))
                .Graphic.size();
        QCOMPARE(wizard->imgMaleGump->Picture().size(), maleSize);

        wizard->edAnimID->setFocus();
        // Ctrl+A selects whatever the field holds, so the typed "3E8" replaces it.
        QTest::keyClick(wizard->edAnimID, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(wizard->edAnimID, QStringLiteral("3E8"));
        // The male gump ID follows as 50000 + 0x3E8 = 51000, which is 0xC738.
        QCOMPARE(wizard->edAnimMaleGumpID->text(), QStringLiteral("$C738"));
        // The link box is unticked if it was ticked, so it is off when the next pages are reached.
        if (wizard->cbAnimIDLink->isChecked())
            wizard->cbAnimIDLink->click();
        QTest::mouseClick(wizard->btnNext, Qt::LeftButton);
        QCOMPARE(wizard->CurrentPage(), wizard->wpSummary);
        QTest::mouseClick(wizard->btnNext, Qt::LeftButton);
        QCOMPARE(wizard->CurrentPage(), wizard->wpFinish);
        // The finish list has four lines: the art, its tile data record, the male gump and the
        // female gump.
        QCOMPARE(wizard->lbFinish->count(), 4);

        TfrmVerdataEditor *editor = openEditor(QRect(520, 420, 260, 300));
        TVerdataListBox *list = editor->lbContent;
        // Each finish-list line is dragged on its own, and each drop must add exactly one row.
        for (int line = 0; line < wizard->lbFinish->count(); ++line) {
            const QPoint start = wizard->lbFinish->visualItemRect(wizard->lbFinish->item(line)).center();
            dropWhile(list->viewport(), dropPoint(editor), [&] { dragFromView(wizard->lbFinish, start); });
            QCOMPARE(list->count(), line + 1);
        }
        const TVerdataEntryList &entries = editor->Entries();
        QCOMPARE(list->item(0)->text(), QStringLiteral("Staticart: $") + hex(staticArt - 0x4000));
        QCOMPARE(entries.Header(0).BlockID, staticArt);
        QCOMPARE(dynamic_cast<const TArt &>(entries.Entry(0)).Graphic.size(), QSize(11, 17));
        // The line shows the art number less 0x4000, while the header's BlockID keeps the full
        // static art ID.
        QCOMPARE(list->item(1)->text(), QStringLiteral("StaticTileData: $") + hex(staticArt - 0x4000));
        QCOMPARE(entries.Header(1).BlockID, staticArt);
        const auto &record = dynamic_cast<const TStaticTileData &>(entries.Entry(1));
        QCOMPARE(record.NameText(), QByteArray("cloak"));
        // Both bits of the mask must be set by the wizard's choices; other flag bits are not
        // checked.
        QCOMPARE(record.Flags & 0x00408000u, 0x00408000u);
        QCOMPARE(record.AnimID, 0x3E8);
        // 50000 + 0x3E8 = 51000 for the male gump and 60000 + 0x3E8 = 61000 for the female one.
        QCOMPARE(entries.Header(2).BlockID, 50000 + 0x3E8);
        // Extra packs width into the high 16 bits and height into the low ones: a 20 × 30 gump
        // gives 0x0014001E.
        QCOMPARE(entries.Header(2).Extra, (maleSize.width() << 16) | maleSize.height());
        QCOMPARE(entries.Header(3).BlockID, 60000 + 0x3E8);
        const QSize femaleSize = wizard->imgFemaleGump->Picture().size();
        QCOMPARE(entries.Header(3).Extra, (femaleSize.width() << 16) | femaleSize.height());

        saveExportAndApply(editor, QStringLiteral("wearable"));
    }
};

int main(int argc, char *argv[])
{
    // The application object comes first, because the test creates widgets; qExec runs the slots
    // in order and returns the failure count.
    TApplication app(argc, argv);
    TestVerdataEndToEnd test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_verdata_e2e.moc"
