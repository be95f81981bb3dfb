// Both sides of a compared multi drawn as the map views draw statics, over one shared origin so that the pictures line up.
#include "UCompareMultis.h"

#include "UCompareReader.h"
#include "UImageCanvas.h"
#include "ULandTextureManager.h"
#include "ULandscape.h"
#include "UMulError.h"
#include "UMulManager.h"
#include "UMultiRenderer.h"
#include "UTileImages.h"

#include <memory>

namespace {

// What drawing one side needs. Members are declared so that they go in the
// right order: the renderer points at the materials, the materials at the
// canvas, both at the pictures and tile data.
struct TSideDrawing
{
    TSideDrawing(TMulManager *const *files, const std::vector<TMultiComponent> &components)
        : Images(MakeProviderImages(files))
        , Tiles(MakeProviderTiles((*files)->TileDataProvider(), nullptr))
        , Textures(&Canvas, Images.get())
        , Renderer(Canvas, Textures, *Images, *Tiles)
    {
        Renderer.SetComponents(components);
    }

    std::unique_ptr<ITileImages> Images;
    std::unique_ptr<TLandscapeTiles> Tiles;
    // Clears to transparent: the pictures are shown on the window's own background.
    TImageCanvas Canvas{QSize(1, 1)};
    TLandTextureManager Textures;
    TMultiRenderer Renderer;
};

QString infoLine(const TCompareMulti &multi)
{
    const TMultiBounds b = MultiBounds(multi.Components);
    const int count = int(multi.Components.size());
    QString line = QStringLiteral("%1 %2").arg(count).arg(count == 1 ? QStringLiteral("component") : QStringLiteral("components"));
    if (!b.IsEmpty())
        line += QStringLiteral(", %1 x %2 cells from (%3, %4) to (%5, %6)")
                    .arg(b.Width())
                    .arg(b.Height())
                    .arg(b.MinX)
                    .arg(b.MinY)
                    .arg(b.MaxX)
                    .arg(b.MaxY);
    if (!multi.Warning.isEmpty())
        line += QStringLiteral("\n") + multi.Warning;
    return line;
}

} // namespace

void CompareMultis::Draw(TCompareReader &a, TCompareReader &b, int id, TCompareMultiSide &sideA, TCompareMultiSide &sideB)
{
    TCompareReader *readers[2] = {&a, &b};
    TCompareMultiSide *sides[2] = {&sideA, &sideB};
    std::unique_ptr<TSideDrawing> drawings[2];
    const TMultiViewState view;
    QRect area;
    for (int i = 0; i < 2; ++i) {
        TCompareMultiSide &side = *sides[i];
        side = {};
        const std::optional<TCompareMulti> multi = readers[i]->Multi(id, side.Note);
        if (!multi)
            continue;
        side.Info = infoLine(*multi);
        try {
            drawings[i] = std::make_unique<TSideDrawing>(readers[i]->DrawingFiles(), multi->Components);
            area |= drawings[i]->Renderer.Extent(view);
        } catch (const EMulError &e) {
            drawings[i].reset();
            side.Note = QStringLiteral("Multi %1 cannot be drawn: %2").arg(id).arg(e.message());
        }
    }
    const bool tooLarge =
        area.width() > PictureSideLimit || area.height() > PictureSideLimit || qint64(area.width()) * area.height() > PicturePixelLimit;
    for (int i = 0; i < 2; ++i) {
        if (!drawings[i])
            continue;
        TCompareMultiSide &side = *sides[i];
        if (area.isEmpty()) {
            side.Note = QStringLiteral("no component with a picture to draw");
            continue;
        }
        if (tooLarge) {
            side.Note = QStringLiteral("too large to draw here: %1 x %2 pixels").arg(area.width()).arg(area.height());
            continue;
        }
        TSideDrawing &d = *drawings[i];
        try {
            d.Canvas.Resize(area.size());
            TMultiViewState state;
            state.Origin = -area.topLeft();
            d.Renderer.Render(state);
            side.Picture = d.Canvas.Image();
        } catch (const EMulError &e) {
            side.Note = QStringLiteral("Multi %1 cannot be drawn: %2").arg(id).arg(e.message());
        }
    }
}
