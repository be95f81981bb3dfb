// The map views through the recording drawing interface: call sequences, geometry, order, hit testing, materials.
#include "MapFixture.h"
#include "RenderFixture.h"
#include "UBlockList.h"
#include "ULandTextureManager.h"
#include "UMapRenderer.h"
#include "UMaterial.h"
#include "URecordingCanvas.h"

#include <QTest>
#include <algorithm>

using namespace MapFixture;

namespace {

// Formats with up to ten significant digits in 'g' form, so whole numbers have no decimal point
// (47 gives "47") and halves keep theirs (0.5 gives "0.5").
QString num(double v)
{
    return QString::number(v, 'g', 10);
}

// Builds the expected calls for one textured quad: corners go left-top, right-top, right-bottom,
// left-bottom, each after its texture coordinate from (0,0) round to (0,1).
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

QString normal(const TVector &v)
{
    // Each component is narrowed to float before formatting, so the expected text carries float
    // precision rather than the vector's double value.
    return QStringLiteral("Normal3f(%1,%2,%3)").arg(num(float(v.X)), num(float(v.Y)), num(float(v.Z)));
}

// A landscape with its views drawn into a recording canvas.
struct Scene
{
    // Members are built in declaration order, and textures and renderer take references to the
    // members above them, so these declarations must keep this order.
    World world;
    TRecordingCanvas canvas;
    RenderFixture::TImages images;
    TLandTextureManager textures{&canvas, &images};
    TScreenBuffer screen;
    TMapRenderer renderer{canvas, *world.landscape, textures, screen, images};
    TViewState view;

    // The tests treat bw and bh as counts of 8 x 8 blocks, so Scene(2, 2, ...) holds cells 0 .. 15
    // on each axis; mapBytes turns the cell function into map data.
    Scene(int bw, int bh, const std::function<Cell(int, int)> &cell, const Statics &statics)
        : world(bw, bh, mapBytes(bw, bh, cell), statics)
    {
        // A 10 x 10 surface shows exactly the centre cell (r = 0).
        view.Width = 10;
        view.Height = 10;
    }
    // The body runs before any member is destroyed, so blocks pinned by the screen buffer are
    // unlocked while the world and its blocks still exist.
    ~Scene() { screen.Clear(); }

    QStringList render()
    {
        // Emptied first so that the returned list holds the calls of this one frame only.
        canvas.Calls.clear();
        renderer.Render(view);
        return canvas.Calls;
    }
    // Drawn items from the first drawn to the last.
    std::vector<TWorldItem *> drawn() const
    {
        std::vector<TWorldItem *> items;
        TBlockInfo *node = nullptr;
        // Iterate starts at First(), which holds the last item drawn, so inserting each item at
        // the front yields drawing order.
        while (screen.Iterate(node))
            items.insert(items.begin(), node->Item);
        return items;
    }
};

Cell flatAt2(int, int)
{
    // Every cell gets tile 3 at altitude 2.
    return Cell{3, 2};
}

} // namespace

class TestMapRender : public QObject
{
    Q_OBJECT

private slots:
    void flatCellIsOneArtQuadEvenWithATexture()
    {
        Scene s(2, 2, flatAt2, Statics(4));
        s.images.Textured = {3};
        s.view.X = 3;
        s.view.Y = 3;
        // The expected frame is clear, white colour and bind, then one 64 x 64 art quad. The
        // quad's left edge is -17 = 5 - 22, and its top is -3 = 5 - 2 * 4.
        QStringList expected{QStringLiteral("Clear"), QStringLiteral("Color4f(1,1,1,1)"), QStringLiteral("BindTexture(1)")};
        // sx = sy = 5, z = 2: the quad starts 8 pixels higher.
        expected << quad(-17, -3, 47, 61) << QStringLiteral("UnbindTexture") << QStringLiteral("SwapBuffers");
        QCOMPARE(s.render(), expected);
        // A flat cell is drawn from art alone, so its texture must never be requested.
        QVERIFY(!s.images.Requests.contains(QStringLiteral("texture 3")));
        TBlockInfo *node = s.screen.First();
        QVERIFY(node && !node->Next);
        QCOMPARE(node->Item, static_cast<TWorldItem *>(s.world->GetMapCell(3, 3)));
        // Right and Bottom are exclusive, so one is subtracted from each to build an inclusive
        // QRect of the 44 x 44 art, not the 64 x 64 texture.
        QCOMPARE(QRect(QPoint(node->Left, node->Top), QPoint(node->Right - 1, node->Bottom - 1)), QRect(-17, -3, 44, 44));
        // The drawn cell stays locked while the screen buffer refers to it.
        QVERIFY(node->Item->Locked());
    }

