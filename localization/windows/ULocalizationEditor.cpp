// The localization editor window: its menus, list commands, finding, saving and the close question.
#include "ULocalizationEditor.h"

#include "ULocalizationEntryEditor.h"
#include "ULocalizationModel.h"
#include "ULocalizationView.h"
#include "UMulError.h"
#include "UUndoStack.h"
#include "UWindowing.h"

#include <QCloseEvent>
#include <QEventLoop>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QVBoxLayout>
#include <tuple>

using namespace Windowing;

namespace {

// The window title when no file is named; updateCaption() adds the file's name after it.
const QString Caption = QStringLiteral("Localization Editor");
const QString FileFilter = QStringLiteral("Localization Files (Cliloc.*);;All files (*)");
// Appended with a dot to a save path that has no suffix, so "Cliloc" is saved as "Cliloc.enu".
const QString DefaultSuffix = QStringLiteral("enu");
// A file full of undecodable texts would otherwise fill the screen.
constexpr int ShownWarnings = 10;

// Keeps the first ShownWarnings lines and sums up the rest. For example, 25 warnings give 10 lines
// and then "... and 15 more of the same kind.".
QString warningText(const QStringList &warnings)
{
    QStringList shown = warnings.mid(0, ShownWarnings);
    if (warnings.size() > ShownWarnings)
        shown << QStringLiteral("... and %1 more of the same kind.").arg(warnings.size() - ShownWarnings);
    return shown.join(u'\n');
}

} // namespace

// Commands replay on the window that owns the list, which also owns the
// stack: they never outlive it.
class TLocalizationCommand : public TUndoCommand
{
public:
    // The helpers forward to the editor's private editing steps, since this class is its friend.
    // Every command in this file is built on the window that owns the list: owner(), or `this`
    // when that window is not a search result.
    TLocalizationCommand(TfrmLocalizationEditor *editor, const QString &text)
        : TUndoCommand(text)
        , m_editor(editor)
    {
    }

protected:
    void put(int index, const TLocalizationEntryRef &entry, TfrmLocalizationEditor *results, int resultsIndex)
    {
        m_editor->putEntry(index, entry, results, resultsIndex);
    }
    void take(const TLocalizationEntryRef &entry) { m_editor->takeEntry(entry); }
    void change(const TLocalizationEntryRef &entry, const TLocalizationEntry &to) { m_editor->changeEntry(entry, to); }
    void order(const QList<TLocalizationEntryRef> &entries) { m_editor->setOrder(entries); }
    // Redo of a sort simply sorts again, on the owner's model.
    void sort() { m_editor->m_model->SortByNumber(); }

    TfrmLocalizationEditor *m_editor;
};

namespace {

// The size that Bytes() reports for one entry: the object itself plus two bytes for each QChar of
// maxTextLength().
qint64 entryBytes(const TLocalizationEntry &entry)
{
    return qint64(sizeof(TLocalizationEntry)) + entry.maxTextLength() * qint64(sizeof(QChar));
}

// Adds `entry` (or, with `remove`, takes it away); the entry object itself is
// kept, so that an edit recorded later still finds it after an undo and redo.
class TInsertCommand : public TLocalizationCommand
{
public:
    // `results`: the search-results window the user acted in, if any, where
    // the entry goes back to `resultsIndex` while that window is open.
    TInsertCommand(TfrmLocalizationEditor *editor, const QString &text, int index, TLocalizationEntryRef entry,
                   TfrmLocalizationEditor *results, int resultsIndex, bool remove)
        : TLocalizationCommand(editor, text)
        , m_entry(std::move(entry))
        , m_index(index)
        , m_results(results)
        , m_resultsIndex(resultsIndex)
        , m_remove(remove)
    {
    }
    // The command's own size plus the one entry it keeps alive.
    qint64 Bytes() const override { return qint64(sizeof(*this)) + entryBytes(*m_entry); }

protected:
    // Undo does the opposite of Redo. For a delete (m_remove true), Redo takes the entry away and
    // Undo puts it back at m_index; for an insert it is the other way round.
    void Undo() override { apply(!m_remove); }
    void Redo() override { apply(m_remove); }

private:
    void apply(bool remove);

