// The multimap editor window: opens, shows, exports, imports and saves a multimap file.
#pragma once

#include <QElapsedTimer>
#include <QMainWindow>
#include <memory>

class QAction;
class QMenu;
class QScrollArea;
class TMultiMap;
class TMultimapView;
class TUndoStack;

// Owns at most one multimap. A picture imported from a bitmap counts as an
// unsaved change until it is saved; closing then asks first.
class TfrmMultimapEditor : public QMainWindow
{
    Q_OBJECT
public:
    explicit TfrmMultimapEditor(QWidget *parent = nullptr);
    ~TfrmMultimapEditor() override;

    // What the handlers do after their dialogs; errors are shown and leave
    // the window as it was. Each returns whether it succeeded.
    bool OpenFile(const QString &path);
    bool ImportFile(const QString &path);
    bool ExportFile(const QString &path);
    bool SaveFile(const QString &path);

    const TMultiMap *Map() const { return m_map.get(); }
    QString FileName() const { return m_fileName; }
    // An import not saved yet: the stack is away from the last open or save.
    bool IsModified() const;

    void tbiOpenClick();
    void tbiSaveClick();
    void tbiSaveAsClick();
    void tbiImportClick();
    void tbiExportClick();
    void ZoomIn();
    void ZoomOut();
    void ActualSize();
    void FitToWindow();
    // Shows reading and writing on the main window's progress bar.
    void OnProgress(int max, int position);

    QMenu *tbmFile = nullptr;
    QMenu *tbmView = nullptr;
    QAction *tbiOpen = nullptr;
    QAction *tbiSave = nullptr;
    QAction *tbiSaveAs = nullptr;
    QAction *tbiImport = nullptr;
    QAction *tbiExport = nullptr;
    // Imports are undoable (Edit menu) until another file is opened.
    TUndoStack *UndoStack = nullptr;
    QMenu *tbmEdit = nullptr;
    QAction *tbiUndo = nullptr;
    QAction *tbiRedo = nullptr;
    QAction *tbiZoomIn = nullptr;
    QAction *tbiZoomOut = nullptr;
    QAction *tbiActualSize = nullptr;
    QAction *tbiFitToWindow = nullptr;
    QScrollArea *sbImage = nullptr;
    TMultimapView *imgMultimap = nullptr;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void createGui();
    template <typename F> bool guarded(F &&action);
    void showMap();
    friend class TImportCommand;
    // Puts a picture (none: no map) and its file name back, for undo.
    void restoreMap(const QImage &picture, bool haveMap, const QString &fileName);
    void updateCommands();
    void setZoom(double zoom);
    bool askSaveChanges();

    std::unique_ptr<TMultiMap> m_map;
    QString m_fileName;
    QElapsedTimer m_progressShown;
};
