// The map editor window: creation, controls, menus, the tool window, the form registry and closing.
#include "UMapEditor.h"

#include "DataFile.h"
#include "UArt.h"
#include "UBlockList.h"
#include "UBufferedStreams.h"
#include "UData.h"
#include "UFormManager.h"
#include "UGraphicHelper.h"
#include "UHueProvider.h"
#include "ULandTextureManager.h"
#include "ULandscape.h"
#include "ULandscapeChange.h"
#include "UMain.h"
#include "UMapEditorWidgets.h"
#include "UMapGLView.h"
#include "UMulError.h"
#include "UMulManager.h"
#include "UStream.h"
#include "UTileImages.h"
#include "UUndoStack.h"
#include "UUopMapStream.h"
#include "UWindowing.h"

#include <QAbstractItemView>
#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDockWidget>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QSlider>
#include <QSpinBox>
#include <QStatusBar>
#include <QTimer>
#include <QVBoxLayout>

#include <tuple>

// The order matters. openFiles may throw before any GUI exists. createGui must run before the
// scroll limits, fillHues, the texture manager and the renderer, because they use its controls,
// and Ready is set only once the renderer is in place.
TfrmMapEditor::TfrmMapEditor(TfrmMain *owner, const QString &mapFile, const QString &staticsFile, const QString &indexFile, int widthBlocks,
                             int heightBlocks)
    : QWidget(nullptr)
{
    setObjectName(QStringLiteral("frmMapEditor"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Map Editor - %1").arg(QFileInfo(mapFile).fileName()));

    // ReadOnly decides whether openFiles opens the files for writing and is passed on to the
    // landscape.
    ReadOnly = dmMain && dmMain->ReadOnly;
    openFiles(mapFile, staticsFile, indexFile, widthBlocks, heightBlocks);
    // The images receive the address of MulManager rather than its value, so each call looks up
    // the current providers.
    m_images = MakeProviderImages(&MulManager);
    ScreenBuffer = std::make_unique<TScreenBuffer>();
    Selection = std::make_unique<TBlockList>();
    LastItem = nullptr;

    createGui();
    // The scroll bars run from 0 to the last cell index in each direction.
    sbX->setMaximum(Landscape->CellWidth - 1);
    sbY->setMaximum(Landscape->CellHeight - 1);
    fillHues();

    // The texture manager creates its textures on the view's context, so it
    // lives on the view as its drawing interface.
    TextureManager = std::make_unique<TLandTextureManager>(pbView, m_images.get());
    m_renderer = std::make_unique<TMapRenderer>(*pbView, *Landscape, *TextureManager, *ScreenBuffer, *m_images);
    pbView->Paint = [this] { paintView(); };
    // Until Ready is set, the view's Resized hook does not repaint, so a resize during
    // construction never reaches a missing renderer.
    Ready = true;
    // The hue provider is remembered so the destructor can unsubscribe from the same object it
    // subscribed to.
    if (MulManager && MulManager->HueProvider()) {
        m_hueSource = MulManager->HueProvider();
        m_hueSource->RegisterOnChangeEvent(TMulBlockEvent(this, &TfrmMapEditor::OnHueChanged));
    }

    DiffLoaded = false;

    // This window is registered first and the subscriptions come after, so its own registration
    // does not reach OnFormRegistered. The loop then replays every form already known, and
    // OnFormRegistered keeps only art browsers, filling cbSource with those already open.
    FormManager->RegisterForm(this);
    FormManager->OnFormRegistered.RegisterEvent(TFormEvent(this, &TfrmMapEditor::OnFormRegistered));
    FormManager->OnFormUnregistered.RegisterEvent(TFormEvent(this, &TfrmMapEditor::OnFormUnregistered));
    const QList<QWidget *> forms = FormManager->Forms;
    for (QWidget *form : forms)
        OnFormRegistered(form);

    // The window previews keys before its controls.
    qApp->installEventFilter(this);

    // A child of the main window: placed there unless the caller placed it
    // itself right after creating it.
    if (owner) {
        QPointer<TfrmMain> main(owner);
        // The single shot runs after the constructor has returned to the event loop. QPointer
        // drops the call if the main window is gone by then, and a window the caller already put
        // into a QMdiSubWindow is left where it is.
        QTimer::singleShot(0, this, [this, main] {
            if (main && main->mdiClient && !qobject_cast<QMdiSubWindow *>(parentWidget()))
                AddTo(main);
        });
    }
}

// Teardown goes in dependency order. Everything that refers to the landscape, the renderer or the
// textures is released before the objects it points into.
TfrmMapEditor::~TfrmMapEditor()
{
    qApp->removeEventFilter(this);
    // A provider replaced since (files reloaded) went with its events.
    if (m_hueSource && MulManager && static_cast<TMulProvider *>(MulManager->HueProvider()) == m_hueSource)
        m_hueSource->UnregisterOnChangeEvent(TMulBlockEvent(this, &TfrmMapEditor::OnHueChanged));
    FormManager->OnFormRegistered.UnregisterEvent(TFormEvent(this, &TfrmMapEditor::OnFormRegistered));
    FormManager->OnFormUnregistered.UnregisterEvent(TFormEvent(this, &TfrmMapEditor::OnFormUnregistered));
    FormManager->UnregisterForm(this);
    // The pool is cleared through its button handler.
    btnClearPoolClick();
    // Its commands refer to the landscape.
    delete UndoStack;
    UndoStack = nullptr;
    // The Paint hook is cleared before the renderer is reset, so a late paint cannot call into a
    // destroyed renderer.
    pbView->Paint = nullptr;
    setLastItem(nullptr);
    Selection.reset();
    ScreenBuffer.reset();
    m_renderer.reset();
    // Materials free their textures on the view's context.
    if (pbView->context())
        pbView->makeCurrent();
    TextureManager.reset();
    if (pbView->context())
        pbView->doneCurrent();
    // The landscape holds raw pointers to the map, statics and index streams and to m_tiles, so it
    // is destroyed before them.
    Landscape.reset();
    m_tiles.reset();
    MapFile.reset();
    StaticsFile.reset();
    StaIdxFile.reset();
    // The clipboard owns its items and deletes each one here.
    for (TStaticItem *item : Clipboard)
        delete item;
    Clipboard.clear();
}

namespace {
// The settings section under which the editor's last width and height are kept.
const QString LayoutSection = QStringLiteral("frmMapEditor");
} // namespace

// Uses the MDI viewport size unless the settings hold a stored width and height that are both
// positive. Those are written by closeEvent.
QMdiSubWindow *TfrmMapEditor::AddTo(TfrmMain *owner)
{
    // A map wants room: its own size hint is only what the tool panel and
    // a sliver of view need.
    QSize size = owner->mdiClient->viewport()->size();
    if (TDataFile *settings = dmMain ? dmMain->DataFile : nullptr) {
        const QSize stored(settings->ReadInteger(LayoutSection, QStringLiteral("Width"), 0),
                           settings->ReadInteger(LayoutSection, QStringLiteral("Height"), 0));
        if (stored.width() > 0 && stored.height() > 0)
            size = stored;
    }
    return owner->AddChildWindow(this, {}, size);
}

void TfrmMapEditor::openFiles(const QString &mapFile, const QString &staticsFile, const QString &indexFile, int widthBlocks,
                              int heightBlocks)
{
    // Each side may have at most 0x7FFF cells. For example, 4095 blocks give 32760 cells and pass,
    // while 4096 blocks give 32768 cells and throw.
    if (widthBlocks <= 0 || heightBlocks <= 0 || widthBlocks * 8 > 0x7FFF || heightBlocks * 8 > 0x7FFF)
        throw EMulError(QStringLiteral("%1: invalid map size of %2 x %3 blocks").arg(mapFile).arg(widthBlocks).arg(heightBlocks));
    // The block count is computed in 64 bits so the byte counts below cannot overflow int. For
    // example, 768 x 512 blocks is 393216 blocks, which needs 77070336 map bytes and 4718592 index
    // bytes.
    const qint64 blocks = qint64(widthBlocks) * heightBlocks;
    // The map and index files must exist. The statics file is not checked here.
    for (const QString &path : {mapFile, indexFile}) {
        if (!QFileInfo(path).isFile())
            throw EMulError(QStringLiteral("Cannot open file \"%1\": no such file").arg(path));
    }
    // A map container is read and written through its parts as one map
    // file; its size tells the map from an extra block behind it.
    MapFile = OpenMapFile(mapFile, !ReadOnly, blocks * 196);
    // Every block the views may read must be there: a short file would stop
    // every paint that reaches past its end.
    for (const auto &[path, length, need] :
         {std::tuple{mapFile, MapFile->size(), blocks * 196}, std::tuple{indexFile, QFileInfo(indexFile).size(), blocks * 12}}) {
        // Only files that are too short are rejected. Longer files are accepted.
        if (length < need)
            throw EMulError(QStringLiteral("%1: %2 bytes are too few for a map of %3 x %4 blocks (%5 bytes needed)")
                                .arg(path)
                                .arg(length)
                                .arg(widthBlocks)
                                .arg(heightBlocks)
                                .arg(need));
    }
    // Both modes are shared; the editor's ReadOnly flag picks between read-only and read-write.
    const TFileStream::Mode mode = ReadOnly ? TFileStream::Mode::ReadOnlyShared : TFileStream::Mode::ReadWriteShared;
    StaticsFile = std::make_unique<TFileStream>(staticsFile, mode);
    StaIdxFile = std::make_unique<TBufferedReader>(new TFileStream(indexFile, mode), true);
    // When there is no manager, both providers are passed as null.
    m_tiles = MakeProviderTiles(MulManager ? MulManager->TileDataProvider() : nullptr, MulManager ? MulManager->RadarProvider() : nullptr);
    Landscape = std::make_unique<TLandscape>(MapFile.get(), widthBlocks, heightBlocks, m_tiles.get(), StaIdxFile.get(), StaticsFile.get());
    Landscape->ReadOnly = ReadOnly;
}

void TfrmMapEditor::createGui()
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    // An inner frame carries the menu bar, the docked tool window and the status bar.
    frmInner = new QMainWindow(nullptr);
    frmInner->setObjectName(QStringLiteral("frmInner"));
    frmInner->setWindowFlags(Qt::Widget);
    frmInner->setDockOptions(QMainWindow::AnimatedDocks);
    outer->addWidget(frmInner);

    auto *central = new QWidget(frmInner);
    auto *grid = new QGridLayout(central);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    pnlView = new QWidget(central);
    pnlView->setObjectName(QStringLiteral("pnlView"));
    pnlView->setAutoFillBackground(true);
    QPalette black = pnlView->palette();
    black.setColor(QPalette::Window, Qt::black);
    pnlView->setPalette(black);
    auto *viewLayout = new QVBoxLayout(pnlView);
    viewLayout->setContentsMargins(0, 0, 0, 0);
    pbView = new TMapGLView(pnlView);
    pbView->setObjectName(QStringLiteral("pbView"));
    pbView->setMouseTracking(true);
    // Clicked or tabbed to, the view takes the arrow keys for scrolling.
    pbView->setFocusPolicy(Qt::StrongFocus);
    pbView->setMinimumSize(100, 100);
    pbView->installEventFilter(this);
    // Resizes before Ready are ignored. After that, each resize repaints.
    pbView->Resized = [this] {
        if (Ready)
            Repaint();
    };
    viewLayout->addWidget(pbView);
    sbX = new QScrollBar(Qt::Horizontal, central);
    sbX->setObjectName(QStringLiteral("sbX"));
    sbY = new QScrollBar(Qt::Vertical, central);
    sbY->setObjectName(QStringLiteral("sbY"));
    for (QScrollBar *bar : {sbX, sbY}) {
        bar->setMinimum(0);
        bar->setPageStep(8);
        // While m_scrollHandlerSuspended is set, the scroll bars can be moved in code without each
        // move repainting.
        connect(bar, &QScrollBar::valueChanged, this, [this] {
            if (!m_scrollHandlerSuspended)
                Repaint();
        });
    }
    grid->addWidget(pnlView, 0, 0);
    grid->addWidget(sbY, 0, 1);
    grid->addWidget(sbX, 1, 0);
    frmInner->setCentralWidget(central);

    sbMain = new QStatusBar(frmInner);
    sbMain->setObjectName(QStringLiteral("sbMain"));
    sbMain->setSizeGripEnabled(false);
    m_statusPanel = new QLabel(QStringLiteral("X: 0, Y: 0"), sbMain);
    m_statusPanel->setObjectName(QStringLiteral("sbMainPanel"));
    m_statusPanel->setMinimumWidth(50);
    sbMain->addWidget(m_statusPanel, 1);
    frmInner->setStatusBar(sbMain);

    createMenus();
    createTools();
    resize(900, 650);
}

void TfrmMapEditor::createMenus()
{
    QMenuBar *bar = frmInner->menuBar();
    bar->setObjectName(QStringLiteral("mnuMain"));
    // Short cuts act only while the focus is inside this editor, so several
    // editors can be open at once.
    auto add = [this](QMenu *menu, QAction *&action, const char *name, const QString &caption, const QKeySequence &key,
                      void (TfrmMapEditor::*handler)()) {
        action = menu->addAction(caption);
        action->setObjectName(QString::fromLatin1(name));
        if (!key.isEmpty()) {
            action->setShortcut(key);
            action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
            addAction(action);
        }
        if (handler)
            connect(action, &QAction::triggered, this, handler);
    };
    QMenu *file = bar->addMenu(QStringLiteral("&File"));
    add(file, tbiSave, "tbiSave", QStringLiteral("&Save"), QKeySequence(Qt::CTRL | Qt::Key_S), &TfrmMapEditor::tbiSaveClick);
    add(file, tbiLoadDiff, "tbiLoadDiff", QStringLiteral("&Load Diff"), {}, &TfrmMapEditor::tbiLoadDiffClick);
    add(file, tbiSaveDiff, "tbiSaveDiff", QStringLiteral("Save &Diff"), {}, &TfrmMapEditor::tbiSaveDiffClick);
    add(file, tbiDefrag, "tbiDefrag", QStringLiteral("&Defragment"), {}, &TfrmMapEditor::tbiDefragClick);

    QMenu *edit = bar->addMenu(QStringLiteral("&Edit"));
    createUndo();
    edit->addAction(tbiUndo);
    edit->addAction(tbiRedo);
    edit->addSeparator();
    add(edit, tbiCopy, "tbiCopy", QStringLiteral("&Copy statics"), QKeySequence(Qt::CTRL | Qt::Key_C), &TfrmMapEditor::tbiCopyClick);
    add(edit, tbiPaste, "tbiPaste", QStringLiteral("&Paste statics"), QKeySequence(Qt::CTRL | Qt::Key_V), &TfrmMapEditor::tbiPasteClick);
    add(edit, tbiSetAltitude, "tbiSetAltitude", QStringLiteral("Set &Altitude"), QKeySequence(Qt::CTRL | Qt::Key_A),
        &TfrmMapEditor::tbiSetAltitudeClick);
    add(edit, tbiRandomAltitude, "tbiRandomAltitude", QStringLiteral("&Random Altitude"), QKeySequence(Qt::CTRL | Qt::Key_R),
        &TfrmMapEditor::tbiRandomAltitudeClick);
    add(edit, tbiClearChanges, "tbiClearChanges", QStringLiteral("&Clear all changes"), {}, &TfrmMapEditor::tbiClearChangesClick);
    add(edit, tbiGoto, "tbiGoto", QStringLiteral("&Goto"), QKeySequence(Qt::CTRL | Qt::Key_G), &TfrmMapEditor::tbiGotoClick);
    edit->addSeparator();
    add(edit, tbiPlaceMulti, "tbiPlaceMulti", QStringLiteral("Place &on map..."), {}, &TfrmMapEditor::tbiPlaceMultiClick);
    add(edit, tbiMakeMulti, "tbiMakeMulti", QStringLiteral("&Make multi from selection..."), {}, &TfrmMapEditor::tbiMakeMultiClick);

    QMenu *view = bar->addMenu(QStringLiteral("&View"));
    // The render-mode actions have no handler of their own. They are made exclusive by the group
    // below and only trigger Repaint.
    add(view, tbiRenderISO, "tbiRenderISO", QStringLiteral("&ISO"), QKeySequence(Qt::Key_F1), nullptr);
    add(view, tbiRenderFlat, "tbiRenderFlat", QStringLiteral("&Flat"), QKeySequence(Qt::Key_F2), nullptr);
    add(view, tbiRenderRadar, "tbiRenderRadar", QStringLiteral("&Radar Map"), QKeySequence(Qt::Key_F3), nullptr);
    auto *views = new QActionGroup(this);
    for (QAction *a : {tbiRenderISO, tbiRenderFlat, tbiRenderRadar}) {
        a->setCheckable(true);
        views->addAction(a);
    }
    // ISO is the starting render mode, and both drawing layers start switched on.
    tbiRenderISO->setChecked(true);
    view->addSeparator();
    add(view, tbiDrawMap, "tbiDrawMap", QStringLiteral("Draw &Map"), QKeySequence(Qt::CTRL | Qt::Key_F1), nullptr);
    add(view, tbiDrawStatics, "tbiDrawStatics", QStringLiteral("Draw &Statics"), QKeySequence(Qt::CTRL | Qt::Key_F2), nullptr);
    for (QAction *a : {tbiDrawMap, tbiDrawStatics}) {
        a->setCheckable(true);
        a->setChecked(true);
    }
    for (QAction *a : {tbiRenderISO, tbiRenderFlat, tbiRenderRadar, tbiDrawMap, tbiDrawStatics})
        connect(a, &QAction::triggered, this, &TfrmMapEditor::Repaint);

    QMenu *radar = bar->addMenu(QStringLiteral("&Radar"));
    add(radar, tbiShowChanges, "tbiShowChanges", QStringLiteral("Highlight &Changes"), {}, nullptr);
    tbiShowChanges->setCheckable(true);
    connect(tbiShowChanges, &QAction::triggered, this, &TfrmMapEditor::Repaint);

    // Help sits directly on the menu bar as an action, not as a menu.
    tbiHelp = bar->addAction(QStringLiteral("&Help"));
    tbiHelp->setObjectName(QStringLiteral("tbiHelp"));
    connect(tbiHelp, &QAction::triggered, this, &TfrmMapEditor::tbiHelpClick);
}

void TfrmMapEditor::createTools()
{
    twTools = new QDockWidget(QStringLiteral("Tools"), frmInner);
    twTools->setObjectName(QStringLiteral("twTools"));
    twTools->setAllowedAreas(Qt::LeftDockWidgetArea | Qt::RightDockWidgetArea);
    // Dockable left or right, no close button; its width follows its contents.
    twTools->setFeatures(QDockWidget::DockWidgetMovable);
    auto *panel = new QWidget(twTools);
    auto *layout = new QVBoxLayout(panel);
    layout->setContentsMargins(4, 4, 4, 4);

    auto *bounds = new QGroupBox(QStringLiteral("Altitude Bounds"), panel);
    auto *boundsLayout = new QGridLayout(bounds);
    tbMinZ = new QSlider(Qt::Horizontal, bounds);
    tbMinZ->setObjectName(QStringLiteral("tbMinZ"));
    tbMaxZ = new QSlider(Qt::Horizontal, bounds);
    tbMaxZ->setObjectName(QStringLiteral("tbMaxZ"));
    for (QSlider *s : {tbMinZ, tbMaxZ}) {
        s->setRange(-128, 127);
        s->setTickInterval(10);
        s->setTickPosition(QSlider::TicksBelow);
        connect(s, &QSlider::valueChanged, this, &TfrmMapEditor::Repaint);
    }
    // The bounds start at the full range, so no altitude is filtered out at first.
    tbMinZ->setValue(-128);
    tbMaxZ->setValue(127);
    boundsLayout->addWidget(new QLabel(QStringLiteral("Minimum:"), bounds), 0, 0);
    boundsLayout->addWidget(tbMinZ, 0, 1);
    boundsLayout->addWidget(new QLabel(QStringLiteral("Maximum:"), bounds), 1, 0);
    boundsLayout->addWidget(tbMaxZ, 1, 1);
    layout->addWidget(bounds);

    auto *cursor = new QGroupBox(QStringLiteral("Cursor"), panel);
    auto *cursorLayout = new QGridLayout(cursor);
    btnSelect = new QPushButton(QStringLiteral("Select"), cursor);
    btnSelect->setObjectName(QStringLiteral("btnSelect"));
    btnDraw = new QPushButton(QStringLiteral("Draw"), cursor);
    btnDraw->setObjectName(QStringLiteral("btnDraw"));
    // The button group makes Select and Draw exclusive, with Select checked at the start.
    m_toolGroup = new QButtonGroup(this);
    for (QPushButton *b : {btnSelect, btnDraw}) {
        b->setCheckable(true);
        m_toolGroup->addButton(b);
    }
    btnSelect->setChecked(true);
    connect(btnSelect, &QPushButton::clicked, this, &TfrmMapEditor::btnSelectClick);
    connect(btnDraw, &QPushButton::clicked, this, &TfrmMapEditor::btnDrawClick);
    cbHideSelected = new QCheckBox(QStringLiteral("Hide Selected Tiles"), cursor);
    cbHideSelected->setObjectName(QStringLiteral("cbHideSelected"));
    connect(cbHideSelected, &QCheckBox::toggled, this, &TfrmMapEditor::Repaint);
    cbSelectDrawn = new QCheckBox(QStringLiteral("Select drawn tile"), cursor);
    cbSelectDrawn->setObjectName(QStringLiteral("cbSelectDrawn"));
    cbSelectDrawn->setChecked(true);
    btnFill = new QPushButton(QStringLiteral("Fill"), cursor);
    btnFill->setObjectName(QStringLiteral("btnFill"));
    btnFill->setToolTip(QStringLiteral(
        "Change the tile ID of all selected land tiles. If the new tile ID belongs to statics, the selected area is filled with these."));
    connect(btnFill, &QPushButton::clicked, this, &TfrmMapEditor::btnFillClick);
    cbForceAltitude = new QCheckBox(QStringLiteral("Force Altitude:"), cursor);
    cbForceAltitude->setObjectName(QStringLiteral("cbForceAltitude"));
    edForceAltitude = new QSpinBox(cursor);
    edForceAltitude->setObjectName(QStringLiteral("edForceAltitude"));
    edForceAltitude->setRange(-128, 127);
    edForceAltitude->setEnabled(false);
    // The altitude field can be edited only while Force Altitude is checked.
    connect(cbForceAltitude, &QCheckBox::toggled, edForceAltitude, &QWidget::setEnabled);
    cursorLayout->addWidget(btnSelect, 0, 0);
    cursorLayout->addWidget(btnDraw, 0, 1);
    cursorLayout->addWidget(cbHideSelected, 1, 0, 1, 2);
    cursorLayout->addWidget(cbSelectDrawn, 2, 0, 1, 2);
    cursorLayout->addWidget(btnFill, 3, 0, 1, 2);
    cursorLayout->addWidget(cbForceAltitude, 4, 0);
    cursorLayout->addWidget(edForceAltitude, 4, 1);
    layout->addWidget(cursor);

    auto *hue = new QGroupBox(QStringLiteral("Hue"), panel);
    auto *hueLayout = new QVBoxLayout(hue);
    cbHue = new TOwnerDrawnComboBox(hue);
    cbHue->setObjectName(QStringLiteral("cbHue"));
    // The delegate looks up the current hue provider each time it draws a row. It returns null
    // when there is no provider or the index lies outside 0..HueCount()-1.
    cbHue->setItemDelegate(new THueDelegate(
        [](int index) -> const THue * {
            THueProvider *hues = MulManager ? MulManager->HueProvider() : nullptr;
            return hues && index >= 0 && index < hues->HueCount() ? hues->GetHue(index) : nullptr;
        },
        cbHue));
    connect(cbHue, &QComboBox::activated, this, &TfrmMapEditor::cbHueChange);
    hueLayout->addWidget(cbHue);
    layout->addWidget(hue);

    auto *source = new QGroupBox(QStringLiteral("Source"), panel);
    auto *sourceLayout = new QVBoxLayout(source);
    cbSource = new QComboBox(source);
    cbSource->setObjectName(QStringLiteral("cbSource"));
    cbSource->setToolTip(QStringLiteral("Select the source (for example Art Browser) to choose the tile to draw from."));
    // Item 0, "Pool", carries no data. OnFormRegistered appends art browsers after it, and
    // OnFormUnregistered never removes it.
    cbSource->addItem(QStringLiteral("Pool"));
    sourceLayout->addWidget(cbSource);
    layout->addWidget(source);

    auto *pool = new QGroupBox(QStringLiteral("Pool"), panel);
    auto *poolLayout = new QVBoxLayout(pool);
    auto *poolText =
        new QLabel(QStringLiteral("Simply drag & drop the tiles you want\ninto this area. When drawing,\na random tile from this "
                                  "pool\nwill be chosen."),
                   pool);
    poolLayout->addWidget(poolText);
    lbPool = new TPoolList(pool);
    lbPool->setObjectName(QStringLiteral("lbPool"));
    // Art dropped on the pool list is added through AddToPool.
    lbPool->OnDropArt = [this](int id) { AddToPool(id); };
    poolLayout->addWidget(lbPool, 1);
    btnClearPool = new QPushButton(QStringLiteral("Clear"), pool);
    btnClearPool->setObjectName(QStringLiteral("btnClearPool"));
    connect(btnClearPool, &QPushButton::clicked, this, &TfrmMapEditor::btnClearPoolClick);
    poolLayout->addWidget(btnClearPool);
    layout->addWidget(pool, 1);

    twTools->setWidget(panel);
    frmInner->addDockWidget(Qt::RightDockWidgetArea, twTools);
}

// A changed hue can recolour cached art anywhere in the kept frame. So the static art cache and
// the renderer's frame are discarded, the hue combo and its open popup list are redrawn, and then
// the view repaints.
void TfrmMapEditor::OnHueChanged(TMulBlock *)
{
    if (TextureManager)
        TextureManager->DiscardStaticArt();
    // A hue can colour items anywhere in the kept frame.
    if (m_renderer)
        m_renderer->Invalidate();
    cbHue->update();
    if (cbHue->view())
        cbHue->view()->viewport()->update();
    Repaint();
}

// Row 0, "$0", is followed by rows 1..count labelled with HexId(i). For example, 3000 hues give
// 3001 rows. Without a hue provider only "$0" is listed.
void TfrmMapEditor::fillHues()
{
    cbHue->clear();
    cbHue->addItem(QStringLiteral("$0"));
    const int count = MulManager && MulManager->HueProvider() ? MulManager->HueProvider()->HueCount() : 0;
    QStringList items;
    items.reserve(count);
    for (int i = 1; i <= count; ++i)
        items << HexId(i);
    cbHue->addItems(items);
    cbHue->setCurrentIndex(0);
}

// Each art browser's entry stores the form as a QObject pointer, which OnFormUnregistered compares
// against.
void TfrmMapEditor::OnFormRegistered(QWidget *form)
{
    if (!ArtBrowserSource::IsArtBrowser(form))
        return;
    cbSource->addItem(form->windowTitle(), QVariant::fromValue(static_cast<QObject *>(form)));
}

// The search starts at 1, skipping "Pool". When the removed entry is at or before the current one,
// the selection moves back by one. For example, with Pool, A and B where B (index 2) is selected,
// removing A selects index 1, which is B again. Removing the selected entry itself selects the
// entry before it.
void TfrmMapEditor::OnFormUnregistered(QWidget *form)
{
    for (int i = 1; i < cbSource->count(); ++i) {
        if (cbSource->itemData(i).value<QObject *>() != form)
            continue;
        const int selected = cbSource->currentIndex();
        cbSource->removeItem(i);
        if (i <= selected)
            cbSource->setCurrentIndex(qMax(0, selected - 1));
        return;
    }
}

// Returns true when the editor may close. Save tries to save, Discard closes without saving, and
// Cancel or any other answer keeps the editor open.
bool TfrmMapEditor::confirmClose()
{
    if (!HasUnsavedChanges())
        return true;
    switch (Windowing::MessageBox(this, Windowing::TMessageKind::Confirmation, QStringLiteral("Save changes to the map before closing?"),
                                  Windowing::TMessageButtons::SaveDiscardCancel)) {
    case Windowing::TMessageResult::Yes:
        tbiSaveClick();
        // Still changed: saving was refused, declined or failed.
        return !HasUnsavedChanges();
    case Windowing::TMessageResult::No:
        return true;
    default:
        return false;
    }
}

void TfrmMapEditor::closeEvent(QCloseEvent *event)
{
    if (!confirmClose()) {
        event->ignore();
        return;
    }
    // The next editor opens at this size.
    const auto *frame = qobject_cast<const QMdiSubWindow *>(parentWidget());
    TDataFile *settings = dmMain ? dmMain->DataFile : nullptr;
    if (frame && settings && !frame->isMaximized() && !frame->isMinimized()) {
        settings->WriteInteger(LayoutSection, QStringLiteral("Width"), frame->width());
        settings->WriteInteger(LayoutSection, QStringLiteral("Height"), frame->height());
    }
    // The close is accepted only after confirmClose has agreed.
    event->accept();
}