    TLocalizationEntryRef m_entry;
    // The position in the owner's list where the entry is put back.
    int m_index;
    // A guarded pointer: it becomes null once the results window closes, and then putEntry() puts
    // the entry only into the owner.
    QPointer<TfrmLocalizationEditor> m_results;
    // The entry's position in the results window's own list. It is used only while that window is
    // still open.
    int m_resultsIndex;
    bool m_remove;
};

class TEditCommand : public TLocalizationCommand
{
public:
    // m_before and m_after are full copies of the entry. They differ only in the new number and
    // text, so undo and redo each write a complete value back.
    TEditCommand(TfrmLocalizationEditor *editor, TLocalizationEntryRef entry, qint32 number, const QString &text)
        : TLocalizationCommand(editor, QStringLiteral("Edit Entry"))
        , m_entry(std::move(entry))
        , m_before(*m_entry)
        , m_after(*m_entry)
    {
        m_after.Number = number;
        m_after.setText(text);
    }
    // Both copies are counted, because the command holds two full entries.
    qint64 Bytes() const override { return qint64(sizeof(*this)) + entryBytes(m_before) + entryBytes(m_after); }

protected:
    void Undo() override;
    void Redo() override;

private:
    TLocalizationEntryRef m_entry;
    TLocalizationEntry m_before;
    TLocalizationEntry m_after;
};

// Keeps the order before sorting; sorting again is stable, so redo needs no
// record of the order after.
class TSortCommand : public TLocalizationCommand
{
public:
    // `before` is a copy of the list of entry references. The entries themselves are shared with
    // the list, not copied.
    TSortCommand(TfrmLocalizationEditor *editor, QList<TLocalizationEntryRef> before)
        : TLocalizationCommand(editor, QStringLiteral("Sort Entries"))
        , m_before(std::move(before))
    {
    }
    qint64 Bytes() const override { return qint64(sizeof(*this)) + m_before.size() * qint64(sizeof(TLocalizationEntryRef)); }

protected:
    void Undo() override;
    void Redo() override;

private:
    QList<TLocalizationEntryRef> m_before;
};

} // namespace

TfrmLocalizationEditor::TfrmLocalizationEditor(QWidget *parent)
    : QMainWindow(parent)
{
    setObjectName(QStringLiteral("frmLocalizationEditor"));
    // The stack is a child of this window, so it lives exactly as long as the list its commands
    // change.
    m_undoStack = new TUndoStack(this);
    // The list's own flag follows the stack, so that undoing back to the
    // last save leaves nothing unsaved.
    connect(m_undoStack, &QUndoStack::cleanChanged, this, [this](bool clean) { m_list.setModified(!clean); });
    // m_undoStack must be set before createGui(), since createMenus() builds the undo actions from
    // it.
    createGui();
    updateCaption();
}

// A results window has no stack of its own and uses the searched window's stack. It registers
// itself in searched->m_results so that the owner's editing steps also reach the rows shown here.
TfrmLocalizationEditor::TfrmLocalizationEditor(TfrmLocalizationEditor *searched, QList<TLocalizationEntryRef> found)
    : QMainWindow(searched, Qt::Window)
    , m_searched(searched)
    , m_undoStack(searched->m_undoStack)
{
    setObjectName(QStringLiteral("frmSearchResults"));
    searched->m_results = this;
    createGui();
    // Reload() wraps the assignment so the model is reset around the new contents.
    m_model->Reload([&] { m_list.assign(std::move(found)); });
    // The File menu is hidden, because the results window has nothing of its own to open or save.
    tbmFile->menuAction()->setVisible(false);
    setWindowTitle(QStringLiteral("Search Results"));
    // At least 500 x 350, and never smaller than the searched window.
    resize(searched->size().expandedTo(QSize(500, 350)));
    // Over the searched window, where the user was looking.
    move(searched->mapToGlobal(QPoint(30, 30)));
}

TfrmLocalizationEditor::~TfrmLocalizationEditor()
{
    // The view goes before the list its model shows.
    delete vstEntries;
    vstEntries = nullptr;
}

