// The texture browser's grid: texture cells, drag start and the selection interface.
#include "UTextureGrid.h"

#include "UMulError.h"
#include "UMulManager.h"
#include "UTexmapProvider.h"
#include "UWindowing.h"

#include <memory>

TTextureGrid::TTextureGrid(QWidget *parent)
    : TTileGrid(Cell, parent)
{
    setObjectName(QStringLiteral("dgTextures"));
}

TTexmapProvider *TTextureGrid::Provider()
{
    return MulManager ? MulManager->TexmapProvider() : nullptr;
}

int TTextureGrid::GetSelectedType() const
{
    return CurrentId() >= 0 && Provider() ? int(stTexture) : int(stNone);
}

int TTextureGrid::GetSelectedBlock() const
{
    return CurrentId();
}

void TTextureGrid::GetSelectedItem(TSelectedItem &item)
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

QImage TTextureGrid::Picture(int id)
{
    TTexmapProvider *provider = Provider();
    if (!provider)
        return {};
    std::unique_ptr<TMulBlock, TBlockReleaser> block(provider->GetBlock(id));
    const auto *texture = dynamic_cast<const TTexture *>(block.get());
    return texture ? texture->Graphic : QImage();
}

void TTextureGrid::StartDrag()
{
    if (CurrentId() >= 0)
        Windowing::StartTileDrag(this);
}
