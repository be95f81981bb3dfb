// The main window's construction, menus, Navigator and child window handling.
#include "UMain.h"

#include "DataFile.h"
#include "UApplication.h"
#include "ULogWindow.h"
#include "UMulFilesModel.h"
#include "UMulFilesTree.h"
#include "UMulManager.h"
#include "UOptions.h"
#include "UToolWindow.h"
#include "UWindowing.h"

#include <QAction>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPainter>
#include <QProgressBar>
#include <QToolBox>
#include <QToolButton>
#include <QVBoxLayout>

#include <map>

#ifndef TESS_VERSION
// The version shown in the About box when the build defines none.
#define TESS_VERSION "0.1.0"
#endif

// The main window. The constructor sets it and the destructor clears it if it still points there;
// RegisterWindowCommand uses it to update the menu item of a command registered after the window
// exists.
TfrmMain *frmMain = nullptr;

namespace {

// A function-local static is constructed on its first call, so the registry is ready even for
// registrations made while other statics are being initialised.
std::map<TWindowCommand, TfrmMain::TWindowFactory> &windowFactories()
{
    static std::map<TWindowCommand, TfrmMain::TWindowFactory> factories;
    return factories;
}

// Entry editors keyed by the node type of the Mul Files tree.
std::map<int, TfrmMain::TEntryEditorFactory> &entryEditors()
{
    static std::map<int, TfrmMain::TEntryEditorFactory> factories;
    return factories;
}

struct TCommandInfo
{
    TWindowCommand Command;
    // Used in the "mni" and "btnNav" object names.
    const char16_t *Name;      // objectName suffix of the menu item and Navigator button
    // Also the caption whose initials appear in the Navigator icon.
    const char16_t *Navigator; // Navigator caption, or null when it has no button
};

// Indexed by the TWindowCommand value, so entries must stay in the enum's order; the static_assert
// below checks only the count, not the order.
constexpr TCommandInfo Commands[] = {
    {TWindowCommand::VerdataEditor, u"VerdataEditor", u"Verdata Editor"},
    {TWindowCommand::LocalizationEditor, u"LocalizationEditor", u"Localization Editor"},
    {TWindowCommand::MapEditor, u"MapEditor", u"Map Editor"},
    {TWindowCommand::MultimapEditor, u"MultimapEditor", u"Multimap Editor"},
    {TWindowCommand::ArtBrowser, u"ArtBrowser", u"Art Browser"},
    {TWindowCommand::GumpBrowser, u"GumpBrowser", u"Gump Browser"},
    {TWindowCommand::TextureBrowser, u"TextureBrowser", u"Texture Browser"},
    {TWindowCommand::MergeVerdata, u"MergeVerdata", nullptr},
    {TWindowCommand::StaticsToVerdata, u"StaticsToVerdata", nullptr},
    {TWindowCommand::CreatePatcher, u"CreatePatcher", nullptr},
    {TWindowCommand::GenerateMap, u"GenerateMap", nullptr},
    {TWindowCommand::AddWearable, u"AddWearable", u"Add Wearable"},
    {TWindowCommand::Hues, u"Hues", u"Hues"},
    {TWindowCommand::Sounds, u"Sounds", u"Sounds"},
    {TWindowCommand::TileDataTable, u"TileDataTable", u"Tile Data"},
    {TWindowCommand::CompareClients, u"CompareClients", u"Compare Clients"},
    {TWindowCommand::Multis, u"Multis", u"Multis"},
};

static_assert(std::size(Commands) == size_t(TWindowCommand::Count), "one entry per command");

// There is no bounds check: command must be below TWindowCommand::Count.
const TCommandInfo &commandInfo(TWindowCommand command)
{
    return Commands[int(command)];
}

// The Navigator's button pictures: a tile-like diamond in the command's
// colour with its initials, so the buttons tell apart at a glance.
QIcon navigatorIcon(const QString &caption, const QColor &colour)
{
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // The diamond's corners sit one pixel inside the 32×32 pixmap, so the antialiased outline is
    // not clipped.
    const QPointF diamond[] = {{16, 1}, {31, 16}, {16, 31}, {1, 16}};
    p.setBrush(colour);
    p.setPen(colour.darker(160));
    p.drawPolygon(diamond, 4);
    QString initials;
    // Each space-separated word gives its first letter: "Verdata Editor" gives "VE" and "Tile
    // Data" gives "TD". An empty word from a double space adds nothing.
    for (const QString &word : caption.split(u' '))
        initials += word.left(1);
    QFont font = p.font();
    font.setPixelSize(11);
    font.setBold(true);
    p.setFont(font);
    p.setPen(Qt::white);
    // Captions of three or more words keep only their first two initials.
    p.drawText(pixmap.rect(), Qt::AlignCenter, initials.left(2));
    return QIcon(pixmap);
}

} // namespace

