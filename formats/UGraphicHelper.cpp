// 15-bit colour conversion, hue application and picture helpers.
#include "UGraphicHelper.h"

#include "UHue.h"
#include "UMulError.h"

#include <QtEndian>
#include <algorithm>
#include <cstring>

quint16 ApplyHue(quint16 pixel, const THue *hue, bool partial)
{
    // 0 is transparent black in every picture and must stay so.
    if (!hue || pixel == 0)
        return pixel;
    // Only the red channel picks the hue colour. In partial mode a grey pixel such as 0x4210, with
    // all three channels 16, becomes Colors[16], and any coloured pixel stays unchanged.
    const int r = (pixel >> 10) & 31;
    if (partial) {
        const int g = (pixel >> 5) & 31;
        const int b = pixel & 31;
        if (r != g || g != b)
            return pixel;
    }
    return hue->Colors[r];
}

quint32 QRgbToRGB(QRgb rgb)
{
    // Red goes to the low byte: qRgb(1, 2, 3) gives 0x030201, and RGBToQRgb turns that back into
    // an opaque qRgb(1, 2, 3).
    return quint32(qRed(rgb)) | (quint32(qGreen(rgb)) << 8) | (quint32(qBlue(rgb)) << 16);
}

QRgb RGBToQRgb(quint32 rgb)
{
    return qRgb(int(rgb & 255), int((rgb >> 8) & 255), int((rgb >> 16) & 255));
}

namespace GraphicHelper {

QImage NewGraphicUnfilled(int width, int height, const EntryBytes::TEntryRef &entry)
{
    // Negative sides are checked first, then the pixel count in 64 bits so that width times height
    // cannot wrap. 4096 x 4096 is accepted; 4097 x 4096 is refused.
    if (width < 0 || height < 0)
        throw EMulError(QStringLiteral("%1: invalid picture size %2 x %3").arg(entry.text()).arg(width).arg(height));
    if (qint64(width) * height > MaxPixels)
        throw EMulError(
            QStringLiteral("%1: picture size %2 x %3 is larger than any client picture").arg(entry.text()).arg(width).arg(height));
    if (width == 0 || height == 0)
        return QImage();
    QImage image(width, height, QImage::Format_RGB555);
    // A null image after construction with valid sides means the allocation failed.
    if (image.isNull())
        throw EMulError(QStringLiteral("%1: no memory for a picture of %2 x %3").arg(entry.text()).arg(width).arg(height));
    return image;
}

QImage NewGraphic(int width, int height, quint16 fill, const EntryBytes::TEntryRef &entry)
{
    QImage image = NewGraphicUnfilled(width, height, entry);
    if (image.isNull())
        return image;
    // A zero fill clears the whole buffer, row padding included, in one call. Other fills write
    // width words per row.
    if (fill == 0) {
        std::memset(image.bits(), 0, size_t(image.sizeInBytes()));
    } else {
        for (int y = 0; y < height; ++y)
            std::fill_n(Row(image, y), width, fill);
    }
    return image;
}

void CopyWords(const char *source, qsizetype count, quint16 *target)
{
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
    // On little-endian hosts the stored words already match the memory layout, so a plain copy
    // suffices.
    std::memcpy(target, source, size_t(count) * 2);
#else
    qFromLittleEndian<quint16>(source, count, target);
#endif
}

TPixelSource::TPixelSource(const QImage &image)
{
    // A client-format picture is kept as it is, sharing its pixels as Qt images do. Any other
    // non-null picture is converted to 32-bit once, and a null one stays null.
    if (image.format() == QImage::Format_RGB555) {
        m_image = image;
        m_native = true;
    } else if (!image.isNull()) {
        m_image = image.convertToFormat(QImage::Format_RGB32);
    }
}

quint32 TPixelSource::rgb(int x, int y) const
{
    // No bounds check happens here: x and y must lie inside the picture.
    if (m_native)
        return Color15ToRGB(reinterpret_cast<const quint16 *>(m_image.constScanLine(y))[x]);
    return QRgbToRGB(reinterpret_cast<const QRgb *>(m_image.constScanLine(y))[x]);
}

void TPixelSource::rowRGB(int y, quint32 *out) const
{
    const int w = m_image.width();
    if (m_native) {
        const auto *row = reinterpret_cast<const quint16 *>(m_image.constScanLine(y));
        for (int x = 0; x < w; ++x)
            out[x] = Color15ToRGB(row[x]);
    } else {
        const auto *row = reinterpret_cast<const QRgb *>(m_image.constScanLine(y));
        for (int x = 0; x < w; ++x)
            out[x] = QRgbToRGB(row[x]);
    }
}

void TPixelSource::row15(int y, quint16 *out) const
{
    const int w = m_image.width();
    if (m_native) {
        // RGBToColor15(Color15ToRGB(c)) is c without bit 15.
        const auto *row = reinterpret_cast<const quint16 *>(m_image.constScanLine(y));
        for (int x = 0; x < w; ++x)
            out[x] = row[x] & 0x7FFF;
    } else {
        const auto *row = reinterpret_cast<const QRgb *>(m_image.constScanLine(y));
        // The conversion drops each channel's low three bits, so qRgb(255, 128, 0) becomes 0x7E00.
        for (int x = 0; x < w; ++x)
            out[x] = RGBToColor15(QRgbToRGB(row[x]));
    }
}

QImage ToRGB888(const QImage &graphic)
{
    if (graphic.isNull())
        return QImage();
    QImage out(graphic.width(), graphic.height(), QImage::Format_RGB888);
    const TPixelSource source(graphic);
    for (int y = 0; y < graphic.height(); ++y) {
        uchar *row = out.scanLine(y);
        for (int x = 0; x < graphic.width(); ++x) {
            const quint32 rgb = source.rgb(x, y);
            // Format_RGB888 stores red, green and blue bytes in that order, matching the
            // low-to-high bytes of the RGB value.
            row[3 * x] = uchar(rgb & 255);
            row[3 * x + 1] = uchar((rgb >> 8) & 255);
            row[3 * x + 2] = uchar((rgb >> 16) & 255);
        }
    }
    return out;
}

void ApplyHueToGraphic(QImage &graphic, const THue *hue, bool partial)
{
    if (!hue || graphic.isNull())
        return;
    for (int y = 0; y < graphic.height(); ++y) {
        // Row writes through bits(), so the picture must be in client format; pixels are changed
        // in place.
        quint16 *row = Row(graphic, y);
        for (int x = 0; x < graphic.width(); ++x)
            row[x] = ApplyHue(row[x], hue, partial);
    }
}

} // namespace GraphicHelper
