// The verdata editor window: its menus, drops, editing through the entry editors, load, save and export.
#include "UVerdataEditor.h"

#include "UMain.h"
#include "USkerrowImage.h"
#include "UUndoStack.h"
#include "UVerdataEntries.h"
#include "UVerdataListBox.h"
#include "UVerdataPositions.h"
#include "UVerdataWindowKit.h"
#include "UVerdataWindows.h"
#include "UWindowing.h"

#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QVBoxLayout>
#include <tuple>
#include <utility>

using namespace VerdataWindowKit;

namespace {

// File filter shared by the Load and Save dialogs, so both offer only .mul files.
const QString mulFilter()
{
    return QStringLiteral("Mul File (*.mul)");
}

// Gives a readable kind for a verdata file ID in the notice about skipped entries. An ID outside
// the four known kinds falls back to its number, so an ID of 5 reads "kind 5".
QString kindName(quint8 fileId)
{
    switch (fileId) {
    case vfArt:
        return QStringLiteral("art");
    case vfTexture:
        return QStringLiteral("texture");
    case vfGump:
        return QStringLiteral("gump");
    case vfTileData:
        return QStringLiteral("tile data");
    default:
        return QStringLiteral("kind %1").arg(fileId);
    }
}

} // namespace

// Commands replay on the window that owns both them and the list.
class TVerdataCommand : public TUndoCommand
{
public:
    // The editor pointer is not owned. The undo stack that holds every command is created as a
    // child of the editor and is cleared in closeEvent, so no command replays after the window is
    // gone.
    TVerdataCommand(TfrmVerdataEditor *editor, const QString &text)
        : TUndoCommand(text)
        , m_editor(editor)
    {
    }

protected:
    // Friendship is not inherited, so the derived commands reach the editor's private list steps
    // only through these protected forwarders.
    std::vector<TVerdataRow> take(const QList<int> &rows) { return m_editor->takeRows(rows); }
    void restore(std::vector<TVerdataRow> rows) { m_editor->restoreRows(std::move(rows)); }
    void swap(TVerdataRow &other) { m_editor->swapRow(other); }

    // Estimates the memory a row keeps alive: the row struct, the entry's GetSize() (nothing when
    // the row has no entry), and the line text at sizeof(QChar) per character. For example, a
    // 1000-byte entry with a 20-character line counts sizeof(TVerdataRow) + 1000 + 40.
    static qint64 rowBytes(const TVerdataRow &row)
    {
        return qint64(sizeof(TVerdataRow)) + (row.Entry ? row.Entry->GetSize() : 0) + row.Line.size() * qint64(sizeof(QChar));
    }

    TfrmVerdataEditor *m_editor;
};

namespace {

// Rows that leave the list (a deletion) or come into it (a drop); while out
// of the list the command keeps them, entry objects and all, so that an
// entry editor still open on one of them can store into it once it is back.
class TRowsCommand : public TVerdataCommand
{
public:
    // `remove` is true for a deletion and false for a drop. `rows` are list indices taken when the
    // command is made, and both directions replay on those same indices.
    TRowsCommand(TfrmVerdataEditor *editor, const QString &text, QList<int> rows, bool remove)
        : TVerdataCommand(editor, text)
        , m_rows(std::move(rows))
        , m_remove(remove)
    {
    }
    // Counts only rows the command is currently holding. While its rows are back in the list,
    // m_out is empty and just the index list adds to the size.
    qint64 Bytes() const override
    {
        qint64 bytes = qint64(sizeof(*this)) + m_rows.size() * qint64(sizeof(int));
        for (const TVerdataRow &row : m_out)
            bytes += rowBytes(row);
        return bytes;
    }

protected:
    // Undo runs the opposite direction to Redo. Undoing a deletion puts the rows back, and undoing
    // a drop takes the dropped row out again.
    void Undo() override { apply(!m_remove); }
    void Redo() override { apply(m_remove); }

private:
    // Taking fills m_out with the removed rows, entry objects included. Restoring hands them back
    // through std::exchange, which leaves m_out empty so the command neither holds nor counts them
    // twice.
    void apply(bool remove)
    {
        if (remove)
            m_out = take(m_rows);
        else
            restore(std::exchange(m_out, {}));
    }

