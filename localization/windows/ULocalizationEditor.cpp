// The localization editor window: its menus, list commands, finding, saving and the close question.
#include "ULocalizationEditor.h"

#include "ULocalizationEntryEditor.h"
#include "ULocalizationModel.h"
#include "ULocalizationView.h"
#include "UMulError.h"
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

using namespace Windowing;

namespace {

const QString Caption = QStringLiteral("Localization Editor");
const QString FileFilter = QStringLiteral("Localization Files (Cliloc.*);;All files (*)");
const QString DefaultSuffix = QStringLiteral("enu");
// A file full of undecodable texts would otherwise fill the screen.
constexpr int ShownWarnings = 10;

QString warningText(const QStringList &warnings)
{
    QStringList shown = warnings.mid(0, ShownWarnings);
    if (warnings.size() > ShownWarnings)
        shown << QStringLiteral("... and %1 more of the same kind.").arg(warnings.size() - ShownWarnings);
    return shown.join(u'\n');
}

} // namespace

TfrmLocalizationEditor::TfrmLocalizationEditor(QWidget *parent)
    : QMainWindow(parent)
{
    setObjectName(QStringLiteral("frmLocalizationEditor"));
    createGui();
    updateCaption();
}

TfrmLocalizationEditor::TfrmLocalizationEditor(TfrmLocalizationEditor *searched, QList<TLocalizationEntryRef> found)
    : QMainWindow(searched, Qt::Window)
    , m_searched(searched)
{
    setObjectName(QStringLiteral("frmSearchResults"));
    createGui();
    m_model->Reload([&] { m_list.assign(std::move(found)); });
    tbmFile->menuAction()->setVisible(false);
    setWindowTitle(QStringLiteral("Search Results"));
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

    connect(edFilter, &QLineEdit::textChanged, this, [this](const QString &text) {
        const int row = vstEntries->SelectedRow();
        const TLocalizationEntry *selected = row >= 0 ? m_model->EntryAt(row).get() : nullptr;
        m_model->SetFilterText(text);
        if (selected)
            vstEntries->SelectRow(m_model->RowOf(m_list.indexOf(selected)));
    });
    connect(vstEntries, &TLocalizationView::ActivatedRow, this, [this](int row) { editRow(row); });
    connect(vstEntries, &TLocalizationView::EntryDropped, this, &TfrmLocalizationEditor::entryDropped);
    connect(vstEntries, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        pmEntryPopup();
        pmEntry->popup(vstEntries->viewport()->mapToGlobal(pos));
    });
    connect(m_model, &QAbstractItemModel::modelReset, this, &TfrmLocalizationEditor::updateCount);
    connect(m_model, &QAbstractItemModel::rowsInserted, this, &TfrmLocalizationEditor::updateCount);
    connect(m_model, &QAbstractItemModel::rowsRemoved, this, &TfrmLocalizationEditor::updateCount);
    updateCount();
    resize(600, 450);
}

void TfrmLocalizationEditor::createMenus()
{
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
    Save1->setEnabled(false);
    SaveAs1 = addItem(tbmFile, QStringLiteral("SaveAs1"), QStringLiteral("Save &As ..."), &TfrmLocalizationEditor::SaveAs1Click);

    tbmEdit = menuBar()->addMenu(QStringLiteral("Edit"));
    tbmEdit->setObjectName(QStringLiteral("tbmEdit"));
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
    lblCount->setText(shown == all ? QStringLiteral("%1 entries").arg(all) : QStringLiteral("%1 of %2 entries").arg(shown).arg(all));
}

bool TfrmLocalizationEditor::OpenFile(const QString &path)
{
    TLocalizationList loaded;
    QStringList warnings;
    if (!guarded([&] { warnings = loaded.load(path); }))
        return false;
    m_model->Reload([&] { m_list = std::move(loaded); });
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
    updateCaption();
    return true;
}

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
    if (m_list.isModified() && !askSaveChanges())
        return;
    const QString initial = m_list.fileName().isEmpty() ? QStringLiteral("Cliloc.*") : m_list.fileName();
    const QString path = OpenFileName(this, QStringLiteral("Open"), FileFilter, initial, TFileFolder::Localization);
    if (!path.isEmpty())
        OpenFile(path);
}

