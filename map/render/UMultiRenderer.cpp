// Multis drawn as the isometric map view draws statics, or flat cell by cell.
#include "UMultiRenderer.h"

#include "ULandTextureManager.h"
#include "UMapCanvas.h"
#include "UMaterial.h"
#include "UTileImages.h"

#include <algorithm>
#include <unordered_map>

TMultiRenderer::TMultiRenderer(IMapCanvas &canvas, TLandTextureManager &textures, ITileImages &images, TLandscapeTiles &tiles)
    : m_canvas(canvas)
    , m_textures(textures)
    , m_images(images)
    , m_tiles(tiles)
{
}

void TMultiRenderer::SetComponents(const std::vector<TMultiComponent> &components)
{
    m_components = components;
    m_order = MultiDrawOrder(m_components, m_tiles, true);
    m_sprites.clear();
}

TMaterial *TMultiRenderer::material(int tile, int hue)
{
    // Statics past the last tile data record have no picture to draw.
    if (!m_images.HasStaticTile(tile))
        return nullptr;
    if (hue >= 0 && !m_images.HasHue(hue))
        hue = -1;
    const bool partial = hue >= 0 && m_images.PartialHue(tile);
    TMaterial *m = m_textures.GetArtMaterial(0x4000 + tile, hue, partial);
    return m && m->Width > 0 && m->Height > 0 ? m : nullptr;
}

void TMultiRenderer::layout(const TMultiViewState &view)
{
    // The sprites of the last paint may point at materials evicted since;
    // they are rebuilt below before anything reads them again.
    m_sprites.clear();
    m_textures.ReleaseEvicted();
    m_sprites.reserve(m_order.size());
    // Large multis repeat a few hundred tiles many times over: one cache
    // lookup per tile and paint is enough.
    std::unordered_map<int, TMaterial *> seen;
    for (const TMultiDrawItem &item : m_order) {
        const TMultiComponent &c = m_components[std::size_t(item.Component)];
        if (!c.Visible() && !view.ShowHidden)
            continue;
        TMaterial *m = nullptr;
        if (const auto it = seen.find(c.Tile); it != seen.end()) {
            m = it->second;
        } else {
            m = material(c.Tile, view.Hue);
            seen.emplace(c.Tile, m);
        }
        if (!m)
            continue;
        QRect rect;
        if (view.View == TMultiViewKind::ISO) {
            const int sx = 22 * (c.X - c.Y);
            const int sy = 22 * (c.X + c.Y);
            rect = QRect(sx - m->Width / 2, sy + 44 - m->Height - 4 * c.Z, m->Width, m->Height);
        } else {
            rect = QRect(44 * c.X, 44 * c.Y, 44, 44);
        }
        m_sprites.push_back({item.Component, rect, m});
    }
}

QRect TMultiRenderer::Extent(const TMultiViewState &view)
{
    layout(view);
    QRect r;
    for (const TMultiSprite &s : m_sprites)
        r |= s.Rect;
    return r;
}

void TMultiRenderer::Render(const TMultiViewState &view)
{
    layout(view);
    m_lastOrigin = view.Origin;
    if (view.Clear)
        m_canvas.Clear();
    std::vector<char> selected(m_components.size(), 0);
    for (int i : view.Selected) {
        if (i >= 0 && i < int(selected.size()))
            selected[std::size_t(i)] = 1;
    }
    const bool flat = view.View == TMultiViewKind::Flat;
    for (const TMultiSprite &s : m_sprites) {
        // Call for call what the map view sends for a static.
        const float c = selected[std::size_t(s.Component)] ? 0.5f : 1.0f;
        m_canvas.Color4f(c, c, c, 1);
        const double left = view.Origin.x() + s.Rect.left();
        const double top = view.Origin.y() + s.Rect.top();
        // The isometric view draws the whole texture at its own size, as the
        // map view does; the flat view squeezes the picture into its cell.
        const double w = flat ? s.Rect.width() : s.Material->TextureWidth();
        const double h = flat ? s.Rect.height() : s.Material->TextureHeight();
        const float u = flat ? float(s.Material->Width) / float(s.Material->TextureWidth()) : 1.0f;
        const float v = flat ? float(s.Material->Height) / float(s.Material->TextureHeight()) : 1.0f;
        m_canvas.BindTexture(s.Material->Texture());
        m_canvas.Begin(TPrimitive::Quads);
        m_canvas.TexCoord2f(0, 0);
        m_canvas.Vertex2d(left, top);
        m_canvas.TexCoord2f(u, 0);
        m_canvas.Vertex2d(left + w, top);
        m_canvas.TexCoord2f(u, v);
        m_canvas.Vertex2d(left + w, top + h);
        m_canvas.TexCoord2f(0, v);
        m_canvas.Vertex2d(left, top + h);
        m_canvas.End();
        m_canvas.UnbindTexture();
    }
    m_canvas.SwapBuffers();
}

int TMultiRenderer::HitTest(const QPoint &point) const
{
    const QPoint p = point - m_lastOrigin;
    for (auto it = m_sprites.rbegin(); it != m_sprites.rend(); ++it) {
        if (!it->Rect.contains(p))
            continue;
        int x = p.x() - it->Rect.left();
        int y = p.y() - it->Rect.top();
        if (it->Rect.width() != it->Material->Width || it->Rect.height() != it->Material->Height) {
            x = x * it->Material->Width / std::max(1, it->Rect.width());
            y = y * it->Material->Height / std::max(1, it->Rect.height());
        }
        if (it->Material->HitTest(x, y))
            return it->Component;
    }
    return -1;
}