    QList<int> m_rows;
    bool m_remove;
    std::vector<TVerdataRow> m_out;
};

// An edit stored from an entry editor: holds the other version of the row.
class TEntryCommand : public TVerdataCommand
{
public:
    // The replaced row becomes m_other, and its display line names the command, e.g. "Edit"
    // followed by the line.
    TEntryCommand(TfrmVerdataEditor *editor, TVerdataRow replaced)
        : TVerdataCommand(editor, QStringLiteral("Edit %1").arg(replaced.Line))
        , m_other(std::move(replaced))
    {
    }
    qint64 Bytes() const override { return qint64(sizeof(*this)) + rowBytes(m_other); }

protected:
    // Undo and Redo are the same operation. Each one swaps the list's current version of the row
    // with m_other, so alternating calls toggle between the edited and the earlier version.
    void Undo() override { swap(m_other); }
    void Redo() override { swap(m_other); }

private:
    TVerdataRow m_other;
};

} // namespace

// m_list is built in the initializer because createGui hands *m_list to the list box, which keeps
// a reference to it.
TfrmVerdataEditor::TfrmVerdataEditor(QWidget *parent)
    : QWidget(parent)
    , m_list(std::make_unique<TVerdataEntryList>())
{
    setObjectName(QStringLiteral("frmVerdataEditor"));
    setWindowTitle(QStringLiteral("Verdata Editor"));
    m_undoStack = new TUndoStack(this);
    // The modified flag follows the undo stack's clean state, so undoing back to the last saved or
    // loaded point clears it again.
    connect(m_undoStack, &QUndoStack::cleanChanged, this, [this](bool clean) { setModified(!clean); });
    createGui();
}

TfrmVerdataEditor::~TfrmVerdataEditor() = default;

