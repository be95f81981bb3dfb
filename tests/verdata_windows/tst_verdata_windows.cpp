// The verdata windows on the demo client: editor, merge, statics to verdata, create patcher (offscreen).
#include "UApplication.h"
#include "UArtProvider.h"
#include "UCreatePatcherWindow.h"
#include "UDemoClient.h"
#include "UGump.h"
#include "UGumpProvider.h"
#include "UMulManager.h"
#include "USkerrowImage.h"
#include "UStaticsToVerdata.h"
#include "UStaticsToVerdataWindow.h"
#include "UStream.h"
#include "UTexmapProvider.h"
#include "UTiledata.h"
#include "UUndoStack.h"
#include "UUopFile.h"
#include "UUopPairs.h"
#include "UUopProviders.h"
#include "UVerdataEditor.h"
#include "UVerdataEntries.h"
#include "UVerdataListBox.h"
#include "UVerdataMerge.h"
#include "UVerdataMergeWindow.h"
#include "UVerdataPositions.h"
#include "UVerdataWindows.h"
#include "VerdataFixtures.h"
#include "VerdataWindowsFixture.h"

#include <QRandomGenerator>
#include <QSet>

#include <QAction>
#include <QCheckBox>
#include <QDragEnterEvent>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QTimer>
#include <QToolBox>
#include <QToolButton>
#include <QUrl>
#include <QtEndian>

using namespace VerdataWindowsFixture;
using namespace VerdataFixtures;
using TestFiles::le32;
using Windowing::TMessageKind;
using Windowing::TMessageResult;

namespace {

qint32 indexExtra(const QString &indexPath, int id)
{
    const QByteArray bytes = fileBytes(indexPath);
    // Each index record is 12 bytes, and Extra is the little-endian int32 at offset 8: ID 3 reads
    // bytes 44 to 47. The ID's record must lie inside the file.
    return qFromLittleEndian<qint32>(bytes.constData() + qsizetype(id) * 12 + 8);
}

// The first used entry of a provider from `from` on.
int firstUsed(TIndexedMulProvider *provider, int from)
{
    // At most 0x4000 IDs are tried: from 0x4000 the scan stops after 0x7FFF. It returns -1 when
    // none of them exists.
    for (int id = from; id < from + 0x4000; ++id) {
        if (provider->Exists(id))
            return id;
    }
    return -1;
}

QString hex(int v)
{
    // Upper-case hex without prefix, e.g. 0x4010 gives "4010", to build the "$…" line texts.
    return QString::number(v, 16).toUpper();
}

// Shows `node` selected in the tree, as a user clicks it before dragging.
ITileFactory *treeAt(TMulNode *node)
{
    // The drop handler reads the tree's selected item, so the node is selected before the tree is
    // handed over as the drag source.
    frmMain->vstMuls->SelectNode(node);
    return frmMain->vstMuls;
}

// The list in memory: line, kind, block, extra and entry bytes of each row.
// Lookup and Size are left out: a save computes them afresh.
QStringList listState(const TfrmVerdataEditor &editor)
{
    // One string per row joins line, file ID, block ID, Extra and the entry's hex bytes with '|'.
    // Two states compare equal only if all these match row by row.
    QStringList state;
    const TVerdataEntryList &list = editor.Entries();
    for (int i = 0; i < list.Count(); ++i)
        state << QStringLiteral("%1|%2|%3|%4|%5")
                     .arg(list.Line(i))
                     .arg(list.Header(i).FileID)
                     .arg(list.Header(i).BlockID)
                     .arg(list.Header(i).Extra)
                     .arg(QString::fromLatin1(bytesOf(list.Entry(i)).toHex()));
    return state;
}

} // namespace

class TestVerdataWindows : public QObject
{
    Q_OBJECT

    QTemporaryDir m_work;
    QString m_client;
    std::unique_ptr<TStartedEditor> m_run;
    // Found once in initTestCase and shared by every slot; filledEditor and the expected tables
    // use them.
    int m_land = -1, m_static = -1, m_gump = -1, m_texture = -1;

