// The art browser's grid: art cells, drag start and the selection interface.
#include "UArtGrid.h"

#include "UArtProvider.h"
#include "UMulError.h"
#include "UMulManager.h"
#include "UWindowing.h"

#include <memory>

TArtGrid::TArtGrid(QWidget *parent)
    : TTileGrid(Cell, parent)
{
    setObjectName(QStringLiteral("dgArt"));
}

TArtProvider *TArtGrid::Provider()
{
    return MulManager ? MulManager->ArtProvider() : nullptr;
}

TIndexedMulProvider *TArtGrid::SelectionProvider() const
{
    return Provider();
}

QImage TArtGrid::Picture(int id)
{
    TArtProvider *provider = Provider();
    if (!provider)
        return {};
    std::unique_ptr<TMulBlock, TBlockReleaser> block(provider->GetBlock(id));
    const auto *art = dynamic_cast<const TArt *>(block.get());
    if (!art || art->Graphic.isNull())
        return {};
    if (id < TArt::StaticBase)
        return art->Graphic;
    // Static art leaves its background black; on the white cells it shows
    // as the transparent area it is in the game.
    QImage picture = art->Graphic.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < picture.height(); ++y) {
        auto *row = reinterpret_cast<QRgb *>(picture.scanLine(y));
        for (int x = 0; x < picture.width(); ++x) {
            if ((row[x] & 0x00FFFFFF) == 0)
                row[x] = 0;
        }
    }
    return picture;
}

void TArtGrid::StartDrag()
{
    // A free slot has nothing to drop.
    if (CurrentId() >= 0 && !IsFree(CurrentId()))
        Windowing::StartTileDrag(this);
}
