// Software drawing of the map views' calls into a picture.
#include "UImageCanvas.h"

#include <QPainter>
#include <QPainterPath>
#include <QTransform>
#include <algorithm>
#include <cmath>

// The picture is always 32-bit premultiplied ARGB and starts filled with the background, so a
// canvas that was never drawn on already shows it.
TImageCanvas::TImageCanvas(QSize size, QColor background)
    : m_image(size, QImage::Format_ARGB32_Premultiplied)
    , m_background(background)
{
    m_image.fill(m_background);
}

// Ends any open painter before m_image is destroyed, because a QPainter must be ended before its
// paint device goes away.
TImageCanvas::~TImageCanvas()
{
    endPainting();
}

// Ending the painter completes all drawing into m_image before it is handed out; the next drawing
// call opens a new painter on demand.
const QImage &TImageCanvas::Image()
{
    endPainting();
    return m_image;
}

// The painter is ended first because m_image is replaced under it; the old pixels are lost and the
// new picture holds only the background.
void TImageCanvas::Resize(QSize size)
{
    endPainting();
    m_image = QImage(size, QImage::Format_ARGB32_Premultiplied);
    m_image.fill(m_background);
}

// The painter is made on the first drawing call and kept until endPainting. With smooth pixmap
// transforms off, scaled or transformed textures sample the nearest texel.
QPainter &TImageCanvas::painter()
{
    if (!m_painter) {
        m_painter = std::make_unique<QPainter>(&m_image);
        m_painter->setRenderHint(QPainter::SmoothPixmapTransform, false);
    }
    return *m_painter;
}

void TImageCanvas::endPainting()
{
    if (m_painter) {
        m_painter->end();
        m_painter.reset();
    }
}

// Fills the whole picture; this canvas has no clip, so the kept-frame calls of IMapCanvas keep
// their default behaviour here.
void TImageCanvas::Clear()
{
    endPainting();
    m_image.fill(m_background);
}

void TImageCanvas::Color4f(float r, float g, float b, float a)
{
    // Components outside 0..1 are clamped (1.5 becomes 1, -0.2 becomes 0), since QColor::fromRgbF
    // accepts only that range.
    m_color = QColor::fromRgbF(std::clamp(r, 0.0f, 1.0f), std::clamp(g, 0.0f, 1.0f), std::clamp(b, 0.0f, 1.0f), std::clamp(a, 0.0f, 1.0f));
}

void TImageCanvas::BindTexture(quint32 texture)
{
    // Only recorded here. flush looks the name up, and a name that CreateTexture never returned
    // draws untextured in the vertex colour.
    m_bound = texture;
}

void TImageCanvas::UnbindTexture()
{
    m_bound = 0;
}

// Lighting shades only land textures in the map views; the pictures this
// canvas makes show statics, which are drawn unlit.
void TImageCanvas::EnableLighting()
{
}
void TImageCanvas::DisableLighting()
{
}
void TImageCanvas::Normal3f(float, float, float)
{
}

void TImageCanvas::Begin(TPrimitive primitive)
{
    // Vertices left over from an earlier Begin without End are dropped.
    m_primitive = primitive;
    m_vertices.clear();
}

void TImageCanvas::End()
{
    // Vertices are drawn in groups of per; a short tail is ignored. For example, 10 vertices of
    // quads give n = 8, so two quads are drawn and the last 2 vertices are discarded.
    const int per = m_primitive == TPrimitive::Quads ? 4 : m_primitive == TPrimitive::Triangles ? 3 : 1;
    const int n = int(m_vertices.size()) / per * per;
    for (int i = 0; i < n; i += per)
        flush(m_vertices.data() + i, per);
    m_vertices.clear();
}

void TImageCanvas::TexCoord2f(float s, float t)
{
    // The coordinate applies to every following vertex until it is set again.
    m_tex = QPointF(s, t);
}

void TImageCanvas::Vertex2d(double x, double y)
{
    // Each vertex captures the current texture coordinate and colour, as immediate-mode OpenGL
    // does.
    m_vertices.push_back({QPointF(x, y), m_tex, m_color});
}

void TImageCanvas::Vertex2i(int x, int y)
{
    // The integers are used as given: no half-pixel shift is added, unlike TMapGLView::Vertex2i.
    Vertex2d(x, y);
}

void TImageCanvas::SwapBuffers()
{
    endPainting();
}

quint32 TImageCanvas::CreateTexture(const QImage &picture, bool)
{
    // Names start at 1 and only grow, so 0 never names a texture. The mipmaps flag is ignored. The
    // conversion lets modulated read every texel as a premultiplied QRgb.
    const quint32 name = m_next++;
    m_textures[name] = picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    return name;
}

void TImageCanvas::DeleteTexture(quint32 texture)
{
    // Deleting also drops the tinted copy; an unknown name changes nothing.
    m_textures.erase(texture);
    m_tinted.erase(texture);
}

const QImage &TImageCanvas::modulated(quint32 texture, const QImage &picture)
{
    // Plain white means no tint, so the stored picture is used as is. Each texture keeps only one
    // tinted copy, for the last colour used; a new colour rebuilds it.
    const QRgb key = m_color.rgba();
    if (key == 0xFFFFFFFFu)
        return picture;
    auto it = m_tinted.find(texture);
    if (it != m_tinted.end() && it->second.first == key)
        return it->second.second;
    // Fixed-function texturing multiplies every texel by the current colour.
    QImage tinted = picture.copy();
    const int r = m_color.red();
    const int g = m_color.green();
    const int b = m_color.blue();
    const int a = m_color.alpha();
    for (int y = 0; y < tinted.height(); ++y) {
        auto *row = reinterpret_cast<QRgb *>(tinted.scanLine(y));
        for (int x = 0; x < tinted.width(); ++x) {
            const QRgb p = row[x];
            // Each channel is scaled by the matching colour channel: with colour (255, 128, 0,
            // 255), texel (200, 200, 200, 255) becomes (200, 100, 0, 255).
            row[x] = qRgba(qRed(p) * r / 255, qGreen(p) * g / 255, qBlue(p) * b / 255, qAlpha(p) * a / 255);
        }
    }
    // The returned reference points into m_tinted. It stays valid until this texture is tinted
    // with another colour or deleted.
    auto &slot = m_tinted[texture];
    slot = {key, std::move(tinted)};
    return slot.second;
}

