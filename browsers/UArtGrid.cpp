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

int TArtGrid::GetSelectedType() const
{
    return CurrentId() >= 0 && Provider() ? int(stArt) : int(stNone);
}

int TArtGrid::GetSelectedBlock() const
{
    return CurrentId();
}

void TArtGrid::GetSelectedItem(TSelectedItem &item)
{
    item.ID = -1;
    item.Index = nullptr;
    item.Block = nullptr;
    const int id = CurrentId();
    if (id < 0 || !Provider())
        return;
    TMulBlock *block = nullptr;
    TGenericIndex *entry = nullptr;
    // A damaged entry's decode error names its file and entry; it goes to the
    // receiver of the drop, which reports it, as with drags from the tree.
    Provider()->GetBlockEx(id, block, entry);
    item.ID = id;
    item.Block = block;
    item.Index = entry;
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
    if (CurrentId() >= 0)
        Windowing::StartTileDrag(this);
}
