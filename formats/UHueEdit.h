// Editing whole hues: gradients, and one hue as text or as a 32 x 1 picture.
#pragma once

#include <QImage>
#include <QString>

class THue;

namespace HueEdit {

// Colours strictly between `from` and `to` (0..31, either order) become the
// even steps between their two colours, each channel rounded to the nearest
// level; the two ends keep their words, bit 15 included. Bit 15 of the
// filled colours is 0.
void Gradient(THue &hue, int from, int to);

// One colour a line, "0x" and four hexadecimal digits. With `whole`, the
// table words and the name follow as "info1 N", "info2 N" and "name TEXT"
// lines, so that the text carries the whole hue (copy and paste).
QString ToText(const THue &hue, bool whole);
// Reads such text: 32 colour lines (decimal, 0x or $ hexadecimal; blank
// lines and lines starting with "#" are skipped) and, when present, the
// info1/info2/name lines. `hue` is left as it was on any error, which names
// `source` and the line.
void FromText(THue &hue, const QString &text, const QString &source);

// A 32 x 1 RGB picture of the colours.
QImage ToPicture(const THue &hue);
// The colours of a 32 x 1 picture (converted as the picture encoders do);
// another size is an error naming `source`, and `hue` is left as it was.
void FromPicture(THue &hue, const QImage &picture, const QString &source);

// The hue's name as text: its bytes up to the first NUL, one byte a character.
QString NameText(const THue &hue);
// At most 20 Latin-1 characters (error otherwise), NUL-padded.
void SetNameText(THue &hue, const QString &name);

} // namespace HueEdit
