// The three map views.
#include "UMapRenderer.h"

#include "UBlockList.h"
#include "ULandTextureManager.h"
#include "ULandscape.h"
#include "UMapCanvas.h"
#include "UTileImages.h"

#include <QRegion>
#include <chrono>
#include <cmath>

namespace {

// Adds the time since the last mark to one of the counters, when measuring.
class TStopwatch
{
public:
    // Measuring happens only when a times record is given; with a null record, the constructor,
    // reset and mark touch no clock, so unmeasured paints pay nothing.
    explicit TStopwatch(TRenderTimes *times)
        : m_times(times)
    {
        if (m_times)
            m_last = std::chrono::steady_clock::now();
    }
    // Starts a new interval without counting the one that ends.
    void reset()
    {
        if (m_times)
            m_last = std::chrono::steady_clock::now();
    }
    // Adds the nanoseconds since the last mark or reset to the chosen counter, such as
    // &TRenderTimes::Calls, and starts the next interval at the same instant, so consecutive marks
    // split the elapsed time with no gap or overlap.
    void mark(qint64 TRenderTimes::*counter)
    {
        if (!m_times)
            return;
        const auto now = std::chrono::steady_clock::now();
        m_times->*counter += std::chrono::duration_cast<std::chrono::nanoseconds>(now - m_last).count();
        m_last = now;
    }

private:
    TRenderTimes *m_times;
    std::chrono::steady_clock::time_point m_last;
};

} // namespace

// m_draw starts as the canvas itself and recordCell points it at a recorder for one cell, so
// drawLand and drawStatic draw wherever m_draw points, while m_canvas always stays the real
// canvas.
TMapRenderer::TMapRenderer(IMapCanvas &canvas, TLandscape &landscape, TLandTextureManager &textures, TScreenBuffer &screen,
                           ITileImages &images)
    : m_canvas(canvas)
    , m_landscape(landscape)
    , m_textures(textures)
    , m_screen(screen)
    , m_images(images)
    , m_draw(&canvas)
{
}

// Only the ISO view uses the kept frame. Any other view, or an ISO paint drawn straight, clears
// m_keptValid, so the next kept paint takes its whole branch and does not reuse recordings.
void TMapRenderer::Render(const TViewState &view)
{
    const QSize ring = m_canvas.KeptFrameSize();
    // A surface larger than its kept frame (between a resize and its
    // notice) is drawn straight.
    const bool kept = !ring.isEmpty() && view.Width <= ring.width() && view.Height <= ring.height();
    if (view.View != TViewKind::ISO || !kept)
        m_keptValid = false;
    switch (view.View) {
    case TViewKind::ISO:
        if (kept)
            renderKept(view);
        else
            RenderISO(view);
        break;
    case TViewKind::Flat:
        RenderFlat(view);
        break;
    case TViewKind::Radar:
        RenderRadar(view);
        break;
    }
}

// Selected items are drawn at half brightness by the colour that modulates their texture; alpha is
// always 1.
void TMapRenderer::itemColor(const TWorldItem *item)
{
    const float c = item->Selected() ? 0.5f : 1.0f;
    m_draw->Color4f(c, c, c, 1);
}