    void unevenTexturedCellIsALitDiamondOfSixVertices()
    {
        Scene s(2, 2, flatAt2, Statics(4));
        s.images.Textured = {3};
        s.view.X = 3;
        s.view.Y = 3;
        // Raising one neighbour makes the cell's corners uneven, which switches it from a quad to
        // a lit diamond.
        s.world->GetMapCell(4, 3)->SetZ(3); // the right corner rises by one
        const TNormals n = s.world->GetNormals(3, 3);
        auto vertex = [](const TVector &nv, const char *tex, int x, int y) {
            return QStringList{normal(nv), QString::fromLatin1(tex), QStringLiteral("Vertex2d(%1,%2)").arg(x).arg(y)};
        };
        // left 2, top 2, right 3, bottom 2 around sx = sy = 5.
        QStringList triangles{QStringLiteral("Begin(Triangles)")};
        // Corners lie at sx - 22, sy, sx + 22 and sy + 44, each raised by 4 per unit of altitude.
        // The right corner has z 3, so it is at 5 + 22 - 12 = 15; the left has z 2, so it is at 27
        // - 8 = 19. The diamond is two triangles: left-top-right, then right-bottom-left.
        triangles << vertex(n.Left, "TexCoord2f(0,1)", -17, 19) << vertex(n.Top, "TexCoord2f(0,0)", 5, -3)
                  << vertex(n.Right, "TexCoord2f(1,0)", 27, 15) << vertex(n.Right, "TexCoord2f(1,0)", 27, 15)
                  << vertex(n.Bottom, "TexCoord2f(1,1)", 5, 41) << vertex(n.Left, "TexCoord2f(0,1)", -17, 19) << QStringLiteral("End");
        QStringList expected{QStringLiteral("Clear"), QStringLiteral("Color4f(1,1,1,1)"), QStringLiteral("BindTexture(1)"),
                             QStringLiteral("EnableLighting")};
        expected << triangles << QStringLiteral("DisableLighting") << QStringLiteral("UnbindTexture") << QStringLiteral("SwapBuffers");
        QCOMPARE(s.render(), expected);
        // Confirms the raised corner tilts the normals, so the lit output differs from flat
        // ground.
        QVERIFY(n.Top.Z < 0.999); // really sloped
        TBlockInfo *node = s.screen.First();
        // The hit rectangle spans the diamond's extent: from the left corner at -17 to the right
        // corner at 27 (exclusive), and from the top corner at -3 to the bottom corner at 41
        // (exclusive).
        QCOMPARE(QRect(QPoint(node->Left, node->Top), QPoint(node->Right - 1, node->Bottom - 1)), QRect(QPoint(-17, -3), QPoint(26, 40)));

        // Selected: half colour and no lighting around it.
        s.world->GetMapCell(3, 3)->SetSelected(true);
        // The same triangles are expected, but lighting calls are absent and the colour is halved.
        QStringList selected{QStringLiteral("Clear"), QStringLiteral("Color4f(0.5,0.5,0.5,1)"), QStringLiteral("BindTexture(1)")};
        selected << triangles << QStringLiteral("UnbindTexture") << QStringLiteral("SwapBuffers");
        QCOMPARE(s.render(), selected);
        // Clears the selection so the final case below draws at full colour.
        s.world->GetMapCell(3, 3)->SetSelected(false);

        // A tile without a texture falls back to its art on uneven ground.
        s.images.Textured.clear();
        s.world->GetMapCell(3, 3)->SetTileID(4);
        // With no tile in the textured set, the uneven cell comes out as a quad instead of
        // triangles.
        QVERIFY(s.render().contains(QStringLiteral("Begin(Quads)")));
    }