// An empty factory is stored too, and it disables the item. Before the main window exists, only
// the map changes, and addCommand later reads the enabled state from it.
void TfrmMain::RegisterWindowCommand(TWindowCommand command, TWindowFactory factory)
{
    const bool available = static_cast<bool>(factory);
    windowFactories()[command] = std::move(factory);
    if (frmMain)
        frmMain->CommandAction(command)->setEnabled(available);
}

void TfrmMain::RegisterEntryEditor(int nodeType, TEntryEditorFactory factory)
{
    entryEditors()[nodeType] = std::move(factory);
}

// Null for an unknown node type and for an empty factory. The pointer refers into the registry, so
// registering the same type again changes what it calls.
const TfrmMain::TEntryEditorFactory *TfrmMain::EntryEditor(int nodeType)
{
    const auto it = entryEditors().find(nodeType);
    return it != entryEditors().end() && it->second ? &it->second : nullptr;
}

TfrmMain::TfrmMain(TDataFile *dataFile, QWidget *parent)
    : QMainWindow(parent)
    , m_dataFile(dataFile)
{
    setObjectName(QStringLiteral("frmMain"));
    // The global is set before createGui and RestoreLayout run.
    frmMain = this;
    createGui();
    // An error in the layout restore ends the restore only; the window stays.
    try {
        // Any exception the restore throws is shown to the user, and construction goes on.
        RestoreLayout();
    } catch (...) {
        TApplication::ShowCurrentException();
    }
}

TfrmMain::~TfrmMain()
{
    delete MulManager;
    MulManager = nullptr;
    // A newer main window that has replaced the global is left registered.
    if (frmMain == this)
        frmMain = nullptr;
}

void TfrmMain::createGui()
{
    setWindowTitle(QStringLiteral("UO Tessarine"));
    setGeometry(210, 145, 870, 640);
    setDockOptions(QMainWindow::AnimatedDocks | QMainWindow::AllowNestedDocks);

    mdiClient = new QMdiArea(this);
    mdiClient->setObjectName(QStringLiteral("mdiClient"));
    mdiClient->setBackground(palette().brush(QPalette::Dark));
    setCentralWidget(mdiClient);

    TBDock1 = new TDock(QStringLiteral("TBDock1"), Qt::TopDockWidgetArea, this);
    TBDock2 = new TDock(QStringLiteral("TBDock2"), Qt::RightDockWidgetArea, this);
    TBDock3 = new TDock(QStringLiteral("TBDock3"), Qt::BottomDockWidgetArea, this);
    TBDock4 = new TDock(QStringLiteral("TBDock4"), Qt::LeftDockWidgetArea, this);

    // Menus come before the Navigator, because the Navigator's buttons read the actions that
    // addCommand stores in m_commandActions.
    createMenus();
    createChildKeys();
    createNavigator();
    createTree();

    twProgress = new TToolWindow(QStringLiteral("twProgress"), QStringLiteral("Progress"), this);
    twProgress->setAllowedAreas(Qt::TopDockWidgetArea | Qt::BottomDockWidgetArea);
    twProgress->setFeatures(QDockWidget::DockWidgetMovable);
    auto *progressPanel = new QWidget(twProgress);
    lblStatus = new QLabel(progressPanel);
    lblStatus->setObjectName(QStringLiteral("lblStatus"));
    lblStatus->setMinimumWidth(200);
    pbProgress = new QProgressBar(progressPanel);
    pbProgress->setObjectName(QStringLiteral("pbProgress"));
    pbProgress->setTextVisible(false);
    pbProgress->setMaximum(100);
    auto *progressLayout = new QHBoxLayout(progressPanel);
    progressLayout->setContentsMargins(4, 2, 4, 2);
    progressLayout->addWidget(lblStatus);
    progressLayout->addWidget(pbProgress, 1);
    // The fixed height keeps the progress dock from growing when the bottom area has spare room.
    progressPanel->setFixedHeight(progressPanel->sizeHint().height());
    twProgress->setWidget(progressPanel);
    addDockWidget(Qt::BottomDockWidgetArea, twProgress);
}