// Draws straight to the canvas. It walks the cells within r of the view centre in back-to-front
// order and draws each cell's land and statics at screen positions, and the screen buffer collects
// their rectangles.
void TMapRenderer::RenderISO(const TViewState &view)
{
    TStopwatch watch(Times);
    m_canvas.Clear();
    // r is the view's diagonal in 44-pixel steps. An 800x600 view has a diagonal of 1000, so r =
    // 22 and cells up to 22 away along x and y are visited.
    const int r = int(std::sqrt(double(view.Width) * view.Width + double(view.Height) * view.Height) / 44);
    m_screen.Clear();
    m_textures.ReleaseEvicted();
    const int W = m_landscape.CellWidth;
    const int H = m_landscape.CellHeight;
    // The offsets are clamped to the map. At view.X = 5 with r = 22, dxMin is -5, so no column
    // left of 0 is asked for; dxMax likewise stops at CellWidth - 1.
    const int dxMin = -qMin(view.X, r);
    const int dxMax = qMin(r, W - 1 - view.X);
    const int dyMin = -qMin(view.Y, r);
    const int dyMax = qMin(r, H - 1 - view.Y);
    watch.mark(&TRenderTimes::Calls);
    // Back to front: by dx + dy, then by dx.
    for (int s = dxMin + dyMin; s <= dxMax + dyMax; ++s) {
        // For each diagonal s = dx + dy, dx takes only the values that keep dy = s - dx within
        // [dyMin, dyMax]; the first diagonal has a single cell. Larger s lies lower on the screen
        // and is drawn later, over what is behind it.
        for (int dx = qMax(dxMin, s - dyMax); dx <= qMin(dxMax, s - dyMin); ++dx) {
            const int dy = s - dx;
            // Each step in x moves 22 pixels right and 22 down, and each step in y moves 22 left
            // and 22 down. For example, dx = 1, dy = 0 lands at the centre plus (22, 22).
            const int sx = view.Width / 2 + 22 * (dx - dy);
            const int sy = view.Height / 2 + 22 * (dx + dy);
            watch.reset(); // the items of the last cell counted themselves
            const std::vector<TWorldItem *> list = m_landscape.GetDrawList(view.X + dx, view.Y + dy, view.MaxZ, view.MinZ);
            watch.mark(&TRenderTimes::DrawLists);
            for (TWorldItem *item : list) {
                // The draw list mixes land and statics; anything that is not a TMapCell is taken
                // as a static.
                if (auto *cell = dynamic_cast<TMapCell *>(item)) {
                    if (view.DrawMap)
                        drawLand(cell, sx, sy);
                } else if (view.DrawStatics) {
                    drawStatic(static_cast<TStaticItem *>(item), sx, sy, view);
                }
            }
            if (Times)
                Times->Items += int(list.size());
        }
    }
    // Restarts the interval so the buffer swap alone is counted into Calls.
    watch.reset();
    m_canvas.SwapBuffers();
    watch.mark(&TRenderTimes::Calls);
}

// When all four corners share the cell's altitude, the land is drawn as its art picture in one
// quad. Otherwise it is drawn as its stretched texture, in two lit triangles that follow the
// corner altitudes.
void TMapRenderer::drawLand(TMapCell *cell, int sx, int sy)
{
    TStopwatch watch(Times);
    const int x = cell->X();
    const int y = cell->Y();
    const int z = cell->Z();
    // The other corners are read from the neighbours: left from (x, y+1), bottom from (x+1, y+1)
    // and right from (x+1, y).
    const int left = m_landscape.GetLandAlt(x, y + 1, z);
    const int bottom = m_landscape.GetLandAlt(x + 1, y + 1, z);
    const int right = m_landscape.GetLandAlt(x + 1, y, z);
    TMaterial *texture = nullptr;
    // A texture material is asked for only on a slope. A flat cell, or a sloped one whose texture
    // lookup returns null, falls back to the art quad below.
    if (left != z || bottom != z || right != z)
        texture = m_textures.GetTexMaterial(cell->TileID());
    if (!texture) {
        TMaterial *art = m_textures.GetArtMaterial(cell->TileID());
        watch.mark(&TRenderTimes::Materials);
        itemColor(cell);
        // The quad is 64x64 pixels from (sx-22, sy-4z), raised 4 pixels per unit of z, but only a
        // 44x44 rectangle is stored for it.
        m_draw->BindTexture(art->Texture());
        m_draw->Begin(TPrimitive::Quads);
        m_draw->TexCoord2f(0, 0);
        m_draw->Vertex2d(sx - 22, sy - 4 * z);
        m_draw->TexCoord2f(1, 0);
        m_draw->Vertex2d(sx + 42, sy - 4 * z);
        m_draw->TexCoord2f(1, 1);
        m_draw->Vertex2d(sx + 42, sy + 64 - 4 * z);
        m_draw->TexCoord2f(0, 1);
        m_draw->Vertex2d(sx - 22, sy + 64 - 4 * z);
        m_draw->End();
        m_draw->UnbindTexture();
        store(sx - 22, sy - 4 * z, sx - 22 + 44, sy - 4 * z + 44, cell, art);
        watch.mark(&TRenderTimes::Calls);
        return;
    }
    // The top corner sits at the cell's own z and the other three at their neighbours' altitudes,
    // 4 pixels per unit. The triangles left-top-right and right-bottom-left share the left and
    // right vertices.
    const TNormals n = m_landscape.GetNormals(x, y);
    watch.mark(&TRenderTimes::Materials);
    // Selected land is drawn unlit and at half colour, so it shows flat and dark against lit
    // neighbours.
    const bool lit = !cell->Selected();
    itemColor(cell);
    m_draw->BindTexture(texture->Texture());
    if (lit)
        m_draw->EnableLighting();
    m_draw->Begin(TPrimitive::Triangles);
    // Normal and texture coordinate are set before each vertex, because the vertex takes the
    // current values when it is given.
    auto vertex = [this](const TVector &normal, float s, float t, double vx, double vy) {
        m_draw->Normal3f(float(normal.X), float(normal.Y), float(normal.Z));
        m_draw->TexCoord2f(s, t);
        m_draw->Vertex2d(vx, vy);
    };
    vertex(n.Left, 0, 1, sx - 22, sy + 22 - 4 * left);
    vertex(n.Top, 0, 0, sx, sy - 4 * z);
    vertex(n.Right, 1, 0, sx + 22, sy + 22 - 4 * right);
    vertex(n.Right, 1, 0, sx + 22, sy + 22 - 4 * right);
    vertex(n.Bottom, 1, 1, sx, sy + 44 - 4 * bottom);
    vertex(n.Left, 0, 1, sx - 22, sy + 22 - 4 * left);
    m_draw->End();
    if (lit)
        m_draw->DisableLighting();
    m_draw->UnbindTexture();
    // The stored rectangle runs from the top corner down to the bottom corner's height and is 44
    // pixels wide.
    store(sx - 22, sy - 4 * z, sx + 22, sy + 44 - 4 * bottom, cell, texture);
    watch.mark(&TRenderTimes::Calls);
}