void TfrmLocalizationEditor::createGui()
{
    createMenus();

    auto *central = new QWidget(this);
    auto *layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);

    auto *filterRow = new QHBoxLayout;
    filterRow->setContentsMargins(4, 2, 4, 0);
    auto *lblFilter = new QLabel(QStringLiteral("&Filter:"), central);
    edFilter = new QLineEdit(central);
    edFilter->setObjectName(QStringLiteral("edFilter"));
    edFilter->setPlaceholderText(QStringLiteral("Entry# or text"));
    edFilter->setClearButtonEnabled(true);
    lblFilter->setBuddy(edFilter);
    filterRow->addWidget(lblFilter);
    filterRow->addWidget(edFilter, 1);
    layout->addLayout(filterRow);

    m_model = new TLocalizationModel(&m_list, this);
    vstEntries = new TLocalizationView(central);
    vstEntries->setObjectName(QStringLiteral("vstEntries"));
    vstEntries->SetEntryModel(m_model);
    layout->addWidget(vstEntries, 1);
    setCentralWidget(central);

    lblCount = new QLabel(this);
    lblCount->setObjectName(QStringLiteral("lblCount"));
    statusBar()->addWidget(lblCount);
    statusBar()->setSizeGripEnabled(false);

    // The selected entry is remembered by its object before the filter changes. It is then
    // selected again at whatever row it now has.
    connect(edFilter, &QLineEdit::textChanged, this, [this](const QString &text) {
        const int row = vstEntries->SelectedRow();
        const TLocalizationEntry *selected = row >= 0 ? m_model->EntryAt(row).get() : nullptr;
        m_model->SetFilterText(text);
        if (selected)
            vstEntries->SelectRow(m_model->RowOf(m_list.indexOf(selected)));
    });
    connect(vstEntries, &TLocalizationView::ActivatedRow, this, [this](int row) { editRow(row); });
    connect(vstEntries, &TLocalizationView::EntryDropped, this, &TfrmLocalizationEditor::entryDropped);
    // pmEntryPopup() is called directly so the item states match the current selection before the
    // menu shows.
    connect(vstEntries, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        pmEntryPopup();
        pmEntry->popup(vstEntries->viewport()->mapToGlobal(pos));
    });
    // The count label follows every change to the model's rows.
    connect(m_model, &QAbstractItemModel::modelReset, this, &TfrmLocalizationEditor::updateCount);
    connect(m_model, &QAbstractItemModel::rowsInserted, this, &TfrmLocalizationEditor::updateCount);
    connect(m_model, &QAbstractItemModel::rowsRemoved, this, &TfrmLocalizationEditor::updateCount);
    updateCount();
    resize(600, 450);
}

