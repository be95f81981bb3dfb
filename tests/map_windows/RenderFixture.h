// Pictures for the map view tests: simple synthetic art, flat land, textures and hues.
#pragma once

#include "UTileImages.h"

#include <QPainter>
#include <QPolygon>
#include <QSet>
#include <QSize>
#include <QStringList>

namespace RenderFixture {

// Land art is a 44 x 44 diamond of one colour on black; static art a
// filled rectangle whose size comes from StaticSizes (default 20 x 30);
// textures exist for the land IDs in Textured. Every request is logged.
class TImages : public ITileImages
{
public:
    QHash<int, QSize> StaticSizes;
    QSet<int> Textured;
    QSet<int> Partial;
    int Hues = 10;
    QStringList Requests;

    static QRgb LandColor(int id) { return qRgb(0x20 + (id * 37) % 200, 0x80, 0x40); }
    static QRgb StaticColor(int id) { return qRgb(0xC0, 0x30 + (id * 11) % 200, 0x10); }

    QImage ArtPicture(int artId, int hue, bool partial) override
    {
        Requests << QStringLiteral("art %1 hue %2 partial %3").arg(artId).arg(hue).arg(partial);
        if (artId < 0x4000) {
            QImage img(44, 44, QImage::Format_RGB32);
            img.fill(Qt::black);
            // Rows 0..21 widen by two pixels, rows 22..43 narrow again.
            for (int y = 0; y < 44; ++y) {
                const int half = y < 22 ? y + 1 : 44 - y;
                for (int x = 22 - half; x < 22 + half; ++x)
                    img.setPixel(x, y, LandColor(artId));
            }
            return img;
        }
        const QSize size = StaticSizes.value(artId - 0x4000, QSize(20, 30));
        QImage img(size, QImage::Format_RGB32);
        img.fill(hue >= 0 ? qRgb(0x10, 0x10, 0xF0) : StaticColor(artId));
        return img;
    }
    QImage FlatPicture(int landId) override
    {
        Requests << QStringLiteral("flat %1").arg(landId);
        QImage img(44, 44, QImage::Format_RGB32);
        img.fill(LandColor(landId));
        return img;
    }
    QImage TexturePicture(int landId) override
    {
        if (!Textured.contains(landId))
            return {};
        Requests << QStringLiteral("texture %1").arg(landId);
        QImage img(64, 64, QImage::Format_RGB32);
        img.fill(LandColor(landId));
        return img;
    }
    bool PartialHue(int staticTile) override { return Partial.contains(staticTile); }
    bool HasHue(int hue) override { return hue >= 0 && hue < Hues; }
};

} // namespace RenderFixture
