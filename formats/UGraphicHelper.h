// 15-bit colour conversion, hue application and the pictures every decoder fills.
#pragma once

#include "UEntryBytes.h"

#include <QImage>
#include <QString>
#include <cstring>

class THue;

// 15-bit colour (bits 0..4 blue, 5..9 green, 10..14 red) to an RGB value
// 0x00BBGGRR; bit 15 is ignored and each channel keeps its low three bits 0.
constexpr quint32 Color15ToRGB(quint16 color)
{
    const quint32 r = ((color >> 10) & 31) * 8;
    const quint32 g = ((color >> 5) & 31) * 8;
    const quint32 b = (color & 31) * 8;
    return r + g * 256 + b * 65536;
}

// RGB value 0x00BBGGRR to 15-bit colour; the top byte is ignored, bit 15 is 0.
constexpr quint16 RGBToColor15(quint32 rgb)
{
    const quint32 r = rgb & 255;
    const quint32 g = (rgb >> 8) & 255;
    const quint32 b = (rgb >> 16) & 255;
    return quint16(((r / 8) << 10) + ((g / 8) << 5) + (b / 8));
}
// Recolours one pixel: 0 and "no hue" leave it as it is; otherwise the red
// channel picks the hue's colour (with partial set, only for grey pixels).
quint16 ApplyHue(quint16 pixel, const THue *hue, bool partial);

// RGB value 0x00BBGGRR of a Qt colour and back.
quint32 QRgbToRGB(QRgb rgb);
QRgb RGBToQRgb(quint32 rgb);

namespace GraphicHelper {

// Largest picture a decoder creates: bounds the memory a malformed size
// field can claim (16 Mi pixels, far beyond any client picture).
constexpr qint64 MaxPixels = qint64(1) << 24;

// A picture in the client's pixel format (QImage::Format_RGB555, one 16-bit
// word per pixel exactly as stored, bit 15 included), filled with `fill`;
// a null picture when a side is 0. EMulError naming `entry` when the size
// is negative or too large.
QImage NewGraphic(int width, int height, quint16 fill, const EntryBytes::TEntryRef &entry);
// The same with the pixels left unset, for decoders that write every pixel.
QImage NewGraphicUnfilled(int width, int height, const EntryBytes::TEntryRef &entry);

// Stores `count` little-endian words from `source` at `target`. Out of line
// on purpose: inlined, the compiler turns the short per-row copies into a
// slow string instruction.
void CopyWords(const char *source, qsizetype count, quint16 *target);

// The same for the runs of a run-length picture, mostly a few dozen pixels,
// where the call dominates the copy: up to 64 bytes move inline as two
// possibly overlapping blocks from each end. `source` and `target` must not
// overlap.
Q_ALWAYS_INLINE void CopyRunWords(const char *source, qsizetype count, quint16 *target)
{
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
    auto *to = reinterpret_cast<char *>(target);
    const size_t bytes = size_t(count) * 2;
    const auto ends = [&](auto block) {
        constexpr size_t n = sizeof(block);
        decltype(block) head, tail;
        std::memcpy(&head, source, n);
        std::memcpy(&tail, source + bytes - n, n);
        std::memcpy(to, &head, n);
        std::memcpy(to + bytes - n, &tail, n);
    };
    struct Block16
    {
        quint64 half[2];
    };
    struct Block32
    {
        quint64 quarter[4];
    };
    if (bytes <= 16) {
        if (bytes >= 8)
            ends(quint64());
        else if (bytes >= 4)
            ends(quint32());
        else if (bytes)
            ends(quint16());
    } else if (bytes <= 32) {
        ends(Block16());
    } else if (bytes <= 64) {
        ends(Block32());
    } else {
        std::memcpy(to, source, bytes);
    }
#else
    CopyWords(source, count, target);
#endif
}

// Row y of a client-format picture, for decoders that store words directly.
inline quint16 *Row(QImage &image, int y)
{
    return reinterpret_cast<quint16 *>(image.bits() + qsizetype(y) * image.bytesPerLine());
}

// Reads any picture's pixels as 15-bit colours, row by row; pictures not
// in the client format are converted once up front.
class TPixelSource
{
public:
    explicit TPixelSource(const QImage &image);
    int width() const { return m_image.width(); }
    int height() const { return m_image.height(); }
    // RGB value 0x00BBGGRR of a pixel.
    quint32 rgb(int x, int y) const;
    // RGB values of row y into out[0..width-1].
    void rowRGB(int y, quint32 *out) const;
    // The same converted with RGBToColor15, as the encoders store them.
    void row15(int y, quint16 *out) const;

private:
    QImage m_image;
    bool m_native = false;
};

// Recolours every pixel of a client-format picture with ApplyHue, the rule
// hued statics are drawn by on the map.
void ApplyHueToGraphic(QImage &graphic, const THue *hue, bool partial);

// A 24-bit RGB copy of a decoded picture, for export and display.
QImage ToRGB888(const QImage &graphic);

} // namespace GraphicHelper