void TMapRenderer::drawStatic(TStaticItem *item, int sx, int sy, const TViewState &view)
{
    // Statics past the last tile data record have no picture to draw.
    if (!m_images.HasStaticTile(item->TileID()))
        return;
    if (item->Selected() && view.HideSelected)
        return;
    TStopwatch watch(Times);
    // Item hues count from 1, with 0 meaning none; they become 0-based indices, and an index the
    // images lack falls back to -1, meaning no hue. Hue 1 gives index 0.
    int hue = item->Hue() >= 1 ? item->Hue() - 1 : -1;
    if (hue >= 0 && !m_images.HasHue(hue))
        hue = -1;
    const bool partial = hue >= 0 && m_images.PartialHue(item->TileID());
    TMaterial *material = m_textures.GetArtMaterial(0x4000 + item->TileID(), hue, partial);
    watch.mark(&TRenderTimes::Materials);
    // pw and ph are the picture's size and tw and th the texture's. The quad covers the whole
    // texture, so texels map one to one, but only the picture's pw x ph is stored. For example, pw
    // 44, ph 80 and Z 0 give left sx-22 and top sy-36.
    const int pw = material->Width;
    const int ph = material->Height;
    const int tw = material->TextureWidth();
    const int th = material->TextureHeight();
    const int left = sx - pw / 2;
    const int top = sy + 44 - ph - 4 * item->Z();
    itemColor(item);
    m_draw->BindTexture(material->Texture());
    m_draw->Begin(TPrimitive::Quads);
    m_draw->TexCoord2f(0, 0);
    m_draw->Vertex2d(left, top);
    m_draw->TexCoord2f(1, 0);
    m_draw->Vertex2d(left + tw, top);
    m_draw->TexCoord2f(1, 1);
    m_draw->Vertex2d(left + tw, top + th);
    m_draw->TexCoord2f(0, 1);
    m_draw->Vertex2d(left, top + th);
    m_draw->End();
    m_draw->UnbindTexture();
    store(left, top, left + pw, top + ph, item, material);
    watch.mark(&TRenderTimes::Calls);
}

