// Painting an elided path in a line edit.
#include "UPathEdit.h"

#include <QPainter>
#include <QStyle>
#include <QStyleOptionFrame>

TPathEdit::TPathEdit(const QString &text, QWidget *parent)
    : QLineEdit(text, parent)
{
    // The tooltip always carries the whole path because the painted text may be elided; on each
    // text change it follows the new path, and update() repaints so the elision is redone for the
    // new text.
    setToolTip(text);
    connect(this, &QLineEdit::textChanged, this, [this](const QString &path) {
        setToolTip(path);
        update();
    });
}

// The area the text is drawn in: the style's contents rectangle, narrowed by 2 pixels on each
// side, which both the fit test and the elided drawing use.
QRect TPathEdit::textRect() const
{
    QStyleOptionFrame option;
    initStyleOption(&option);
    // The margins QLineEdit itself keeps around its text.
    return style()->subElementRect(QStyle::SE_LineEditContents, &option, this).adjusted(2, 0, -2, 0);
}

QString TPathEdit::DisplayedText() const
{
    // Middle elision keeps the start and the end of the path and drops characters between them.
    return fontMetrics().elidedText(text(), Qt::ElideMiddle, textRect().width());
}

void TPathEdit::paintEvent(QPaintEvent *event)
{
    // Plain QLineEdit painting while focused (cursor and selection), when empty, or when the whole
    // path fits.
    if (hasFocus() || text().isEmpty() || fontMetrics().horizontalAdvance(text()) <= textRect().width()) {
        QLineEdit::paintEvent(event);
        return;
    }
    QPainter painter(this);
    QStyleOptionFrame option;
    initStyleOption(&option);
    // Only the panel is drawn here, then the elided text; no cursor is needed without focus.
    style()->drawPrimitive(QStyle::PE_PanelLineEdit, &option, &painter, this);
    painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::Text));
    painter.drawText(textRect(), Qt::AlignVCenter | Qt::AlignLeft, DisplayedText());
}
