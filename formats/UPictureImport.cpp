// Reading imported pictures, with the check on BMP pixel data Qt leaves out.
#include "UPictureImport.h"

#include "UMulError.h"

#include <QFile>
#include <QImageReader>
#include <QtEndian>
#include <algorithm>
#include <cstdlib>
#include <limits>

namespace PictureImport {

namespace {

constexpr int FileHeaderSize = 14;
constexpr int CoreHeaderSize = 12; // the OS/2 header with 16-bit sizes

quint16 u16At(const QByteArray &b, int at)
{
    return qFromLittleEndian<quint16>(b.constData() + at);
}

quint32 u32At(const QByteArray &b, int at)
{
    return qFromLittleEndian<quint32>(b.constData() + at);
}

} // namespace

QString BmpShortfall(const QByteArray &head, qint64 fileSize)
{
    if (head.size() < FileHeaderSize + 4 || !head.startsWith("BM"))
        return {};
    const qint64 pixels = u32At(head, 10);
    const quint32 infoSize = u32At(head, 14);
    qint64 width = 0;
    qint64 height = 0;
    int bits = 0;
    quint32 compression = 0;
    qint64 imageSize = 0;
    if (infoSize == CoreHeaderSize) {
        if (head.size() < FileHeaderSize + CoreHeaderSize)
            return {};
        width = u16At(head, 18);
        height = u16At(head, 20);
        bits = u16At(head, 24);
    } else {
        if (head.size() < FileHeaderSize + 24)
            return {};
        width = qFromLittleEndian<qint32>(head.constData() + 18);
        height = std::llabs(qFromLittleEndian<qint32>(head.constData() + 22)); // negative: rows top-down
        bits = u16At(head, 28);
        compression = u32At(head, 30);
        imageSize = u32At(head, 34);
    }
    qint64 needed = 0;
    switch (compression) {
    case 0: // uncompressed
    case 3: // bit fields
    case 6: // bit fields with alpha
    {
        // Every row is padded to whole 32-bit words.
        const qint64 row = (width * bits + 31) / 32 * 4;
        const qint64 most = std::numeric_limits<qint64>::max() / 2;
        needed = row > 0 && height > most / row ? most : row * height;
        break;
    }
    case 1: // RLE8
    case 2: // RLE4
        // Runs have no fixed length; the header's size of them is all there is to check.
        needed = imageSize;
        break;
    default:
        return {};
    }
    if (width <= 0 || pixels + needed <= fileSize)
        return {};
    return QStringLiteral("its pixel data is %1 bytes, shorter than the %2 its header states for a %3 x %4 picture")
        .arg(std::max<qint64>(fileSize - pixels, 0))
        .arg(needed)
        .arg(width)
        .arg(height);
}

QImage ReadPicture(const QString &path)
{
    QImageReader reader(path);
    const QImage image = reader.read();
    if (image.isNull())
        throw EMulError(QStringLiteral("Cannot read picture \"%1\": %2").arg(path, reader.errorString()));
    // Checked on the bytes, not the name: Qt falls back to the content when
    // the extension says another format.
    QFile file(path);
    if (file.open(QIODevice::ReadOnly)) {
        const QString shortfall = BmpShortfall(file.read(64), file.size());
        if (!shortfall.isEmpty())
            throw EMulError(QStringLiteral("Cannot read picture \"%1\": %2").arg(path, shortfall));
    }
    return image;
}

} // namespace PictureImport
