// The gump browser: every gump ID in a list, the selected gump at full size.
#include "UGumpBrowser.h"

#include "UBrowserExport.h"
#include "UBrowserFind.h"
#include "UBrowserImport.h"
#include "UGumpList.h"
#include "UGumpProvider.h"
#include "UMain.h"
#include "UMulError.h"
#include "UMulManager.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QScrollArea>
#include <QVBoxLayout>
#include <memory>

namespace {

// IDs run from 0 to 0xFFFF. The list never goes past this even when the index file has more
// entries.
constexpr int GumpCount = 0x10000;

// Null while there is no MulManager. The list then stays empty and the preview blank.
TGumpProvider *provider()
{
    return MulManager ? MulManager->GumpProvider() : nullptr;
}

// Every used gump ID of the file, ascending.
QList<int> usedIds()
{
    QList<int> ids;
    if (TGumpProvider *gumps = provider()) {
        // The same scan as fillList, without progress. It is handed to the find bar for listing
        // the used IDs.
        const int count = std::min(GumpCount, gumps->IndexCount());
        for (int id = 0; id < count; ++id)
            if (gumps->Exists(id))
                ids.append(id);
    }
    return ids;
}

} // namespace

TfrmGumpBrowser::TfrmGumpBrowser(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("frmGumpBrowser"));
    // createGui must run first, because fillList fills lvGumps and connects to it, and createGui
    // builds it.
    createGui();
    fillList();
    m_subscription.Subscribe(provider(), TMulBlockEvent(this, &TfrmGumpBrowser::OnGumpChanged));
}

TfrmGumpBrowser::~TfrmGumpBrowser() = default;

void TfrmGumpBrowser::createGui()
{
    setWindowTitle(QStringLiteral("Gump Browser"));
    resize(513, 426);
    setAutoFillBackground(true);
    QPalette black = palette();
    black.setColor(QPalette::Window, Qt::black);
    setPalette(black);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto *layout = new QHBoxLayout;
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    lvGumps = new TGumpList(this);
    // The provider is passed as a function, so the bar reads MulManager's provider each time
    // rather than once here.
    pnlFind = new TBrowserFindBar(
        lvGumps, lvGumps, GumpCount, [] { return static_cast<TIndexedMulProvider *>(provider()); }, usedIds, {}, this);
    // The window's black shows the gumps; the bar keeps the usual colours.
    pnlFind->setPalette(QApplication::palette());
    pnlFind->setAutoFillBackground(true);
    outer->addWidget(pnlFind);
    outer->addLayout(layout, 1);
    lvGumps->setFixedWidth(137);
    lvGumps->setContextMenuPolicy(Qt::CustomContextMenu);
    layout->addWidget(lvGumps);

    sbxGump = new QScrollArea(this);
    sbxGump->setObjectName(QStringLiteral("sbxGump"));
    sbxGump->setFrameShape(QFrame::NoFrame);
    sbxGump->setAlignment(Qt::AlignCenter);
    sbxGump->setPalette(black);
    sbxGump->viewport()->setPalette(black);
    imgGump = new QLabel;
    imgGump->setObjectName(QStringLiteral("imgGump"));
    imgGump->setAlignment(Qt::AlignCenter);
    imgGump->setStyleSheet(QStringLiteral("color: red; background: black;"));
    sbxGump->setWidget(imgGump);
    // The label keeps the size showSelected gives it, so a gump larger than the viewport is
    // scrolled instead of shrunk.
    sbxGump->setWidgetResizable(false);
    layout->addWidget(sbxGump, 1);

    pmGumps = new QMenu(this);
    pmGumps->setObjectName(QStringLiteral("pmGumps"));
    mniExport = pmGumps->addAction(QStringLiteral("Export..."), this, &TfrmGumpBrowser::ExportPictures);
    mniExport->setObjectName(QStringLiteral("mniExport"));
    mniImport = pmGumps->addAction(QStringLiteral("Import..."), this, &TfrmGumpBrowser::ImportPictures);
    mniImport->setObjectName(QStringLiteral("mniImport"));
    pnlFind->AddActions(pmGumps);
    connect(lvGumps, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &at) { pmGumps->popup(lvGumps->viewport()->mapToGlobal(at)); });
    connect(lvGumps, &QAbstractItemView::doubleClicked, this, [this] { lvGumpsDblClick(); });
    // Double-click and Enter (TGumpList::Activated) both open the editor.
    connect(lvGumps, &TGumpList::Activated, this, [this] { lvGumpsDblClick(); });
}