    void huedStaticWithPartialHue()
    {
        Statics st(4);
        // Three statics on cell (3, 3). Tile 5 at z 1 has hue 3, tile 6 has hue 0 and tile 7 has
        // hue 20.
        st.put(0, staticRecord(5, 3, 3, 1, 3) + staticRecord(6, 3, 3, 0, 0) + staticRecord(7, 3, 3, 0, 20));
        Scene s(
            2, 2,
            [](int, int) {
                return Cell{3, 0};
            },
            st);
        s.images.Partial = {5};
        s.images.StaticSizes[5] = QSize(20, 30);
        s.view.X = 3;
        s.view.Y = 3;
        const QStringList calls = s.render();
        // Static art ids are requested as 0x4000 plus the tile, so tile 5 is 16389, and hue 3 is
        // requested as hue 2.
        QVERIFY(s.images.Requests.contains(QStringLiteral("art 16389 hue 2 partial 1")));
        // Hue 0 and a hue past the hue file use the un-hued art.
        QVERIFY(s.images.Requests.contains(QStringLiteral("art 16390 hue -1 partial 0")));
        QVERIFY(s.images.Requests.contains(QStringLiteral("art 16391 hue -1 partial 0")));
        QCOMPARE(TLandTextureManager::ArtKey(0x4006, -1, false), 0x4006);
        // ArtKey keeps the id in the low bits, puts the hue at bit 15 and the partial flag at bit
        // 29. A hue of -1 leaves the id unchanged.
        QCOMPARE(TLandTextureManager::ArtKey(0x4005, 2, true), 0x4005 | (2 << 15) | (1 << 29));
        QCOMPARE(TLandTextureManager::ArtKey(0x4005, 2, false), 0x4005 | (2 << 15));

        // The hued static: 20 x 30 on a 32 x 32 texture, left = 5 - 10,
        // top = 5 + 44 - 30 - 4 * 1; drawn last (Z 1 above the others).
        const QStringList q = quad(-5, 15, 27, 47);
        // The final frame ends with the static's quad, then unbind and swap, so searching from 13
        // entries before the end finds only that quad's Begin.
        const qsizetype at = calls.indexOf(q.first(), calls.size() - 13);
        QVERIFY(at > 0);
        QCOMPARE(calls.mid(at, q.size()), q);
        // Two entries before Begin, past the bind, the colour is white, so the hue is not applied
        // through the colour.
        QCOMPARE(calls.at(at - 2), QStringLiteral("Color4f(1,1,1,1)"));
        TBlockInfo *node = s.screen.First();
        auto *item = dynamic_cast<TStaticItem *>(node->Item);
        QVERIFY(item && item->TileID() == 5);
        // The hit rectangle uses the 20 x 30 picture size rather than the 32 x 32 texture.
        QCOMPARE(QRect(QPoint(node->Left, node->Top), QPoint(node->Right - 1, node->Bottom - 1)), QRect(-5, 15, 20, 30));
    }

    void staticsWithoutTileDataAreSkipped()
    {
        Statics st(4);
        // A static with tile 0x4001 has no tile data, so only the ground cell is drawn.
        st.put(0, staticRecord(0x4001, 3, 3, 5, 0));
        Scene s(
            2, 2,
            [](int, int) {
                return Cell{3, 0};
            },
            st);
        s.view.X = 3;
        s.view.Y = 3;
        s.render();
        QCOMPARE(s.drawn().size(), std::size_t(1));
        QVERIFY(dynamic_cast<TMapCell *>(s.drawn().front()));
        // Its art id would be 0x4000 + 0x4001 = 49153, and no such request may appear.
        for (const QString &r : s.images.Requests)
            QVERIFY2(!r.startsWith(QStringLiteral("art 49153")), qPrintable(r));
    }

    void cellsAreDrawnBackToFront()
    {
        Scene s(
            4, 4,
            [](int, int) {
                return Cell{3, 0};
            },
            Statics(16));
        // With r = 3, cells 7 to 9 ... wait
        s.view.Width = 100; // r = 3
        s.view.Height = 100;
        // A radius of 3 gives a 7 x 7 square of 49 cells around (10, 10).
        s.view.X = 10;
        s.view.Y = 10;
        s.render();
        std::vector<QPoint> expected;
        for (int dx = -3; dx <= 3; ++dx)
            for (int dy = -3; dy <= 3; ++dy)
                expected.emplace_back(dx, dy);
        // Back-to-front means ascending x + y, and ascending x among cells on the same diagonal.
        std::sort(expected.begin(), expected.end(), [](const QPoint &a, const QPoint &b) {
            return a.x() + a.y() != b.x() + b.y() ? a.x() + a.y() < b.x() + b.y() : a.x() < b.x();
        });
        const auto drawn = s.drawn();
        QCOMPARE(drawn.size(), expected.size());
        for (std::size_t i = 0; i < drawn.size(); ++i)
            QCOMPARE(QPoint(drawn[i]->X() - 10, drawn[i]->Y() - 10), expected[i]);
    }

