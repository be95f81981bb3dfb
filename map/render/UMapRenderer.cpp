// The three map views.
#include "UMapRenderer.h"

#include "UBlockList.h"
#include "ULandTextureManager.h"
#include "ULandscape.h"
#include "UMapCanvas.h"
#include "UTileImages.h"

#include <chrono>
#include <cmath>

namespace {

// Adds the time since the last mark to one of the counters, when measuring.
class TStopwatch
{
public:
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

TMapRenderer::TMapRenderer(IMapCanvas &canvas, TLandscape &landscape, TLandTextureManager &textures, TScreenBuffer &screen,
                           ITileImages &images)
    : m_canvas(canvas)
    , m_landscape(landscape)
    , m_textures(textures)
    , m_screen(screen)
    , m_images(images)
{
}

void TMapRenderer::Render(const TViewState &view)
{
    switch (view.View) {
    case TViewKind::ISO:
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

void TMapRenderer::itemColor(const TWorldItem *item)
{
    const float c = item->Selected() ? 0.5f : 1.0f;
    m_canvas.Color4f(c, c, c, 1);
}

void TMapRenderer::RenderISO(const TViewState &view)
{
    TStopwatch watch(Times);
    m_canvas.Clear();
    const int r = int(std::sqrt(double(view.Width) * view.Width + double(view.Height) * view.Height) / 44);
    m_screen.Clear();
    m_textures.ReleaseEvicted();
    const int W = m_landscape.CellWidth;
    const int H = m_landscape.CellHeight;
    const int dxMin = -qMin(view.X, r);
    const int dxMax = qMin(r, W - 1 - view.X);
    const int dyMin = -qMin(view.Y, r);
    const int dyMax = qMin(r, H - 1 - view.Y);
    watch.mark(&TRenderTimes::Calls);
    // Back to front: by dx + dy, then by dx.
    for (int s = dxMin + dyMin; s <= dxMax + dyMax; ++s) {
        for (int dx = qMax(dxMin, s - dyMax); dx <= qMin(dxMax, s - dyMin); ++dx) {
            const int dy = s - dx;
            const int sx = view.Width / 2 + 22 * (dx - dy);
            const int sy = view.Height / 2 + 22 * (dx + dy);
            watch.reset(); // the items of the last cell counted themselves
            const std::vector<TWorldItem *> list = m_landscape.GetDrawList(view.X + dx, view.Y + dy, view.MaxZ, view.MinZ);
            watch.mark(&TRenderTimes::DrawLists);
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
    }
    watch.reset();
    m_canvas.SwapBuffers();
    watch.mark(&TRenderTimes::Calls);
}

void TMapRenderer::drawLand(TMapCell *cell, int sx, int sy)
{
    TStopwatch watch(Times);
    const int x = cell->X();
    const int y = cell->Y();
    const int z = cell->Z();
    const int left = m_landscape.GetLandAlt(x, y + 1, z);
    const int bottom = m_landscape.GetLandAlt(x + 1, y + 1, z);
    const int right = m_landscape.GetLandAlt(x + 1, y, z);
    TMaterial *texture = nullptr;
    if (left != z || bottom != z || right != z)
        texture = m_textures.GetTexMaterial(cell->TileID());
    if (!texture) {
        TMaterial *art = m_textures.GetArtMaterial(cell->TileID());
        watch.mark(&TRenderTimes::Materials);
        itemColor(cell);
        m_canvas.BindTexture(art->Texture());
        m_canvas.Begin(TPrimitive::Quads);
        m_canvas.TexCoord2f(0, 0);
        m_canvas.Vertex2d(sx - 22, sy - 4 * z);
        m_canvas.TexCoord2f(1, 0);
        m_canvas.Vertex2d(sx + 42, sy - 4 * z);
        m_canvas.TexCoord2f(1, 1);
        m_canvas.Vertex2d(sx + 42, sy + 64 - 4 * z);
        m_canvas.TexCoord2f(0, 1);
        m_canvas.Vertex2d(sx - 22, sy + 64 - 4 * z);
        m_canvas.End();
        m_canvas.UnbindTexture();
        m_screen.Store(sx - 22, sy - 4 * z, sx - 22 + 44, sy - 4 * z + 44, cell, art);
        watch.mark(&TRenderTimes::Calls);
        return;
    }
    const TNormals n = m_landscape.GetNormals(x, y);
    watch.mark(&TRenderTimes::Materials);
    const bool lit = !cell->Selected();
    itemColor(cell);
    m_canvas.BindTexture(texture->Texture());
    if (lit)
        m_canvas.EnableLighting();
    m_canvas.Begin(TPrimitive::Triangles);
    auto vertex = [this](const TVector &normal, float s, float t, double vx, double vy) {
        m_canvas.Normal3f(float(normal.X), float(normal.Y), float(normal.Z));
        m_canvas.TexCoord2f(s, t);
        m_canvas.Vertex2d(vx, vy);
    };
    vertex(n.Left, 0, 1, sx - 22, sy + 22 - 4 * left);
    vertex(n.Top, 0, 0, sx, sy - 4 * z);
    vertex(n.Right, 1, 0, sx + 22, sy + 22 - 4 * right);
    vertex(n.Right, 1, 0, sx + 22, sy + 22 - 4 * right);
    vertex(n.Bottom, 1, 1, sx, sy + 44 - 4 * bottom);
    vertex(n.Left, 0, 1, sx - 22, sy + 22 - 4 * left);
    m_canvas.End();
    if (lit)
        m_canvas.DisableLighting();
    m_canvas.UnbindTexture();
    m_screen.Store(sx - 22, sy - 4 * z, sx + 22, sy + 44 - 4 * bottom, cell, texture);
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
    int hue = item->Hue() >= 1 ? item->Hue() - 1 : -1;
    if (hue >= 0 && !m_images.HasHue(hue))
        hue = -1;
    const bool partial = hue >= 0 && m_images.PartialHue(item->TileID());
    TMaterial *material = m_textures.GetArtMaterial(0x4000 + item->TileID(), hue, partial);
    watch.mark(&TRenderTimes::Materials);
    const int pw = material->Width;
    const int ph = material->Height;
    const int tw = material->TextureWidth();
    const int th = material->TextureHeight();
    const int left = sx - pw / 2;
    const int top = sy + 44 - ph - 4 * item->Z();
    itemColor(item);
    m_canvas.BindTexture(material->Texture());
    m_canvas.Begin(TPrimitive::Quads);
    m_canvas.TexCoord2f(0, 0);
    m_canvas.Vertex2d(left, top);
    m_canvas.TexCoord2f(1, 0);
    m_canvas.Vertex2d(left + tw, top);
    m_canvas.TexCoord2f(1, 1);
    m_canvas.Vertex2d(left + tw, top + th);
    m_canvas.TexCoord2f(0, 1);
    m_canvas.Vertex2d(left, top + th);
    m_canvas.End();
    m_canvas.UnbindTexture();
    m_screen.Store(left, top, left + pw, top + ph, item, material);
    watch.mark(&TRenderTimes::Calls);
}

void TMapRenderer::RenderFlat(const TViewState &view)
{
    m_canvas.Clear();
    m_screen.Clear();
    m_textures.ReleaseEvicted();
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

void TMapRenderer::RenderRadar(const TViewState &view)
{
    m_canvas.Clear();
    const int a = view.Width / 2;
    const int b = view.Height / 2;
    m_screen.Clear();
    m_textures.ReleaseEvicted();
    m_canvas.Begin(TPrimitive::Points);
    const int i0 = (view.X - a) / 8;
    const int j0 = (view.Y - b) / 8;
    for (int i = qMax(0, i0); i <= (view.X + a + 1) / 8 && i < m_landscape.Width; ++i) {
        for (int j = qMax(0, j0); j <= (view.Y + b + 1) / 8 && j < m_landscape.Height; ++j) {
            const std::array<quint16, 64> colors = m_landscape.GetRadarColors(i, j, view.HighlightChanges, view.DrawStatics, view.DrawMap);
            for (int k = 0; k < 8; ++k) {
                for (int l = 0; l < 8; ++l) {
                    const quint16 c = colors[std::size_t(k * 8 + l)];
                    m_canvas.Color4f(float(((c >> 10) & 31) * 8) / 255.0f, float(((c >> 5) & 31) * 8) / 255.0f,
                                     float((c & 31) * 8) / 255.0f, 1);
                    m_canvas.Vertex2i(8 * (i - i0) + k, 8 * (j - j0) + l);
                }
            }
        }
    }
    m_canvas.End();
    m_canvas.SwapBuffers();
}

QPoint TMapRenderer::RadarCell(const TViewState &view, int px, int py, int cellWidth, int cellHeight)
{
    const int x = qBound(0, px + view.X - view.Width / 2, cellWidth - 1);
    const int y = qBound(0, py + view.Y - view.Height / 2, cellHeight - 1);
    return QPoint(x, y);
}
