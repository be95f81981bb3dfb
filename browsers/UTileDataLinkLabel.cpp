// A label that acts like a link.
#include "UTileDataLinkLabel.h"

#include <QMdiSubWindow>
#include <QMouseEvent>

TTileDataLinkLabel::TTileDataLinkLabel(const QString &name, const QString &caption, QWidget *parent)
    : QLabel(caption, parent)
{
    // The object name set here is the one given by the caller, so two links in one window can be
    // told apart by name.
    setObjectName(name);
    QFont f = font();
    f.setUnderline(true);
    setFont(f);
    // Sets colour and cursor once for the starting state; changeEvent repeats this each time the
    // enabled state changes.
    updateLook();
}

void TTileDataLinkLabel::mouseReleaseEvent(QMouseEvent *event)
{
    // Emits only for a left-button release that ends inside the label while it is enabled, so a
    // press dragged off the label does nothing.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && isEnabled()) {
        emit Clicked(event->globalPosition().toPoint());
        event->accept();
        return;
    }
    QLabel::mouseReleaseEvent(event);
}

void TTileDataLinkLabel::changeEvent(QEvent *event)
{
    QLabel::changeEvent(event);
    if (event->type() == QEvent::EnabledChange)
        updateLook();
}

void TTileDataLinkLabel::updateLook()
{
    // Only the enabled groups take the link colour; a disabled link greys like any label.
    QPalette p = palette();
    // The Disabled group is left untouched.
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive})
        p.setColor(group, QPalette::WindowText, p.color(group, QPalette::Link));
    setPalette(p);
    setCursor(isEnabled() ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void CloseTileDataWindow(QWidget *window)
{
    // A window hosted in a QMdiSubWindow is closed through that frame so the frame goes too;
    // otherwise the window closes itself.
    if (auto *frame = qobject_cast<QMdiSubWindow *>(window->parentWidget()))
        frame->close();
    else
        window->close();
}