void TfrmGumpBrowser::fillList()
{
    TGumpProvider *gumps = provider();
    // Progress runs in GumpCount/16 = 4096 steps, one per 16 IDs, so ID 32 reports step 3. The
    // calls with 0 clear the bar, even when there is no provider.
    if (frmMain)
        frmMain->OnProgress(GumpCount / 16, 0);
    QList<int> ids;
    if (gumps) {
        const int count = std::min(GumpCount, gumps->IndexCount());
        for (int id = 0; id < count; ++id) {
            if (gumps->Exists(id))
                ids.append(id);
            if (id % 16 == 0 && frmMain)
                frmMain->OnProgress(GumpCount / 16, id / 16 + 1);
        }
    }
    // One reset: the view does not repaint while the list is built.
    lvGumps->Model()->SetIds(ids);
    if (frmMain)
        frmMain->OnProgress(GumpCount / 16, 0);
    // Both signals call showSelected, so moving the current item or changing the selection each
    // refresh the preview. One click may run it twice.
    connect(lvGumps->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] { showSelected(); });
    connect(lvGumps->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { showSelected(); });
}

void TfrmGumpBrowser::showSelected()
{
    // Cleared first, so PreviewError only tells of the gump now shown.
    m_previewError.clear();
    const int id = lvGumps->SelectedId();
    TGumpProvider *gumps = provider();
    if (id < 0 || !gumps) {
        imgGump->clear();
        imgGump->resize(0, 0);
        return;
    }
    if (lvGumps->IsFree(id)) {
        imgGump->setText(QStringLiteral("%1 (unused)").arg(BrowserCommon::Hex(id)));
        imgGump->adjustSize();
        return;
    }
    try {
        // The releaser gives the block back to the provider on leaving the scope, even when an
        // exception is thrown below.
        std::unique_ptr<TMulBlock, TBlockReleaser> block(gumps->GetBlock(id));
        const auto *gump = dynamic_cast<const TGump *>(block.get());
        // A block of another type, or one without a picture, shows nothing.
        if (gump && !gump->Graphic.isNull()) {
            imgGump->setPixmap(QPixmap::fromImage(gump->Graphic));
            imgGump->resize(gump->Graphic.size());
        } else {
            imgGump->clear();
            imgGump->resize(0, 0);
        }
    } catch (const EMulError &e) {
        // The list stays usable; the preview says why there is no picture.
        m_previewError = e.message();
        imgGump->setText(e.message());
        imgGump->setWordWrap(true);
        // The scroll area does not resize its widget, so the label needs an explicit size to show
        // the wrapped text: the viewport's width and 80 pixels.
        imgGump->resize(sbxGump->viewport()->width(), 80);
    }
}

void TfrmGumpBrowser::lvGumpsDblClick()
{
    const int id = lvGumps->SelectedId();
    if (id >= 0)
        BrowserCommon::OpenEntryEditor(this, stGump, provider(), id);
}

void TfrmGumpBrowser::ExportPictures()
{
    BrowserExport::Run(this, provider(), PictureExport::TKind::Gump, lvGumps->SelectedIds(), lvGumps->Model()->Ids());
}

void TfrmGumpBrowser::ImportPictures()
{
    // A result of 0 leaves the window as it was. Otherwise the subscription, the find bar's list
    // and the preview are all renewed from provider() as it is now.
    if (BrowserImport::Run(this, provider(), PictureExport::TKind::Gump) == 0)
        return;
    m_subscription.Subscribe(provider(), TMulBlockEvent(this, &TfrmGumpBrowser::OnGumpChanged));
    pnlFind->Refill();
    showSelected();
}

void TfrmGumpBrowser::OnGumpChanged(TMulBlock *block)
{
    if (!block)
        return;
    const int id = block->ID;
    // Listed decides whether the ID belongs in the list after the save or removal.
    const bool exists = BrowserCommon::Listed(provider(), id);
    TGumpListModel *model = lvGumps->Model();
    const int row = model->RowOf(id);
    // With free slots shown, an entry saved or removed only changes its mark.
    if (model->ShowsFree() && row >= 0) {
        model->SetFree(id, !exists);
        if (id == lvGumps->SelectedId())
            showSelected();
        return;
    }
    // Without free marks, the selected gump is redrawn if it is still there, or its row is dropped
    // if not. Another removed ID loses its row, and a new ID is inserted in ID order. An ID that
    // is still listed needs nothing.
    if (id == lvGumps->SelectedId()) {
        if (exists)
            showSelected();
        else
            model->RemoveRow(row);
    } else if (!exists) {
        if (row >= 0)
            model->RemoveRow(row);
    } else if (row < 0) {
        model->InsertSorted(id);
    }
}
