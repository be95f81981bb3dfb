// The art browser: every art picture in a grid, a preview, filters of named ID groups.
#include "UArtBrowser.h"
#include "UAnimData.h"

#include "UArtGrid.h"
#include "UArtProvider.h"
#include "UBrowserExport.h"
#include "UBrowserFind.h"
#include "UBrowserImport.h"
#include "UFormManager.h"
#include "UMain.h"
#include "UMulError.h"
#include "UMulManager.h"
#include "UTileDataProvider.h"
#include "UToolWindow.h"
#include "UWindowing.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QSignalBlocker>
#include <QStatusBar>
#include <QTimer>
#include <QVBoxLayout>
#include <memory>

namespace {

// Grid and find bar span IDs 0..0x7FFF. Display splits them at 0x4000 into L and S.
constexpr int ArtCount = 0x8000;

// True only when an art provider is loaded and holds id. It is the predicate behind the default
// filter, group lists and change notices.
bool listedArt(int id)
{
    return BrowserCommon::Listed(TArtGrid::Provider(), id);
}

// The tile data name without leading and trailing blanks and control characters.
QString tileName(int id)
{
    // With no manager, no tile data or an id outside TileCount, the name is empty.
    TTileDataProvider *tiles = MulManager ? MulManager->TileDataProvider() : nullptr;
    if (!tiles || id < 0 || id >= TTileDataProvider::TileCount)
        return {};
    QString name = QString::fromLatin1(tiles->TileData(id)->NameText());
    qsizetype first = 0;
    qsizetype last = name.size();
    // Every character up to the space code is trimmed from both ends. For example, "  wall"
    // followed by NUL bytes becomes "wall".
    while (first < last && name.at(first) <= u' ')
        ++first;
    while (last > first && name.at(last - 1) <= u' ')
        --last;
    return name.mid(first, last - first);
}

} // namespace

TfrmArtBrowser::TfrmArtBrowser(QWidget *parent)
    : QMainWindow(parent)
{
    setObjectName(QStringLiteral("frmArtBrowser"));
    // The widgets must exist before the filter setup below touches cbFilter and cbGroup.
    createGui();
    cbFilter->addItem(QStringLiteral("None"));
    cbFilter->setCurrentIndex(0);
    // Runs while no filter signal is connected: it disables the group controls and fills the find
    // bar with every listed ID.
    cbFilterChange();
    // Filter names follow "None", so combo item n maps to m_filters[n - 1].
    fillFilters();
    // Connected once the list is filled, so that filling it loads nothing.
    connect(cbFilter, &QComboBox::currentIndexChanged, this, [this] { cbFilterChange(); });
    // Any earlier subscription is replaced; provider changes arrive in OnArtChanged.
    m_subscription.Subscribe(TArtGrid::Provider(), TMulBlockEvent(this, &TfrmArtBrowser::OnArtChanged));
    FormManager->RegisterForm(this);
}

TfrmArtBrowser::~TfrmArtBrowser()
{
    // Pairs with RegisterForm in the constructor.
    FormManager->UnregisterForm(this);
}

