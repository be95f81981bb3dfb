// The isometric, flat and radar views of a landscape, drawn through the drawing interface.
#pragma once

#include <QPoint>

class IMapCanvas;
class ITileImages;
class TLandscape;
class TLandTextureManager;
class TScreenBuffer;
class TWorldItem;
class TMapCell;
class TStaticItem;

enum class TViewKind { ISO, Flat, Radar };

// What the editor window decides about a paint.
struct TViewState
{
    // Size of the drawing surface in pixels.
    int Width = 0;
    int Height = 0;
    // The centre cell (the scroll positions).
    int X = 0;
    int Y = 0;
    TViewKind View = TViewKind::ISO;
    bool DrawMap = true;
    bool DrawStatics = true;
    int MinZ = -128;
    int MaxZ = 127;
    bool HideSelected = false;
    bool HighlightChanges = false;
};

// Where the time of the last paint went (nanoseconds), for measurements.
struct TRenderTimes
{
    qint64 DrawLists = 0;
    qint64 Materials = 0;
    qint64 Calls = 0;
    int Items = 0;
};

// Draws one paint; the screen buffer afterwards holds every drawn land cell
// and static with its screen rectangle. Owns nothing.
class TMapRenderer
{
public:
    TMapRenderer(IMapCanvas &canvas, TLandscape &landscape, TLandTextureManager &textures, TScreenBuffer &screen, ITileImages &images);

    void Render(const TViewState &view);
    void RenderISO(const TViewState &view);
    void RenderFlat(const TViewState &view);
    void RenderRadar(const TViewState &view);

    // The cell a radar view shows at pixel (px, py), clamped to the map.
    static QPoint RadarCell(const TViewState &view, int px, int py, int cellWidth, int cellHeight);

    // Set to measure where the time goes (costs a clock read per step).
    TRenderTimes *Times = nullptr;

private:
    void drawLand(TMapCell *cell, int sx, int sy);
    void drawStatic(TStaticItem *item, int sx, int sy, const TViewState &view);
    void itemColor(const TWorldItem *item);

    IMapCanvas &m_canvas;
    TLandscape &m_landscape;
    TLandTextureManager &m_textures;
    TScreenBuffer &m_screen;
    ITileImages &m_images;
};