    // Every test leaves no window behind, whatever it left unsaved.
    void closeAll()
    {
        TAnswers answers;
        // "No" discards unsaved lists, so the closes never wait on a question.
        answers.Answer = TMessageResult::No;
        frmMain->mdiClient->closeAllSubWindows();
        // Closed windows are deleted later; flushing deferred deletes here keeps the next slot's
        // childWindow and window-count checks from seeing them.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // An editor holding one entry of every kind, dropped from the tree.
    TfrmVerdataEditor *filledEditor()
    {
        // Six drops, always in this order, so rows 0 to 5 are land art, static art, gump, texture,
        // land tile 3 and static tile 0x4010; later slots address rows by these positions.
        TfrmVerdataEditor *editor = OpenVerdataEditor(frmMain);
        for (TMulNode *node :
             {artNode(m_land), artNode(m_static), gumpNode(m_gump), textureNode(m_texture), tileNode(0x3), tileNode(0x4010)})
            editor->lbContentDragDrop(treeAt(node));
        return editor;
    }

private slots:
    void initTestCase()
    {
        m_client = m_work.filePath(QStringLiteral("client"));
        WriteDemoClient(m_client);
        RegisterVerdataWindows();
        // The editor here runs on the written client itself; tests that change files work on
        // copies.
        m_run = std::make_unique<TStartedEditor>(m_client);
        QVERIFY(frmMain);
        m_land = firstUsed(MulManager->ArtProvider(), 0);
        m_static = firstUsed(MulManager->ArtProvider(), 0x4000);
        m_gump = firstUsed(MulManager->GumpProvider(), 0);
        m_texture = firstUsed(MulManager->TexmapProvider(), 0);
        // m_static must be at least 0x4000, since firstUsed only looks there for it and returns -1
        // when none is found.
        QVERIFY(m_land >= 0 && m_static >= 0x4000 && m_gump >= 0 && m_texture >= 0);
    }

    void cleanupTestCase()
    {
        // Windows are closed before the started editor goes away, with the same discarding answer
        // as between slots.
        closeAll();
        m_run.reset();
    }

    void cleanup() { closeAll(); }

    void commandsAndNavigatorOpenTheWindows()
    {
        struct
        {
            TWindowCommand Command;
            const char *Title;
        } commands[] = {{TWindowCommand::VerdataEditor, "Verdata Editor"},
                        {TWindowCommand::MergeVerdata, "Merge Verdata"},
                        {TWindowCommand::StaticsToVerdata, "Statics To Verdata"},
                        {TWindowCommand::CreatePatcher, "Create Verdata Patcher"}};
        // Each command must be enabled and open exactly one new window, and the newest window must
        // carry the expected title.
        for (const auto &c : commands) {
            QAction *action = frmMain->CommandAction(c.Command);
            QVERIFY(action->isEnabled());
            const qsizetype before = frmMain->mdiClient->subWindowList().size();
            action->trigger();
            QCOMPARE(frmMain->mdiClient->subWindowList().size(), before + 1);
            QCOMPARE(frmMain->mdiClient->subWindowList().constLast()->widget()->windowTitle(), QString::fromLatin1(c.Title));
        }
        auto *navigatorButton = frmMain->obNavigator->findChild<QToolButton *>(QStringLiteral("btnNavVerdataEditor"));
        QVERIFY(navigatorButton && navigatorButton->isEnabled());
        navigatorButton->click();
        // The four command windows plus the editor opened from the navigator.
        QCOMPARE(frmMain->mdiClient->subWindowList().size(), 5);

        // The editor's own "Merge Verdata" opens another merge window.
        auto *editor = childWindow<TfrmVerdataEditor>();
        // The editor's own Merge Verdata entry opens a second merge window next to the one from
        // the command.
        editor->VerdataMerge1->trigger();
        int merges = 0;
        for (QMdiSubWindow *sub : frmMain->mdiClient->subWindowList())
            merges += qobject_cast<TfrmVerdataMerge *>(sub->widget()) != nullptr;
        QCOMPARE(merges, 2);
        // Fixed-size tools: no maximise button.
        auto *merge = childWindow<TfrmVerdataMerge>();
        // These sizes pin the fixed-size tool windows; the merge frame must also lack a maximise
        // button.
        QCOMPARE(merge->size(), QSize(441, 441));
        QVERIFY(!(merge->parentWidget()->windowFlags() & Qt::WindowMaximizeButtonHint));
        QCOMPARE(childWindow<TfrmSkerrow>()->size(), QSize(289, 145));
        QCOMPARE(childWindow<TfrmStaticsToVerdata>()->size(), QSize(361, 185));
    }

    void dropsGiveTheirHeadersAndLines()
    {
        TfrmVerdataEditor *editor = filledEditor();
        const TVerdataEntryList &list = editor->Entries();
        struct
        {
            QString Line;
            int FileID;
            int BlockID;
            qint32 Extra;
        } expected[] = {
            {QStringLiteral("Landart: $") + hex(m_land), 4, m_land, indexExtra(m_run->Paths[QStringLiteral("ArtIdxMul")], m_land)},
            {QStringLiteral("Staticart: $") + hex(m_static - 0x4000), 4, m_static,
             indexExtra(m_run->Paths[QStringLiteral("ArtIdxMul")], m_static)},
            {QStringLiteral("Gump: $") + hex(m_gump), 12, m_gump, indexExtra(m_run->Paths[QStringLiteral("GumpIdxMul")], m_gump)},
            {QStringLiteral("Texture: $") + hex(m_texture), 10, m_texture,
             indexExtra(m_run->Paths[QStringLiteral("TexIdxMul")], m_texture)},
            {QStringLiteral("LandTileData: $3"), 30, 3, 0},
            {QStringLiteral("StaticTileData: $10"), 30, 0x4010, 0},
        };
        QCOMPARE(editor->lbContent->count(), 6);
        for (int i = 0; i < 6; ++i) {
            QCOMPARE(editor->lbContent->item(i)->text(), expected[i].Line);
            QCOMPARE(int(list.Header(i).FileID), expected[i].FileID);
            QCOMPARE(list.Header(i).BlockID, expected[i].BlockID);
            QCOMPARE(list.Header(i).Extra, expected[i].Extra);
        }
        // The gump's Extra is its size, width high and height low.
        auto *gump = dynamic_cast<const TGump *>(&list.Entry(2));
        QVERIFY(gump);
        QCOMPARE(list.Header(2).Extra, qint32((gump->Graphic.width() << 16) | gump->Graphic.height()));
        QVERIFY(editor->IsModified());

        // Nothing selected in the tree, a category node, and the list itself give nothing.
        editor->lbContentDragDrop(treeAt(frmMain->ArtNode()));
        editor->lbContent->setCurrentRow(1);
        editor->lbContentDragDrop(editor->lbContent);
        editor->lbContentDragDrop(nullptr);
        QCOMPARE(editor->lbContent->count(), 6);

        // Into a second editor: the focused line, with the same header values.
        TfrmVerdataEditor *second = OpenVerdataEditor(frmMain);
        editor->lbContent->setCurrentRow(2);
        // A drop from another editor's list copies its focused row, here the gump, with the same
        // header and the same bytes.
        second->lbContentDragDrop(editor->lbContent);
        QCOMPARE(second->lbContent->count(), 1);
        QCOMPARE(second->lbContent->item(0)->text(), expected[2].Line);
        QCOMPARE(int(second->Entries().Header(0).FileID), 12);
        QCOMPARE(second->Entries().Header(0).Extra, expected[2].Extra);
        QCOMPARE(bytesOf(second->Entries().Entry(0)), bytesOf(list.Entry(2)));
    }

    void droppedFilesAreExplainedNotRead()
    {
        TfrmVerdataEditor *editor = OpenVerdataEditor(frmMain);
        const QString anim = m_work.filePath(QStringLiteral("AnimData.mul"));
        {
            QFile f(anim);
            QVERIFY(f.open(QIODevice::WriteOnly));
            // 548 zero bytes under an AnimData name: a file the editor cannot take as verdata.
            f.write(QByteArray(548, '\0'));
        }
        struct
        {
            QString Path;
            const char *Says;
        } cases[] = {
            {anim, "not a kind of file verdata can patch"},
            {m_run->Paths[QStringLiteral("HuesMul")], "drag art, gumps, textures or tile data"},
        };
        // Each file is dropped as a URL through real drag-enter and drop events on the viewport.
        for (const auto &c : cases) {
            TAnswers answers;
            QMimeData mime;
            mime.setUrls({QUrl::fromLocalFile(c.Path)});
            QWidget *target = editor->lbContent->viewport();
            const QPoint at = target->rect().center();
            QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(target, &enter);
            // The enter is accepted, so the drop reaches the handler, which explains in one
            // message that begins with the file's name.
            QVERIFY(enter.isAccepted());
            QDropEvent drop(QPointF(at), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(target, &drop);
            QCOMPARE(answers.Texts().size(), 1);
            QVERIFY2(answers.Texts().first().contains(QString::fromLatin1(c.Says)), qPrintable(answers.Texts().first()));
            QVERIFY(answers.Texts().first().startsWith(QFileInfo(c.Path).fileName()));
        }
        // Neither drop adds a row or marks the list modified.
        QCOMPARE(editor->lbContent->count(), 0);
        QVERIFY(!editor->IsModified());
    }

    void saveLoadAndDelete()
    {
        TAnswers answers;
        TfrmVerdataEditor *editor = filledEditor();
        const QString saved = m_work.filePath(QStringLiteral("saved"));
        // No extension here: the saved file is expected at saved + ".mul".
        answers.Files.push_back(saved); // no extension: the dialog's default one is added
        QVERIFY(editor->Save1Click());
        QCOMPARE(answers.Dialogs.constLast().Kind, Windowing::TFileDialogKind::Save);
        QCOMPARE(answers.Dialogs.constLast().Filter, QStringLiteral("Mul File (*.mul)"));
        QVERIFY(!editor->IsModified());

        // Byte for byte what the library's writer makes of the same drops.
        TVerdataEntryList reference;
        for (TMulNode *node :
             {artNode(m_land), artNode(m_static), gumpNode(m_gump), textureNode(m_texture), tileNode(0x3), tileNode(0x4010)}) {
            TSelectedItem item;
            treeAt(node)->GetSelectedItem(item);
            QVERIFY(reference.AddSelectedItem(item));
        }
        const QString expectedPath = m_work.filePath(QStringLiteral("reference.mul"));
        reference.Save(expectedPath);
        QCOMPARE(fileBytes(saved + QStringLiteral(".mul")), fileBytes(expectedPath));

        TfrmVerdataEditor *loaded = OpenVerdataEditor(frmMain);
        answers.Files.push_back(saved + QStringLiteral(".mul"));
        loaded->Load1Click();
        QCOMPARE(answers.Dialogs.constLast().Kind, Windowing::TFileDialogKind::Open);
        // It starts where the list was just saved.
        QCOMPARE(answers.Dialogs.constLast().Initial, QFileInfo(saved).dir().filePath(QStringLiteral("*.mul")));
        QCOMPARE(loaded->lbContent->count(), 6);
        // After a load the tile data line ends with a space, unlike the "LandTileData: $3" shown
        // after a drop.
        QCOMPARE(loaded->lbContent->item(4)->text(), QStringLiteral("LandTileData: $3 "));
        QCOMPARE(loaded->lbContent->item(0)->text(), editor->lbContent->item(0)->text());
        QVERIFY(!loaded->IsModified());
        QVERIFY(answers.Messages.isEmpty());
        // The info label stays hidden when the file held no unknown entries.
        QVERIFY(loaded->lblInfo->isHidden());

        // Delete selected: nothing selected does nothing; else the selected lines go.
        loaded->lbContent->clearSelection();
        loaded->Delete1Click();
        QCOMPARE(loaded->lbContent->count(), 6);
        QVERIFY(!loaded->IsModified());
        loaded->lbContent->item(1)->setSelected(true);
        loaded->lbContent->item(3)->setSelected(true);
        QCOMPARE(loaded->pmList->actions(), QList<QAction *>{loaded->Delete1});
        QCOMPARE(loaded->Delete1->text(), QStringLiteral("Delete selected"));
        // Rows 1 and 3 go, so four remain and the old row 2, the gump, moves up to row 1.
        loaded->Delete1->trigger();
        QCOMPARE(loaded->lbContent->count(), 4);
        QCOMPARE(loaded->Entries().Count(), 4);
        QCOMPARE(loaded->lbContent->item(1)->text(), editor->lbContent->item(2)->text());
        QVERIFY(loaded->IsModified());

        // Saving over an existing completed name asks first; No keeps the file.
        const QByteArray before = fileBytes(saved + QStringLiteral(".mul"));
        // The completed name saved.mul already exists; "No" to the overwrite question makes Save
        // return false and leaves the file as it was.
        answers.Answer = TMessageResult::No;
        answers.Files.push_back(saved);
        QVERIFY(!loaded->Save1Click());
        QVERIFY(answers.Texts().constLast().contains(QStringLiteral("already exists")));
        QCOMPARE(fileBytes(saved + QStringLiteral(".mul")), before);
    }

    // Random drops, deletions and stored edits, then undo all and redo all;
    // a save in the middle of it does not stop the undo.
    void undoAndRedoReplayEveryChange()
    {
        TAnswers answers;
        TFakeEntryEditors editors;
        TfrmVerdataEditor *filled = filledEditor();
        const QString originalPath = m_work.filePath(QStringLiteral("undo-original.mul"));
        // The six-entry list is saved first; its bytes are the state that undoing everything must
        // reproduce.
        answers.Files.push_back(originalPath);
        QVERIFY(filled->Save1Click());
        const QByteArray original = fileBytes(originalPath);

        TfrmVerdataEditor *editor = OpenVerdataEditor(frmMain);
        answers.Files.push_back(originalPath);
        editor->Load1Click();
        QCOMPARE(editor->Entries().Count(), 6);
        QVERIFY(!editor->IsModified());
        const QStringList before = listState(*editor);
        const QList<TMulNode *> nodes = {artNode(m_land),        artNode(m_static), gumpNode(m_gump),
                                         textureNode(m_texture), tileNode(0x3),     tileNode(0x4010)};
        // A fixed seed makes the 200 random steps the same on every run.
        QRandomGenerator random(25);
        QSet<QString> names;
        // The entry editor stores what a user would change in each kind.
        editors.Modal = [&](TMulBlock *block) {
            if (auto *tile = dynamic_cast<TStaticTileData *>(block))
                tile->Weight = quint8(random.bounded(256));
            else if (auto *land = dynamic_cast<TLandTileData *>(block))
                land->TextureID = quint16(random.bounded(1000));
            else if (auto *gump = dynamic_cast<TGump *>(block))
                gump->Graphic = picture(int(random.bounded(1, 20)), int(random.bounded(1, 20)), int(random.bounded(8)));
            block->Changed();
            block->Finished();
        };
        for (int step = 0; step < 200; ++step) {
            const int count = editor->Entries().Count();
            // With an empty list only a drop is possible; otherwise drop, delete or edit are
            // picked evenly.
            const int action = count == 0 ? 0 : int(random.bounded(3));
            if (action == 0) {
                editor->lbContentDragDrop(treeAt(nodes.at(int(random.bounded(quint32(nodes.size()))))));
            } else if (action == 1) {
                editor->lbContent->clearSelection();
                // One or two picks, which may hit the same row twice, are selected before Delete.
                for (int n = int(random.bounded(1, 3)); n > 0; --n)
                    editor->lbContent->item(int(random.bounded(quint32(count))))->setSelected(true);
                editor->Delete1->trigger();
            } else {
                editor->lbContent->setCurrentRow(int(random.bounded(quint32(count))));
                editor->lbContentDblClick();
            }
            // The undo button's text after each step names the last change; the set must later
            // hold a delete and at least one edit.
            names << editor->tbiUndo->text();
        }
        QVERIFY(names.contains(QStringLiteral("Undo Delete")));
        QVERIFY(names.contains(QStringLiteral("Undo Edit Gump: $%1").arg(hex(m_gump))) ||
                names.contains(QStringLiteral("Undo Edit StaticTileData: $4010")));
        const QStringList after = listState(*editor);
        QVERIFY(after != before);
        QVERIFY(editor->IsModified());
        const QString editedPath = m_work.filePath(QStringLiteral("undo-edited.mul"));
        answers.Files.push_back(editedPath);
        // Saving clears the modified state but must not clear the undo history.
        QVERIFY(editor->Save1Click());
        const QByteArray edited = fileBytes(editedPath);
        QVERIFY(!editor->IsModified());

        while (editor->UndoStack()->canUndo())
            editor->tbiUndo->trigger();
        QCOMPARE(listState(*editor), before);
        QCOMPARE(editor->lbContent->count(), 6);
        // The saved state is the edited one, so after undoing everything the list counts as
        // modified.
        QVERIFY(editor->IsModified());
        const QString undonePath = m_work.filePath(QStringLiteral("undo-undone.mul"));
        answers.Files.push_back(undonePath);
        QVERIFY(editor->Save1Click());
        // Undoing everything must give byte for byte the file saved before any step.
        QCOMPARE(fileBytes(undonePath), original);

        while (editor->UndoStack()->canRedo())
            editor->tbiRedo->trigger();
        QCOMPARE(listState(*editor), after);
        const QString redonePath = m_work.filePath(QStringLiteral("undo-redone.mul"));
        answers.Files.push_back(redonePath);
        QVERIFY(editor->Save1Click());
        QCOMPARE(fileBytes(redonePath), edited);
        // One undo away from the saved state is modified; redoing it comes back to the saved,
        // unmodified state.
        editor->tbiUndo->trigger();
        QVERIFY(editor->IsModified());
        editor->tbiRedo->trigger();
        QVERIFY(!editor->IsModified());
    }

    // An entry editor open across an undo stores into the row's entry of the
    // moment, and one whose row was deleted stores again once it is back.
    void openEntryEditorsFollowUndo()
    {
        TAnswers answers;
        TFakeEntryEditors editors;
        TfrmVerdataEditor *editor = filledEditor();
        // Row 5 is the static tile data record, opened in the fake editor without closing it.
        editor->lbContent->setCurrentRow(5);
        editor->lbContentDblClick();
        auto *tile = dynamic_cast<TStaticTileData *>(editors.Opened.constLast().Block);
        QVERIFY(tile);
        const quint8 weight = dynamic_cast<const TStaticTileData &>(editor->Entries().Entry(5)).Weight;
        tile->Weight = quint8(weight + 1);
        tile->Changed();
        // Undo takes back the stored weight + 1; the open editor then stores weight + 2 into the
        // row's current entry.
        editor->tbiUndo->trigger();
        QCOMPARE(dynamic_cast<const TStaticTileData &>(editor->Entries().Entry(5)).Weight, weight);
        tile->Weight = quint8(weight + 2);
        tile->Changed();
        QCOMPARE(dynamic_cast<const TStaticTileData &>(editor->Entries().Entry(5)).Weight, quint8(weight + 2));

        editor->lbContent->clearSelection();
        editor->lbContent->item(5)->setSelected(true);
        editor->Delete1->trigger();
        QCOMPARE(editor->tbiUndo->text(), QStringLiteral("Undo Delete"));
        // The delete is undone while the editor is still open; its next store reaches the restored
        // row without any message.
        editor->tbiUndo->trigger();
        tile->Weight = quint8(weight + 3);
        tile->Changed();
        QVERIFY(answers.Messages.isEmpty());
        QCOMPARE(dynamic_cast<const TStaticTileData &>(editor->Entries().Entry(5)).Weight, quint8(weight + 3));
        tile->Finished();
    }

    void editingThroughTheEntryEditorStoresTheEntry()
    {
        TAnswers answers;
        TFakeEntryEditors editors;
        TfrmVerdataEditor *editor = filledEditor();
        const QByteArray artFile = fileBytes(m_run->Paths[QStringLiteral("ArtMul")]);
        const QByteArray gumpFile = fileBytes(m_run->Paths[QStringLiteral("GumpArtMul")]);

        // A modal editor: the user draws, presses OK and the window closes.
        editors.Modal = [](TMulBlock *block) {
            auto *gump = dynamic_cast<TGump *>(block);
            QVERIFY(gump);
            gump->Graphic = picture(12, 9, 3);
            block->Changed();
            block->Finished();
        };
        editor->lbContent->setCurrentRow(2);
        const QPoint line = editor->lbContent->visualItemRect(editor->lbContent->item(2)).center();
        // The press of a double-click arrives first, as from a real mouse.
        QTest::mousePress(editor->lbContent->viewport(), Qt::LeftButton, {}, line);
        QTest::mouseRelease(editor->lbContent->viewport(), Qt::LeftButton, {}, line);
        QTest::mouseDClick(editor->lbContent->viewport(), Qt::LeftButton, {}, line);
        QCOMPARE(editors.Opened.size(), 1);
        QCOMPARE(editors.Opened[0].Owner, frmMain);
        const auto &gump = dynamic_cast<const TGump &>(editor->Entries().Entry(2));
        QCOMPARE(gump.Graphic.size(), QSize(12, 9));
        QCOMPARE(gump.ID, m_gump);
        // 12 × 9 gives (12 << 16) | 9 = 0x000C0009, computed afresh from the stored picture.
        QCOMPARE(editor->Entries().Header(2).Extra, (12 << 16) | 9);

        // A modeless one: cancelled (closed without OK) leaves the entry as it was.
        editors.Modal = {};
        const QByteArray staticBefore = bytesOf(editor->Entries().Entry(5));
        editor->lbContent->setCurrentRow(5);
        editor->lbContentDblClick();
        TMulBlock *tile = editors.Opened.constLast().Block;
        QCOMPARE(tile->ID, 0x4010);
        dynamic_cast<TStaticTileData &>(*tile).Weight = 77;
        // Finished without Changed is a cancel: the entry keeps its bytes.
        tile->Finished();
        QCOMPARE(bytesOf(editor->Entries().Entry(5)), staticBefore);

        // OK twice from the same editor, then the entry is deleted meanwhile.
        editor->lbContentDblClick();
        tile = editors.Opened.constLast().Block;
        dynamic_cast<TStaticTileData &>(*tile).Weight = 12;
        tile->Changed();
        dynamic_cast<TStaticTileData &>(*tile).Weight = 13;
        // Two stores from one open editor: the later weight, 13, is the one kept.
        tile->Changed();
        QCOMPARE(dynamic_cast<const TStaticTileData &>(editor->Entries().Entry(5)).Weight, quint8(13));
        editor->lbContent->clearSelection();
        editor->lbContent->item(5)->setSelected(true);
        editor->Delete1Click();
        // The row was deleted, so this store only brings a message that the entry is no longer in
        // the list.
        tile->Changed();
        QVERIFY(answers.Texts().constLast().contains(QStringLiteral("no longer in the verdata list")));
        QCOMPARE(editor->Entries().Count(), 5);
        tile->Finished();

        // An editor still open when the verdata editor closes may still be used and closed.
        editor->lbContent->setCurrentRow(0);
        editor->lbContentDblClick();
        TMulBlock *art = editors.Opened.constLast().Block;
        answers.Answer = TMessageResult::No;
        // The verdata editor closes discarding its list while an art editor it opened is still
        // open.
        QVERIFY(editor->parentWidget()->close());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // The orphaned editor may still store and close after its owner is gone.
        art->Changed();
        art->Finished();

        // The client files never saw any of it.
        QCOMPARE(fileBytes(m_run->Paths[QStringLiteral("ArtMul")]), artFile);
        QCOMPARE(fileBytes(m_run->Paths[QStringLiteral("GumpArtMul")]), gumpFile);
    }

    void loadReportsUnknownAndDamagedFiles()
    {
        TAnswers answers;
        TfrmVerdataEditor *editor = filledEditor();
        const QString mixed = m_work.filePath(QStringLiteral("mixed.mul"));
        TLandTileData land;
        land.TileName = "meadow";
        // The land record at block 0x20 is the one entry the load keeps; the other four must be
        // reported as unknown.
        TestFiles::writeAll(mixed, block({{30, 0x20, bytesOf(land)},
                                          {2, 5, pattern(14, 0)},
                                          {31, 1, pattern(68, 1)},
                                          {4, 0x4003, {}, 0, true},
                                          {12, 0x1F, {}, 0, true}}));
        // Unsaved drops: loading asks first; Cancel keeps everything.
        answers.Answer = TMessageResult::Cancel;
        answers.Files.push_back(mixed);
        editor->Load1Click();
        QCOMPARE(editor->Entries().Count(), 6);
        QCOMPARE(answers.Messages.constLast().Buttons, Windowing::TMessageButtons::SaveDiscardCancel);

        answers.Answer = TMessageResult::No;
        editor->Load1Click();
        QCOMPARE(editor->lbContent->count(), 1);
        QCOMPARE(editor->lbContent->item(0)->text(), QStringLiteral("LandTileData: $20 "));
        QCOMPARE(answers.Messages.constLast().Kind, TMessageKind::Warning);
        QCOMPARE(answers.Messages.constLast().Text,
                 QStringLiteral("There were 4 unknown entries. These entries will get lost if you save the verdata!"));
        QVERIFY(editor->lblInfo->isVisibleTo(editor));
        // The info label names each dropped entry by kind, file ID and block.
        QVERIFY(editor->lblInfo->text().contains(QStringLiteral("art (file ID 4) block $4003")));
        QVERIFY(editor->lblInfo->text().contains(QStringLiteral("gump (file ID 12) block $1F")));

        // Damaged files: a message naming the file, and the list keeps what it held.
        const QString damaged = m_work.filePath(QStringLiteral("damaged.mul"));
        // Three damaged files: a header count beyond the data, data cut three bytes short, and a
        // gump whose Extra gives an out-of-range height.
        const QByteArray cases[] = {
            le32(3) + QByteArray(20, '\0'),              // headers past the end
            block({{30, 1, pattern(26, 0)}}).chopped(3), // data past the end
            block({{12, 1, pattern(8, 0), 0x00028000}}), // gump height out of range
        };
        for (const QByteArray &bytes : cases) {
            TestFiles::writeAll(damaged, bytes);
            const qsizetype shown = answers.Messages.size();
            answers.Files.push_back(damaged);
            editor->Load1Click();
            QCOMPARE(answers.Messages.size(), shown + 1);
            QCOMPARE(answers.Messages.constLast().Kind, TMessageKind::Error);
            // Each failure shows one error naming the file and leaves the one loaded row in place.
            QVERIFY2(answers.Messages.constLast().Text.contains(damaged), qPrintable(answers.Messages.constLast().Text));
            QCOMPARE(editor->lbContent->count(), 1);
            QCOMPARE(editor->Entries().Count(), 1);
        }
    }

    void closingWithUnsavedEntriesAsks()
    {
        TAnswers answers;
        TfrmVerdataEditor *editor = filledEditor();
        QPointer<QWidget> frame = editor->parentWidget();
        // Cancel keeps the window open with all six entries.
        answers.Answer = TMessageResult::Cancel;
        QVERIFY(!frame->close());
        QCOMPARE(answers.Messages.constLast().Buttons, Windowing::TMessageButtons::SaveDiscardCancel);

        // Save, but the save dialog is cancelled: the window stays.
        answers.Answer = TMessageResult::Yes;
        QVERIFY(!frame->close());
        QCOMPARE(editor->Entries().Count(), 6);

        const QString path = m_work.filePath(QStringLiteral("onclose.mul"));
        answers.Files.push_back(path);
        QVERIFY(frame->close());
        // The saved file begins with the entry count as a little-endian int32, here 6.
        QCOMPARE(qFromLittleEndian<qint32>(fileBytes(path).constData()), 6);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(frame.isNull());

        // An empty or saved list closes without a question.
        const qsizetype asked = answers.Messages.size();
        // A new, empty editor closes without a question, so the message count stays the same.
        QVERIFY(OpenVerdataEditor(frmMain)->parentWidget()->close());
        QCOMPARE(answers.Messages.size(), asked);
    }

    void exportWritesAnExecutablePatchProgram()
    {
        TAnswers answers;
        TfrmVerdataEditor *editor = filledEditor();
        const QString program = m_work.filePath(QStringLiteral("Patcher.exe"));
        answers.Files.push_back(program);
        editor->ExportSFX->trigger();
        QCOMPARE(answers.Dialogs.constLast().Title, QStringLiteral("Export as Patcher"));
        QCOMPARE(QFileInfo(answers.Dialogs.constLast().Initial).fileName(), QStringLiteral("Patcher.exe"));
        // The suggested export path is absolute and ends in Patcher.exe.
        QVERIFY(QFileInfo(answers.Dialogs.constLast().Initial).isAbsolute());
        QCOMPARE(answers.Dialogs.constLast().Filter, QStringLiteral("Executable (*.exe)"));
        QVERIFY(answers.Messages.isEmpty());
        QVERIFY(QFileInfo(program).isExecutable());
        // Exporting is not saving the list.
        QVERIFY(editor->IsModified());

        const QByteArray bytes = fileBytes(program);
        // The program is the patcher image, then the saved verdata, then a 4-byte little-endian
        // image size. For a 1000-byte image and 300 bytes of verdata the file is 1304 bytes, and s
        // = 1000.
        const qint32 s = qFromLittleEndian<qint32>(bytes.constData() + bytes.size() - 4);
        QCOMPARE(qsizetype(s), SkerrowImage().size());
        QCOMPARE(bytes.left(s), SkerrowImage());
        answers.Files.push_back(m_work.filePath(QStringLiteral("export-saved.mul")));
        QVERIFY(editor->Save1Click());
        QCOMPARE(bytes.mid(s, bytes.size() - s - 4), fileBytes(m_work.filePath(QStringLiteral("export-saved.mul"))));
    }

    void exportAsPatchStoresTheEntriesIntoTheEditorsClient()
    {
        TAnswers answers;
        TfrmVerdataEditor *editor = filledEditor();
        // Both programs are offered, Windows first.
        QCOMPARE(editor->ExportPatch->title(), QStringLiteral("Export as Patch"));
        QCOMPARE(editor->ExportPatch->actions().first(), editor->ExportPatchWindows);
        // The Windows entry is enabled only when its image is present in the build.
        QCOMPARE(editor->ExportPatchWindows->isEnabled(), !SkerrowWindowsImage().isEmpty());

        const QString program = m_work.filePath(QStringLiteral("entries-patch"));
        answers.Files.push_back(program);
        editor->ExportPatchLinux->trigger();
        QCOMPARE(answers.Dialogs.constLast().Title, QStringLiteral("Export as Patch"));
        QVERIFY2(answers.Texts().constLast().contains(QStringLiteral("4 entries")), qPrintable(answers.Texts().join(u'|')));
        QVERIFY(QFileInfo(program).isExecutable());

        const std::filesystem::path path(program.toStdString());
        // The Linux program carries its payload in the second kind of layout, read back and
        // decoded through the library.
        const TessPatch::TProgramPayload where = TessPatch::LocatePayload(path);
        QCOMPARE(where.Kind, TessPatch::TPayloadKind::SecondKind);
        const TessPatch::TBytes stored = TessPatch::ReadSecondKindPayload(path, where);
        const TessPatch::TPayload payload = TessPatch::DecodePayload(stored.data(), stored.size(), "test");
        // Entry stores are keyed by ID and raw byte writes by file offset, so both lists keep the
        // list's order.
        QMap<int, QList<quint64>> byKind; // operation kind -> IDs or offsets
        for (const TessPatch::TOperation &op : payload.Operations)
            byKind[int(op.Kind)] << (op.Kind == TessPatch::TOpKind::Bytes ? op.Offset : op.Id);
        // The four indexed entries become entry stores by their IDs; the two tile data records
        // become byte writes at their record positions.
        QCOMPARE(byKind.value(int(TessPatch::TOpKind::EntryStore)),
                 (QList<quint64>{quint64(m_land), quint64(m_static), quint64(m_gump), quint64(m_texture)}));
        QCOMPARE(byKind.value(int(TessPatch::TOpKind::Bytes)),
                 (QList<quint64>{quint64(DirectEntryPosition(30, 0x3)), quint64(DirectEntryPosition(30, 0x4010))}));

        // The patch is for this client: a copy applies, a copy whose art differs is refused.
        const QString copy = m_work.filePath(QStringLiteral("patched-copy"));
        QDir().mkpath(copy);
        for (const QString &name : QDir(m_client).entryList(QDir::Files))
            QVERIFY(QFile::copy(QDir(m_client).filePath(name), QDir(copy).filePath(name)));
        // An unchanged copy of this client takes the patch.
        QCOMPARE(TessPatch::Apply(payload, std::filesystem::path(copy.toStdString())), TessPatch::TOutcome::Applied);
        QFile art(QDir(copy).filePath(QStringLiteral("art.mul")));
        QVERIFY(art.open(QIODevice::ReadWrite));
        // One byte in the middle of art.mul is overwritten, so the copy no longer matches what the
        // patch expects, and Apply throws.
        art.seek(art.size() / 2);
        art.write("!");
        art.close();
        QVERIFY_THROWS_EXCEPTION(TessPatch::EPatchError, TessPatch::Apply(payload, std::filesystem::path(copy.toStdString())));
    }

    void mergeWindowFollowsTheListOrder()
    {
        TAnswers answers;
        const QString a = m_work.filePath(QStringLiteral("a.mul")), b = m_work.filePath(QStringLiteral("b.mul"));
        // Both sources hold art 0x4010 with different bytes; a also has tile record 7 and b gump
        // 2.
        TestFiles::writeAll(a, block({{4, 0x4010, pattern(10, 1)}, {30, 7, pattern(26, 2)}}));
        TestFiles::writeAll(b, block({{4, 0x4010, pattern(12, 3)}, {12, 2, {}, 5, true}}));
        TfrmVerdataMerge *merge = OpenMergeVerdata(frmMain);
        QVERIFY(merge->cbOverwriteDuplicates->isChecked());
        QVERIFY(merge->cbSortEntries->isChecked());

        // Start without sources or target does nothing.
        merge->btnStart->click();
        QVERIFY(answers.Messages.isEmpty());

        // For a multi-file dialog the queued answer lists the paths separated by newlines.
        answers.Files.push_back(a + u'\n' + b);
        merge->btnLoad->click();
        QCOMPARE(answers.Dialogs.constLast().Kind, Windowing::TFileDialogKind::OpenMany);
        QCOMPARE(answers.Dialogs.constLast().Title, QStringLiteral("Select the source verdata file(s)"));
        QCOMPARE(merge->SourceFiles(), QStringList({a, b}));
        const QString target = m_work.filePath(QStringLiteral("merged"));
        answers.Files.push_back(target);
        merge->btnTargetFile->click();
        QCOMPARE(merge->edTargetFile->text(), target + QStringLiteral(".mul"));

        bool disabledDuringRun = false;
        // A zero timer can fire only if the start handler runs the event loop, so it observes the
        // window disabled mid-run.
        QTimer::singleShot(0, merge, [&] { disabledDuringRun = !merge->isEnabled(); });
        merge->btnStart->click();
        QVERIFY(disabledDuringRun);
        QVERIFY(merge->isEnabled());
        const QString merged = target + QStringLiteral(".mul");
        // The later file wins; sorted by kind, then block.
        QCOMPARE(fileBytes(merged), block({{4, 0x4010, pattern(12, 3)}, {12, 2, {}, 5, true}, {30, 7, pattern(26, 2)}}));

        // b moved to the top: a's art now comes last and wins.
        merge->lbSourceFiles->setCurrentRow(1);
        merge->btnMoveUp->click();
        QCOMPARE(merge->SourceFiles(), QStringList({b, a}));
        QCOMPARE(merge->lbSourceFiles->currentRow(), 0);
        merge->btnMoveUp->click(); // already first
        QCOMPARE(merge->SourceFiles(), QStringList({b, a}));
        merge->cbSortEntries->setChecked(false);
        merge->btnStart->click();
        // Unsorted, read order is b's art, b's gump, a's art, a's tile; the later art replaces the
        // earlier one, so the result is gump, a's art, tile.
        QCOMPARE(fileBytes(merged), block({{12, 2, {}, 5, true}, {4, 0x4010, pattern(10, 1)}, {30, 7, pattern(26, 2)}}));

        // Duplicates kept: every entry, in read order.
        merge->cbOverwriteDuplicates->setChecked(false);
        merge->btnStart->click();
        // Keeping duplicates writes all four entries read from the two files.
        QCOMPARE(qFromLittleEndian<qint32>(fileBytes(merged).constData()), 4);
        merge->btnMoveDown->click();
        QCOMPARE(merge->SourceFiles(), QStringList({a, b}));
        merge->btnMoveDown->click(); // already last
        QCOMPARE(merge->SourceFiles(), QStringList({a, b}));

        // A damaged or missing source stops the run, naming it; the target stays as it was.
        const QByteArray before = fileBytes(merged);
        const QString damaged = m_work.filePath(QStringLiteral("damaged-source.mul"));
        // A count of 9 with no headers after it makes a damaged source.
        TestFiles::writeAll(damaged, le32(9));
        const QString missing = m_work.filePath(QStringLiteral("missing.mul"));
        // Each bad source stops the run with an error naming it, leaves the merged file unchanged
        // and enables the window again.
        for (const QString &bad : {damaged, missing}) {
            merge->btnClearClick();
            QCOMPARE(merge->lbSourceFiles->count(), 0);
            answers.Files.push_back(a + u'\n' + bad);
            merge->btnLoad->click();
            merge->btnStart->click();
            QCOMPARE(answers.Messages.constLast().Kind, TMessageKind::Error);
            QVERIFY2(answers.Messages.constLast().Text.contains(bad), qPrintable(answers.Messages.constLast().Text));
            QCOMPARE(fileBytes(merged), before);
            QVERIFY(merge->isEnabled());
        }
    }

    void staticsToVerdataWindow()
    {
        TAnswers answers;
        // The demo facet as original; a copy with one block changed as modified.
        const QString original = QDir(m_client).filePath(QStringLiteral("statics0.mul"));
        const QString modifiedDir = m_work.filePath(QStringLiteral("modified"));
        QDir().mkpath(modifiedDir);
        const QString modified = QDir(modifiedDir).filePath(QStringLiteral("Statics0.mul"));
        QByteArray statics = fileBytes(original);
        QVERIFY(statics.size() > 7);
        // XOR with 0x5A changes the first byte, so the modified copy differs from the original in
        // one block.
        statics[0] = char(statics[0] ^ 0x5A);
        TestFiles::writeAll(modified, statics);
        // The copies use capitalised names; the index and map files sit beside the modified
        // statics file.
        QFile::copy(QDir(m_client).filePath(QStringLiteral("staidx0.mul")), QDir(modifiedDir).filePath(QStringLiteral("Staidx0.mul")));
        // The demo facet has no standard size: its map file beside the index tells it.
        QFile::copy(QDir(m_client).filePath(QStringLiteral("map0.mul")), QDir(modifiedDir).filePath(QStringLiteral("Map0.mul")));

        TfrmStaticsToVerdata *window = OpenStaticsToVerdata(frmMain);
        const QString verdata = m_work.filePath(QStringLiteral("statics-verdata.mul"));
        // The three queued paths answer the source, target and verdata browse dialogs in that
        // order.
        answers.Files = {original, modified, verdata};
        window->btnSource->click();
        window->btnTarget->click();
        window->btnVerdata->click();
        QCOMPARE(answers.Dialogs[0].Filter, QStringLiteral("Statics (statics0.mul)"));
        // First in the client's folder, then where the original was found.
        QCOMPARE(answers.Dialogs[0].Initial, QDir(m_client).filePath(QStringLiteral("statics0.mul")));
        QCOMPARE(answers.Dialogs[1].Initial, QFileInfo(original).dir().filePath(QStringLiteral("statics0.mul")));
        QCOMPARE(answers.Dialogs[2].Kind, Windowing::TFileDialogKind::Save);
        QCOMPARE(window->edSource->text(), original);
        QCOMPARE(window->edTarget->text(), modified);
        QCOMPARE(window->edVerdata->text(), verdata);

        bool disabledDuringRun = false;
        QTimer::singleShot(0, window, [&] { disabledDuringRun = !window->isEnabled(); });
        window->btnGenerate->click();
        QVERIFY(answers.Messages.isEmpty());
        QVERIFY(disabledDuringRun);
        QVERIFY(window->isEnabled());
        const QString expected = m_work.filePath(QStringLiteral("statics-expected.mul"));
        // The library run directly on the same pair returns 1, and its output must equal the
        // window's file byte for byte.
        QCOMPARE(StaticsToVerdata(original, modified, expected), 1);
        QCOMPARE(fileBytes(verdata), fileBytes(expected));

        struct
        {
            QString Source, Target, Message;
        } missing[] = {
            {m_work.filePath(QStringLiteral("none0.mul")), modified, QStringLiteral("The source file could not be found!")},
            {original, m_work.filePath(QStringLiteral("none1.mul")), QStringLiteral("The target file could not be found!")},
        };
        for (const auto &m : missing) {
            window->edSource->setText(m.Source);
            window->edTarget->setText(m.Target);
            window->btnGenerate->click();
            // A missing source or target gives a warning before anything is read.
            QCOMPARE(answers.Messages.constLast().Kind, TMessageKind::Warning);
            QCOMPARE(answers.Messages.constLast().Text, m.Message);
        }

        // An index file missing beside its statics file: an error, and no output.
        const QString lonelyDir = m_work.filePath(QStringLiteral("lonely"));
        QDir().mkpath(lonelyDir);
        const QString lonely = QDir(lonelyDir).filePath(QStringLiteral("statics0.mul"));
        TestFiles::writeAll(lonely, statics);
        window->edSource->setText(original);
        // The lonely statics file has no index beside it, so generation fails with an error and
        // never creates never.mul.
        window->edTarget->setText(lonely);
        window->edVerdata->setText(m_work.filePath(QStringLiteral("never.mul")));
        window->btnGenerate->click();
        QCOMPARE(answers.Messages.constLast().Kind, TMessageKind::Error);
        QVERIFY(!QFile::exists(m_work.filePath(QStringLiteral("never.mul"))));
    }

    void createPatcherWindow()
    {
        TAnswers answers;
        const QString verdata = m_work.filePath(QStringLiteral("three.mul"));
        // Three entries: art, tile data and a gump whose Extra packs 2 × 2.
        TestFiles::writeAll(verdata, block({{4, 0x4001, pattern(30, 1)}, {30, 5, pattern(26, 2)}, {12, 2, pattern(16, 3), 0x00020002}}));
        QPointer<TfrmSkerrow> window = OpenCreatePatcher(frmMain);
        const QString program = m_work.filePath(QStringLiteral("out/Patcher"));
        QDir().mkpath(m_work.filePath(QStringLiteral("out")));
        answers.Files = {verdata, program};
        window->btnSourceBrowse->click();
        window->btnTargetBrowse->click();
        QCOMPARE(answers.Dialogs[0].Title, QStringLiteral("Select Verdata"));
        QCOMPARE(answers.Dialogs[0].Filter, QStringLiteral("Verdata (*.mul)"));
        QCOMPARE(answers.Dialogs[1].Title, QStringLiteral("Choose destination file"));
        // The chosen name without extension gets ".exe" added.
        QCOMPARE(window->edTarget->text(), program + QStringLiteral(".exe"));
        window->btnStart->click();
        QCOMPARE(answers.Texts(), QStringList{QStringLiteral("The patcher was created successfully.")});
        QCOMPARE(answers.Messages[0].Kind, TMessageKind::Information);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // After success the window deletes itself, and its MDI frame goes too.
        QVERIFY(window.isNull());
        // No empty frame stays behind.
        QTRY_VERIFY(frmMain->mdiClient->subWindowList().isEmpty());

        // The payload reads back through the library at the offset in the trailer.
        const QString written = program + QStringLiteral(".exe");
        QVERIFY(QFileInfo(written).isExecutable());
        TFileStream file(written, TFileStream::Mode::ReadOnlyShared);
        const QByteArray bytes = fileBytes(written);
        // The trailer's last four bytes give where the verdata starts; the headers are read
        // between that offset and the trailer.
        const qint32 s = qFromLittleEndian<qint32>(bytes.constData() + bytes.size() - 4);
        QCOMPARE(bytes.mid(s, bytes.size() - s - 4), fileBytes(verdata));
        const TVerdataHeaders headers = ReadVerdataHeaders(file, s, bytes.size() - 4, written);
        QCOMPARE(int(headers.size()), 3);
        // The third header is the gump, block 2, as written.
        QCOMPARE(headers[2]->BlockID, 2);

        // A source that is not a verdata file: an error naming it, no patch program, and the window closes.
        const QString bogus = m_work.filePath(QStringLiteral("bogus.mul"));
        // Two bytes cannot hold a verdata header, so the start fails with an error naming the
        // file, writes no program and closes the window.
        TestFiles::writeAll(bogus, QByteArray("xy"));
        window = OpenCreatePatcher(frmMain);
        window->edSource->setText(bogus);
        window->edTarget->setText(m_work.filePath(QStringLiteral("bogus.exe")));
        window->btnStart->click();
        QCOMPARE(answers.Messages.constLast().Kind, TMessageKind::Error);
        QVERIFY(answers.Messages.constLast().Text.contains(bogus));
        QVERIFY(!QFile::exists(m_work.filePath(QStringLiteral("bogus.exe"))));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(window.isNull());
        QTRY_VERIFY(frmMain->mdiClient->subWindowList().isEmpty());
    }

    void createPatcherWarnsOfAContainerClient()
    {
        // The editor's art comes from a container: the user is told before anything is written.
        const QString uop = m_work.filePath(QStringLiteral("artLegacyMUL.uop"));
        // A container with one art entry, ID 0, of 2048 bytes, which the editor's art provider is
        // switched to.
        WriteUopFile(uop, {{UopEntryHash(TUopKind::Art, 0), QByteArray(2048, '\x11'), 0}});
        // The MUL file names are kept so the MUL provider can be put back at the end.
        const QString artData = MulManager->ArtProvider()->Data()->name(), artIndex = MulManager->ArtProvider()->Index()->name();
        MulManager->SetArtProvider(new TUopArtProvider(uop, true));
        const QString verdata = m_work.filePath(QStringLiteral("one.mul"));
        TestFiles::writeAll(verdata, block({{4, 0x4001, pattern(30, 1)}}));
        for (const auto answer : {TMessageResult::No, TMessageResult::Yes}) {
            TAnswers answers;
            answers.Answer = answer;
            const QString program = m_work.filePath(answer == TMessageResult::Yes ? QStringLiteral("yes.exe") : QStringLiteral("no.exe"));
            QPointer<TfrmSkerrow> window = OpenCreatePatcher(frmMain);
            window->edSource->setText(verdata);
            window->edTarget->setText(program);
            window->btnStart->click();
            // The first message is always the confirmation about the container client, shown
            // before anything is written.
            QCOMPARE(answers.Messages[0].Kind, TMessageKind::Confirmation);
            QVERIFY2(
                answers.Messages[0].Text.startsWith(QStringLiteral("The client Tessarine works on uses UOP files (artLegacyMUL.uop).")),
                qPrintable(answers.Messages[0].Text));
            // Only "Yes" goes on to write the program; "No" leaves no file.
            QCOMPARE(QFile::exists(program), answer == TMessageResult::Yes);
            // After "Yes" the window may already have closed itself, so only a window that still
            // exists is closed.
            if (window)
                window->close();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        // The MUL art provider is restored, so the editor reads art.mul again.
        MulManager->SetArtProvider(new TArtProvider(artData, false, artIndex));
    }
};

int main(int argc, char *argv[])
{
    // The application object must exist before the test creates any window; qExec runs the slots
    // and returns the failure count.
    TApplication app(argc, argv);
    TestVerdataWindows test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_verdata_windows.moc"