// Draws a top-down grid with one 44-pixel step per cell, always directly on m_canvas, never
// recorded. Each 64-pixel quad reaches past its 44-pixel step, so later columns and rows draw over
// the edges of earlier ones.
void TMapRenderer::RenderFlat(const TViewState &view)
{
    m_canvas.Clear();
    m_screen.Clear();
    m_textures.ReleaseEvicted();
    // n and m are the cells on either side of the centre. An 880-pixel width gives n = 10, and
    // column view.X - 10 lands at left 0.
    const int n = view.Width / 88;
    const int m = view.Height / 88;
    const int W = m_landscape.CellWidth;
    const int H = m_landscape.CellHeight;
    for (int x = qMax(0, view.X - n); x <= view.X + n + 1 && x < W; ++x) {
        for (int y = qMax(0, view.Y - m); y <= view.Y + m + 1 && y < H; ++y) {
            TMapCell *cell = m_landscape.GetMapCell(x, y);
            if (!cell)
                continue;
            const int left = 44 * (x - view.X + n);
            const int top = 44 * (y - view.Y + m);
            itemColor(cell);
            TMaterial *material = m_textures.GetFlatMaterial(cell->TileID());
            m_canvas.BindTexture(material->Texture());
            m_canvas.Begin(TPrimitive::Quads);
            m_canvas.TexCoord2f(0, 0);
            m_canvas.Vertex2d(left, top);
            m_canvas.TexCoord2f(1, 0);
            m_canvas.Vertex2d(left + 64, top);
            m_canvas.TexCoord2f(1, 1);
            m_canvas.Vertex2d(left + 64, top + 64);
            m_canvas.TexCoord2f(0, 1);
            m_canvas.Vertex2d(left, top + 64);
            m_canvas.End();
            m_canvas.UnbindTexture();
            m_screen.Store(left, top, left + 44, top + 44, cell, material);
        }
    }
    m_canvas.SwapBuffers();
}

// Each 8x8 block of cells yields 64 colours, drawn as one point per cell, all inside a single
// Points primitive.
void TMapRenderer::RenderRadar(const TViewState &view)
{
    m_canvas.Clear();
    const int a = view.Width / 2;
    const int b = view.Height / 2;
    m_screen.Clear();
    m_textures.ReleaseEvicted();
    m_canvas.Begin(TPrimitive::Points);
    // i0 and j0 are the blocks at the view's top-left. Point positions are measured from them, so
    // block i0 starts at x = 0; the loops start no lower than block 0.
    const int i0 = (view.X - a) / 8;
    const int j0 = (view.Y - b) / 8;
    for (int i = qMax(0, i0); i <= (view.X + a + 1) / 8 && i < m_landscape.Width; ++i) {
        for (int j = qMax(0, j0); j <= (view.Y + b + 1) / 8 && j < m_landscape.Height; ++j) {
            const std::array<quint16, 64> colors = m_landscape.GetRadarColors(i, j, view.HighlightChanges, view.DrawStatics, view.DrawMap);
            for (int k = 0; k < 8; ++k) {
                for (int l = 0; l < 8; ++l) {
                    const quint16 c = colors[std::size_t(k * 8 + l)];
                    // Colours are 5-5-5: bits 10-14 red, 5-9 green, 0-4 blue, each multiplied by
                    // 8. So 0x7C00 is red 248/255 with no green or blue.
                    m_canvas.Color4f(float(((c >> 10) & 31) * 8) / 255.0f, float(((c >> 5) & 31) * 8) / 255.0f,
                                     float((c & 31) * 8) / 255.0f, 1);
                    // Within a block, k is the column and l the row, and the colour is read at k*8
                    // + l.
                    m_canvas.Vertex2i(8 * (i - i0) + k, 8 * (j - j0) + l);
                }
            }
        }
    }
    m_canvas.End();
    m_canvas.SwapBuffers();
}

// Maps a radar pixel to a cell, one cell per pixel with the view centre in the middle, clamped to
// the map. For example, px = Width/2 gives view.X.
QPoint TMapRenderer::RadarCell(const TViewState &view, int px, int py, int cellWidth, int cellHeight)
{
    const int x = qBound(0, px + view.X - view.Width / 2, cellWidth - 1);
    const int y = qBound(0, py + view.Y - view.Height / 2, cellHeight - 1);
    return QPoint(x, y);
}