void TfrmLocalizationEditor::Save1Click()
{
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
    const qint32 number = answer.trimmed().toInt(&ok);
    if (!ok) {
        ShowError(this, QStringLiteral("'%1' is not a valid integer value").arg(answer));
        return;
    }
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
    vstEntries->SelectRow(m_model->RowOf(index));
    vstEntries->setFocus();
}

void TfrmLocalizationEditor::SearchText1Click()
{
    QString text;
    if (!InputQuery(this, QStringLiteral("Search Text"), QStringLiteral("What text do you wish to search for?"), text) || text.isEmpty() ||
        m_list.count() == 0)
        return;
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
        SetClipboardText(m_model->EntryAt(row)->Text);
}

void TfrmLocalizationEditor::pmEntryPopup()
{
    const bool selected = vstEntries->SelectedRow() >= 0;
    CopyNumber1->setEnabled(selected);
    CopyText1->setEnabled(selected);
    DeleteEntry1->setEnabled(selected);
}

int TfrmLocalizationEditor::insertNew(int index, const TLocalizationEntry &entry)
{
    auto ref = std::make_shared<TLocalizationEntry>(entry);
    if (TfrmLocalizationEditor *searched = m_searched.data()) {
        // After the searched entry that precedes it here; appended here, appended there.
        int at = searched->m_list.count();
        if (index > 0 && index < m_list.count()) {
            const int before = searched->m_list.indexOf(m_list.at(index - 1).get());
            if (before >= 0)
                at = before + 1;
        }
        searched->m_model->InsertEntry(at, ref);
    }
    const int row = m_model->InsertEntry(index, ref);
    vstEntries->SelectRow(row);
    return row;
}

void TfrmLocalizationEditor::AddEntry1Click()
{
    const int row = vstEntries->SelectedRow();
    const int index = row >= 0 ? m_model->ListIndex(row) + 1 : m_list.count();
    editRow(insertNew(index, TLocalizationEntry()));
}

void TfrmLocalizationEditor::AppendEntry1Click()
{
    editRow(insertNew(m_list.count(), TLocalizationEntry()));
}

void TfrmLocalizationEditor::DeleteEntry1Click()
{
    const int row = vstEntries->SelectedRow();
    if (row < 0)
        return;
    if (TfrmLocalizationEditor *searched = m_searched.data())
        searched->m_model->RemoveEntry(searched->m_list.indexOf(m_model->EntryAt(row).get()));
    m_model->RemoveRow(row);
    // The next entry takes the place, so that pressing Delete again goes on.
    vstEntries->SelectRow(std::min(row, m_model->rowCount() - 1));
}

void TfrmLocalizationEditor::SortEntries1Click()
{
    const int row = vstEntries->SelectedRow();
    const TLocalizationEntry *selected = row >= 0 ? m_model->EntryAt(row).get() : nullptr;
    m_model->SortByNumber();
    if (selected)
        vstEntries->SelectRow(m_model->RowOf(m_list.indexOf(selected)));
}

void TfrmLocalizationEditor::vstEntriesDblClick()
{
    editRow(vstEntries->SelectedRow());
}

void TfrmLocalizationEditor::editRow(int row)
{
    if (row < 0 || row >= m_model->rowCount())
        return;
    const TLocalizationEntryRef entry = m_model->EntryAt(row);
    TfrmLocalizationEntryEditor dialog(entry->Number, entry->Text, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    m_model->SetEntry(row, dialog.Number(), dialog.Text());
    if (TfrmLocalizationEditor *searched = m_searched.data())
        searched->searchedEntryChanged(entry.get());
}

void TfrmLocalizationEditor::entryDropped(const TLocalizationEntry &entry)
{
    insertNew(m_list.count(), entry);
    vstEntries->setFocus();
}

void TfrmLocalizationEditor::searchedEntryChanged(const TLocalizationEntry *entry)
{
    const int index = m_list.indexOf(entry);
    m_list.setModified(true);
    m_model->EntryChanged(index);
    if (TfrmLocalizationEditor *searched = m_searched.data())
        searched->searchedEntryChanged(entry);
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
    if (!IsSearchResults() && m_list.isModified() && !askSaveChanges()) {
        event->ignore();
        return;
    }
    event->accept();
}