void TfrmVerdataEditor::createGui()
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    mnuMain = new QMenuBar(this);
    mnuMain->setObjectName(QStringLiteral("mnuMain"));
    // Inside the frame's MDI area the menu belongs to this window, not the frame.
    mnuMain->setNativeMenuBar(false);
    QMenu *verdata = mnuMain->addMenu(QStringLiteral("Verdata"));
    verdata->setObjectName(QStringLiteral("Verdata1"));
    Load1 = verdata->addAction(QStringLiteral("Load"));
    Load1->setObjectName(QStringLiteral("Load1"));
    Save1 = verdata->addAction(QStringLiteral("Save"));
    Save1->setObjectName(QStringLiteral("Save1"));
    verdata->addSeparator();
    ExportSFX = verdata->addAction(QStringLiteral("Export as Patcher"));
    ExportSFX->setObjectName(QStringLiteral("ExportSFX"));
    ExportPatch = verdata->addMenu(QStringLiteral("Export as Patch"));
    ExportPatch->setObjectName(QStringLiteral("ExportPatch"));
    ExportPatchWindows = ExportPatch->addAction(QStringLiteral("For Windows..."));
    ExportPatchWindows->setObjectName(QStringLiteral("ExportPatchWindows"));
    ExportPatchLinux = ExportPatch->addAction(QStringLiteral("For Linux..."));
    ExportPatchLinux->setObjectName(QStringLiteral("ExportPatchLinux"));
    // When the build carries no Windows patch image, the Windows export stays visible but
    // disabled, with a tooltip saying why.
    if (SkerrowWindowsImage().isEmpty()) {
        ExportPatchWindows->setEnabled(false);
        ExportPatchWindows->setToolTip(QStringLiteral("This build does not carry the Windows patch program."));
    }
    QMenu *edit = mnuMain->addMenu(QStringLiteral("Edit"));
    edit->setObjectName(QStringLiteral("Edit1"));
    // The undo and redo actions are created in the Edit menu and the returned pair is kept as
    // tbiUndo and tbiRedo.
    std::tie(tbiUndo, tbiRedo) = Windowing::AddUndoActions(this, m_undoStack, QStringLiteral("tbi"), edit);
    QMenu *tools = mnuMain->addMenu(QStringLiteral("Tools"));
    tools->setObjectName(QStringLiteral("Tools1"));
    VerdataMerge1 = tools->addAction(QStringLiteral("Merge Verdata"));
    VerdataMerge1->setObjectName(QStringLiteral("VerdataMerge1"));
    layout->setMenuBar(mnuMain);

    lbContent = new TVerdataListBox(*m_list, this);
    layout->addWidget(lbContent, 1);

    lblInfo = new QLabel(this);
    lblInfo->setObjectName(QStringLiteral("lblInfo"));
    lblInfo->setWordWrap(true);
    lblInfo->setMargin(4);
    lblInfo->hide();
    layout->addWidget(lblInfo);

    pmList = new QMenu(this);
    pmList->setObjectName(QStringLiteral("pmList"));
    Delete1 = pmList->addAction(QStringLiteral("Delete selected"));
    Delete1->setObjectName(QStringLiteral("Delete1"));
    // With a widget shortcut context, the Delete key acts only while the list box has focus. The
    // action must be added to lbContent for that to work.
    Delete1->setShortcut(QKeySequence::Delete);
    Delete1->setShortcutContext(Qt::WidgetShortcut);
    lbContent->addAction(Delete1);
    // A custom context menu lets pmList pop up at the click point, mapped from viewport
    // coordinates to global ones in the handler below.
    lbContent->setContextMenuPolicy(Qt::CustomContextMenu);

    connect(Load1, &QAction::triggered, this, &TfrmVerdataEditor::Load1Click);
    connect(Save1, &QAction::triggered, this, [this] { Save1Click(); });
    connect(ExportSFX, &QAction::triggered, this, &TfrmVerdataEditor::ExportSFXClick);
    connect(ExportPatchWindows, &QAction::triggered, this, [this] { ExportPatchClick(TPatchTarget::Windows); });
    connect(ExportPatchLinux, &QAction::triggered, this, [this] { ExportPatchClick(TPatchTarget::Linux); });
    connect(VerdataMerge1, &QAction::triggered, this, &TfrmVerdataEditor::VerdataMerge1Click);
    connect(Delete1, &QAction::triggered, this, &TfrmVerdataEditor::Delete1Click);
    connect(lbContent, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &at) { pmList->popup(lbContent->viewport()->mapToGlobal(at)); });
    connect(lbContent, &TVerdataListBox::tileDropped, this, &TfrmVerdataEditor::lbContentDragDrop);
    connect(lbContent, &TVerdataListBox::filesDropped, this, &TfrmVerdataEditor::lbContentFilesDropped);
    connect(lbContent, &QListWidget::itemDoubleClicked, this, &TfrmVerdataEditor::lbContentDblClick);
    // Enter opens the focused entry as a double-click does.
    auto *open = new QAction(lbContent);
    open->setShortcuts({QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)});
    open->setShortcutContext(Qt::WidgetShortcut);
    lbContent->addAction(open);
    connect(open, &QAction::triggered, this, &TfrmVerdataEditor::lbContentDblClick);

    resize(280, 360);
}

void TfrmVerdataEditor::setModified(bool modified)
{
    m_modified = modified;
    setWindowModified(modified);
}

// Accepts is checked again here because this handler is public and may be called without a drag.
// If reading the item fails, it is released and nothing changes. When AddSelectedItem accepts the
// item, it is the last row (Count() - 1). It is shown, then recorded with PushDone rather than
// Delete1Click's Push, because the add has already been done here.
void TfrmVerdataEditor::lbContentDragDrop(ITileFactory *source)
{
    if (!lbContent->Accepts(source))
        return;
    TSelectedItem item;
    const bool read = Attempt(this, [&] { source->GetSelectedItem(item); });
    if (!read) {
        item.Release();
        return;
    }
    if (m_list->AddSelectedItem(item)) {
        lbContent->addItem(m_list->Line(m_list->Count() - 1));
        auto *command =
            new TRowsCommand(this, QStringLiteral("Add %1").arg(m_list->Line(m_list->Count() - 1)), {m_list->Count() - 1}, false);
        m_undoStack->PushDone(command);
    }
}