// ---- The kept ISO frame ----
//
// Cells are drawn at world pixel positions (22 (x - y), 22 (x + y)), so a
// cell's pictures do not move when the view scrolls, and each cell keeps
// the calls it drew with a fingerprint of everything they were made from.
// A paint compares the fingerprints, draws the cells that changed, and then
// clears and draws again every part of the kept frame that a changed,
// arriving or leaving cell touches, or that the view newly shows: there,
// each cell whose pictures reach in is replayed in drawing order, cut to
// the part. A pixel outside those parts is covered by the same pictures in
// the same order as before, so it keeps the colour a whole redraw gives it.

class TMapRenderer::TRecorder : public IMapCanvas
{
public:
    // Stands in for the canvas while one cell draws. Each call becomes an op in the cell's list
    // and each vertex grows the cell's bounds. Texture creation and deletion pass to the real
    // canvas, and Clear and SwapBuffers are dropped.
    TRecorder(IMapCanvas &canvas, TCellDraw &draw)
        : m_canvas(canvas)
        , m_draw(draw)
    {
    }
    void Clear() override {}
    // Alpha is not kept; replay always sends 1, which is what itemColor gives.
    void Color4f(float r, float g, float b, float) override { add(TDrawOp::Color, 0, r, g, b); }
    void BindTexture(quint32 texture) override { add(TDrawOp::Bind, texture, 0, 0, 0); }
    void UnbindTexture() override { add(TDrawOp::Unbind, 0, 0, 0, 0); }
    void EnableLighting() override { add(TDrawOp::LightOn, 0, 0, 0, 0); }
    void DisableLighting() override { add(TDrawOp::LightOff, 0, 0, 0, 0); }
    // The primitive kind travels in the op's texture field and is cast back on replay.
    void Begin(TPrimitive primitive) override { add(TDrawOp::Begin, quint32(primitive), 0, 0, 0); }
    void End() override { add(TDrawOp::End, 0, 0, 0, 0); }
    void Normal3f(float x, float y, float z) override { add(TDrawOp::Normal, 0, x, y, z); }
    void TexCoord2f(float s, float t) override { add(TDrawOp::Tex, 0, s, t, 0); }
    void Vertex2d(double x, double y) override
    {
        add(TDrawOp::Vertex, 0, float(x), float(y), 0);
        // Pixels whose centres lie inside; one more on each side for safety.
        const QRect r(int(std::floor(x)) - 1, int(std::floor(y)) - 1, 3, 3);
        m_draw.Bounds = m_draw.Bounds.isNull() ? r : m_draw.Bounds.united(r);
    }
    // Integer vertices are taken at pixel centres, as their bounds need.
    void Vertex2i(int x, int y) override { Vertex2d(x + 0.5, y + 0.5); }
    void SwapBuffers() override {}
    quint32 CreateTexture(const QImage &picture, bool mipmaps) override { return m_canvas.CreateTexture(picture, mipmaps); }
    void DeleteTexture(quint32 texture) override { m_canvas.DeleteTexture(texture); }

private:
    void add(TDrawOp::Kind op, quint32 texture, float a, float b, float c) { m_draw.Ops.push_back(TDrawOp{op, texture, a, b, c}); }
    IMapCanvas &m_canvas;
    TCellDraw &m_draw;
};

// The next kept paint rebuilds every cell and redraws the whole view.
void TMapRenderer::Invalidate()
{
    m_keptValid = false;
}

// Rectangles go into the cell being recorded, in world pixels, while recording, and straight into
// the screen buffer otherwise.
void TMapRenderer::store(int left, int top, int right, int bottom, TWorldItem *item, TMaterial *material)
{
    if (m_recording)
        m_recording->Stored.push_back(TStored{QRect(left, top, right - left, bottom - top), item, material});
    else
        m_screen.Store(left, top, right, bottom, item, material);
}