    void altitudeBoundsAboveEachOtherDrawNothingInIso()
    {
        Scene s(
            2, 2,
            [](int, int) {
                return Cell{3, 0};
            },
            Statics(4));
        s.view.Width = 100;
        s.view.Height = 100;
        s.view.X = 5;
        s.view.Y = 5;
        s.view.MinZ = 10;
        s.view.MaxZ = 5;
        // MinZ above MaxZ leaves no altitude to show in the isometric view, so the frame is only
        // clear and swap, and nothing is registered for hit testing.
        QCOMPARE(s.render(), (QStringList{QStringLiteral("Clear"), QStringLiteral("SwapBuffers")}));
        QVERIFY(s.screen.IsEmpty());
        s.view.View = TViewKind::Flat;
        s.render();
        // The flat view ignores the altitude bounds.
        QVERIFY(!s.screen.IsEmpty());
    }

    void flatViewGeometry()
    {
        Scene s(
            2, 2,
            [](int, int) {
                return Cell{3, 0};
            },
            Statics(4));
        s.view.View = TViewKind::Flat;
        s.view.Width = 176; // n = 2
        s.view.Height = 88; // m = 1
        s.view.X = 5;
        s.view.Y = 5;
        // Around (5, 5), columns run from X - 2 to X + 3 and rows from Y - 1 to Y + 2 on a
        // 44-pixel grid, giving 6 * 4 = 24 cells.
        const QStringList calls = s.render();
        // Columns 3 .. 8, rows 4 .. 7; the first cell (3, 4) at the top left.
        QCOMPARE(s.screen.Count(), 24);
        QStringList first{QStringLiteral("Clear"), QStringLiteral("Color4f(1,1,1,1)"), QStringLiteral("BindTexture(1)")};
        first << quad(0, 0, 64, 64) << QStringLiteral("UnbindTexture");
        QCOMPARE(calls.mid(0, first.size()), first);
        QCOMPARE(s.drawn().front(), static_cast<TWorldItem *>(s.world->GetMapCell(3, 4)));
        TBlockInfo *last = s.screen.First();
        QCOMPARE(last->Item, static_cast<TWorldItem *>(s.world->GetMapCell(8, 7)));
        // The last cell, (8, 7), sits at ((8 - 3) * 44, (7 - 4) * 44) = (220, 132).
        QCOMPARE(QRect(QPoint(last->Left, last->Top), QPoint(last->Right - 1, last->Bottom - 1)), QRect(220, 132, 44, 44));
        QVERIFY(s.images.Requests.contains(QStringLiteral("flat 3")));

        // At the map's top left, negative cells are skipped: columns 0 .. 3, rows 0 .. 2.
        s.view.X = 0;
        s.view.Y = 0;
        s.render();
        QCOMPARE(s.screen.Count(), 12);
        QCOMPARE(s.drawn().front()->X(), qint16(0));
        // The last cell, in column 3, sits at grid column 3 - (0 - 2) = 5, so its left edge is
        // 220.
        QCOMPARE(s.screen.First()->Left, 44 * (3 + 2));
        // At the bottom right, nothing beyond the last column and row.
        s.view.X = 15;
        s.view.Y = 15;
        s.render();
        // Columns 13 .. 15 and rows 14 .. 15 remain, giving 3 * 2 cells.
        QCOMPARE(s.screen.Count(), 3 * 2);
    }