QAction *TfrmMain::addCommand(QMenu *menu, const QString &caption, TWindowCommand command)
{
    QAction *action = menu->addAction(caption);
    // For example "mniMapEditor".
    action->setObjectName(QStringLiteral("mni") + QString::fromUtf16(commandInfo(command).Name));
    // Windows of later subsystems register themselves; until then the item is inert.
    action->setEnabled(windowFactories().count(command) > 0);
    connect(action, &QAction::triggered, this, [this, command] { runCommand(command); });
    // The action is stored by the command's index, where createNavigator and RegisterWindowCommand
    // find it.
    m_commandActions[size_t(command)] = action;
    return action;
}

void TfrmMain::createMenus()
{
    QMenuBar *tbMainMenu = menuBar();
    tbMainMenu->setObjectName(QStringLiteral("tbMainMenu"));

    QMenu *file = tbMainMenu->addMenu(QStringLiteral("&File"));
    file->setObjectName(QStringLiteral("tbmFile"));
    QAction *settings = file->addAction(QStringLiteral("&Settings"));
    settings->setObjectName(QStringLiteral("mniSettings"));
    connect(settings, &QAction::triggered, this, &TfrmMain::mniSettingsClick);
    file->addSeparator();
    QAction *exitItem = file->addAction(QStringLiteral("E&xit"));
    exitItem->setObjectName(QStringLiteral("mniExit"));
    connect(exitItem, &QAction::triggered, this, &QWidget::close);

    QMenu *view = tbMainMenu->addMenu(QStringLiteral("&View"));
    view->setObjectName(QStringLiteral("tbmView"));
    mniNavigator = view->addAction(QStringLiteral("&Navigator"));
    mniNavigator->setObjectName(QStringLiteral("mniNavigator"));
    mniMulFiles = view->addAction(QStringLiteral("&Mul Files"));
    mniMulFiles->setObjectName(QStringLiteral("mniMulFiles"));
    // Both tool windows are shown when created, so both items start checked.
    for (QAction *item : {mniNavigator, mniMulFiles}) {
        item->setCheckable(true);
        item->setChecked(true);
    }
    // The prefix names the settings key, such as "Navigator.Visible", under section "frmMain".
    connect(mniNavigator, &QAction::triggered, this, [this] { toggleToolWindow(twNavigator, mniNavigator, QStringLiteral("Navigator")); });
    connect(mniMulFiles, &QAction::triggered, this, [this] { toggleToolWindow(twMulFiles, mniMulFiles, QStringLiteral("MulFiles")); });

    QMenu *editors = tbMainMenu->addMenu(QStringLiteral("&Editors"));
    editors->setObjectName(QStringLiteral("tbmEditors"));
    addCommand(editors, QStringLiteral("&Verdata Editor"), TWindowCommand::VerdataEditor);
    addCommand(editors, QStringLiteral("&Localization Editor"), TWindowCommand::LocalizationEditor);
    addCommand(editors, QStringLiteral("&Map Editor"), TWindowCommand::MapEditor);
    addCommand(editors, QStringLiteral("M&ultimap Editor"), TWindowCommand::MultimapEditor);

    QMenu *tools = tbMainMenu->addMenu(QStringLiteral("&Tools"));
    tools->setObjectName(QStringLiteral("tbmTools"));
    addCommand(tools, QStringLiteral("&Art Browser"), TWindowCommand::ArtBrowser);
    addCommand(tools, QStringLiteral("&Gump Browser"), TWindowCommand::GumpBrowser);
    addCommand(tools, QStringLiteral("&Texture Browser"), TWindowCommand::TextureBrowser);
    addCommand(tools, QStringLiteral("&Hues"), TWindowCommand::Hues);
    addCommand(tools, QStringLiteral("S&ounds"), TWindowCommand::Sounds);
    addCommand(tools, QStringLiteral("Tile &Data"), TWindowCommand::TileDataTable);
    addCommand(tools, QStringLiteral("M&ultis"), TWindowCommand::Multis);
    addCommand(tools, QStringLiteral("&Compare Clients"), TWindowCommand::CompareClients);
    QMenu *verdata = tools->addMenu(QStringLiteral("&Verdata"));
    verdata->setObjectName(QStringLiteral("tbmVerdata"));
    addCommand(verdata, QStringLiteral("&Merge Verdata"), TWindowCommand::MergeVerdata);
    addCommand(verdata, QStringLiteral("&Statics to Verdata"), TWindowCommand::StaticsToVerdata);
    addCommand(verdata, QStringLiteral("Create &Patcher"), TWindowCommand::CreatePatcher);
    QMenu *map = tools->addMenu(QStringLiteral("&Map"));
    map->setObjectName(QStringLiteral("tbmMap"));
    addCommand(map, QStringLiteral("&Generate Map"), TWindowCommand::GenerateMap);

    QMenu *wizards = tbMainMenu->addMenu(QStringLiteral("&Wizards"));
    wizards->setObjectName(QStringLiteral("tbmWizards"));
    addCommand(wizards, QStringLiteral("Add &Wearable"), TWindowCommand::AddWearable);

    m_windowMenu = tbMainMenu->addMenu(QStringLiteral("&Window"));
    m_windowMenu->setObjectName(QStringLiteral("tbmWindow"));
    // The menu is rebuilt each time it opens, so it lists the child windows open at that moment;
    // the first call gives it items before it is ever shown.
    connect(m_windowMenu, &QMenu::aboutToShow, this, &TfrmMain::fillWindowMenu);
    fillWindowMenu();

    QMenu *help = tbMainMenu->addMenu(QStringLiteral("&?"));
    help->setObjectName(QStringLiteral("tbmHelp"));
    QAction *about = help->addAction(QStringLiteral("&About"));
    about->setObjectName(QStringLiteral("mniAbout"));
    connect(about, &QAction::triggered, this, &TfrmMain::mniAboutClick);
}