// Throws away the cell's old record and redirects m_draw, so the normal land and static drawing
// fills the record. TRestore puts m_draw and m_recording back even when drawing throws.
void TMapRenderer::recordCell(TCellDraw &draw, int x, int y, const TViewState &view)
{
    draw.Ops.clear();
    draw.Stored.clear();
    draw.Bounds = QRect();
    TRecorder recorder(m_canvas, draw);
    m_draw = &recorder;
    m_recording = &draw;
    struct TRestore
    {
        TMapRenderer *r;
        ~TRestore()
        {
            r->m_draw = &r->m_canvas;
            r->m_recording = nullptr;
        }
    } restore{this};
    // World pixels with no view offset, so the record stays valid while the view scrolls;
    // renderKept subtracts the origin when storing and presenting.
    const int sx = 22 * (x - y);
    const int sy = 22 * (x + y);
    const std::vector<TWorldItem *> list = m_landscape.GetDrawList(x, y, view.MaxZ, view.MinZ);
    for (TWorldItem *item : list) {
        if (auto *cell = dynamic_cast<TMapCell *>(item)) {
            if (view.DrawMap)
                drawLand(cell, sx, sy);
        } else if (view.DrawStatics) {
            drawStatic(static_cast<TStaticItem *>(item), sx, sy, view);
        }
    }
    if (Times)
        Times->Items += int(list.size());
}

// Sends a record to the real canvas. Only vertices are moved by (dx, dy), which turns world pixels
// into kept-frame pixels.
void TMapRenderer::replay(const TCellDraw &draw, int dx, int dy)
{
    IMapCanvas &c = m_canvas;
    for (const TDrawOp &op : draw.Ops) {
        switch (op.Op) {
        case TDrawOp::Color:
            c.Color4f(op.A, op.B, op.C, 1);
            break;
        case TDrawOp::Bind:
            c.BindTexture(op.Texture);
            break;
        case TDrawOp::Unbind:
            c.UnbindTexture();
            break;
        case TDrawOp::LightOn:
            c.EnableLighting();
            break;
        case TDrawOp::LightOff:
            c.DisableLighting();
            break;
        case TDrawOp::Begin:
            c.Begin(TPrimitive(op.Texture));
            break;
        case TDrawOp::End:
            c.End();
            break;
        case TDrawOp::Normal:
            c.Normal3f(op.A, op.B, op.C);
            break;
        case TDrawOp::Tex:
            c.TexCoord2f(op.A, op.B);
            break;
        case TDrawOp::Vertex:
            c.Vertex2d(double(op.A) + dx, double(op.B) + dy);
            break;
        }
    }
}

namespace {

// Folds v into h and multiplies by an odd constant to spread the bits. The order of the folded
// values changes the result.
quint64 mix(quint64 h, quint64 v)
{
    h ^= v + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2);
    return h * 0xFF51AFD7ED558CCDull;
}

// Division rounding down for positive b. floorDiv(-1, 100) is -1 where plain / gives 0, and
// floorDiv(-101, 100) is -2.
qint64 floorDiv(qint64 a, qint64 b)
{
    return a >= 0 ? a / b : -((-a + b - 1) / b);
}

} // namespace