void TfrmArtBrowser::createGui()
{
    setWindowTitle(QStringLiteral("Art Browser"));
    resize(504, 449);
    setDockOptions(QMainWindow::AnimatedDocks);

    auto *central = new QWidget(this);
    auto *layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    pnlTop = new QWidget(central);
    pnlTop->setObjectName(QStringLiteral("pnlTop"));
    pnlTop->setFixedHeight(25);
    auto *top = new QHBoxLayout(pnlTop);
    top->setContentsMargins(4, 1, 4, 1);
    top->addWidget(new QLabel(QStringLiteral("Filter:"), pnlTop));
    cbFilter = new QComboBox(pnlTop);
    cbFilter->setObjectName(QStringLiteral("cbFilter"));
    cbFilter->setFixedWidth(145);
    top->addWidget(cbFilter);
    lblGroup = new QLabel(QStringLiteral("Group:"), pnlTop);
    lblGroup->setObjectName(QStringLiteral("lblGroup"));
    top->addWidget(lblGroup);
    cbGroup = new QComboBox(pnlTop);
    cbGroup->setObjectName(QStringLiteral("cbGroup"));
    cbGroup->setFixedWidth(201);
    top->addWidget(cbGroup);
    top->addStretch();
    layout->addWidget(pnlTop);

    dgArt = new TArtGrid(central);
    dgArt->setContextMenuPolicy(Qt::CustomContextMenu);
    // listedIds is called anew on each fill, so a refill follows the current filter and group.
    // Cell names come from tileName.
    pnlFind = new TBrowserFindBar(
        dgArt, dgArt, ArtCount, [] { return static_cast<TIndexedMulProvider *>(TArtGrid::Provider()); }, [this] { return listedIds(); },
        tileName, central);
    layout->addWidget(pnlFind);
    layout->addWidget(dgArt);
    setCentralWidget(central);

    twPreview = new TToolWindow(QStringLiteral("twPreview"), QStringLiteral("Preview"), this);
    twPreview->setFeatures(QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable);
    auto *preview = new QWidget(twPreview);
    preview->setAutoFillBackground(true);
    QPalette black = preview->palette();
    black.setColor(QPalette::Window, Qt::black);
    black.setColor(QPalette::WindowText, Qt::white);
    preview->setPalette(black);
    auto *previewLayout = new QVBoxLayout(preview);
    previewLayout->setContentsMargins(2, 2, 2, 2);
    previewLayout->addWidget(new QLabel(QStringLiteral("Preview:"), preview));
    imgPreview = new QLabel(preview);
    imgPreview->setObjectName(QStringLiteral("imgPreview"));
    imgPreview->setAlignment(Qt::AlignCenter);
    imgPreview->setMinimumSize(150, 150);
    previewLayout->addWidget(imgPreview, 1);
    preview->setMinimumSize(150, 350);
    twPreview->setWidget(preview);
    tmPreview = new QTimer(this);
    tmPreview->setObjectName(QStringLiteral("tmPreview"));
    // The first frame is shown when the timer starts, so the first tick shows the second. With
    // three frames the order is 0, 1, 2, 0, …
    connect(tmPreview, &QTimer::timeout, this, [this] {
        if (m_previewFrames.isEmpty())
            return;
        ++m_previewTick;
        showPreviewArt(m_previewFrames[m_previewTick % m_previewFrames.size()]);
    });
    addDockWidget(Qt::RightDockWidgetArea, twPreview);

    QStatusBar *sbArt = statusBar();
    sbArt->setObjectName(QStringLiteral("sbArt"));
    sbArt->setSizeGripEnabled(false);
    sbPanel0 = new QLabel(QStringLiteral("ID:"), sbArt);
    sbPanel0->setObjectName(QStringLiteral("sbArtPanel0"));
    sbPanel0->setFixedWidth(100);
    sbPanel1 = new QLabel(sbArt);
    sbPanel1->setObjectName(QStringLiteral("sbArtPanel1"));
    sbPanel1->setMinimumWidth(50);
    sbArt->addWidget(sbPanel0);
    sbArt->addWidget(sbPanel1, 1);

    pmArt = new QMenu(this);
    pmArt->setObjectName(QStringLiteral("pmArt"));
    mniShowArtEditor = pmArt->addAction(QStringLiteral("Show Art Editor"), this, &TfrmArtBrowser::ShowArtEditor);
    mniShowArtEditor->setObjectName(QStringLiteral("mniShowArtEditor"));
    pmArt->setDefaultAction(mniShowArtEditor);
    mniShowTileDataEditor = pmArt->addAction(QStringLiteral("Show TileData Editor"), this, &TfrmArtBrowser::ShowTileDataEditor);
    mniShowTileDataEditor->setObjectName(QStringLiteral("mniShowTileDataEditor"));
    mniCopyIDHex = pmArt->addAction(QStringLiteral("Copy ID to Clipboard (Hex)"), this, &TfrmArtBrowser::CopyIdHex);
    mniCopyIDHex->setObjectName(QStringLiteral("mniCopyIDHex"));
    mniCopyIDDec = pmArt->addAction(QStringLiteral("Copy ID to Clipboard (Dec)"), this, &TfrmArtBrowser::CopyIdDec);
    mniCopyIDDec->setObjectName(QStringLiteral("mniCopyIDDec"));
    pmArt->addSeparator();
    mniExport = pmArt->addAction(QStringLiteral("Export..."), this, &TfrmArtBrowser::ExportPictures);
    mniExport->setObjectName(QStringLiteral("mniExport"));
    mniImport = pmArt->addAction(QStringLiteral("Import..."), this, &TfrmArtBrowser::ImportPictures);
    mniImport->setObjectName(QStringLiteral("mniImport"));
    pnlFind->AddActions(pmArt);
    connect(pnlFind, &TBrowserFindBar::Message, sbPanel1, &QLabel::setText);
    connect(pmArt, &QMenu::aboutToShow, this, [this] {
        // Enabled states are worked out each time the menu opens, because editors and tile data
        // can come and go while the browser is open.
        mniShowTileDataEditor->setEnabled(TfrmMain::EntryEditor(stTileData) && MulManager && MulManager->TileDataProvider());
        mniShowArtEditor->setEnabled(TfrmMain::EntryEditor(stArt) != nullptr);
    });

    connect(dgArt, &QWidget::customContextMenuRequested, this, [this](const QPoint &at) { pmArt->popup(dgArt->mapToGlobal(at)); });
    connect(dgArt, &TTileGrid::Activated, this, &TfrmArtBrowser::ShowArtEditor);
    connect(dgArt, &TTileGrid::CurrentChanged, this, &TfrmArtBrowser::dgArtSelectCell);
    // cbFilterChange blocks this signal while it refills the group list.
    connect(cbGroup, &QComboBox::currentIndexChanged, this, [this] { cbGroupChange(); });
}

