// Multis drawn through the drawing interface: the map view's order, positions, the software canvas, damaged components.
#include "RenderFixture.h"
#include "UImageCanvas.h"
#include "ULandTextureManager.h"
#include "ULandscape.h"
#include "UMultiOrder.h"
#include "UMultiRenderer.h"
#include "URecordingCanvas.h"

#include <QHash>
#include <gtest/gtest.h>

namespace {

// Tile data of statics: flags and height per tile, 0 and 0 for the rest.
class TTiles : public TLandscapeTiles
{
public:
    QHash<int, std::pair<quint32, int>> Info;
    void StaticTileInfo(int tileId, quint32 &flags, int &height) override
    {
        const auto info = Info.value(tileId, {0u, 0});
        flags = info.first;
        height = info.second;
    }
    quint16 RadarColor(int) override { return 0; }
};

QString num(double v)
{
    return QString::number(v, 'g', 10);
}

QStringList quad(double l, double t, double r, double b)
{
    return {QStringLiteral("Begin(Quads)"),
            QStringLiteral("TexCoord2f(0,0)"),
            QStringLiteral("Vertex2d(%1,%2)").arg(num(l), num(t)),
            QStringLiteral("TexCoord2f(1,0)"),
            QStringLiteral("Vertex2d(%1,%2)").arg(num(r), num(t)),
            QStringLiteral("TexCoord2f(1,1)"),
            QStringLiteral("Vertex2d(%1,%2)").arg(num(r), num(b)),
            QStringLiteral("TexCoord2f(0,1)"),
            QStringLiteral("Vertex2d(%1,%2)").arg(num(l), num(b)),
            QStringLiteral("End")};
}

std::vector<int> order(const std::vector<TMultiComponent> &components, TTiles &tiles, bool withHidden = false)
{
    std::vector<int> out;
    for (const TMultiDrawItem &item : MultiDrawOrder(components, tiles, withHidden))
        out.push_back(item.Component);
    return out;
}

template <class Canvas> struct Scene
{
    explicit Scene(Canvas &c)
        : canvas(c)
    {
    }
    Canvas &canvas;
    RenderFixture::TImages images;
    TTiles tiles;
    TLandTextureManager textures{&canvas, &images};
    TMultiRenderer renderer{canvas, textures, images, tiles};
};

} // namespace

TEST(MultiOrder, CellsBackToFrontThenTheLandscapesStaticOrder)
{
    TTiles tiles;
    tiles.Info[5] = {0x1u, 0};  // background, no height: drawn before others of its z
    tiles.Info[6] = {0x0u, 10}; // has a height: drawn after others of its z
    // Stored order deliberately not the draw order.
    const std::vector<TMultiComponent> components{
        {1, 1, 0, 0, 1, 0},    // 0: cell x + y = 1
        {2, 0, 0, 5, 1, 0},    // 1: cell (0,0), z 5
        {6, 0, 0, 0, 1, 0},    // 2: cell (0,0), z 0, with height
        {5, 0, 0, 0, 1, 0},    // 3: cell (0,0), z 0, background
        {3, 0, 1, 0, 1, 0},    // 4: cell x + y = 1, smaller x: before component 0
        {4, -1, -1, 90, 1, 0}, // 5: furthest back despite its height
        {7, 0, 0, 0, 0, 0},    // 6: hidden helper
        {8, 0, 0, 0, 1, 0},    // 7: ties with the hidden helper 6, broken by stored order
    };
    EXPECT_EQ(order(components, tiles), (std::vector<int>{5, 3, 7, 2, 1, 4, 0}));
    EXPECT_EQ(order(components, tiles, true), (std::vector<int>{5, 3, 6, 7, 2, 1, 4, 0}));
    const std::vector<TMultiDrawItem> items = MultiDrawOrder(components, tiles);
    EXPECT_EQ(items[3].TileDataHeight, 10);
    EXPECT_EQ(items[1].TileFlags, 0x1u);
}