    void radarIsAlignedToBlocks()
    {
        Scene s(
            4, 4,
            [](int x, int y) {
                if (x == 9 && y == 10)
                    return Cell{4, 0};
                if (x == 8 && y == 8)
                    return Cell{5, 0};
                return Cell{3, 0};
            },
            Statics(16));
        // The radar colours are 5-5-5 values. Each 5-bit channel is multiplied by 8 and divided by
        // 255, so 0x0421 gives grey 8/255 and 0x7C00 gives red 248/255.
        s.world.tiles.radar[3] = 0x0421;
        s.world.tiles.radar[4] = 0x7C00;
        s.world.tiles.radar[5] = 0x03E0;
        s.view.View = TViewKind::Radar;
        s.view.Width = 16;
        s.view.Height = 16;
        s.view.X = 12;
        s.view.Y = 12;
        QStringList calls = s.render();
        QCOMPARE(calls.first(), QStringLiteral("Clear"));
        QCOMPARE(calls.at(1), QStringLiteral("Begin(Points)"));
        // The expected count is clear and Begin, then a colour and a vertex for each of the 64
        // cells in 9 blocks, then two closing calls.
        QCOMPARE(calls.count(), 2 + 9 * 64 * 2 + 2);
        const QString red = QStringLiteral("Color4f(%1,0,0,1)").arg(num(float(31 * 8) / 255.0f));
        QCOMPARE(calls.at(calls.indexOf(QStringLiteral("Vertex2i(9,10)")) - 1), red);
        const QString grey = QStringLiteral("Color4f(%1,%1,%1,1)").arg(num(float(8) / 255.0f));
        QCOMPARE(calls.at(2), grey);
        QCOMPARE(calls.at(3), QStringLiteral("Vertex2i(0,0)"));

        // Three cells further the first column shown is block 1: the radar
        // moves in steps of whole blocks.
        s.view.X = 20;
        s.view.Y = 20;
        calls = s.render();
        QCOMPARE(calls.at(2), QStringLiteral("Color4f(0,%1,0,1)").arg(num(float(31 * 8) / 255.0f)));
        QCOMPARE(calls.at(3), QStringLiteral("Vertex2i(0,0)"));
        // Points are placed relative to the first shown block's first cell, so once block 1 comes
        // first, cell (9, 10) moves to (1, 2).
        QCOMPARE(calls.at(calls.indexOf(QStringLiteral("Vertex2i(1,2)")) - 1), red);
        // The radar registers nothing in the screen buffer.
        QVERIFY(s.screen.IsEmpty());
    }

    void bottomRightCornerOfTheMap()
    {
        Scene s(
            2, 2,
            [](int, int) {
                return Cell{3, 0};
            },
            Statics(4));
        s.view.Width = 100; // r = 3
        s.view.Height = 100;
        s.view.X = 15;
        s.view.Y = 15;
        s.render();
        const auto drawn = s.drawn();
        // The 7 x 7 square around (15, 15) is clipped at the map edge to 12 .. 15, leaving 4 * 4
        // cells. Cell (15, 15) has the largest x + y, so it is drawn last.
        QCOMPARE(drawn.size(), std::size_t(16));
        for (TWorldItem *item : drawn)
            QVERIFY(item->X() >= 12 && item->X() <= 15 && item->Y() >= 12 && item->Y() <= 15);
        QCOMPARE(drawn.back(), static_cast<TWorldItem *>(s.world->GetMapCell(15, 15)));
    }

    void findOutsideTheDiamondReturnsTheItemBelow()
    {
        Scene s(
            4, 4,
            [](int, int) {
                return Cell{3, 0};
            },
            Statics(16));
        s.view.Width = 100;
        s.view.Height = 100;
        s.view.X = 10;
        s.view.Y = 10;
        s.render();
        // Cell (11, 10) is drawn after (10, 10) and its rectangle starts at
        // (50, 72); its pixel (1, 1) is black, hence transparent.
        TBlockInfo *hit = s.screen.Find(QPoint(51, 73));
        QVERIFY(hit);
        QCOMPARE(hit->Item, static_cast<TWorldItem *>(s.world->GetMapCell(10, 10)));
        hit = s.screen.Find(QPoint(72, 80));
        QCOMPARE(hit->Item, static_cast<TWorldItem *>(s.world->GetMapCell(11, 10)));
        // Right and bottom edges are outside a rectangle.
        QVERIFY(!s.screen.Find(QPoint(-1000, -1000)));
    }

    void screenBufferPinsBlocksUntilCleared()
    {
        Scene s(
            2, 2,
            [](int, int) {
                return Cell{3, 0};
            },
            Statics(4));
        s.view.X = 3;
        s.view.Y = 3;
        s.render();
        TMapBlock *block = s.world->GetMapBlock(0, 0, false);
        // Drawing one cell pins its block once and makes it the world's one persistent block.
        QVERIFY(block && block->LockCount == 1);
        QCOMPARE(s.world->PersistentCount(), 1);
        s.screen.Clear();
        QCOMPARE(block->LockCount, 0);
        QCOMPARE(s.world->PersistentCount(), 0);
        // Index 3 * 8 + 3 is cell (3, 3) in the block's row-major 8 x 8 array.
        QVERIFY(!block->Cells[3 * 8 + 3].Locked());
    }