void TfrmLocalizationEditor::createMenus()
{
    // Each item is connected to a handler. Only items that have a shortcut are also added to the
    // window, so their keys work while the focus is inside it.
    auto addItem = [this](QMenu *menu, const QString &name, const QString &caption, void (TfrmLocalizationEditor::*handler)(),
                          const QKeySequence &shortcut = {}) {
        QAction *action = menu->addAction(caption);
        action->setObjectName(name);
        if (!shortcut.isEmpty()) {
            action->setShortcut(shortcut);
            // Several editors live in one frame: a key acts on the one that has the focus.
            action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
            addAction(action);
        }
        connect(action, &QAction::triggered, this, handler);
        return action;
    };

    tbmFile = menuBar()->addMenu(QStringLiteral("File"));
    tbmFile->setObjectName(QStringLiteral("tbmFile"));
    Open1 = addItem(tbmFile, QStringLiteral("Open1"), QStringLiteral("&Open"), &TfrmLocalizationEditor::Open1Click, QKeySequence::Open);
    Save1 = addItem(tbmFile, QStringLiteral("Save1"), QStringLiteral("&Save"), &TfrmLocalizationEditor::Save1Click, QKeySequence::Save);
    // updateCaption() enables Save once the list has a file name.
    Save1->setEnabled(false);
    SaveAs1 = addItem(tbmFile, QStringLiteral("SaveAs1"), QStringLiteral("Save &As ..."), &TfrmLocalizationEditor::SaveAs1Click);

    tbmEdit = menuBar()->addMenu(QStringLiteral("Edit"));
    tbmEdit->setObjectName(QStringLiteral("tbmEdit"));
    std::tie(tbiUndo, tbiRedo) = Windowing::AddUndoActions(this, m_undoStack, QStringLiteral("tbi"), tbmEdit);
    tbmEdit->addSeparator();
    AppendEntry1 =
        addItem(tbmEdit, QStringLiteral("AppendEntry1"), QStringLiteral("Append Entry"), &TfrmLocalizationEditor::AppendEntry1Click);
    SortEntries1 =
        addItem(tbmEdit, QStringLiteral("SortEntries1"), QStringLiteral("Sort Entries"), &TfrmLocalizationEditor::SortEntries1Click);

    tbmFind = menuBar()->addMenu(QStringLiteral("Find"));
    tbmFind->setObjectName(QStringLiteral("tbmFind"));
    GotoEntry1 = addItem(tbmFind, QStringLiteral("GotoEntry1"), QStringLiteral("Goto Entry#"), &TfrmLocalizationEditor::GotoEntry1Click,
                         QKeySequence(Qt::CTRL | Qt::Key_G));
    SearchText1 = addItem(tbmFind, QStringLiteral("SearchText1"), QStringLiteral("Search Text"), &TfrmLocalizationEditor::SearchText1Click,
                          QKeySequence::Find);

    pmEntry = new QMenu(this);
    pmEntry->setObjectName(QStringLiteral("pmEntry"));
    CopyNumber1 = addItem(pmEntry, QStringLiteral("CopyNumber1"), QStringLiteral("Copy Number"), &TfrmLocalizationEditor::CopyNumber1Click);
    CopyText1 = addItem(pmEntry, QStringLiteral("CopyText1"), QStringLiteral("Copy Text"), &TfrmLocalizationEditor::CopyText1Click);
    pmEntry->addSeparator();
    AddEntry1 = addItem(pmEntry, QStringLiteral("AddEntry1"), QStringLiteral("Add Entry"), &TfrmLocalizationEditor::AddEntry1Click);
    DeleteEntry1 = addItem(pmEntry, QStringLiteral("DeleteEntry1"), QStringLiteral("Delete Entry"),
                           &TfrmLocalizationEditor::DeleteEntry1Click, QKeySequence::Delete);
    connect(pmEntry, &QMenu::aboutToShow, this, &TfrmLocalizationEditor::pmEntryPopup);
}

// Only EMulError and std::exception are caught here; anything else still propagates to the caller.
template <typename F> bool TfrmLocalizationEditor::guarded(F &&action)
{
    try {
        action();
        return true;
    } catch (const EMulError &e) {
        ShowError(this, e.message());
    } catch (const std::exception &e) {
        ShowError(this, QString::fromLocal8Bit(e.what()));
    }
    return false;
}

void TfrmLocalizationEditor::updateCaption()
{
    // Search results keep their fixed title and have no Save item to update.
    if (IsSearchResults())
        return;
    const QString name = m_list.fileName();
    setWindowTitle(name.isEmpty() ? Caption : Caption + QStringLiteral(" - ") + QFileInfo(name).fileName());
    Save1->setEnabled(!name.isEmpty());
}

void TfrmLocalizationEditor::updateCount()
{
    const int shown = m_model->rowCount();
    const int all = m_list.count();
    // For example, a filter that leaves 12 of 300 entries gives "12 of 300 entries".
    lblCount->setText(shown == all ? QStringLiteral("%1 entries").arg(all) : QStringLiteral("%1 of %2 entries").arg(shown).arg(all));
}

bool TfrmLocalizationEditor::IsModified() const
{
    return m_list.isModified();
}

bool TfrmLocalizationEditor::OpenFile(const QString &path)
{
    // The file is loaded into a separate list, so a failed load leaves the current list and its
    // undo history untouched.
    TLocalizationList loaded;
    QStringList warnings;
    if (!guarded([&] { warnings = loaded.load(path); }))
        return false;
    m_model->Reload([&] { m_list = std::move(loaded); });
    // The old commands refer to entries of the replaced list, so the stack is emptied. The
    // modified flag is then reset directly as well.
    m_undoStack->clear();
    m_list.setModified(false);
    updateCaption();
    if (!warnings.isEmpty())
        ShowWarning(this, warningText(warnings));
    return true;
}

bool TfrmLocalizationEditor::SaveFile(const QString &path)
{
    return saveTo(path);
}