// Nothing is read from dropped files. Each name gets its own message, and animdata.mul, matched
// case-insensitively, gets a message of its own.
void TfrmVerdataEditor::lbContentFilesDropped(const QStringList &paths)
{
    for (const QString &path : paths) {
        const QString name = QFileInfo(path).fileName();
        if (name.compare(QStringLiteral("animdata.mul"), Qt::CaseInsensitive) == 0) {
            Windowing::ShowInformation(this, QStringLiteral("%1 holds animation data, which is not a kind of file verdata can patch; "
                                                            "edit it in place from the tile data editor of the static.")
                                                 .arg(name));
        } else {
            Windowing::ShowInformation(this, QStringLiteral("%1 was not added: drag art, gumps, textures or tile data from a "
                                                            "browser onto the list.")
                                                 .arg(name));
        }
    }
}

// The bounds check covers both no current row (-1) and a list box that is out of step with the
// list. The editor is chosen by the entry's selected type, and a type without one only gets a
// message.
void TfrmVerdataEditor::lbContentDblClick()
{
    const int row = lbContent->currentRow();
    if (row < 0 || row >= m_list->Count())
        return;
    const TfrmMain::TEntryEditorFactory *factory = TfrmMain::EntryEditor(m_list->SelectedType(row));
    if (!factory) {
        Windowing::ShowInformation(this, QStringLiteral("There is no editor for \"%1\".").arg(m_list->Line(row)));
        return;
    }
    // The editor works on a copy; its OK stores the copy back into the list,
    // so an editor that is cancelled leaves the entry as it was.
    TMulBlock *copy = m_list->Entry(row).Clone();
    copy->ID = m_list->Header(row).BlockID;
    m_editing[copy] = &m_list->Entry(row);
    // The callbacks may fire after this window has been destroyed. The QPointer then reads null,
    // and the callbacks skip the window's members.
    QPointer<TfrmVerdataEditor> self(this);
    // Each OK in the entry editor stores the copy back through storeEdited. The editor may keep
    // the copy open and store it more than once.
    copy->OnChanged = TMulBlockEvent(this, &m_editing, [self](TMulBlock *block) {
        if (self)
            self->storeEdited(block);
    });
    // When the entry editor finishes, the copy is forgotten and deleted. This happens even if the
    // window is already gone, so the copy never outlives this callback.
    copy->OnFinished = TMulBlockEvent(this, &m_list, [self](TMulBlock *block) {
        if (self)
            self->m_editing.erase(block);
        delete block;
    });
    (*factory)(frmMain, copy);
}

// A copy that is not in m_editing (cleared by Load or close), or whose entry has been deleted from
// the list (RowOf gives a negative row), only gets a warning. Otherwise a clone of the copy
// replaces the entry, because the editor keeps its own copy. m_editing is repointed at the new
// entry so the next OK replaces it in turn. The replaced row goes into a TEntryCommand so the edit
// can be undone.
void TfrmVerdataEditor::storeEdited(TMulBlock *copy)
{
    const auto it = m_editing.find(copy);
    const int row = it == m_editing.end() ? -1 : m_list->RowOf(it->second);
    if (row < 0) {
        Windowing::ShowWarning(this, QStringLiteral("The edited entry is no longer in the verdata list; the change was not stored."));
        return;
    }
    Attempt(this, [&] {
        std::unique_ptr<TMulBlock> stored(copy->Clone());
        TVerdataRow replaced;
        it->second = &m_list->ReplaceEntry(row, std::move(stored), &replaced);
        m_undoStack->PushDone(new TEntryCommand(this, std::move(replaced)));
    });
}

