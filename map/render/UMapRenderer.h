// The isometric, flat and radar views of a landscape, drawn through the drawing interface.
#pragma once

#include <QPoint>
#include <QRect>
#include <unordered_map>
#include <vector>

class IMapCanvas;
class ITileImages;
class TLandscape;
class TLandTextureManager;
class TMaterial;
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

    // Makes the next ISO paint draw the whole frame, for changes the view
    // cannot see itself (it sees the landscape, the view state and the
    // materials; not, say, new tile data).
    void Invalidate();

    // What the last ISO paint drew anew (for tests and measurements).
    struct TRedraw
    {
        bool Whole = true;
        qint64 Pixels = 0; // surface pixels cleared and drawn again
        int CellsRebuilt = 0;
        int Parts = 0;         // clipped passes over the kept frame
        int CellsReplayed = 0; // summed over the parts
    };
    TRedraw LastRedraw() const { return m_redraw; }

private:
    // One recorded drawing call of a cell, at world pixel positions.
    struct TDrawOp
    {
        enum Kind : quint8 { Color, Bind, Unbind, LightOn, LightOff, Begin, End, Normal, Tex, Vertex };
        Kind Op;
        quint32 Texture;
        float A, B, C;
    };
    struct TStored
    {
        QRect Rect; // world pixels
        TWorldItem *Item;
        TMaterial *Material;
    };
    // What one cell drew in the kept frame, and what it was drawn from.
    struct TCellDraw
    {
        quint64 Key = 0;
        QRect Bounds; // world pixels its pictures may touch
        std::vector<TDrawOp> Ops;
        std::vector<TStored> Stored;
        quint32 Frame = 0;
    };
    class TRecorder;

    void renderKept(const TViewState &view);
    void recordCell(TCellDraw &draw, int x, int y, const TViewState &view);
    void replay(const TCellDraw &draw, int dx, int dy);
    void store(int left, int top, int right, int bottom, TWorldItem *item, TMaterial *material);

    void drawLand(TMapCell *cell, int sx, int sy);
    void drawStatic(TStaticItem *item, int sx, int sy, const TViewState &view);
    void itemColor(const TWorldItem *item);

    IMapCanvas &m_canvas;
    TLandscape &m_landscape;
    TLandTextureManager &m_textures;
    TScreenBuffer &m_screen;
    ITileImages &m_images;
    // Where drawing goes: the canvas, or a cell's recording.
    IMapCanvas *m_draw;
    TCellDraw *m_recording = nullptr;

    // The kept ISO frame: the cells it shows and the paint they were drawn for.
    std::unordered_map<quint64, TCellDraw> m_cells;
    bool m_keptValid = false;
    quint64 m_keptSerial = 0;
    TViewState m_keptView;
    QRect m_keptRect;
    quint32 m_frame = 0;
    TRedraw m_redraw;
};