void TfrmMain::createNavigator()
{
    twNavigator = new TToolWindow(QStringLiteral("twNavigator"), QStringLiteral("Navigator"), this);
    twNavigator->setAllowedAreas(Qt::LeftDockWidgetArea | Qt::RightDockWidgetArea);
    twNavigator->setFeatures(QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable);
    obNavigator = new QToolBox(twNavigator);
    obNavigator->setObjectName(QStringLiteral("obNavigator"));

    struct TPage
    {
        QString Caption;
        QColor Colour;
        std::vector<TWindowCommand> Buttons;
    };
    // Every command listed here must have a Navigator caption in Commands; the Verdata and Map
    // commands stay menu-only.
    const TPage pages[] = {
        {QStringLiteral("Editors"),
         QColor(70, 110, 170),
         {TWindowCommand::VerdataEditor, TWindowCommand::LocalizationEditor, TWindowCommand::MapEditor, TWindowCommand::MultimapEditor}},
        {QStringLiteral("Tools"),
         QColor(80, 140, 70),
         {TWindowCommand::ArtBrowser, TWindowCommand::GumpBrowser, TWindowCommand::TextureBrowser, TWindowCommand::TileDataTable,
          TWindowCommand::Hues, TWindowCommand::Sounds, TWindowCommand::Multis, TWindowCommand::CompareClients}},
        {QStringLiteral("Wizards"), QColor(170, 110, 50), {TWindowCommand::AddWearable}},
    };
    for (const TPage &page : pages) {
        auto *panel = new QWidget(obNavigator);
        panel->setObjectName(QStringLiteral("obp") + page.Caption);
        auto *layout = new QVBoxLayout(panel);
        for (TWindowCommand command : page.Buttons) {
            const QString caption = QString::fromUtf16(commandInfo(command).Navigator);
            auto *button = new QToolButton(panel);
            button->setObjectName(QStringLiteral("btnNav") + QString::fromUtf16(commandInfo(command).Name));
            button->setText(caption);
            button->setIcon(navigatorIcon(caption, page.Colour));
            button->setIconSize(QSize(32, 32));
            button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
            button->setAutoRaise(true);
            button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
            // The button mirrors its menu action: a click triggers the action, and the action's
            // changed signal keeps the enabled state in step, so a factory registered later
            // enables both.
            QAction *action = m_commandActions[size_t(command)];
            button->setEnabled(action->isEnabled());
            connect(button, &QToolButton::clicked, action, &QAction::trigger);
            connect(action, &QAction::changed, button, [button, action] { button->setEnabled(action->isEnabled()); });
            layout->addWidget(button);
        }
        layout->addStretch(1);
        obNavigator->addItem(panel, page.Caption);
    }
    twNavigator->setWidget(obNavigator);
    addDockWidget(Qt::LeftDockWidgetArea, twNavigator);
}