// No question is asked when there are no changes or the list is empty. Yes saves and passes on the
// save's result, so a cancelled or failed save also stops the caller. No discards, and any other
// answer, such as Cancel, stops.
bool TfrmVerdataEditor::confirmDiscard(const QString &question)
{
    if (!m_modified || m_list->Count() == 0)
        return true;
    switch (Windowing::MessageBox(this, Windowing::TMessageKind::Confirmation, question, Windowing::TMessageButtons::SaveDiscardCancel)) {
    case Windowing::TMessageResult::Yes:
        return Save1Click();
    case Windowing::TMessageResult::No:
        return true;
    default:
        return false;
    }
}

// If loading fails, the current list, undo history, open edits and last path are kept. On success,
// open entry editors lose their link to the list, so their OK only warns. The undo history is
// dropped and the window counts as unmodified.
void TfrmVerdataEditor::Load1Click()
{
    if (!confirmDiscard(QStringLiteral("The verdata list has unsaved changes. Save them before loading another file?")))
        return;
    const QString path =
        Windowing::OpenFileName(this, QStringLiteral("Load"), mulFilter(), QStringLiteral("*.mul"), Windowing::TFileFolder::Verdata);
    if (path.isEmpty())
        return;
    int unknown = 0;
    QList<TVerdataSkippedEntry> withoutData;
    const bool loaded = Attempt(this, [&] { unknown = m_list->Load(path, MainProgress(), &withoutData); });
    ResetMainProgress();
    if (!loaded)
        return;
    m_editing.clear();
    lbContent->clear();
    lbContent->Refresh();
    m_lastPath = path;
    m_undoStack->clear();
    setModified(false);

    // Each skipped entry is listed by kind, file ID and block ID in upper-case hex. A block ID of
    // 255, for example, shows as "$FF".
    QStringList dropped;
    for (const TVerdataSkippedEntry &e : withoutData)
        dropped << QStringLiteral("%1 (file ID %2) block $%3")
                       .arg(kindName(e.FileID))
                       .arg(e.FileID)
                       .arg(QString::number(e.BlockID, 16).toUpper());
    lblInfo->setText(dropped.isEmpty() ? QString()
                                       : QStringLiteral("Left out for carrying no data: %1.").arg(dropped.join(QStringLiteral("; "))));
    lblInfo->setVisible(!dropped.isEmpty());
    // Unknown entries are not kept in the list, so the warning says a save would drop them.
    if (unknown > 0)
        Windowing::ShowWarning(
            this, QStringLiteral("There were %1 unknown entries. These entries will get lost if you save the verdata!").arg(unknown));
}

// Every save asks for a name, starting from the last loaded or saved path, with "mul" as the
// extension CompletedSaveName completes. An empty name means cancelled and returns false.
// cleanChanged fires only when the clean state changes, so the modified flag is also reset
// directly.
bool TfrmVerdataEditor::Save1Click()
{
    const QString path = CompletedSaveName(
        this, Windowing::SaveFileName(this, QStringLiteral("Save"), mulFilter(), m_lastPath, Windowing::TFileFolder::Verdata),
        QStringLiteral("mul"));
    if (path.isEmpty())
        return false;
    const bool saved = Attempt(this, [&] { m_list->Save(path, MainProgress()); });
    ResetMainProgress();
    if (!saved)
        return false;
    m_lastPath = path;
    m_undoStack->setClean();
    setModified(false);
    return true;
}

// The patcher export asks for a name first and then for ConfirmPatcherForEditorClient. Declining
// either stops it before anything is written.
void TfrmVerdataEditor::ExportSFXClick()
{
    const QString path =
        CompletedSaveName(this,
                          Windowing::SaveFileName(this, QStringLiteral("Export as Patcher"), QStringLiteral("Executable (*.exe)"),
                                                  QStringLiteral("Patcher.exe"), Windowing::TFileFolder::Patchers),
                          QStringLiteral("exe"));
    if (path.isEmpty() || !ConfirmPatcherForEditorClient(this))
        return;
    Attempt(this, [&] { m_list->ExportPatchProgram(path, MainProgress()); });
    ResetMainProgress();
}

