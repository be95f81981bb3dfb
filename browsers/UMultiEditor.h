// The multi editor: one multi's components as a table and a view, edited on a private copy until OK.
#pragma once

#include "UMulti.h"

#include <QWidget>
#include <vector>

class QAction;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
class TMultiEditorModel;
class TMultiView;
class TUndoStack;

// Edits a copy of multi `id`'s components; every edit is a command of the
// window's undo stack. OK stores the list through the multi provider and
// closes; Cancel closes and changes nothing; closing otherwise asks first
// when there are unsaved edits. Art dragged from an art browser (statics
// only) is added as a component, as is a tile typed into the tile field.
class TfrmMultiEditor : public QWidget
{
    Q_OBJECT
public:
    // recordSize: the provider's (the extra column shows for 16-byte records).
    TfrmMultiEditor(int id, const std::vector<TMultiComponent> &components, int recordSize, QWidget *parent = nullptr);
    ~TfrmMultiEditor() override;

    int MultiID() const { return m_id; }
    const std::vector<TMultiComponent> &Components() const;
    bool Modified() const;

    // The rows selected in the table, ascending.
    QList<int> SelectedRows() const;
    void SelectRows(const QList<int> &rows);

    // The commands, public so that scripted runs and tests reach them.
    // Adds static tile `tile` at the first selected component's place (the
    // centre when none is selected) and selects it.
    void AddComponent(int tile);
    void AddTypedTile();
    void DeleteSelected();
    void MoveSelected(int dx, int dy, int dz);
    // Sets the "visible" flag of every selected component when one of them
    // lacks it, else clears it on all of them.
    void ToggleVisible();
    // Replaces every component (an import).
    void ReplaceComponents(const std::vector<TMultiComponent> &components, const QString &what);
    void OkClick();
    void CancelClick();

    TUndoStack *UndoStack = nullptr;
    QAction *mniUndo = nullptr;
    QAction *mniRedo = nullptr;
    QTableView *tvComponents = nullptr;
    TMultiView *pbMulti = nullptr;
    QLineEdit *edTile = nullptr;
    QPushButton *btnAdd = nullptr;
    QPushButton *btnDelete = nullptr;
    QCheckBox *cbVisible = nullptr;
    QCheckBox *cbShowHidden = nullptr;
    QLabel *lblStatus = nullptr;
    QPushButton *btnOK = nullptr;
    QPushButton *btnCancel = nullptr;

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void createGui();
    // Records the change from the current list to `after` as one command
    // named `text`, with the rows to select once it is applied.
    void edit(const QString &text, std::vector<TMultiComponent> after, const QList<int> &selectAfter);
    void apply(const std::vector<TMultiComponent> &components, const QList<int> &select);
    void selectionChanged();
    void viewClicked(int row, Qt::KeyboardModifiers modifiers);
    bool handleKey(QKeyEvent *event);
    // Stores the edits through the provider; false (after a message) when that failed.
    bool store();

    int m_id;
    TMultiEditorModel *m_model = nullptr;
    int m_recordSize;
    // Set by Cancel: close without asking.
    bool m_discard = false;
    bool m_updatingSelection = false;
};
