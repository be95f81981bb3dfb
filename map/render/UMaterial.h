// A texture on the drawing surface together with the size and pixels of the picture it was made from.
#pragma once

#include <QImage>

class IMapCanvas;

// Owns its texture (deleted with the material). Pixels is the uploaded
// picture, padded to the texture's size, kept for hit testing.
class TMaterial
{
public:
    TMaterial(int width, int height, IMapCanvas *canvas, quint32 texture, QImage pixels);
    ~TMaterial();
    TMaterial(const TMaterial &) = delete;
    TMaterial &operator=(const TMaterial &) = delete;

    // Whether (x, y), counted from the picture's top left, lies inside the
    // picture on a pixel that is not transparent.
    bool HitTest(int x, int y) const;

    int TextureWidth() const { return m_pixels.width(); }
    int TextureHeight() const { return m_pixels.height(); }
    quint32 Texture() const { return m_texture; }
    const QImage &Pixels() const { return m_pixels; }

    const int Width;
    const int Height;

private:
    IMapCanvas *m_canvas;
    quint32 m_texture;
    QImage m_pixels;
};

// How a picture becomes a texture.
enum class TMaterialKind {
    Art,     // black pixels transparent, sides 32 .. 512
    Flat,    // opaque, 64 x 64
    Texture, // opaque, the texture's own size, no mipmaps
};

// Converts the picture to 32 bits, pads it (content at the top left) to the
// texture size of its kind, applies the kind's transparency and uploads it.
TMaterial *CreateMaterial(IMapCanvas &canvas, const QImage &picture, TMaterialKind kind);
// The texture side for an art picture side: the smallest of 32, 64, 128, 256
// not below it, else 512.
int ArtTextureSide(int side);
