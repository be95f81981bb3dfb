// The one drawing of a hue used by every list that shows hues.
#pragma once

class QPainter;
class QRect;
class THue;

// Draws a hue's 32 colours side by side across `rect`, each at least one pixel wide.
void DrawHueStrip(QPainter *painter, const QRect &rect, const THue &hue);
