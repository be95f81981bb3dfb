// The main window: the MDI frame, its menus, the Navigator and the "Mul Files" tree.
#pragma once

#include <QElapsedTimer>
#include <QMainWindow>
#include <array>
#include <functional>

class QAction;
class QLabel;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QMenuBar;
class QProgressBar;
class QToolBox;
class TDataFile;
class TDock;
class TMulBlock;
class TMulFilesTree;
class TMulNode;
class TToolWindow;

// The commands of the Editors, Tools and Wizards menus and the Navigator.
enum class TWindowCommand {
    VerdataEditor,
    LocalizationEditor,
    MapEditor,
    MultimapEditor,
    ArtBrowser,
    GumpBrowser,
    TextureBrowser,
    MergeVerdata,
    StaticsToVerdata,
    CreatePatcher,
    GenerateMap,
    AddWearable,
    Hues,
    Sounds,
    TileDataTable,
    CompareClients,
    Multis,
    // Not a command: the number of commands.
    Count,
};

// Reads and writes its layout in settings section "frmMain". Owns the
// provider manager from the first loading sequence until it is destroyed.
class TfrmMain : public QMainWindow
{
    Q_OBJECT
public:
    // Creates a window for a menu command. The factory decides whether the
    // window becomes a child (AddChildWindow) or is shown on its own.
    using TWindowFactory = std::function<void(TfrmMain *owner)>;
    // Opens the editor of one entry; the editor owns `block`.
    using TEntryEditorFactory = std::function<void(TfrmMain *owner, TMulBlock *block)>;

    // Registered before the main window is created; commands without a
    // factory stay disabled.
    static void RegisterWindowCommand(TWindowCommand command, TWindowFactory factory);
    static void RegisterEntryEditor(int nodeType, TEntryEditorFactory factory);
    // Null when no editor is registered for the node type.
    static const TEntryEditorFactory *EntryEditor(int nodeType);

    explicit TfrmMain(TDataFile *dataFile, QWidget *parent = nullptr);
    ~TfrmMain() override;

    // The loading sequence: a new provider manager and one provider per file set.
    void LoadProviders();
    bool CheckFiles(const QString &dataPath, const QString &dataFileName, const QString &indexFileName, const QString &indexPath);
    void OnBlockChanged(TMulBlock *block);
    void OnProgress(int max, int position);
    void SetStatus(const QString &text);

    // Makes `window` a child inside the frame; it frees itself when closed,
    // and its frame goes with it however it closes. `flags`, when given, are
    // the frame's caption buttons and border, set before it is first shown;
    // `frameSize`, when valid, the frame's size. The child is then placed
    // by PlaceChildWindow.
    QMdiSubWindow *AddChildWindow(QWidget *window, Qt::WindowFlags flags = {}, const QSize &frameSize = {});
    // Puts a new child fully inside the visible client area, one caption
    // height below and right of the newest other child (back at the top-left
    // corner when it would not fit there), shrinking it to the area when it
    // is larger and can shrink. For openers that size the frame themselves
    // after AddChildWindow.
    void PlaceChildWindow(QMdiSubWindow *child);
    QAction *CommandAction(TWindowCommand command) const { return m_commandActions[size_t(command)]; }

    // The tree's fixed nodes.
    TMulNode *MulFilesNode() const { return m_nodeMulFiles; }
    TMulNode *ArtNode() const { return m_nodeArt; }
    TMulNode *LandArtNode() const { return m_nodeLandArt; }
    TMulNode *StaticArtNode() const { return m_nodeStaticArt; }
    TMulNode *GumpNode() const { return m_nodeGump; }
    TMulNode *TexturesNode() const { return m_nodeTextures; }
    TMulNode *TileDataNode() const { return m_nodeTileData; }
    TMulNode *LandTilesNode() const { return m_nodeLandTiles; }
    TMulNode *StaticTilesNode() const { return m_nodeStaticTiles; }

    // Popup handlers, public so that scripted runs can drive them.
    void pmMulFilesPopup();
    void tbiDefragmentClick();
    void tbiCopyIDHexClick();
    void tbiCopyIDDecClick();
    void vstMulsDblClick();

    TDock *TBDock1 = nullptr;
    TDock *TBDock2 = nullptr;
    TDock *TBDock3 = nullptr;
    TDock *TBDock4 = nullptr;
    TToolWindow *twNavigator = nullptr;
    TToolWindow *twMulFiles = nullptr;
    TToolWindow *twProgress = nullptr;
    QToolBox *obNavigator = nullptr;
    TMulFilesTree *vstMuls = nullptr;
    QLabel *lblStatus = nullptr;
    QProgressBar *pbProgress = nullptr;
    QMdiArea *mdiClient = nullptr;
    QMenu *pmMulFiles = nullptr;
    QAction *tbiDefragment = nullptr;
    QAction *tbiNoActions = nullptr;
    QAction *tbiCopyIDHex = nullptr;
    QAction *tbiCopyIDDec = nullptr;
    QAction *mniNavigator = nullptr;
    QAction *mniMulFiles = nullptr;

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // UMain.cpp
    void createGui();
    void createMenus();
    void createNavigator();
    void createTree();
    void createFixedNodes();
    QAction *addCommand(QMenu *menu, const QString &caption, TWindowCommand command);
    void runCommand(TWindowCommand command);
    void mniSettingsClick();
    void mniAboutClick();
    void toggleToolWindow(TToolWindow *window, QAction *item, const QString &prefix);
    void fillWindowMenu();
    bool closeChildWindows();

    // UMainChildren.cpp
    void createChildKeys();
    // The menu bar of the child window holding the focus, or null.
    QMenuBar *focusedChildMenuBar() const;

    // UMainLayout.cpp
    void RestoreLayout();
    void SaveLayout();
    void restoreToolWindow(TToolWindow *window, QAction *item, const QString &prefix, const QString &defaultDock);
    void saveToolWindow(TToolWindow *window, const QString &prefix);

    // UMainLoading.cpp
    void LoadArt(const QString &dataPath, const QString &indexPath);
    void LoadGumps(const QString &dataPath, const QString &indexPath);
    void LoadTextures(const QString &dataPath, const QString &indexPath);
    void LoadTiledata(const QString &path);
    void LoadHues(const QString &path);
    void LoadRadarCol(const QString &path);
    void LoadAnimData(const QString &path);
    void LoadSounds(const QString &dataPath, const QString &indexPath);
    void LoadMultis(const QString &dataPath, const QString &indexPath);
    void advanceProgress(int step);
    bool readOnly() const;

    TDataFile *m_dataFile;
    QElapsedTimer m_progressPainted;
    QMenu *m_windowMenu = nullptr;
    std::array<QAction *, size_t(TWindowCommand::Count)> m_commandActions{};
    TMulNode *m_nodeMulFiles = nullptr;
    TMulNode *m_nodeArt = nullptr;
    TMulNode *m_nodeLandArt = nullptr;
    TMulNode *m_nodeStaticArt = nullptr;
    TMulNode *m_nodeGump = nullptr;
    TMulNode *m_nodeTextures = nullptr;
    TMulNode *m_nodeTileData = nullptr;
    TMulNode *m_nodeLandTiles = nullptr;
    TMulNode *m_nodeStaticTiles = nullptr;
};

extern TfrmMain *frmMain;

// Entry captions: "$" and the number in upper-case hexadecimal.
QString HexId(int id);
