// A drawing interface that draws into a picture in software, for pictures made without OpenGL.
#pragma once

#include "UMapCanvas.h"

#include <QColor>
#include <QImage>
#include <QPointF>
#include <memory>
#include <unordered_map>
#include <vector>

class QPainter;

// Draws what the OpenGL view would draw for the map views' calls: textured
// quads and triangles (texture coordinates mapped affinely), points and
// untextured shapes in the current colour; the colour modulates textures as
// fixed-function OpenGL does; alpha blends. Lighting is not modelled (the
// views light only land textures). Coordinates are pixels, origin top left.
class TImageCanvas : public IMapCanvas
{
public:
    // background: what Clear fills with (the map view clears to black).
    explicit TImageCanvas(QSize size, QColor background = Qt::transparent);
    ~TImageCanvas() override;

    // The picture drawn so far (32-bit ARGB, premultiplied).
    const QImage &Image();
    void Resize(QSize size);

    void Clear() override;
    void Color4f(float r, float g, float b, float a) override;
    void BindTexture(quint32 texture) override;
    void UnbindTexture() override;
    void EnableLighting() override;
    void DisableLighting() override;
    void Begin(TPrimitive primitive) override;
    void End() override;
    void Normal3f(float x, float y, float z) override;
    void TexCoord2f(float s, float t) override;
    void Vertex2d(double x, double y) override;
    void Vertex2i(int x, int y) override;
    void SwapBuffers() override;
    quint32 CreateTexture(const QImage &picture, bool mipmaps) override;
    void DeleteTexture(quint32 texture) override;

    int TextureCount() const { return int(m_textures.size()); }

private:
    struct TVertex
    {
        QPointF Position;
        QPointF Tex;
        QColor Color;
    };
    void flush(const TVertex *v, int count);
    QPainter &painter();
    void endPainting();
    const QImage &modulated(quint32 texture, const QImage &picture);

    QImage m_image;
    QColor m_background;
    std::unique_ptr<QPainter> m_painter;
    std::unordered_map<quint32, QImage> m_textures;
    // Copies of textures tinted by a colour other than white, per texture.
    std::unordered_map<quint32, std::pair<QRgb, QImage>> m_tinted;
    quint32 m_next = 1;
    quint32 m_bound = 0;
    QColor m_color = Qt::white;
    QPointF m_tex;
    TPrimitive m_primitive = TPrimitive::Quads;
    std::vector<TVertex> m_vertices;
};
