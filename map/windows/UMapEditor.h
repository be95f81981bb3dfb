// The map editor window: one facet's map and statics, edited in place.
#pragma once

#include "UMapRenderer.h"

#include <QWidget>
#include <memory>
#include <vector>

class QAction;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QMainWindow;
class QPushButton;
class QScrollBar;
class QSlider;
class QSpinBox;
class QStatusBar;
class QDockWidget;
class TArt;
class TBlockList;
class TBufferedReader;
class TFileStream;
class TLandTextureManager;
class TMulBlock;
class TMulProvider;
class TLandscape;
class TLandscapeChange;
class TLandscapeTiles;
class TMapGLView;
class TPoolList;
class TScreenBuffer;
class TStaticItem;
class TStream;
class TWorldBlock;
class TWorldItem;
class TfrmMain;
class TUndoStack;
class ITileImages;
class QMdiSubWindow;
struct TMultiComponent;

// Owns its map, statics index and statics files (open with others denied
// writing, for reading only under -readonly), its landscape, materials,
// selection, pool and statics clipboard. With an owner the window becomes a
// child of the main window (the caller may call AddTo itself right after
// creating it; otherwise the window does so once control returns to the
// event loop); without one it is shown on its own. It frees
// itself when closed and asks first when the landscape holds unsaved changes. Opening
// fails with EMulError naming the file when a file cannot be opened or is too
// short for the given size. The map may be a container (map{N}LegacyMUL.uop):
// edits are saved in place into its parts, which must hold exactly the map.
class TfrmMapEditor : public QWidget
{
    Q_OBJECT
public:
    // Width and height are in blocks of 8 x 8 cells.
    TfrmMapEditor(TfrmMain *owner, const QString &mapFile, const QString &staticsFile, const QString &indexFile, int widthBlocks,
                  int heightBlocks);
    ~TfrmMapEditor() override;

    // Makes the window a child of `owner` at the size it had when an editor
    // was last closed (settings section "frmMapEditor"), or else filling the
    // owner's client area.
    QMdiSubWindow *AddTo(TfrmMain *owner);

    // Commands, public so that scripted runs and tests can drive them like
    // the menu does. UMapEditorCommands.cpp
    void tbiSaveClick();
    void tbiLoadDiffClick();
    void tbiSaveDiffClick();
    void tbiDefragClick();
    void tbiCopyClick();
    void tbiPasteClick();
    void tbiSetAltitudeClick();
    void tbiRandomAltitudeClick();
    void tbiClearChangesClick();
    void tbiGotoClick();
    void tbiHelpClick();

    // Multis. UMapEditorMultis.cpp
    // Asks for a multi (the selected one of an open Multis window first) and
    // places it at MultiAnchor.
    void tbiPlaceMultiClick();
    // Asks for an ID and stores SelectionAsMulti there through the provider.
    void tbiMakeMultiClick();
    // The cell a multi is placed at: the last clicked item while it is
    // selected, else the view's centre; z receives its altitude.
    QPoint MultiAnchor(int *z) const;
    // Adds the visible components as statics around (x, y) at altitude z
    // (leaving out those with implausible offsets, as the views do),
    // selected, as one undoable command; returns how many were placed
    // (components off the map are left out).
    int PlaceMulti(const std::vector<TMultiComponent> &components, int x, int y, int z);
    // The selected statics as components: offsets from the centre cell of
    // their bounding box, altitudes above the lowest of them, all visible.
    std::vector<TMultiComponent> SelectionAsMulti() const;

    // Tools. UMapEditorTools.cpp
    void btnSelectClick();
    void btnDrawClick();
    void btnFillClick();
    void btnClearPoolClick();
    void cbHueChange();
    // The art ID to draw with (-1 for none): from the chosen art browser,
    // else a random pool entry.
    int GetDrawTileID();
    // Draws the current tile on an item as the draw tool does.
    void DrawOnItem(TWorldItem *item);
    // Appends art entry id to the pool as a drop does.
    void AddToPool(int artId);
    // Deselects everything and empties the selection.
    void ClearSelection();

    // Undo. UMapEditorUndo.cpp
    // Unsaved changes: the stack is away from the state of the last save
    // (or holds changes made outside it).
    bool HasUnsavedChanges() const;
    // Records the edits made while it lives as one command of the stack
    // named `text`; scopes opened inside it join the outermost one.
    class TEditScope
    {
    public:
        TEditScope(TfrmMapEditor *editor, const QString &text);
        ~TEditScope();
        TEditScope(const TEditScope &) = delete;
        TEditScope &operator=(const TEditScope &) = delete;
        TLandscapeChange *operator->() const { return m_change; }

    private:
        TfrmMapEditor *m_editor;
        TLandscapeChange *m_change;
        QString m_text;
        bool m_outer;
    };
    // Plays a recorded change back or forth; the selection and the drawn
    // items are let go first, as the change recreates statics.
    void PlayChange(TLandscapeChange &change, bool forward);

    // Drawing. UMapEditorDrawing.cpp
    TViewState ViewState() const;
    // Requests a repaint; PaintNow paints at once (the screen buffer is then current).
    void Repaint();
    void PaintNow();
    // What the last ISO paint drew anew.
    TMapRenderer::TRedraw LastRedraw() const;
    QString StatusText() const;

    // The help text of the Help menu.
    static QString HelpText();

