// The verdata editor window: assembling a verdata file from dropped entries.
#pragma once

#include <QWidget>
#include <map>
#include <memory>

enum class TPatchTarget;

class QAction;
class QLabel;
class QMenu;
class QMenuBar;
class ITileFactory;
class TMulBlock;
class TVerdataEntryList;
class TVerdataListBox;
class TUndoStack;
struct TVerdataRow;

// Shows a TVerdataEntryList it owns. Entries are detached from the
// providers; an entry opened in its editor is a copy whose OK stores it back
// into the list. Every save asks for a file name; closing with unsaved
// changes asks to save them first.
class TfrmVerdataEditor : public QWidget
{
    Q_OBJECT
public:
    explicit TfrmVerdataEditor(QWidget *parent = nullptr);
    ~TfrmVerdataEditor() override;

    const TVerdataEntryList &Entries() const { return *m_list; }
    // Drops, deletions and stored edits since the last load or save that
    // undo has not taken back.
    bool IsModified() const { return m_modified; }
    TUndoStack *UndoStack() const { return m_undoStack; }

    // Handlers, public so that tests and scripted runs can drive them.
    void lbContentDragDrop(ITileFactory *source);
    // Entries come from the browsers; a dropped file is explained, not read.
    void lbContentFilesDropped(const QStringList &paths);
    void lbContentDblClick();
    void Load1Click();
    // False when cancelled or failed.
    bool Save1Click();
    void ExportSFXClick();
    void ExportPatchClick(TPatchTarget target);
    void Delete1Click();
    void VerdataMerge1Click();

    QMenuBar *mnuMain = nullptr;
    QAction *Load1 = nullptr;
    QAction *Save1 = nullptr;
    QAction *ExportSFX = nullptr;
    // "Export as Patch": a patch of the second kind for the editor's client,
    // as the Windows or the Linux patch program (Windows first: players run it).
    QMenu *ExportPatch = nullptr;
    QAction *ExportPatchWindows = nullptr;
    QAction *ExportPatchLinux = nullptr;
    QAction *VerdataMerge1 = nullptr;
    QAction *tbiUndo = nullptr;
    QAction *tbiRedo = nullptr;
    TVerdataListBox *lbContent = nullptr;
    QMenu *pmList = nullptr;
    QAction *Delete1 = nullptr;
    // Says which loaded entries were left out for having no data.
    QLabel *lblInfo = nullptr;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    friend class TVerdataCommand;
    void createGui();
    void setModified(bool modified);
    bool confirmDiscard(const QString &question);
    // OnChanged of an entry copy that an editor holds.
    void storeEdited(TMulBlock *copy);
    // The steps the undo commands replay on the list.
    std::vector<TVerdataRow> takeRows(const QList<int> &rows);
    void restoreRows(std::vector<TVerdataRow> rows);
    void swapRow(TVerdataRow &other);

    std::unique_ptr<TVerdataEntryList> m_list;
    // Entry copies open in editors, and the list entry each one replaces.
    std::map<const TMulBlock *, const TMulBlock *> m_editing;
    QString m_lastPath;
    bool m_modified = false;
    TUndoStack *m_undoStack = nullptr;
};
