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

TIndexedMulProvider *TTextureGrid::SelectionProvider() const
{
    return Provider();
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
    // A free slot has nothing to drop.
    if (CurrentId() >= 0 && !IsFree(CurrentId()))
        Windowing::StartTileDrag(this);
}