bool TfrmLocalizationEditor::saveTo(const QString &path)
{
    if (!guarded([&] { m_list.save(path); }))
        return false;
    // Marking the stack clean clears the list's flag through cleanChanged. A later undo past this
    // point marks the list modified again.
    m_undoStack->setClean();
    updateCaption();
    return true;
}

// Returns true when the caller may go on (the changes were saved or discarded). It returns false
// on Cancel, on a cancelled Save As dialog, or on a failed save.
bool TfrmLocalizationEditor::askSaveChanges()
{
    const QString name = m_list.fileName();
    const QString text = name.isEmpty() ? QStringLiteral("The new localization list has unsaved changes. Save them?")
                                        : QStringLiteral("%1 has unsaved changes. Save them?").arg(QFileInfo(name).fileName());
    switch (MessageBox(this, TMessageKind::Confirmation, text, TMessageButtons::SaveDiscardCancel)) {
    case TMessageResult::Yes: {
        if (!name.isEmpty())
            return saveTo(name);
        const QString path =
            SaveFileName(this, QStringLiteral("Save As"), FileFilter, QStringLiteral("Cliloc.enu"), TFileFolder::Localization);
        // An empty path means the dialog was cancelled, and that counts as Cancel.
        return !path.isEmpty() && saveTo(QFileInfo(path).suffix().isEmpty() ? path + u'.' + DefaultSuffix : path);
    }
    case TMessageResult::No:
        return true;
    default:
        return false;
    }
}

void TfrmLocalizationEditor::Open1Click()
{
    // Unsaved changes are offered for saving first; cancelling that question stops the open.
    if (IsModified() && !askSaveChanges())
        return;
    // The dialog starts at the current file, or at the "Cliloc.*" pattern for an unnamed list.
    const QString initial = m_list.fileName().isEmpty() ? QStringLiteral("Cliloc.*") : m_list.fileName();
    const QString path = OpenFileName(this, QStringLiteral("Open"), FileFilter, initial, TFileFolder::Localization);
    if (!path.isEmpty())
        OpenFile(path);
}

void TfrmLocalizationEditor::Save1Click()
{
    // An unnamed list has no place to save yet, so it goes through Save As.
    if (m_list.fileName().isEmpty())
        SaveAs1Click();
    else
        saveTo(m_list.fileName());
}

void TfrmLocalizationEditor::SaveAs1Click()
{
    const QString initial = m_list.fileName().isEmpty() ? QStringLiteral("Cliloc.enu") : m_list.fileName();
    QString path = SaveFileName(this, QStringLiteral("Save As"), FileFilter, initial, TFileFolder::Localization);
    if (path.isEmpty())
        return;
    // For example, "MyFile" becomes "MyFile.enu", while "Cliloc.deu" is kept as it is.
    if (QFileInfo(path).suffix().isEmpty())
        path += u'.' + DefaultSuffix;
    saveTo(path);
}

void TfrmLocalizationEditor::GotoEntry1Click()
{
    QString answer;
    if (!InputQuery(this, QStringLiteral("Goto Entry#"), QStringLiteral("Which Entry# do you want to go to?"), answer) || answer.isEmpty())
        return;
    bool ok = false;
    // Spaces around the number are allowed: " 42 " finds entry 42.
    const qint32 number = answer.trimmed().toInt(&ok);
    if (!ok) {
        ShowError(this, QStringLiteral("'%1' is not a valid integer value").arg(answer));
        return;
    }
    // Numbers of zero or below, and an empty list, are ignored without a message.
    if (number <= 0 || m_list.count() == 0)
        return;
    vstEntries->clearSelection();
    const int index = m_list.findNumber(number);
    if (index < 0) {
        ShowInformation(this, QStringLiteral("Nothing found."));
        return;
    }
    // An entry the filter hides is shown by clearing the filter.
    if (m_model->RowOf(index) < 0)
        edFilter->clear();
    // RowOf() is asked again, since clearing the filter changed the rows.
    vstEntries->SelectRow(m_model->RowOf(index));
    vstEntries->setFocus();
}