// A patch needs the folder of the loaded client, and it is refused without one. The Windows target
// goes through CompletedSaveName with "exe". The Linux target takes the dialog's name as chosen,
// defaulting to "patch". The summary message appears only when the export succeeded.
void TfrmVerdataEditor::ExportPatchClick(TPatchTarget target)
{
    const QString client = EditorClientFolder();
    if (client.isEmpty()) {
        Windowing::ShowError(this, QStringLiteral("No client is loaded: a patch is made for the client Tessarine works on."));
        return;
    }
    const bool windows = target == TPatchTarget::Windows;
    const QString path =
        windows ? CompletedSaveName(this,
                                    Windowing::SaveFileName(this, QStringLiteral("Export as Patch"), QStringLiteral("Executable (*.exe)"),
                                                            QStringLiteral("Patch.exe"), Windowing::TFileFolder::Patchers),
                                    QStringLiteral("exe"))
                : Windowing::SaveFileName(this, QStringLiteral("Export as Patch"), QStringLiteral("All files (*)"), QStringLiteral("patch"),
                                          Windowing::TFileFolder::Patchers);
    if (path.isEmpty())
        return;
    TPatchSummary summary;
    if (Attempt(this, [&] { summary = m_list->ExportPatch(path, client, target); }))
        Windowing::ShowInformation(this, QStringLiteral("Wrote %1: %2 entries for %3 files of %4.")
                                             .arg(QFileInfo(path).fileName())
                                             .arg(summary.Entries + 0)
                                             .arg(summary.Files)
                                             .arg(QDir::toNativeSeparators(client)));
}

// Rows are collected in selection order and passed to the command as they are. With nothing
// selected, no command is made. Push runs the command's Redo, which takes the rows out of the
// list.
void TfrmVerdataEditor::Delete1Click()
{
    QList<int> rows;
    const QModelIndexList selected = lbContent->selectionModel()->selectedIndexes();
    for (const QModelIndex &index : selected)
        rows << index.row();
    if (rows.isEmpty())
        return;
    m_undoStack->Push(new TRowsCommand(this, QStringLiteral("Delete"), rows, true));
}

// Every list change replayed by a command rebuilds the list box from the list's lines, so the box
// never shows rows the list no longer has.
std::vector<TVerdataRow> TfrmVerdataEditor::takeRows(const QList<int> &rows)
{
    std::vector<TVerdataRow> taken = m_list->Take(rows);
    lbContent->Refresh();
    return taken;
}

void TfrmVerdataEditor::restoreRows(std::vector<TVerdataRow> rows)
{
    m_list->Restore(std::move(rows));
    lbContent->Refresh();
}

// After SwapRow, `other` holds the version that left the list, and other.Row is its row. Editors
// still linked to that version are redirected to the version now in the list, so their next OK
// replaces the right entry.
void TfrmVerdataEditor::swapRow(TVerdataRow &other)
{
    m_list->SwapRow(other);
    // An entry editor open on the row stores into whichever version is in it now.
    for (auto &[copy, entry] : m_editing) {
        if (entry == other.Entry.get())
            entry = &m_list->Entry(other.Row);
    }
}

// Merging opens its own window on the main frame and does not touch this window's list.
void TfrmVerdataEditor::VerdataMerge1Click()
{
    OpenMergeVerdata(frmMain);
}

// Ignoring the event keeps the window open when the user cancels or a save fails. Otherwise the
// open edits, the undo history and then the list are emptied, in that order.
void TfrmVerdataEditor::closeEvent(QCloseEvent *event)
{
    if (!confirmDiscard(QStringLiteral("The verdata list has unsaved changes. Save them before closing?"))) {
        event->ignore();
        return;
    }
    // Entries are freed with the window; editors still open on copies keep
    // their copies, whose OK then has nowhere to go.
    const int count = m_list->Count();
    if (frmMain)
        frmMain->OnProgress(count, 0);
    m_editing.clear();
    // Commands hold entries the list let go; they go with the list.
    m_undoStack->clear();
    m_list->Clear();
    lbContent->clear();
    ResetMainProgress();
    event->accept();
}