void TfrmMain::createTree()
{
    twMulFiles = new TToolWindow(QStringLiteral("twMulFiles"), QStringLiteral("Mul Files"), this);
    twMulFiles->setAllowedAreas(Qt::LeftDockWidgetArea | Qt::RightDockWidgetArea);
    twMulFiles->setFeatures(QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable);
    vstMuls = new TMulFilesTree(twMulFiles);
    // The context menu is requested at a point in viewport coordinates, which the connection below
    // maps to the screen.
    vstMuls->setContextMenuPolicy(Qt::CustomContextMenu);
    twMulFiles->setWidget(vstMuls);
    addDockWidget(Qt::RightDockWidgetArea, twMulFiles);

    pmMulFiles = new QMenu(this);
    pmMulFiles->setObjectName(QStringLiteral("pmMulFiles"));
    tbiDefragment = pmMulFiles->addAction(QStringLiteral("Defragment"));
    tbiDefragment->setObjectName(QStringLiteral("tbiDefragment"));
    tbiNoActions = pmMulFiles->addAction(QStringLiteral("No actions possible"));
    tbiNoActions->setObjectName(QStringLiteral("tbiNoActions"));
    tbiNoActions->setEnabled(false);
    tbiCopyIDHex = pmMulFiles->addAction(QStringLiteral("Copy ID to clipboard (Hex)"));
    tbiCopyIDHex->setObjectName(QStringLiteral("tbiCopyIDHex"));
    tbiCopyIDDec = pmMulFiles->addAction(QStringLiteral("Copy ID to clipboard (Dec)"));
    tbiCopyIDDec->setObjectName(QStringLiteral("tbiCopyIDDec"));
    connect(pmMulFiles, &QMenu::aboutToShow, this, &TfrmMain::pmMulFilesPopup);
    connect(tbiDefragment, &QAction::triggered, this, &TfrmMain::tbiDefragmentClick);
    connect(tbiCopyIDHex, &QAction::triggered, this, &TfrmMain::tbiCopyIDHexClick);
    connect(tbiCopyIDDec, &QAction::triggered, this, &TfrmMain::tbiCopyIDDecClick);
    connect(vstMuls, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &at) { pmMulFiles->popup(vstMuls->viewport()->mapToGlobal(at)); });
    connect(vstMuls, &QAbstractItemView::doubleClicked, this, [this] { vstMulsDblClick(); });
    connect(vstMuls, &TMulFilesTree::EntryActivated, this, [this] { vstMulsDblClick(); });

    // The fixed nodes are created after the tree and its model exist.
    createFixedNodes();
}