void TfrmLocalizationEditor::SearchText1Click()
{
    QString text;
    if (!InputQuery(this, QStringLiteral("Search Text"), QStringLiteral("What text do you wish to search for?"), text) || text.isEmpty() ||
        m_list.count() == 0)
        return;
    // The results window is application-modal and deletes itself on close. The local event loop
    // runs until it is destroyed, so this call returns only after the results are closed.
    QPointer<TfrmLocalizationEditor> results = new TfrmLocalizationEditor(this, m_list.searchText(text));
    results->setAttribute(Qt::WA_DeleteOnClose);
    results->setWindowModality(Qt::ApplicationModal);
    QEventLoop loop;
    connect(results, &QObject::destroyed, &loop, &QEventLoop::quit);
    results->show();
    loop.exec();
}

void TfrmLocalizationEditor::CopyNumber1Click()
{
    const int row = vstEntries->SelectedRow();
    if (row >= 0)
        SetClipboardText(QString::number(m_model->EntryAt(row)->Number));
}

void TfrmLocalizationEditor::CopyText1Click()
{
    const int row = vstEntries->SelectedRow();
    if (row >= 0)
        SetClipboardText(m_model->EntryAt(row)->text());
}

void TfrmLocalizationEditor::pmEntryPopup()
{
    // Add Entry stays enabled, since it also works with no selection and then appends. Disabling
    // Delete also turns off its Delete key.
    const bool selected = vstEntries->SelectedRow() >= 0;
    CopyNumber1->setEnabled(selected);
    CopyText1->setEnabled(selected);
    DeleteEntry1->setEnabled(selected);
}

// In the owner window, the entry goes to `index` in its own list. In a results window it goes into
// the owner's list just after the entry that precedes it in the results. For example, with results
// [A, C], A at 5 and C at 9 in the owner, an insert at results index 1 lands at owner index 6.
// Index 0 or the end of the results appends to the owner's list.
int TfrmLocalizationEditor::insertNew(int index, const TLocalizationEntry &entry, const QString &action)
{
    auto ref = std::make_shared<TLocalizationEntry>(entry);
    int at = index;
    int resultsIndex = -1;
    TfrmLocalizationEditor *results = nullptr;
    if (TfrmLocalizationEditor *searched = m_searched.data()) {
        // After the searched entry that precedes it here; appended here, appended there.
        at = searched->m_list.count();
        if (index > 0 && index < m_list.count()) {
            const int before = searched->m_list.indexOf(m_list.at(index - 1).get());
            if (before >= 0)
                at = before + 1;
        }
        resultsIndex = index;
        results = this;
    }
    // The command goes to the owner. Only a results window passes itself and `index`, so the entry
    // also appears there.
    m_undoStack->Push(new TInsertCommand(owner(), action, at, ref, results, resultsIndex, false));
    const int row = m_model->RowOf(m_list.indexOf(ref.get()));
    vstEntries->SelectRow(row);
    return row;
}

void TfrmLocalizationEditor::AddEntry1Click()
{
    const int row = vstEntries->SelectedRow();
    // ListIndex() maps the filtered row to its list position; the new entry goes just after the
    // selected one.
    const int index = row >= 0 ? m_model->ListIndex(row) + 1 : m_list.count();
    // When the filter hides the new entry its row is negative, and editRow() then does nothing.
    editRow(insertNew(index, TLocalizationEntry(), QStringLiteral("Add Entry")));
}

void TfrmLocalizationEditor::AppendEntry1Click()
{
    editRow(insertNew(m_list.count(), TLocalizationEntry(), QStringLiteral("Append Entry")));
}

void TfrmLocalizationEditor::DeleteEntry1Click()
{
    const int row = vstEntries->SelectedRow();
    if (row < 0)
        return;
    const TLocalizationEntryRef entry = m_model->EntryAt(row);
    TfrmLocalizationEditor *list = owner();
    // The owner's index is kept for putting the entry back on undo. A results window also passes
    // its own index so the row comes back there too.
    m_undoStack->Push(new TInsertCommand(list, QStringLiteral("Delete Entry"), list->m_list.indexOf(entry.get()), entry,
                                         m_searched ? this : nullptr, m_list.indexOf(entry.get()), true));
    // The next entry takes the place, so that pressing Delete again goes on.
    vstEntries->SelectRow(std::min(row, m_model->rowCount() - 1));
}