void TfrmArtBrowser::fillFilters()
{
    // When no filter files exist, a default is written from the listed art. A failure is shown,
    // and the browser keeps only "None".
    const TArtFilterCatalog catalog = TArtFilterCatalog::ForProgram();
    m_filters = catalog.Filters();
    if (m_filters.isEmpty()) {
        try {
            const TArtFilterCatalog::TEntry written = catalog.EnsureDefault(listedArt);
            // An empty path means nothing was written.
            if (!written.Path.isEmpty())
                m_filters.append(written);
        } catch (const EMulError &e) {
            showError(e.message());
        }
    }
    for (const TArtFilterCatalog::TEntry &filter : std::as_const(m_filters))
        cbFilter->addItem(filter.Name);
}

void TfrmArtBrowser::cbFilterChange()
{
    // The group list is refilled here; its own change handler runs once at the end.
    const QSignalBlocker blockGroups(cbGroup);
    // Reset first, so listedIds falls back to all listed IDs until a filter has loaded.
    m_filter.reset();
    const int item = cbFilter->currentIndex();
    // Index 0 is "None"; -1 means the combo is empty.
    if (item <= 0) {
        lblGroup->setEnabled(false);
        cbGroup->clear();
        cbGroup->setEnabled(false);
        pnlFind->Refill();
        return;
    }
    lblGroup->setEnabled(true);
    cbGroup->clear();
    cbGroup->setEnabled(true);
    const qsizetype index = item - 1;
    // An item past the loaded list leaves the groups enabled but empty, and the grid unchanged.
    if (index >= m_filters.size())
        return;
    try {
        m_filter = TArtFilter::FromFile(m_filters.at(index).Path);
    } catch (const EMulError &e) {
        // The group list stays empty and the grid keeps what it shows.
        showError(e.message());
        return;
    }
    // The first group is selected while signals are blocked, so cbGroupChange is called explicitly
    // below to refill once.
    cbGroup->addItems(m_filter->GroupNames());
    if (cbGroup->count() > 0)
        cbGroup->setCurrentIndex(0);
    cbGroupChange();
}

