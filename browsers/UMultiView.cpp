// The multi view.
#include "UMultiView.h"

#include "UImageCanvas.h"
#include "ULandTextureManager.h"
#include "ULandscape.h"
#include "UMulManager.h"
#include "UMultiRenderer.h"
#include "UTileDataProvider.h"
#include "UTileImages.h"

#include <QMouseEvent>
#include <QPainter>
#include <cmath>

namespace {

// Pictures larger than this on a side are refused rather than allocated:
// a damaged multi can spread over tens of thousands of cells.
constexpr int PictureLimit = 16384;

// What one paint needs: the sources of pictures and tile data, and the
// materials of one canvas with the renderer drawing through it.
struct TSources
{
    std::unique_ptr<ITileImages> Images = MakeProviderImages(&MulManager);
    std::unique_ptr<TLandscapeTiles> Tiles =
        MakeProviderTiles(MulManager ? MulManager->TileDataProvider() : nullptr, MulManager ? MulManager->RadarProvider() : nullptr);
};

} // namespace

struct TMultiView::TDrawing
{
    TSources Sources;
    TImageCanvas Picture{QSize(1, 1), Qt::black};
    IMapCanvas *Canvas = nullptr;
    std::unique_ptr<TLandTextureManager> Textures;
    std::unique_ptr<TMultiRenderer> Renderer;
    // The view state of the last paint, for hit tests.
    QPoint Origin;
    bool Painted = false;

    // Materials belong to the canvas they were uploaded to: a new canvas
    // gets new ones. The renderer goes first, it points at the materials.
    void use(IMapCanvas *canvas)
    {
        if (Canvas == canvas && Renderer)
            return;
        Renderer.reset();
        Textures.reset();
        Canvas = canvas;
        Textures = std::make_unique<TLandTextureManager>(Canvas, Sources.Images.get());
        Renderer = std::make_unique<TMultiRenderer>(*Canvas, *Textures, *Sources.Images, *Sources.Tiles);
        Painted = false;
    }
};

TMultiView::TMultiView(QWidget *parent)
    : QWidget(parent)
{
    setMinimumSize(120, 120);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(false);
}

TMultiView::~TMultiView()
{
    // The renderer and materials go before the canvases they point into.
    if (m_drawing) {
        m_drawing->Renderer.reset();
        m_drawing->Textures.reset();
    }
}

void TMultiView::invalidate()
{
    m_dirty = true;
    update();
}

void TMultiView::SetComponents(const std::vector<TMultiComponent> &components)
{
    m_components = components;
    m_selected.assign(m_components.size(), false);
    // A multi with offsets beyond what the client could mean is kept, but
    // only what lies within them is drawn.
    int implausible = 0;
    for (const TMultiComponent &c : m_components)
        if (!MultiComponentPlausible(c))
            ++implausible;
    m_problem =
        implausible ? QStringLiteral("%1 components lie implausibly far from the centre and are not drawn.").arg(implausible) : QString();
    if (m_drawing && m_drawing->Renderer)
        m_drawing->Renderer->SetComponents(m_components);
    m_pan = QPoint();
    invalidate();
}

void TMultiView::SetSelected(const QList<int> &rows)
{
    m_selected.assign(m_components.size(), false);
    for (int row : rows)
        if (row >= 0 && row < int(m_selected.size()))
            m_selected[size_t(row)] = true;
    invalidate();
}

void TMultiView::SetZoom(double zoom)
{
    zoom = qBound(0.125, zoom, 8.0);
    if (zoom == m_zoom)
        return;
    m_zoom = zoom;
    invalidate();
}

void TMultiView::SetFlat(bool flat)
{
    if (flat == m_flat)
        return;
    m_flat = flat;
    m_pan = QPoint();
    invalidate();
}

void TMultiView::SetShowHidden(bool show)
{
    if (show == m_showHidden)
        return;
    m_showHidden = show;
    invalidate();
}

void TMultiView::SetCanvas(IMapCanvas *canvas)
{
    m_external = canvas;
    invalidate();
}

