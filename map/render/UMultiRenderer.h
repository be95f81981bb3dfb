// Drawing a multi through the map views' drawing interface: the Multis window's view and the command-line render share it.
#pragma once

#include "UMultiOrder.h"

#include <QPoint>
#include <QRect>
#include <vector>

class IMapCanvas;
class ITileImages;
class TLandTextureManager;
class TLandscapeTiles;
class TMaterial;

enum class TMultiViewKind { ISO, Flat };

// What a paint of a multi is asked for.
struct TMultiViewState
{
    TMultiViewKind View = TMultiViewKind::ISO;
    // Where the centre cell's top corner lands on the drawing surface; the
    // command line takes -Extent().topLeft() to crop to what is drawn.
    QPoint Origin;
    // A hue index (0-based) applied to every component, -1 for none.
    int Hue = -1;
    bool ShowHidden = false;
    bool Clear = true;
    // Components drawn darker, as the map view draws selected statics.
    std::vector<int> Selected;
};

// One drawn component: its rectangle relative to the origin.
struct TMultiSprite
{
    int Component = 0;
    QRect Rect;
    TMaterial *Material = nullptr;
};

// Draws one multi. Materials come from the texture manager (cached, so a
// second paint of the same multi uploads nothing); the order from
// MultiDrawOrder. Owns nothing.
class TMultiRenderer
{
public:
    TMultiRenderer(IMapCanvas &canvas, TLandTextureManager &textures, ITileImages &images, TLandscapeTiles &tiles);

    // Takes the components to draw (copied) and works out the order; call
    // again after every change of the list.
    void SetComponents(const std::vector<TMultiComponent> &components);
    const std::vector<TMultiDrawItem> &Order() const { return m_order; }

    // The rectangle every drawn pixel lies in, relative to the origin, for
    // the view kind and hue given (empty when nothing is drawn).
    QRect Extent(const TMultiViewState &view);
    void Render(const TMultiViewState &view);

    // The sprites of the last paint in draw order (last = topmost).
    const std::vector<TMultiSprite> &Sprites() const { return m_sprites; }
    // The topmost component with a visible pixel at point (in drawing
    // surface coordinates of the last paint), -1 when none.
    int HitTest(const QPoint &point) const;

private:
    void layout(const TMultiViewState &view);
    TMaterial *material(int tile, int hue);

    IMapCanvas &m_canvas;
    TLandTextureManager &m_textures;
    ITileImages &m_images;
    TLandscapeTiles &m_tiles;
    std::vector<TMultiComponent> m_components;
    std::vector<TMultiDrawItem> m_order;
    std::vector<TMultiSprite> m_sprites;
    QPoint m_lastOrigin;
};