void TfrmArtBrowser::cbGroupChange()
{
    // Nothing is refilled without a loaded filter and a selected group.
    if (!cbGroup->isEnabled() || cbGroup->currentIndex() < 0 || !m_filter)
        return;
    pnlFind->Refill();
}

QList<int> TfrmArtBrowser::listedIds() const
{
    // "None", a missing filter or no group lists every existing ID up to ArtCount - 1.
    if (cbFilter->currentIndex() <= 0 || !m_filter || !cbGroup->isEnabled() || cbGroup->currentIndex() < 0)
        return BrowserCommon::ListedIds(TArtGrid::Provider(), ArtCount - 1);
    return m_filter->GroupIds(cbGroup->currentIndex(), listedArt);
}

void TfrmArtBrowser::dgArtSelectCell()
{
    // With no current cell, both panels clear, and updatePreview with -1 clears the preview.
    const int id = dgArt->CurrentId();
    if (id < 0) {
        sbPanel0->clear();
        sbPanel1->clear();
        updatePreview();
        return;
    }
    // IDs from 0x4000 show relative to it. For example, 0x4005 reads "ID: $5 (S)" and 0x12 reads
    // "ID: $12 (L)".
    sbPanel0->setText(
        QStringLiteral("ID: %1 (%2)").arg(BrowserCommon::Hex(id % 0x4000), id < 0x4000 ? QStringLiteral("L") : QStringLiteral("S")));
    if (dgArt->IsFree(id)) {
        sbPanel1->setText(QStringLiteral("(unused)"));
        sbPanel1->setToolTip({});
        imgPreview->clear();
        return;
    }
    const QString error = dgArt->CurrentError();
    // A read error replaces the tile name and becomes the tooltip; without one, the tooltip is
    // cleared.
    sbPanel1->setText(error.isEmpty() ? tileName(id) : error);
    sbPanel1->setToolTip(error);
    updatePreview();
}

void TfrmArtBrowser::updatePreview()
{
    // The old animation is stopped and cleared before the new cell's frames are computed.
    tmPreview->stop();
    m_previewFrames.clear();
    m_previewTick = 0;
    const int id = dgArt->CurrentId();
    int interval = 0;
    m_previewFrames = animationFrames(id, interval);
    // An interval of 0 or less is raised to 1. For example, 3 gives 300 ms and 0 gives 100 ms.
    if (!m_previewFrames.isEmpty()) {
        // The interval counts client ticks of about 100 ms.
        tmPreview->start(std::max(1, interval) * 100);
        showPreviewArt(m_previewFrames.first());
        return;
    }
    showPreviewArt(id);
}

QList<int> TfrmArtBrowser::animationFrames(int id, int &interval) const
{
    // The bit tested in the static tile's flags.
    constexpr quint64 animationFlag = 0x01000000;
    TTileDataProvider *tiles = MulManager ? MulManager->TileDataProvider() : nullptr;
    TAnimDataProvider *anims = MulManager ? MulManager->AnimDataProvider() : nullptr;
    // The record is the static index. Land IDs give a negative record and no animation.
    const int record = id - TArt::StaticBase;
    if (!tiles || !anims || record < 0 || record >= tiles->StaticTileCount() || !anims->Contains(record))
        return {};
    try {
        if (!(tiles->StaticTiles(record)->Flags & animationFlag))
            return {};
        // The record is owned here and freed on every return.
        const std::unique_ptr<TAnimData> anim(anims->Record(record));
        QList<int> frames;
        // Offsets are relative to id. For example, id 0x4100 with offsets 0, 1, 2 gives 0x4100,
        // 0x4101 and 0x4102.
        for (int offset : anim->UsedFrames())
            frames << id + offset;
        interval = anim->FrameInterval;
        // One frame is a still picture; nothing to step through.
        return frames.size() > 1 ? frames : QList<int>();
    } catch (const EMulError &) {
        // A read error gives no animation, so the preview falls back to the still picture.
        return {};
    }
}