void TfrmMain::createFixedNodes()
{
    TMulFilesModel *model = vstMuls->Model();
    m_nodeMulFiles = model->AddNode(model->Root(), QStringLiteral("Mul Files"));
    m_nodeArt = model->AddNode(m_nodeMulFiles, QStringLiteral("Art"));
    m_nodeLandArt = model->AddNode(m_nodeArt, QStringLiteral("Land Art"));
    m_nodeStaticArt = model->AddNode(m_nodeArt, QStringLiteral("Static Art"));
    m_nodeGump = model->AddNode(m_nodeMulFiles, QStringLiteral("Gump"));
    m_nodeTextures = model->AddNode(m_nodeMulFiles, QStringLiteral("Textures"));
    m_nodeTileData = model->AddNode(m_nodeMulFiles, QStringLiteral("TileData"));
    m_nodeLandTiles = model->AddNode(m_nodeTileData, QStringLiteral("Land Tiles"));
    m_nodeStaticTiles = model->AddNode(m_nodeTileData, QStringLiteral("Static Tiles"));
    // Only Mul Files, Art and TileData start expanded; Gump, Textures and the leaf nodes stay
    // collapsed.
    for (TMulNode *node : {m_nodeMulFiles, m_nodeArt, m_nodeTileData})
        vstMuls->expand(model->IndexOf(node));
}

void TfrmMain::runCommand(TWindowCommand command)
{
    const auto it = windowFactories().find(command);
    // A command with no factory, or an empty one, does nothing.
    if (it != windowFactories().end() && it->second)
        it->second(this);
}

void TfrmMain::mniSettingsClick()
{
    // Providers are reloaded only after the dialog is accepted, and nothing happens while
    // frmOptions is null.
    if (frmOptions && frmOptions->exec() == QDialog::Accepted)
        LoadProviders();
}

void TfrmMain::mniAboutClick()
{
    Windowing::ShowInformation(this, QStringLiteral("UO Tessarine %1\r\n\r\nAn editor for the data files of the "
                                                    "Ultima Online client:\r\nart, gumps, textures, tile data, "
                                                    "maps, verdata and more.")
                                         .arg(QStringLiteral(TESS_VERSION)));
}

void TfrmMain::toggleToolWindow(TToolWindow *window, QAction *item, const QString &prefix)
{
    // The action has already flipped its own check mark.
    window->setVisible(item->isChecked());
    // Without a data file, the visibility changes only for this session.
    if (m_dataFile)
        m_dataFile->WriteBool(QStringLiteral("frmMain"), prefix + QStringLiteral(".Visible"), item->isChecked());
}

void TfrmMain::fillWindowMenu()
{
    // Clearing first keeps repeated opens from piling up duplicate items.
    m_windowMenu->clear();
    QAction *cascade = m_windowMenu->addAction(QStringLiteral("&Cascade"));
    cascade->setObjectName(QStringLiteral("mniCascade"));
    connect(cascade, &QAction::triggered, mdiClient, &QMdiArea::cascadeSubWindows);
    QAction *tile = m_windowMenu->addAction(QStringLiteral("&Tile"));
    tile->setObjectName(QStringLiteral("mniTile"));
    connect(tile, &QAction::triggered, mdiClient, &QMdiArea::tileSubWindows);
    m_windowMenu->addSeparator();
    QAction *log = m_windowMenu->addAction(QStringLiteral("&Log"));
    log->setObjectName(QStringLiteral("mniLog"));
    connect(log, &QAction::triggered, this, [this] { ShowLogWindow(this); });
    m_windowMenu->addSeparator();
    const QList<QMdiSubWindow *> children = mdiClient->subWindowList();
    for (QMdiSubWindow *child : children) {
        QAction *item = m_windowMenu->addAction(child->windowTitle());
        item->setCheckable(true);
        // The check mark shows which child is active.
        item->setChecked(child == mdiClient->activeSubWindow());
        connect(item, &QAction::triggered, mdiClient, [this, child] { mdiClient->setActiveSubWindow(child); });
    }
}

bool TfrmMain::closeChildWindows()
{
    const QList<QMdiSubWindow *> children = mdiClient->subWindowList();
    bool allClosed = true;
    // close() is called before &&, so every child is asked, even after one has refused; the result
    // is false if any child stays open.
    for (QMdiSubWindow *child : children)
        allClosed = child->close() && allClosed;
    return allClosed;
}

void TfrmMain::closeEvent(QCloseEvent *event)
{
    // A child that refuses to close (unsaved work the user keeps) keeps the frame open.
    if (!closeChildWindows()) {
        event->ignore();
        return;
    }
    // The layout is saved only after every child has closed; an ignored event leaves the windows
    // and settings untouched.
    SaveLayout();
    event->accept();
}