    // State.
    // The map file, or a map container's parts joined into one map.
    std::unique_ptr<TStream> MapFile;
    std::unique_ptr<TFileStream> StaticsFile;
    std::unique_ptr<TBufferedReader> StaIdxFile;
    std::unique_ptr<TLandscape> Landscape;
    std::unique_ptr<TLandTextureManager> TextureManager;
    std::unique_ptr<TScreenBuffer> ScreenBuffer;
    std::unique_ptr<TBlockList> Selection;
    TWorldItem *LastItem = nullptr;
    // Art entries to draw with, each given back to its provider on Clear.
    std::vector<TArt *> Pool;
    // Free statics with positions relative to the view centre at copying.
    std::vector<TStaticItem *> Clipboard;
    // One stack per window; its clean state is the last save.
    TUndoStack *UndoStack = nullptr;
    bool DiffLoaded = false;
    bool Ready = false;
    bool ReadOnly = false;

    // Controls.
    QMainWindow *frmInner = nullptr;
    QWidget *pnlView = nullptr;
    TMapGLView *pbView = nullptr;
    QScrollBar *sbX = nullptr;
    QScrollBar *sbY = nullptr;
    QStatusBar *sbMain = nullptr;
    QSlider *tbMinZ = nullptr;
    QSlider *tbMaxZ = nullptr;
    QPushButton *btnSelect = nullptr;
    QPushButton *btnDraw = nullptr;
    QCheckBox *cbHideSelected = nullptr;
    QCheckBox *cbSelectDrawn = nullptr;
    QPushButton *btnFill = nullptr;
    QCheckBox *cbForceAltitude = nullptr;
    QSpinBox *edForceAltitude = nullptr;
    QComboBox *cbHue = nullptr;
    QComboBox *cbSource = nullptr;
    TPoolList *lbPool = nullptr;
    QPushButton *btnClearPool = nullptr;
    QDockWidget *twTools = nullptr;

    QAction *tbiSave = nullptr;
    QAction *tbiLoadDiff = nullptr;
    QAction *tbiSaveDiff = nullptr;
    QAction *tbiDefrag = nullptr;
    QAction *tbiUndo = nullptr;
    QAction *tbiRedo = nullptr;
    QAction *tbiCopy = nullptr;
    QAction *tbiPaste = nullptr;
    QAction *tbiSetAltitude = nullptr;
    QAction *tbiRandomAltitude = nullptr;
    QAction *tbiClearChanges = nullptr;
    QAction *tbiGoto = nullptr;
    QAction *tbiPlaceMulti = nullptr;
    QAction *tbiMakeMulti = nullptr;
    QAction *tbiRenderISO = nullptr;
    QAction *tbiRenderFlat = nullptr;
    QAction *tbiRenderRadar = nullptr;
    QAction *tbiDrawMap = nullptr;
    QAction *tbiDrawStatics = nullptr;
    QAction *tbiShowChanges = nullptr;
    QAction *tbiHelp = nullptr;

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // UMapEditor.cpp
    void openFiles(const QString &mapFile, const QString &staticsFile, const QString &indexFile, int widthBlocks, int heightBlocks);
    void createGui();
    void createMenus();
    void createTools();
    void fillHues();
    void OnFormRegistered(QWidget *form);
    void OnFormUnregistered(QWidget *form);
    // The hue provider's change notice: hued pictures are made again.
    void OnHueChanged(TMulBlock *block);
    // Asks about unsaved changes; false when the window must stay open.
    bool confirmClose();

    // UMapEditorDrawing.cpp
    void paintView();
    void viewMouseDown(QMouseEvent *event);
    void viewMouseMove(QMouseEvent *event);
    void setStatus(const QString &text);

    // UMapEditorTools.cpp
    void clickItem(TWorldItem *item, Qt::MouseButton button, Qt::KeyboardModifiers modifiers);
    void selectItem(TWorldItem *item, bool selected);
    void locateInBrowser(TWorldItem *item);
    QWidget *selectedBrowser() const;
    // The anchor of area selection. Its block is kept loaded (an extra lock)
    // for as long as it is the anchor, so it can never be evicted under it.
    void setLastItem(TWorldItem *item);
    // Forgets everything that points into blocks about to be dropped.
    void releaseItems();

    // UMapEditorKeyboard.cpp
    bool handleKey(QKeyEvent *event);
    // Arrow keys and Page Up/Down while the view has the focus.
    bool scrollKey(QKeyEvent *event);
    void moveSelection(int dx, int dy);
    void elevateSelection(int delta);
    void deleteSelection();

    // UMapEditorCommands.cpp
    bool askInteger(const QString &title, const QString &prompt, int &value);

    // UMapEditorUndo.cpp
    void createUndo();
    // Touches the cell or the static block the item lies in.
    void touchItem(TEditScope &edit, const TWorldItem *item);

    // The edit being recorded, while a TEditScope lives.
    std::unique_ptr<TLandscapeChange> m_edit;
    std::unique_ptr<TLandscapeTiles> m_tiles;
    std::unique_ptr<ITileImages> m_images;
    std::unique_ptr<TMapRenderer> m_renderer;
    TWorldBlock *m_lastItemBlock = nullptr;
    QButtonGroup *m_toolGroup = nullptr;
    QLabel *m_statusPanel = nullptr;
    bool m_scrollHandlerSuspended = false;
    // Set while paints fail, so one broken file gives one message, not one per paint.
    bool m_paintFailed = false;
    // The hue provider listened to, while it is still the manager's.
    TMulProvider *m_hueSource = nullptr;
};