TEST(MultiRender, ThreeComponentsAreDrawnAsTheMapViewDrawsStatics)
{
    TRecordingCanvas canvas;
    Scene scene(canvas);
    scene.images.StaticSizes[3] = QSize(40, 70); // 64 x 128 texture
    // Stored front first: the view must reorder them.
    scene.renderer.SetComponents({{2, 1, 0, 0, 1, 0}, {3, 0, 0, 5, 1, 0}, {1, 0, 0, 0, 1, 0}});
    TMultiViewState view;
    view.Origin = QPoint(100, 100);
    scene.renderer.Render(view);
    // Cell (0,0) at the origin: z 0 first, then z 5 (20 pixels higher);
    // cell (1,0) 22 pixels right and down. Art stands on the cell's bottom
    // corner (44 below the top one), centred.
    QStringList expected{QStringLiteral("Clear")};
    auto sprite = [&](int texture, double left, double top, int tw, int th) {
        expected << QStringLiteral("Color4f(1,1,1,1)") << QStringLiteral("BindTexture(%1)").arg(texture)
                 << quad(left, top, left + tw, top + th) << QStringLiteral("UnbindTexture");
    };
    sprite(1, 100 - 10, 100 + 44 - 30, 32, 32);
    sprite(2, 100 - 20, 100 + 44 - 70 - 20, 64, 128);
    sprite(3, 100 + 22 - 10, 100 + 22 + 44 - 30, 32, 32);
    expected << QStringLiteral("SwapBuffers");
    EXPECT_EQ(canvas.Calls, expected);
    EXPECT_EQ(scene.renderer.Extent(view), QRect(QPoint(-20, -46), QPoint(31, 65)));

    // The picked component is the topmost with a pixel there.
    EXPECT_EQ(scene.renderer.HitTest(QPoint(100, 120)), 1) << "the tall one is drawn over the first";
    EXPECT_EQ(scene.renderer.HitTest(QPoint(100, 140)), 2);
    EXPECT_EQ(scene.renderer.HitTest(QPoint(125, 160)), 0);
    EXPECT_EQ(scene.renderer.HitTest(QPoint(0, 0)), -1);

    // A second paint makes no texture; a selected component is drawn darker.
    canvas.Calls.clear();
    view.Selected = {0};
    scene.renderer.Render(view);
    EXPECT_EQ(canvas.TexturesCreated, 3);
    EXPECT_EQ(canvas.Calls.mid(canvas.Calls.size() - 14, 2),
              (QStringList{QStringLiteral("Color4f(0.5,0.5,0.5,1)"), QStringLiteral("BindTexture(3)")}));
}

TEST(MultiRender, TheSoftwareCanvasPaintsTheArtBackToFront)
{
    TImageCanvas canvas(QSize(1, 1), Qt::black);
    Scene scene(canvas);
    scene.images.StaticSizes[1] = QSize(44, 60);
    scene.images.StaticSizes[2] = QSize(44, 60);
    // Component 1 stands one cell further forward, overlapping component 0's lower half.
    scene.renderer.SetComponents({{2, 1, 1, 0, 1, 0}, {1, 0, 0, 0, 1, 0}});
    TMultiViewState view;
    const QRect extent = scene.renderer.Extent(view);
    EXPECT_EQ(extent, QRect(-22, -16, 44, 104));
    canvas.Resize(extent.size());
    view.Origin = -extent.topLeft();
    scene.renderer.Render(view);
    const QImage image = canvas.Image();
    EXPECT_EQ(image.pixel(22, 10), RenderFixture::TImages::StaticColor(0x4001));
    EXPECT_EQ(image.pixel(22, 50), RenderFixture::TImages::StaticColor(0x4002)) << "the front one is drawn last";

    // Selected: the texture is modulated by half as fixed-function drawing does.
    view.Selected = {1};
    scene.renderer.Render(view);
    const QRgb dark = canvas.Image().pixel(22, 10);
    const QRgb full = RenderFixture::TImages::StaticColor(0x4001);
    EXPECT_NEAR(qRed(dark), qRed(full) / 2, 1);
    EXPECT_NEAR(qGreen(dark), qGreen(full) / 2, 1);
    EXPECT_EQ(canvas.Image().pixel(22, 50), RenderFixture::TImages::StaticColor(0x4002));
}

TEST(MultiRender, AbsurdOffsetsAndMissingTilesAreLeftOutWithoutHarm)
{
    TRecordingCanvas canvas;
    Scene scene(canvas);
    scene.renderer.SetComponents({{1, 32767, 0, 0, 1, 0},
                                  {1, 0, -32767, 0, 1, 0},
                                  {1, 0, 0, -32767, 1, 0},
                                  {0x7FFF, 0, 0, 0, 1, 0}, // past the tile data of a classic client
                                  {2, 0, 0, 0, 1, 0}});
    TMultiViewState view;
    scene.renderer.Render(view);
    ASSERT_EQ(scene.renderer.Sprites().size(), 1u);
    EXPECT_EQ(scene.renderer.Sprites()[0].Component, 4);
    EXPECT_EQ(scene.renderer.Extent(view), QRect(-10, 14, 20, 30));

    scene.renderer.SetComponents({});
    EXPECT_TRUE(scene.renderer.Extent(view).isEmpty());
}