void TfrmLocalizationEditor::SortEntries1Click()
{
    const int row = vstEntries->SelectedRow();
    const TLocalizationEntry *selected = row >= 0 ? m_model->EntryAt(row).get() : nullptr;
    // Sorting search results only orders the view: nothing there is saved.
    if (IsSearchResults())
        m_model->SortByNumber();
    else
        m_undoStack->Push(new TSortCommand(this, m_list.entries()));
    if (selected)
        vstEntries->SelectRow(m_model->RowOf(m_list.indexOf(selected)));
}

void TfrmLocalizationEditor::vstEntriesDblClick()
{
    editRow(vstEntries->SelectedRow());
}

void TfrmLocalizationEditor::editRow(int row)
{
    // Guards against -1 from an empty selection or a new entry hidden by the filter.
    if (row < 0 || row >= m_model->rowCount())
        return;
    const TLocalizationEntryRef entry = m_model->EntryAt(row);
    TfrmLocalizationEntryEditor dialog(entry->Number, entry->text(), this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // An unchanged dialog pushes nothing, so no empty step appears in the undo history.
    if (dialog.Number() == entry->Number && dialog.Text() == entry->text())
        return;
    m_undoStack->Push(new TEditCommand(owner(), entry, dialog.Number(), dialog.Text()));
}

void TfrmLocalizationEditor::entryDropped(const TLocalizationEntry &entry)
{
    // A copy of the dropped entry is always appended at the end.
    insertNew(m_list.count(), entry, QStringLiteral("Drop Entry"));
    vstEntries->setFocus();
}

void TfrmLocalizationEditor::putEntry(int index, const TLocalizationEntryRef &entry, TfrmLocalizationEditor *results, int resultsIndex)
{
    m_model->InsertEntry(index, entry);
    // Only into the results window it was taken from, never a later one.
    if (results && results == m_results.data())
        results->m_model->InsertEntry(resultsIndex, entry);
}

void TfrmLocalizationEditor::takeEntry(const TLocalizationEntryRef &entry)
{
    // The entry is found by its object, so the right one is removed even after sorting or earlier
    // edits.
    m_model->RemoveEntry(m_list.indexOf(entry.get()));
    if (TfrmLocalizationEditor *results = m_results.data())
        results->m_model->RemoveEntry(results->m_list.indexOf(entry.get()));
}

void TfrmLocalizationEditor::changeEntry(const TLocalizationEntryRef &entry, const TLocalizationEntry &to)
{
    const int index = m_list.indexOf(entry.get());
    // An entry no longer in the list is left alone.
    if (index < 0)
        return;
    // The new value is written into the list at the entry's position; the results see it through
    // the shared object.
    m_list.setEntry(index, to);
    m_model->EntryChanged(index);
    // The results share the entry object: they only need to redraw it.
    if (TfrmLocalizationEditor *results = m_results.data()) {
        const int shown = results->m_list.indexOf(entry.get());
        if (shown >= 0)
            results->m_model->EntryChanged(shown);
    }
}

void TfrmLocalizationEditor::setOrder(const QList<TLocalizationEntryRef> &order)
{
    // Reload() resets the model around the new order. The list is then marked modified, since the
    // order is part of what gets saved.
    m_model->Reload([&] {
        m_list.assign(order);
        m_list.setModified(true);
    });
}

void TInsertCommand::apply(bool remove)
{
    // The results window is passed as it is now: null once it has closed.
    if (remove)
        take(m_entry);
    else
        put(m_index, m_entry, m_results.data(), m_resultsIndex);
}

void TEditCommand::Undo()
{
    change(m_entry, m_before);
}

void TEditCommand::Redo()
{
    change(m_entry, m_after);
}

void TSortCommand::Undo()
{
    // Undo restores the exact order from before the sort.
    order(m_before);
}

void TSortCommand::Redo()
{
    // Redo sorts again; because the sort is stable, it gives the same order as the first time.
    sort();
}

void TfrmLocalizationEditor::keyPressEvent(QKeyEvent *event)
{
    // Escape closes the search results, as it would a dialog.
    if (IsSearchResults() && event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        close();
        return;
    }
    QMainWindow::keyPressEvent(event);
}

void TfrmLocalizationEditor::closeEvent(QCloseEvent *event)
{
    // Search results hold nothing of their own: their changes are already in the searched list.
    if (!IsSearchResults() && IsModified() && !askSaveChanges()) {
        event->ignore();
        return;
    }
    event->accept();
}