void TImageCanvas::flush(const TVertex *v, int count)
{
    QPainter &p = painter();
    if (m_primitive == TPrimitive::Points) {
        // A point fills the one pixel that holds it: (3.5, 7.2) fills pixel (3, 7), in the vertex
        // colour, and ignores any texture.
        p.fillRect(QRectF(std::floor(v->Position.x()), std::floor(v->Position.y()), 1, 1), v->Color);
        return;
    }
    QPolygonF shape;
    for (int i = 0; i < count; ++i)
        shape << v[i].Position;
    const auto texIt = m_bound ? m_textures.find(m_bound) : m_textures.end();
    // With no usable texture the shape is filled, without an outline, in the first vertex's
    // colour.
    if (texIt == m_textures.end()) {
        p.setPen(Qt::NoPen);
        p.setBrush(v->Color);
        p.drawPolygon(shape);
        return;
    }
    const QImage &tex = modulated(m_bound, texIt->second);
    const double tw = tex.width();
    const double th = tex.height();
    // The map views draw their quads upright: corners 0 and 2 give both the
    // target and the source rectangle, and most of them copy pixel for pixel.
    const bool upright = count == 4 && v[0].Position.y() == v[1].Position.y() && v[1].Position.x() == v[2].Position.x() &&
                         v[2].Position.y() == v[3].Position.y() && v[3].Position.x() == v[0].Position.x() && v[0].Tex.y() == v[1].Tex.y() &&
                         v[1].Tex.x() == v[2].Tex.x() && v[2].Tex.y() == v[3].Tex.y() && v[3].Tex.x() == v[0].Tex.x();
    if (upright) {
        const QRectF target(v[0].Position, v[2].Position);
        const QRectF source(QPointF(v[0].Tex.x() * tw, v[0].Tex.y() * th), QPointF(v[2].Tex.x() * tw, v[2].Tex.y() * th));
        // Equal sizes at whole-pixel positions give an unscaled copy. For example, a quad from
        // (10, 20) to (42, 52) with texture coordinates 0..1 on a 32×32 texture copies source (0,
        // 0)–(32, 32) exactly; otherwise the picture is scaled, and normalized() handles corners
        // given in reverse order.
        if (source.size() == target.size() && target.left() == std::floor(target.left()) && target.top() == std::floor(target.top()) &&
            source.left() == std::floor(source.left()) && source.top() == std::floor(source.top()))
            p.drawImage(target.topLeft().toPoint(), tex, source.toRect());
        else
            p.drawImage(target.normalized(), tex, source.normalized());
        return;
    }
    // Any other shape: the affine map from texture pixels to the target
    // given by the first three corners, clipped to the shape.
    const QPointF s0(v[0].Tex.x() * tw, v[0].Tex.y() * th);
    const QPointF s1(v[1].Tex.x() * tw, v[1].Tex.y() * th);
    const QPointF s2(v[2].Tex.x() * tw, v[2].Tex.y() * th);
    const double det = (s1.x() - s0.x()) * (s2.y() - s0.y()) - (s2.x() - s0.x()) * (s1.y() - s0.y());
    // Texture coordinates on one line make a degenerate mapping, so the primitive draws nothing.
    if (std::abs(det) < 1e-9)
        return;
    // Solve for the linear part that takes (s1 - s0, s2 - s0) to (d1 - d0, d2 - d0).
    const QPointF d0 = v[0].Position, d1 = v[1].Position, d2 = v[2].Position;
    // Cramer's rule over the two texture-space edges. QTransform(a, b, c, d, dx, dy) maps (x, y)
    // to (a·x + c·y + dx, b·x + d·y + dy), and dx, dy make s0 land on d0.
    const double a = ((d1.x() - d0.x()) * (s2.y() - s0.y()) - (d2.x() - d0.x()) * (s1.y() - s0.y())) / det;
    const double c = ((d2.x() - d0.x()) * (s1.x() - s0.x()) - (d1.x() - d0.x()) * (s2.x() - s0.x())) / det;
    const double b = ((d1.y() - d0.y()) * (s2.y() - s0.y()) - (d2.y() - d0.y()) * (s1.y() - s0.y())) / det;
    const double d = ((d2.y() - d0.y()) * (s1.x() - s0.x()) - (d1.y() - d0.y()) * (s2.x() - s0.x())) / det;
    const double dx = d0.x() - a * s0.x() - c * s0.y();
    const double dy = d0.y() - b * s0.x() - d * s0.y();
    // save and restore keep the clip and the transform from reaching the next primitive. The whole
    // texture is drawn and the clip keeps only the shape; a quad's fourth corner shapes the clip
    // but not the mapping.
    p.save();
    QPainterPath clip;
    clip.addPolygon(shape);
    clip.closeSubpath();
    p.setClipPath(clip);
    p.setTransform(QTransform(a, b, c, d, dx, dy));
    p.drawImage(QPointF(0, 0), tex);
    p.restore();
}
