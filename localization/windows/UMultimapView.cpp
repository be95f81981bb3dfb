// Drawing the multimap picture at a zoom factor.
#include "UMultimapView.h"

#include <QPaintEvent>
#include <QPainter>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

TMultimapView::TMultimapView(QWidget *parent)
    : QWidget(parent)
{
    // Qt may skip erasing the background because paintEvent fills every exposed rectangle with the
    // window colour before drawing.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TMultimapView::SetPicture(const QImage &picture)
{
    m_picture = picture;
    // rescale runs before resize so that the smoothed copy is built at the new picture's sizeHint.
    // Otherwise the copy for the old picture would still be drawn.
    rescale();
    resize(sizeHint());
    update();
}

void TMultimapView::SetZoom(double zoom)
{
    // The value is clamped before it is compared. For example, SetZoom(64) while already at 16
    // clamps to 16 and returns without rescaling or repainting.
    zoom = std::clamp(zoom, MinZoom, MaxZoom);
    if (zoom == m_zoom)
        return;
    m_zoom = zoom;
    rescale();
    resize(sizeHint());
    update();
}

QSize TMultimapView::sizeHint() const
{
    if (m_picture.isNull())
        return {0, 0};
    // Each side is rounded and kept at least 1 pixel. For example, a 1000 x 3 picture at 1/32
    // gives 31 x 0.09, which becomes 31 x 1.
    return {std::max(1, int(std::lround(m_picture.width() * m_zoom))), std::max(1, int(std::lround(m_picture.height() * m_zoom)))};
}

void TMultimapView::rescale()
{
    m_scaled = QImage();
    // No copy is kept at zoom 1 or more. A copy at 16 times the size would hold 256 times the
    // pixels, so paintEvent converts only the exposed source pixels instead.
    if (m_picture.isNull() || m_zoom >= 1)
        return;
    m_scaled = m_picture.convertToFormat(QImage::Format_RGB32).scaled(sizeHint(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

void TMultimapView::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    const QRect exposed = event->rect();
    painter.fillRect(exposed, palette().color(QPalette::Window));
    if (m_picture.isNull())
        return;
    if (!m_scaled.isNull()) {
        // m_scaled is exactly sizeHint in size, so the exposed rectangle in widget coordinates is
        // also its source rectangle.
        painter.drawImage(exposed.topLeft(), m_scaled, exposed);
        return;
    }
    // The source pixels under the exposed area, whole pixels only; converting
    // just those keeps the painter from converting the whole picture.
    const int left = int(std::floor(exposed.left() / m_zoom));
    const int top = int(std::floor(exposed.top() / m_zoom));
    // QRect's right edge is inclusive, hence the +1. For example, at zoom 4 with exposed x from 10
    // to 29, left is floor(10/4) = 2 and right is ceil(30/4) = 8. Source columns 2 to 7 are drawn
    // over widget x 8 to 32, and the painter clips the excess.
    const int right = std::min(m_picture.width(), int(std::ceil((exposed.right() + 1) / m_zoom)));
    const int bottom = std::min(m_picture.height(), int(std::ceil((exposed.bottom() + 1) / m_zoom)));
    // This happens when the exposed area lies wholly right of or below the picture, for instance
    // when the widget is larger than sizeHint. Only the background fill remains there.
    if (right <= left || bottom <= top)
        return;
    const QImage part = m_picture.copy(left, top, right - left, bottom - top).convertToFormat(QImage::Format_RGB32);
    const QRectF target(left * m_zoom, top * m_zoom, (right - left) * m_zoom, (bottom - top) * m_zoom);
    // With smoothing off, each enlarged source pixel is drawn as a sharp square block.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.drawImage(target, part);
}

void TMultimapView::wheelEvent(QWheelEvent *event)
{
    // Only the sign of the vertical delta counts. Each event with a nonzero delta emits exactly
    // one step, however large the delta.
    if (event->modifiers().testFlag(Qt::ControlModifier) && event->angleDelta().y() != 0) {
        emit ZoomStep(event->angleDelta().y() > 0 ? 1 : -1);
        event->accept();
        return;
    }
    // Without Ctrl, QWidget's default ignores the event, so it propagates to the parent, such as
    // the enclosing scroll area, which can scroll.
    QWidget::wheelEvent(event);
}