void TfrmArtBrowser::showPreviewArt(int id)
{
    TArtProvider *provider = TArtGrid::Provider();
    if (id < 0 || !provider || !provider->Exists(id)) {
        imgPreview->clear();
        return;
    }
    try {
        // TBlockReleaser returns the block when the scope ends, on the exception path too.
        std::unique_ptr<TMulBlock, TBlockReleaser> block(provider->GetBlock(id));
        const auto *art = dynamic_cast<const TArt *>(block.get());
        if (art && !art->Graphic.isNull())
            imgPreview->setPixmap(QPixmap::fromImage(art->Graphic));
        else
            imgPreview->clear();
    } catch (const EMulError &) {
        imgPreview->clear();
    }
}

int TfrmArtBrowser::GetSelectedBlock() const
{
    return dgArt->GetSelectedBlock();
}

void TfrmArtBrowser::LocateID(int id)
{
    dgArt->LocateID(id);
}

QString TfrmArtBrowser::StatusText(int panel) const
{
    // Any panel number other than 0 returns panel 1.
    return panel == 0 ? sbPanel0->text() : sbPanel1->text();
}

void TfrmArtBrowser::ShowArtEditor()
{
    const int id = dgArt->CurrentId();
    if (id >= 0)
        BrowserCommon::OpenEntryEditor(this, stArt, TArtGrid::Provider(), id);
}

void TfrmArtBrowser::ShowTileDataEditor()
{
    const int id = dgArt->CurrentId();
    if (id < 0 || !MulManager)
        return;
    // Unlike the cell status, this shows the full ID with no L/S split; 0x4005 reads "ID: $4005".
    sbPanel0->setText(QStringLiteral("ID: %1").arg(BrowserCommon::Hex(id)));
    BrowserCommon::OpenEntryEditor(this, stTileData, MulManager->TileDataProvider(), id);
}

void TfrmArtBrowser::CopyIdHex()
{
    // The ID is copied modulo 0x4000, so static 0x4005 copies as "$5".
    const int id = dgArt->CurrentId();
    if (id >= 0)
        Windowing::SetClipboardText(BrowserCommon::Hex(id % 0x4000));
}

void TfrmArtBrowser::CopyIdDec()
{
    const int id = dgArt->CurrentId();
    if (id >= 0)
        Windowing::SetClipboardText(QString::number(id % 0x4000));
}

void TfrmArtBrowser::ExportPictures()
{
    // The export gets both the selected IDs and every ID the grid lists.
    BrowserExport::Run(this, TArtGrid::Provider(), PictureExport::TKind::Art, dgArt->SelectedIds(), dgArt->Ids());
}

void TfrmArtBrowser::ImportPictures()
{
    // A result of 0 means nothing was imported, so the view is left as it is.
    if (BrowserImport::Run(this, TArtGrid::Provider(), PictureExport::TKind::Art) == 0)
        return;
    // A container import replaced the provider; new pictures join the list.
    m_subscription.Subscribe(TArtGrid::Provider(), TMulBlockEvent(this, &TfrmArtBrowser::OnArtChanged));
    // After invalidating, the list is refilled through the filter path for "None", or the group
    // path otherwise, then the status is refreshed.
    dgArt->Invalidate();
    if (cbFilter->currentIndex() <= 0)
        cbFilterChange();
    else
        cbGroupChange();
    dgArtSelectCell();
}

void TfrmArtBrowser::OnArtChanged(TMulBlock *block)
{
    // A null notice is ignored.
    if (!block)
        return;
    const int id = block->ID;
    // The grid is told whether the changed ID is still listed, so cells can appear or drop out.
    dgArt->ApplyChange(id, listedArt(id));
    dgArtSelectCell();
}

void TfrmArtBrowser::showError(const QString &message)
{
    Windowing::ShowError(this, message);
}
