// Materials: pictures turned into textures.
#include "UMaterial.h"

#include "UMapCanvas.h"

TMaterial::TMaterial(int width, int height, IMapCanvas *canvas, quint32 texture, QImage pixels)
    : Width(width)
    , Height(height)
    , m_canvas(canvas)
    , m_texture(texture)
    , m_pixels(std::move(pixels))
{
}

// A material made without a canvas, or with a zero texture id, deletes nothing when destroyed.
TMaterial::~TMaterial()
{
    if (m_canvas && m_texture)
        m_canvas->DeleteTexture(m_texture);
}

bool TMaterial::HitTest(int x, int y) const
{
    // Both sizes are checked because the picture can be larger than its padded pixels: an art
    // picture 600 wide has Width 600 but a 512-wide texture, so x = 550 returns false.
    if (x < 0 || y < 0 || x >= Width || y >= Height || x >= m_pixels.width() || y >= m_pixels.height())
        return false;
    const auto *row = reinterpret_cast<const QRgb *>(m_pixels.constScanLine(y));
    // Only alpha 0 counts as empty. CreateMaterial gives alpha 0 only to black Art pixels and Art
    // padding, so Flat and Texture materials hit on every pixel inside the picture.
    return qAlpha(row[x]) != 0;
}

int ArtTextureSide(int side)
{
    // For example, a side of 40 gives 64, 256 gives 256, and 300 gives 512. A side of 0 or below
    // gives 32.
    for (int s : {32, 64, 128, 256})
        if (side <= s)
            return s;
    return 512;
}

TMaterial *CreateMaterial(IMapCanvas &canvas, const QImage &picture, TMaterialKind kind)
{
    const int w = picture.width();
    const int h = picture.height();
    int tw = 64;
    int th = 64;
    if (kind == TMaterialKind::Art) {
        tw = ArtTextureSide(w);
        th = ArtTextureSide(h);
    } else if (kind == TMaterialKind::Texture) {
        // Texture materials are square. They are 64 when both sides are at most 64, else 128, so a
        // 100 x 50 picture becomes 128 x 128.
        tw = w > 64 || h > 64 ? 128 : 64;
        th = tw;
    }
    QImage pixels(tw, th, QImage::Format_ARGB32);
    pixels.fill(kind == TMaterialKind::Art ? 0u : 0xFF000000u);
    if (!picture.isNull()) {
        // Converting to RGB32 drops the picture's own alpha. Alpha is then set here from the
        // colour key alone, and parts larger than the texture are cut off at the right and bottom.
        const QImage rgb = picture.convertToFormat(QImage::Format_RGB32);
        const int cw = qMin(w, tw);
        const int ch = qMin(h, th);
        for (int y = 0; y < ch; ++y) {
            const auto *src = reinterpret_cast<const QRgb *>(rgb.constScanLine(y));
            auto *dst = reinterpret_cast<QRgb *>(pixels.scanLine(y));
            for (int x = 0; x < cw; ++x) {
                const QRgb c = src[x] & 0x00FFFFFFu;
                // Art is drawn with black as its colour key.
                dst[x] = (kind == TMaterialKind::Art && c == 0) ? 0u : (c | 0xFF000000u);
            }
        }
    }
    // Mipmaps are asked for on every kind except Texture. The material keeps the picture's own
    // size, not the texture's.
    const quint32 texture = canvas.CreateTexture(pixels, kind != TMaterialKind::Texture);
    return new TMaterial(w, h, &canvas, texture, std::move(pixels));
}