    void blockListKeepsOrderAndDeletes()
    {
        TMapCell a, b, c;
        TBlockList list;
        list.Add(&a);
        list.Add(&b);
        list.Add(&c);
        QVERIFY(list.Delete(&b));
        // Deleting an item that is no longer listed returns false.
        QVERIFY(!list.Delete(&b));
        TBlockInfo *node = nullptr;
        QList<TWorldItem *> order;
        while (list.Iterate(node))
            order << node->Item;
        QCOMPARE(order, (QList<TWorldItem *>{&a, &c}));
        QVERIFY(list.Delete(&c));
        // An item added again goes to the end, after the items still listed.
        list.Add(&b);
        node = nullptr;
        order.clear();
        while (list.Iterate(node))
            order << node->Item;
        QCOMPARE(order, (QList<TWorldItem *>{&a, &b}));
        list.Clear();
        QVERIFY(list.IsEmpty());
        QCOMPARE(list.Count(), 0);
    }

    void materialsArePaddedKeyedAndHitTested()
    {
        TRecordingCanvas canvas;
        const struct
        {
            QSize picture;
            QSize texture;
        } sizes[] = {{{20, 30}, {32, 32}}, {{33, 64}, {64, 64}}, {{100, 300}, {128, 512}}, {{600, 10}, {512, 32}}, {{0, 0}, {32, 32}}};
        for (const auto &c : sizes) {
            QImage picture(c.picture, QImage::Format_RGB32);
            picture.fill(Qt::white);
            std::unique_ptr<TMaterial> m(CreateMaterial(canvas, picture, TMaterialKind::Art));
            QCOMPARE(QSize(m->TextureWidth(), m->TextureHeight()), c.texture);
            QCOMPARE(QSize(m->Width, m->Height), c.picture);
        }
        QImage picture(4, 3, QImage::Format_RGB32);
        picture.fill(Qt::black);
        picture.setPixel(1, 2, qRgb(1, 0, 0));
        std::unique_ptr<TMaterial> art(CreateMaterial(canvas, picture, TMaterialKind::Art));
        QVERIFY(art->HitTest(1, 2));
        QVERIFY(!art->HitTest(0, 0)); // black is transparent
        QVERIFY(!art->HitTest(5, 2)); // outside the picture, inside the texture
        QVERIFY(!art->HitTest(-1, 2));
        // A flat material from the same 4 x 3 picture gets a 64 x 64 texture whose padding is
        // fully opaque.
        std::unique_ptr<TMaterial> flat(CreateMaterial(canvas, picture, TMaterialKind::Flat));
        QVERIFY(flat->HitTest(0, 0)); // flat land is opaque
        QCOMPARE(QSize(flat->TextureWidth(), flat->TextureHeight()), QSize(64, 64));
        QCOMPARE(qAlpha(flat->Pixels().pixel(63, 63)), 255);

        // Caches: one material per key, evicted ones live until released.
        RenderFixture::TImages images;
        const int before = canvas.TexturesCreated;
        {
            TLandTextureManager manager(&canvas, &images);
            TMaterial *m = manager.GetArtMaterial(3);
            QCOMPARE(manager.GetArtMaterial(3), m);
            QVERIFY(manager.GetArtMaterial(0x4005, 1, false) != manager.GetArtMaterial(0x4005, 1, true));
            // A tile that is not in the textured set gets no texture material. Once it is added,
            // the next call creates one, so a miss does not stick.
            QVERIFY(!manager.GetTexMaterial(3));
            images.Textured = {3};
            QVERIFY(manager.GetTexMaterial(3));
            // Four textures are created: art 3, the non-partial and partial 0x4005 keys, and
            // texture 3. Repeating the art 3 call adds none.
            QCOMPARE(canvas.TexturesCreated - before, 4);
            for (int id = 0; id < TLandTextureManager::FlatCapacity + 1; ++id)
                manager.GetFlatMaterial(id);
            const int deleted = canvas.TexturesDeleted;
            manager.ReleaseEvicted();
            QCOMPARE(canvas.TexturesDeleted, deleted + 1);
        }
        // Destroying the manager deletes all its textures. The loop's materials are freed at the
        // end of each pass, so only art and flat remain alive.
        QCOMPARE(canvas.TexturesDeleted, canvas.TexturesCreated - 2); // only art and flat above are still alive
    }
};

QTEST_GUILESS_MAIN(TestMapRender)
#include "tst_map_render.moc"
