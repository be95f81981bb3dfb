// The one drawing of a hue used by every list that shows hues.
#include "UHueStrip.h"

#include "UGraphicHelper.h"
#include "UHue.h"

#include <QColor>
#include <QPainter>
#include <QRect>

#include <algorithm>

void DrawHueStrip(QPainter *painter, const QRect &rect, const THue &hue)
{
    for (int i = 0; i < 32; ++i) {
        const int x0 = rect.left() + rect.width() * i / 32, x1 = rect.left() + rect.width() * (i + 1) / 32;
        painter->fillRect(QRect(x0, rect.top(), std::max(1, x1 - x0), rect.height()),
                          QColor(RGBToQRgb(Color15ToRGB(hue.Colors[size_t(i)]))));
    }
}
