// The texture browser: every texture in a grid of 64 x 64 cells.
#include "UTextureBrowser.h"

#include "UBrowserExport.h"
#include "UBrowserFind.h"
#include "UBrowserImport.h"
#include "UMain.h"
#include "UTexmapProvider.h"
#include "UTextureGrid.h"
#include "UWindowing.h"

#include <QLabel>
#include <QMenu>
#include <QStatusBar>
#include <QVBoxLayout>

namespace {
// Texture IDs run from 0 to 0xFFF, so the ID list for the find bar ends at 0xFFF.
constexpr int TextureCount = 0x1000;
} // namespace

TfrmTextureBrowser::TfrmTextureBrowser(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("frmTextureBrowser"));
    createGui();
    // Fills the find bar only after the grid it searches exists.
    pnlFind->Refill();
    // Ties the provider's change notices to OnTextureChanged for as long as m_subscription lives.
    m_subscription.Subscribe(TTextureGrid::Provider(), TMulBlockEvent(this, &TfrmTextureBrowser::OnTextureChanged));
}

void TfrmTextureBrowser::createGui()
{
    setWindowTitle(QStringLiteral("Texture Browser"));
    resize(504, 449);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    dgTextures = new TTextureGrid(this);
    dgTextures->setContextMenuPolicy(Qt::CustomContextMenu);
    // The find bar reads the provider and the listed IDs through lambdas on each use, so it
    // follows whatever provider the manager holds at that moment.
    pnlFind = new TBrowserFindBar(
        dgTextures, dgTextures, TextureCount, [] { return static_cast<TIndexedMulProvider *>(TTextureGrid::Provider()); },
        [] { return BrowserCommon::ListedIds(TTextureGrid::Provider(), TextureCount - 1); }, {}, this);
    layout->addWidget(pnlFind);
    layout->addWidget(dgTextures, 1);
    sbTexture = new QStatusBar(this);
    sbTexture->setObjectName(QStringLiteral("sbTexture"));
    sbTexture->setSizeGripEnabled(false);
    sbPanel0 = new QLabel(QStringLiteral("ID:"), sbTexture);
    sbPanel0->setObjectName(QStringLiteral("sbTexturePanel0"));
    sbPanel0->setMinimumWidth(100);
    sbTexture->addWidget(sbPanel0, 1);
    layout->addWidget(sbTexture);

    pmTexture = new QMenu(this);
    pmTexture->setObjectName(QStringLiteral("pmTexture"));
    mniCopyIDHex = pmTexture->addAction(QStringLiteral("Copy ID to Clipboard (Hex)"), this, &TfrmTextureBrowser::CopyIdHex);
    mniCopyIDHex->setObjectName(QStringLiteral("mniCopyIDHex"));
    mniCopyIDDec = pmTexture->addAction(QStringLiteral("Copy ID to Clipboard (Dec)"), this, &TfrmTextureBrowser::CopyIdDec);
    mniCopyIDDec->setObjectName(QStringLiteral("mniCopyIDDec"));
    pmTexture->addSeparator();
    mniExport = pmTexture->addAction(QStringLiteral("Export..."), this, &TfrmTextureBrowser::ExportPictures);
    mniExport->setObjectName(QStringLiteral("mniExport"));
    mniImport = pmTexture->addAction(QStringLiteral("Import..."), this, &TfrmTextureBrowser::ImportPictures);
    mniImport->setObjectName(QStringLiteral("mniImport"));
    // The find bar adds its own actions to the grid's context menu after the copy, export and
    // import items.
    pnlFind->AddActions(pmTexture);
    // Find results and messages appear in the same status panel as the current ID.
    connect(pnlFind, &TBrowserFindBar::Message, sbPanel0, &QLabel::setText);

    // The menu opens at the click point, mapped from grid coordinates to screen coordinates.
    connect(dgTextures, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &at) { pmTexture->popup(dgTextures->mapToGlobal(at)); });
    connect(dgTextures, &TTileGrid::Activated, this, &TfrmTextureBrowser::dgTexturesDblClick);
    connect(dgTextures, &TTileGrid::CurrentChanged, this, &TfrmTextureBrowser::dgTexturesSelectCell);
}

QString TfrmTextureBrowser::StatusText() const
{
    return sbPanel0->text();
}

// The status panel shows one of three forms: nothing with no current cell, "(unused)" for a free
// slot, or the ID followed by the grid's error for the cell when there is one.
void TfrmTextureBrowser::dgTexturesSelectCell()
{
    const int id = dgTextures->CurrentId();
    if (id < 0) {
        sbPanel0->clear();
        return;
    }
    if (dgTextures->IsFree(id)) {
        sbPanel0->setText(QStringLiteral("ID: %1 (unused)").arg(BrowserCommon::Hex(id)));
        return;
    }
    const QString error = dgTextures->CurrentError();
    sbPanel0->setText(error.isEmpty() ? QStringLiteral("ID: %1").arg(BrowserCommon::Hex(id))
                                      : QStringLiteral("ID: %1 - %2").arg(BrowserCommon::Hex(id), error));
}

void TfrmTextureBrowser::dgTexturesDblClick()
{
    const int id = dgTextures->CurrentId();
    // A double-click on a cell opens the registered entry editor for that texture ID.
    if (id >= 0)
        BrowserCommon::OpenEntryEditor(this, stTexture, TTextureGrid::Provider(), id);
}

void TfrmTextureBrowser::CopyIdHex()
{
    const int id = dgTextures->CurrentId();
    if (id >= 0)
        Windowing::SetClipboardText(BrowserCommon::Hex(id));
}

void TfrmTextureBrowser::CopyIdDec()
{
    const int id = dgTextures->CurrentId();
    if (id >= 0)
        Windowing::SetClipboardText(QString::number(id));
}

void TfrmTextureBrowser::ExportPictures()
{
    // Passes both the selected IDs and every ID in the grid, so the export step can offer either
    // set.
    BrowserExport::Run(this, TTextureGrid::Provider(), PictureExport::TKind::Texture, dgTextures->SelectedIds(), dgTextures->Ids());
}

void TfrmTextureBrowser::ImportPictures()
{
    // A result of 0 changes nothing on screen.
    if (BrowserImport::Run(this, TTextureGrid::Provider(), PictureExport::TKind::Texture) == 0)
        return;
    // Subscribes again to the provider the grid now reads, then redraws the cells and refills the
    // find list so imported entries show at once.
    m_subscription.Subscribe(TTextureGrid::Provider(), TMulBlockEvent(this, &TfrmTextureBrowser::OnTextureChanged));
    dgTextures->Invalidate();
    pnlFind->Refill();
}

void TfrmTextureBrowser::OnTextureChanged(TMulBlock *block)
{
    // A notice without a block carries no ID and is ignored.
    if (!block)
        return;
    const int id = block->ID;
    // Redoes one cell, telling the grid whether that ID is still listed.
    dgTextures->ApplyChange(id, BrowserCommon::Listed(TTextureGrid::Provider(), id));
}
