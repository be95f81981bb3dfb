// Hue gradients and the text and picture forms of a hue.
#include "UHueEdit.h"

#include "UGraphicHelper.h"
#include "UHue.h"
#include "UMulError.h"

#include <QStringList>
#include <cmath>
#include <memory>

namespace HueEdit {

// Each 5-bit channel (bits 0..4, 5..9, 10..14) is interpolated linearly; e.g. from 0 (colour
// 0x0000) to 2 (colour 0x001F): colour 1 gets t = 0.5, channel 15.5, rounded to 16, so 0x0010.
void Gradient(THue &hue, int from, int to)
{
    if (from < 0 || from > 31 || to < 0 || to > 31)
        throw EMulError(QStringLiteral("hue %1: colour index out of range 0..31").arg(hue.ID));
    // Ordering the ends lets the loop run upward; equal or neighbouring ends leave nothing in
    // between, so no colour changes.
    if (from > to)
        std::swap(from, to);
    const quint16 a = hue.Colors[size_t(from)], b = hue.Colors[size_t(to)];
    const auto channel = [](quint16 c, int shift) { return (c >> shift) & 31; };
    for (int i = from + 1; i < to; ++i) {
        const double t = double(i - from) / double(to - from);
        quint16 c = 0;
        for (int shift : {0, 5, 10}) {
            const double v = channel(a, shift) + (channel(b, shift) - channel(a, shift)) * t;
            // Each interpolated channel lies between two values in 0..31, so the rounded value
            // stays in its 5 bits and bit 15 stays 0.
            c |= quint16(int(std::lround(v)) << shift);
        }
        hue.Colors[size_t(i)] = c;
    }
}

QString NameText(const THue &hue)
{
    // A name with no NUL, all 20 bytes used, is taken whole.
    const qsizetype nul = hue.HueName.indexOf('\0');
    return QString::fromLatin1(nul < 0 ? hue.HueName : hue.HueName.left(nul));
}

void SetNameText(THue &hue, const QString &name)
{
    const QByteArray bytes = name.toLatin1();
    // toLatin1 turns characters outside Latin-1 into '?', so converting back and comparing catches
    // them; too long a name fails as well.
    if (bytes.size() > THue::NameSize || QString::fromLatin1(bytes) != name)
        throw EMulError(QStringLiteral("The name \"%1\" does not fit a hue: at most %2 Latin-1 characters.").arg(name).arg(THue::NameSize));
    hue.HueName = bytes + QByteArray(THue::NameSize - bytes.size(), '\0');
}

QString ToText(const THue &hue, bool whole)
{
    QStringList lines;
    for (quint16 c : hue.Colors)
        lines << QStringLiteral("0x") + QStringLiteral("%1").arg(c, 4, 16, QLatin1Char('0')).toUpper();
    if (whole) {
        lines << QStringLiteral("info1 %1").arg(hue.Info1) << QStringLiteral("info2 %1").arg(hue.Info2)
              << QStringLiteral("name %1").arg(NameText(hue));
    }
    return lines.join(u'\n') + u'\n';
}

namespace {

bool parseNumber(QString t, quint32 &value)
{
    // A "0x" or "$" prefix means hexadecimal, anything else decimal; empty text or trailing
    // characters make ok false.
    t = t.trimmed();
    bool ok = false;
    if (t.startsWith(QStringLiteral("0x"), Qt::CaseInsensitive))
        value = t.mid(2).toUInt(&ok, 16);
    else if (t.startsWith(u'$'))
        value = t.mid(1).toUInt(&ok, 16);
    else
        value = t.toUInt(&ok, 10);
    return ok;
}

} // namespace

void FromText(THue &hue, const QString &text, const QString &source)
{
    // All changes go to a clone, which is copied into `hue` only after every line and the colour
    // count have passed, so any error leaves `hue` as it was.
    std::unique_ptr<THue> result(hue.Clone());
    int colours = 0;
    const QStringList lines = text.split(u'\n');
    for (int n = 0; n < lines.size(); ++n) {
        QString line = lines[n];
        // Text with Windows line ends splits on '\n' with a '\r' left over, which is removed here.
        if (line.endsWith(u'\r'))
            line.chop(1);
        const QString trimmed = line.trimmed();
        if (trimmed.isEmpty() || trimmed.startsWith(u'#'))
            continue;
        const auto fail = [&](const QString &why) { throw EMulError(QStringLiteral("%1, line %2: %3").arg(source).arg(n + 1).arg(why)); };
        quint32 value = 0;
        if (trimmed.startsWith(QStringLiteral("name "), Qt::CaseInsensitive) ||
            trimmed.compare(QStringLiteral("name"), Qt::CaseInsensitive) == 0) {
            try {
                // The name is the untrimmed line after "name" and one separator, inner spaces
                // kept; a bare "name" line gives an empty name.
                SetNameText(*result, line.mid(line.indexOf(QStringLiteral("name"), 0, Qt::CaseInsensitive) + 5));
            } catch (const EMulError &e) {
                // The name error is raised again with the source and line number in front.
                fail(e.message());
            }
        } else if (trimmed.startsWith(QStringLiteral("info1 "), Qt::CaseInsensitive) ||
                   trimmed.startsWith(QStringLiteral("info2 "), Qt::CaseInsensitive)) {
            // "info1 " and "info2 " are both 6 characters, so mid(6) is the number, and character
            // 4 ('1' or '2') picks the field.
            if (!parseNumber(trimmed.mid(6), value) || value > 0xFFFF)
                fail(QStringLiteral("\"%1\" is not a number 0..65535").arg(trimmed.mid(6).trimmed()));
            (trimmed.at(4) == u'1' ? result->Info1 : result->Info2) = quint16(value);
        } else {
            if (!parseNumber(trimmed, value) || value > 0xFFFF)
                fail(QStringLiteral("\"%1\" is not a colour 0..0xFFFF").arg(trimmed));
            // A 33rd colour line fails here and does not overwrite the 32nd.
            if (colours == 32)
                fail(QStringLiteral("more than 32 colours"));
            result->Colors[size_t(colours++)] = quint16(value);
        }
    }
    // Fewer than 32 colour lines also fail, so a hue is never half replaced.
    if (colours != 32)
        throw EMulError(QStringLiteral("%1: %2 colours found, a hue has 32").arg(source).arg(colours));
    hue.Colors = result->Colors;
    hue.Info1 = result->Info1;
    hue.Info2 = result->Info2;
    hue.HueName = result->HueName;
}

QImage ToPicture(const THue &hue)
{
    QImage out(32, 1, QImage::Format_RGB32);
    // Colour i becomes the pixel at x = i of the single row.
    for (int i = 0; i < 32; ++i)
        out.setPixel(i, 0, RGBToQRgb(Color15ToRGB(hue.Colors[size_t(i)])));
    return out;
}

void FromPicture(THue &hue, const QImage &picture, const QString &source)
{
    // The size is checked before anything changes, so a wrong picture leaves the hue as it was.
    if (picture.width() != 32 || picture.height() != 1)
        throw EMulError(QStringLiteral("%1: the picture is %2 x %3 pixels; a hue picture is 32 x 1")
                            .arg(source)
                            .arg(picture.width())
                            .arg(picture.height()));
    const GraphicHelper::TPixelSource pixels(picture);
    quint16 row[32];
    // Row 0 comes back as 32 colour words that replace every colour; Info1, Info2 and the name
    // stay unchanged.
    pixels.row15(0, row);
    for (int i = 0; i < 32; ++i)
        hue.Colors[size_t(i)] = row[i];
}

} // namespace HueEdit
