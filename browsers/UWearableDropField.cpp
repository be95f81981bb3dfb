// A dotted drop field of the new wearable wizard.
#include "UWearableDropField.h"

#include "UApplication.h"
#include "USelectedItem.h"
#include "UWindowing.h"

#include <QDragEnterEvent>
#include <QPainter>

TWearableDropField::TWearableDropField(const QString &name, QWidget *parent)
    : QFrame(parent)
{
    setObjectName(name);
    setAcceptDrops(true);
    setMinimumSize(48, 48);
}

void TWearableDropField::SetPicture(const QImage &picture)
{
    m_picture = picture;
    update();
}

void TWearableDropField::SetCornerWidget(QWidget *widget)
{
    m_corner = widget;
    // Reparenting makes the widget a child that is drawn inside the field and deleted with it.
    widget->setParent(this);
    placeCorner();
}

void TWearableDropField::placeCorner()
{
    if (!m_corner)
        return;
    m_corner->adjustSize();
    // Placed one pixel in from the top and right edges, inside the dotted frame; resizeEvent
    // repeats this, so the widget follows the corner.
    m_corner->move(width() - m_corner->width() - 1, 1);
    // Kept above any other children of the field.
    m_corner->raise();
}

void TWearableDropField::resizeEvent(QResizeEvent *event)
{
    QFrame::resizeEvent(event);
    placeCorner();
}

void TWearableDropField::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // The two-pixel margin keeps the picture clear of the frame line.
    const QRect inner = rect().adjusted(2, 2, -2, -2);
    if (!m_picture.isNull() && m_picture.width() > 0 && m_picture.height() > 0) {
        QSize size = m_picture.size();
        // Pictures only shrink: a 32x32 picture in a 60x60 inner area stays 32x32, while a 120x60
        // one scales to 60x30, keeping its aspect ratio.
        if (size.width() > inner.width() || size.height() > inner.height())
            size.scale(inner.size(), Qt::KeepAspectRatio);
        QRect target(QPoint(), size);
        target.moveCenter(inner.center());
        p.drawImage(target, m_picture);
    }
    // The dotted frame marks a place to drop on; a picture only shown has none.
    if (!acceptDrops())
        return;
    QPen pen(palette().color(QPalette::WindowText));
    pen.setStyle(Qt::DotLine);
    p.setPen(pen);
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}

void TWearableDropField::mouseDoubleClickEvent(QMouseEvent *event)
{
    emit DoubleClicked();
    event->accept();
}

ITileFactory *TWearableDropField::acceptedFactory(const QDropEvent *event) const
{
    // A drag that started in this field would drop onto its own source, so it is refused.
    if (event->source() == this)
        return nullptr;
    ITileFactory *factory = Windowing::DragTileFactory(event);
    // With no acceptor set, every drag is refused.
    return factory && m_acceptor && m_acceptor(factory) ? factory : nullptr;
}

void TWearableDropField::dragEnterEvent(QDragEnterEvent *event)
{
    if (acceptedFactory(event))
        event->acceptProposedAction();
    else
        event->ignore();
}

void TWearableDropField::dragMoveEvent(QDragMoveEvent *event)
{
    if (acceptedFactory(event))
        event->acceptProposedAction();
    else
        event->ignore();
}

void TWearableDropField::dropEvent(QDropEvent *event)
{
    ITileFactory *factory = acceptedFactory(event);
    // Acceptance is checked again at drop time, and a drop also needs a handler; without either,
    // the drop is ignored.
    if (!factory || !m_handler) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    // An error of the source's entry ends this drop only.
    try {
        m_handler(factory);
    } catch (...) {
        // The exception is reported by the application, and the field stays usable for the next
        // drop.
        TApplication::ShowCurrentException();
    }
}