// Draws the ISO view through cell recordings kept across paints, redrawing only the parts of the
// kept frame that changed and then presenting it.
void TMapRenderer::renderKept(const TViewState &view)
{
    TStopwatch watch(Times);
    const QSize ring = m_canvas.KeptFrameSize();
    const int fw = ring.width();
    const int fh = ring.height();
    const TViewState &k = m_keptView;
    // Any change in size, layers, altitude range, hiding, the kept frame itself (new serial) or
    // evicted materials discards every recording.
    bool whole = !m_keptValid || m_canvas.KeptFrameSerial() != m_keptSerial || view.Width != k.Width || view.Height != k.Height ||
                 view.DrawMap != k.DrawMap || view.DrawStatics != k.DrawStatics || view.MinZ != k.MinZ || view.MaxZ != k.MaxZ ||
                 view.HideSelected != k.HideSelected || view.Width > fw ||
                 view.Height > fh
                 // Cells may still be drawn with evicted materials, which go now.
                 || m_textures.HasEvicted();
    // Stays false until the paint finishes, so a paint that throws leaves the next one whole.
    m_keptValid = false;
    if (whole)
        m_cells.clear();
    m_screen.Clear();
    m_textures.ReleaseEvicted();
    // Cells visited this paint are stamped with m_frame; any left unstamped afterwards have gone
    // out of view.
    ++m_frame;
    m_redraw = TRedraw{};

    // The world pixel at the view's top-left. View (10, 10) at 800x600 gives originX = -400 and
    // originY = 440 - 300 = 140.
    const int originX = 22 * (view.X - view.Y) - view.Width / 2;
    const int originY = 22 * (view.X + view.Y) - view.Height / 2;
    const QRect viewRect(originX, originY, view.Width, view.Height);

    const int r = int(std::sqrt(double(view.Width) * view.Width + double(view.Height) * view.Height) / 44);
    const int W = m_landscape.CellWidth;
    const int H = m_landscape.CellHeight;
    const int x0 = view.X - qMin(view.X, r);
    const int x1 = view.X + qMin(r, W - 1 - view.X);
    const int y0 = view.Y - qMin(view.Y, r);
    const int y1 = view.Y + qMin(r, H - 1 - view.Y);

    // Altitudes around the drawn cells: a cell's corners and normals reach
    // one cell back and two forward.
    const int gx0 = x0 - 1;
    const int gy0 = y0 - 1;
    const int gw = qMax(0, x1 - x0 + 4);
    const int gh = qMax(0, y1 - y0 + 4);
    constexpr int Outside = 1000;
    std::vector<int> alt(std::size_t(gw) * std::size_t(gh));
    for (int i = 0; i < gw; ++i)
        for (int j = 0; j < gh; ++j)
            alt[std::size_t(j) * gw + i] = m_landscape.GetLandAlt(gx0 + i, gy0 + j, Outside);

    QRegion dirty;
    // On a partial paint, whatever the view newly shows beyond the last painted rectangle is dirty
    // from the start.
    if (!whole)
        dirty = QRegion(viewRect).subtracted(QRegion(m_keptRect));
    std::vector<const TCellDraw *> order;
    order.reserve(std::size_t(qMax(0, x1 - x0 + 1)) * std::size_t(qMax(0, y1 - y0 + 1)));
    try {
        watch.mark(&TRenderTimes::Calls);
        for (int s = x0 + y0; s <= x1 + y1; ++s) {
            for (int x = qMax(x0, s - y1); x <= qMin(x1, s - y0); ++x) {
                const int y = s - x;
                // The fingerprint covers the land cell's pointer, tile, z and selection, each
                // static's pointer and its packed tile, z, hue and selection, and the 4x4
                // altitudes a cell's corners and normals use. Any difference records the cell
                // again.
                quint64 key = 0x51A7u;
                TMapCell *cell = m_landscape.GetMapCell(x, y);
                if (cell)
                    key = mix(mix(mix(mix(key, quintptr(cell)), cell->TileID()), quint64(cell->Z() + 128)), cell->Selected());
                if (const std::vector<TStaticItem *> *statics = m_landscape.GetStaticList(x, y)) {
                    for (const TStaticItem *item : *statics) {
                        key = mix(key, quintptr(item));
                        key = mix(key, quint64(item->TileID()) | quint64(quint8(item->Z())) << 16 | quint64(quint16(item->Hue())) << 24 |
                                           quint64(item->Selected()) << 40);
                    }
                }
                for (int j = -1; j <= 2; ++j)
                    for (int i = -1; i <= 2; ++i)
                        key = mix(key, quint64(alt[std::size_t(y + j - gy0) * gw + std::size_t(x + i - gx0)] + 2000));
                // x goes in the high 32 bits and y in the low, one key per cell.
                const quint64 id = quint64(quint32(x)) << 32 | quint32(y);
                auto found = m_cells.find(id);
                bool rebuild = true;
                // A new cell is always recorded; a known one only when its fingerprint differs.
                if (found == m_cells.end())
                    found = m_cells.emplace(id, TCellDraw{}).first;
                else
                    rebuild = found->second.Key != key;
                if (rebuild) {
                    TCellDraw &draw = found->second;
                    // Both the old and the new bounds become dirty: the old so pixels the cell no
                    // longer covers are redrawn, the new so its new pictures appear.
                    if (!draw.Bounds.isNull())
                        dirty += draw.Bounds;
                    watch.mark(&TRenderTimes::DrawLists);
                    // Rebuilt in full first: a failure leaves no half-made cell behind.
                    draw.Key = 0;
                    recordCell(draw, x, y, view);
                    draw.Key = key;
                    watch.mark(&TRenderTimes::Materials);
                    if (!draw.Bounds.isNull())
                        dirty += draw.Bounds;
                    ++m_redraw.CellsRebuilt;
                }
                TCellDraw &draw = found->second;
                draw.Frame = m_frame;
                // Stored at once: locking keeps the items' blocks loaded.
                for (const TStored &st : draw.Stored)
                    m_screen.Store(st.Rect.left() - originX, st.Rect.top() - originY, st.Rect.left() + st.Rect.width() - originX,
                                   st.Rect.top() + st.Rect.height() - originY, st.Item, st.Material);
                // Same back-to-front diagonal order as RenderISO, so replays overlap exactly as a
                // straight draw does.
                order.push_back(&draw);
            }
        }
    } catch (...) {
        // After a failure, recordings may be half-made and the dirty parts collected so far are
        // lost, so all cells go and the error is rethrown.
        m_cells.clear();
        throw;
    }
    watch.mark(&TRenderTimes::DrawLists);
    // Unstamped cells have left the view; their bounds become dirty so their pictures are painted
    // over, and their recordings are dropped.
    for (auto it = m_cells.begin(); it != m_cells.end();) {
        if (it->second.Frame != m_frame) {
            if (!it->second.Bounds.isNull())
                dirty += it->second.Bounds;
            it = m_cells.erase(it);
        } else {
            ++it;
        }
    }
    if (whole)
        dirty = QRegion(viewRect);
    dirty &= viewRect;
    qint64 area = 0;
    for (const QRect &rect : dirty)
        area += qint64(rect.width()) * rect.height();
    // Past a point one pass over everything is cheaper than many cut ones.
    if (area * 2 > qint64(view.Width) * view.Height || dirty.rectCount() > 64) {
        dirty = QRegion(viewRect);
        area = qint64(view.Width) * view.Height;
    }
    // Counts for measurement: whether the whole view was redrawn, and how many pixels.
    m_redraw.Whole = area == qint64(view.Width) * view.Height;
    m_redraw.Pixels = area;

    for (const QRect &rect : dirty) {
        // A part may cross the ring's edges: each piece is drawn at the
        // ring position of its own world pixels.
        for (qint64 ky = floorDiv(rect.top(), fh); ky <= floorDiv(rect.bottom(), fh); ++ky) {
            // The world plane is tiled by the ring's size. With fw = 1024, a part from x -100 to
            // 200 splits at 0: -100..-1 goes to ring x 924..1023 and 0..200 to ring x 0..200.
            for (qint64 kx = floorDiv(rect.left(), fw); kx <= floorDiv(rect.right(), fw); ++kx) {
                const QRect piece = rect.intersected(QRect(int(kx * fw), int(ky * fh), fw, fh));
                if (piece.isEmpty())
                    continue;
                const int dx = int(-kx * fw);
                const int dy = int(-ky * fh);
                // Each piece is cleared and drawn again from scratch, by replaying every cell
                // whose bounds meet it, in order, moved by the same offset into ring pixels.
                m_canvas.DrawIntoKept(piece.translated(dx, dy));
                m_canvas.Clear();
                ++m_redraw.Parts;
                for (const TCellDraw *draw : order) {
                    if (draw->Bounds.intersects(piece)) {
                        replay(*draw, dx, dy);
                        ++m_redraw.CellsReplayed;
                    }
                }
            }
        }
    }
    // Hands the canvas the world origin so it shows the kept frame from there.
    m_canvas.PresentKept(originX, originY);
    m_canvas.SwapBuffers();
    watch.mark(&TRenderTimes::Calls);
    // Saved for the next paint's comparison, together with the kept frame's serial.
    m_keptView = view;
    m_keptRect = viewRect;
    m_keptSerial = m_canvas.KeptFrameSerial();
    m_keptValid = true;
}
