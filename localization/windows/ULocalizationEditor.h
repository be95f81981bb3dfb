// The localization editor window (and, in its second role, the "Search Results" window).
#pragma once

#include "ULocalizationList.h"

#include <QMainWindow>
#include <QPointer>

class QAction;
class QLabel;
class QLineEdit;
class QMenu;
class TLocalizationModel;
class TLocalizationView;
class TUndoStack;

// Owns its entry list. A search-results window instead shows entries of the
// window that was searched: editing, adding and deleting there act on that
// window's list, so nothing done in the results is lost when they close.
class TfrmLocalizationEditor : public QMainWindow
{
    Q_OBJECT
public:
    explicit TfrmLocalizationEditor(QWidget *parent = nullptr);
    ~TfrmLocalizationEditor() override;

    // Loads `path` as "&Open" does after its dialog. On an error the message
    // is shown and the window keeps what it had; returns whether it loaded.
    bool OpenFile(const QString &path);
    // Saves to `path` as "Save &As ..." does after its dialog.
    bool SaveFile(const QString &path);

    TLocalizationList &List() { return m_list; }
    TLocalizationModel *Model() const { return m_model; }
    bool IsSearchResults() const { return !m_searched.isNull(); }
    // Unsaved changes: the list's flag, which the undo stack's clean state
    // sets, so that undoing back to the last save leaves nothing unsaved.
    bool IsModified() const;
    // The searched window's stack in search results, so that an edit made
    // there is taken back from either window.
    TUndoStack *UndoStack() const { return m_undoStack; }

    // Handlers, public so that scripted runs and tests can drive them.
    void Open1Click();
    void Save1Click();
    void SaveAs1Click();
    void GotoEntry1Click();
    void SearchText1Click();
    void CopyNumber1Click();
    void CopyText1Click();
    void pmEntryPopup();
    void AddEntry1Click();
    void AppendEntry1Click();
    void DeleteEntry1Click();
    void SortEntries1Click();
    void vstEntriesDblClick();

    QMenu *tbmFile = nullptr;
    QMenu *tbmEdit = nullptr;
    QMenu *tbmFind = nullptr;
    QAction *Open1 = nullptr;
    QAction *Save1 = nullptr;
    QAction *SaveAs1 = nullptr;
    QAction *AppendEntry1 = nullptr;
    QAction *SortEntries1 = nullptr;
    QAction *tbiUndo = nullptr;
    QAction *tbiRedo = nullptr;
    QAction *GotoEntry1 = nullptr;
    QAction *SearchText1 = nullptr;
    QMenu *pmEntry = nullptr;
    QAction *CopyNumber1 = nullptr;
    QAction *CopyText1 = nullptr;
    QAction *AddEntry1 = nullptr;
    QAction *DeleteEntry1 = nullptr;
    QLineEdit *edFilter = nullptr;
    QLabel *lblCount = nullptr;
    TLocalizationView *vstEntries = nullptr;

protected:
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    friend class TLocalizationCommand;
    // The search-results window over `found`, entries of `searched`.
    TfrmLocalizationEditor(TfrmLocalizationEditor *searched, QList<TLocalizationEntryRef> found);

    void createGui();
    void createMenus();
    void updateCaption();
    void updateCount();
    // Runs `action`, showing an error it raises; false when it raised one.
    template <typename F> bool guarded(F &&action);
    bool saveTo(const QString &path);
    bool askSaveChanges();
    // Inserts at list position `index` (and into the searched window's list
    // for search results); selects the new row and returns it.
    int insertNew(int index, const TLocalizationEntry &entry, const QString &action);
    void editRow(int row);
    void entryDropped(const TLocalizationEntry &entry);

    // The editing steps the undo commands replay on the searched window's
    // list and on its open search results alike.
    void putEntry(int index, const TLocalizationEntryRef &entry, TfrmLocalizationEditor *results, int resultsIndex);
    void takeEntry(const TLocalizationEntryRef &entry);
    void changeEntry(const TLocalizationEntryRef &entry, const TLocalizationEntry &to);
    void setOrder(const QList<TLocalizationEntryRef> &order);
    TfrmLocalizationEditor *owner() { return m_searched ? m_searched.data() : this; }

    TLocalizationList m_list;
    TLocalizationModel *m_model = nullptr;
    QPointer<TfrmLocalizationEditor> m_searched;
    QPointer<TfrmLocalizationEditor> m_results;
    TUndoStack *m_undoStack = nullptr;
};