void TMultiView::Render()
{
    if (!m_drawing)
        m_drawing = std::make_unique<TDrawing>();
    TDrawing &d = *m_drawing;
    const bool fresh = !d.Renderer || d.Canvas != (m_external ? m_external : &d.Picture);
    d.use(m_external ? m_external : &d.Picture);
    if (fresh)
        d.Renderer->SetComponents(m_components);

    // The picture covers the widget at zoom 1; it is scaled when shown.
    const QSize size(qMax(1, int(std::ceil(width() / m_zoom))), qMax(1, int(std::ceil(height() / m_zoom))));
    if (!m_external && d.Picture.Image().size() != size)
        d.Picture.Resize(size);

    TMultiViewState state;
    state.View = m_flat ? TMultiViewKind::Flat : TMultiViewKind::ISO;
    state.ShowHidden = m_showHidden;
    for (size_t i = 0; i < m_selected.size(); ++i)
        if (m_selected[i])
            state.Selected.push_back(int(i));
    // The drawn extent sits in the middle of the picture, moved by the pan.
    const QRect extent = d.Renderer->Extent(state);
    const QPoint middle(size.width() / 2, size.height() / 2);
    state.Origin = middle - (extent.isEmpty() ? QPoint() : extent.center()) + m_pan;
    d.Renderer->Render(state);
    d.Origin = state.Origin;
    d.Painted = true;
    m_dirty = false;
}

QPoint TMultiView::toPicture(const QPoint &point) const
{
    return QPoint(int(std::floor(point.x() / m_zoom)), int(std::floor(point.y() / m_zoom)));
}

int TMultiView::ComponentAt(const QPoint &point) const
{
    if (!m_drawing || !m_drawing->Painted || !m_drawing->Renderer)
        return -1;
    return m_drawing->Renderer->HitTest(toPicture(point));
}

QPoint TMultiView::PointOf(int row) const
{
    if (!m_drawing || !m_drawing->Painted || !m_drawing->Renderer)
        return QPoint(-1, -1);
    for (const TMultiSprite &s : m_drawing->Renderer->Sprites()) {
        if (s.Component != row)
            continue;
        const QRect r = s.Rect.translated(m_drawing->Origin);
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x) {
                // The middle of the zoomed pixel, inside the widget.
                const QPoint p(int((x + 0.5) * m_zoom), int((y + 0.5) * m_zoom));
                if (rect().contains(p) && ComponentAt(p) == row)
                    return p;
            }
    }
    return QPoint(-1, -1);
}

QImage TMultiView::Picture()
{
    TSources sources;
    TImageCanvas canvas(QSize(1, 1), Qt::transparent);
    QImage out;
    {
        TLandTextureManager textures(&canvas, sources.Images.get());
        TMultiRenderer renderer(canvas, textures, *sources.Images, *sources.Tiles);
        renderer.SetComponents(m_components);
        TMultiViewState state;
        state.View = m_flat ? TMultiViewKind::Flat : TMultiViewKind::ISO;
        state.ShowHidden = m_showHidden;
        const QRect extent = renderer.Extent(state);
        if (extent.isEmpty() || extent.width() > PictureLimit || extent.height() > PictureLimit)
            return {};
        canvas.Resize(extent.size());
        state.Origin = -extent.topLeft();
        renderer.Render(state);
        out = canvas.Image().convertToFormat(QImage::Format_ARGB32);
    }
    return out;
}

void TMultiView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    if (m_external) {
        if (m_dirty)
            Render();
        return;
    }
    if (m_dirty || !m_drawing ||
        m_drawing->Picture.Image().size() != QSize(qMax(1, int(std::ceil(width() / m_zoom))), qMax(1, int(std::ceil(height() / m_zoom)))))
        Render();
    const QImage &picture = m_drawing->Picture.Image();
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.drawImage(QRectF(0, 0, picture.width() * m_zoom, picture.height() * m_zoom), picture);
}

void TMultiView::mousePressEvent(QMouseEvent *event)
{
    setFocus(Qt::MouseFocusReason);
    if (event->button() == Qt::MiddleButton || event->button() == Qt::RightButton) {
        m_dragFrom = event->position().toPoint();
        return;
    }
    if (event->button() != Qt::LeftButton)
        return;
    if (m_dirty)
        Render();
    emit ComponentClicked(ComponentAt(event->position().toPoint()), event->modifiers());
}

void TMultiView::mouseMoveEvent(QMouseEvent *event)
{
    if (!(event->buttons() & (Qt::MiddleButton | Qt::RightButton)))
        return;
    const QPoint p = event->position().toPoint();
    const QPoint moved = p - m_dragFrom;
    const QPoint step(int(moved.x() / m_zoom), int(moved.y() / m_zoom));
    if (step.isNull())
        return;
    m_pan += step;
    m_dragFrom += QPoint(int(step.x() * m_zoom), int(step.y() * m_zoom));
    invalidate();
}

void TMultiView::resizeEvent(QResizeEvent *)
{
    m_dirty = true;
}
