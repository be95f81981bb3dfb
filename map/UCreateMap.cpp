// The map generator.
#include "UCreateMap.h"

#include "ULogCategories.h"
#include "UMulError.h"
#include "USaveFileStream.h"
#include "UPictureImport.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QtEndian>
#include <cstring>
#include <memory>
#include <vector>

TCreateMapFiles CreateMapFileNames(const QString &directory, int suffix)
{
    const QString d = QDir(directory).absolutePath() + u'/';
    return {QStringLiteral("%1map%2.mul").arg(d).arg(suffix), QStringLiteral("%1statics%2.mul").arg(d).arg(suffix),
            QStringLiteral("%1staidx%2.mul").arg(d).arg(suffix)};
}

QImage LoadHeightMap(const QString &path)
{
    if (path.isEmpty() || !QFileInfo(path).isFile())
        throw EMulError(QStringLiteral("The selected heightmap does not exist.") + QStringLiteral(" (%1)").arg(path));
    return PictureImport::ReadPicture(path);
}

namespace {

} // namespace

TCreateMapFiles GenerateMap(const TCreateMapOptions &o, const TMapProgress &progress)
{
    if (o.Directory.isEmpty() || !QFileInfo(o.Directory).isDir())
        throw EMulError(QStringLiteral("The selected path does not exist.") + QStringLiteral(" (%1)").arg(o.Directory));
    if (o.Width <= 0 || o.Height <= 0 || o.Width % 8 != 0 || o.Height % 8 != 0 || o.Width > 0x7FFF || o.Height > 0x7FFF)
        throw EMulError(QStringLiteral("The specified size must be a multiple of 8.") +
                        QStringLiteral(" (%1 x %2 cells; at most 32760 each)").arg(o.Width).arg(o.Height));
    if (o.Suffix < 0)
        throw EMulError(QStringLiteral("the file name suffix must not be negative (%1)").arg(o.Suffix));

    const TCreateMapFiles files = CreateMapFileNames(o.Directory, o.Suffix);
    const int bw = o.Width / 8;
    const int bh = o.Height / 8;

    // The height map as rows of pixels; pixels outside it count as 255.
    QImage heights;
    if (o.HeightMap)
        heights = o.HeightMap->convertToFormat(QImage::Format_RGB32);
    auto altitude = [&](int x, int y) -> char {
        int v = 255;
        if (x < heights.width() && y < heights.height())
            v = qRed(reinterpret_cast<const QRgb *>(heights.constScanLine(y))[x]);
        return static_cast<char>(qBound(-128, v - 128 + o.HeightOffset, 127));
    };

    QRandomGenerator random(o.Seed ? *o.Seed : QRandomGenerator::global()->generate());

    TSaveFileStream map(files.Map);
    TSaveFileStream staidx(files.StaIdx);
    TSaveFileStream statics(files.Statics);

    // Blocks are numbered column by column, so writing one block column
    // after the other lays them out in block-number order. Headers, the high
    // bytes of the tile numbers (3 to 6) and flat altitudes are all 0, so a
    // zeroed column only needs the low tile bytes and, with a height map,
    // the altitudes.
    QByteArray column(qsizetype(bh) * 196, '\0');
    // One random word gives 16 tiles of two bits each.
    std::vector<quint32> words(std::size_t(bh) * 4);
    const int progressMax = int(qint64(bw) * bh / 100);
    int progressPos = 0;
    for (int bx = 0; bx < bw; ++bx) {
        char *block = column.data();
        random.fillRange(words.data(), qsizetype(words.size()));
        const quint32 *word = words.data();
        for (int by = 0; by < bh; ++by) {
            char *cell = block + 4;
            for (int quarter = 0; quarter < 4; ++quarter) {
                quint32 bits = *word++;
                for (int k = 0; k < 16; ++k) {
                    cell[0] = static_cast<char>(3 + (bits & 3));
                    bits >>= 2;
                    cell += 3;
                }
            }
            if (o.HeightMap) {
                for (int k = 0; k < 64; ++k)
                    block[4 + 3 * k + 2] = altitude(8 * bx + k % 8, 8 * by + k / 8);
            }
            block += 196;
            if (progress && by % 100 == 0)
                progress(progressMax, ++progressPos);
        }
        map.writeBuffer(column.constData(), column.size());
    }

    // Every block without statics: Lookup -1, Size 0, Extra 0.
    static const char emptyEntry[12] = {'\xFF', '\xFF', '\xFF', '\xFF', 0, 0, 0, 0, 0, 0, 0, 0};
    QByteArray index(qsizetype(bw) * bh * 12, Qt::Uninitialized);
    for (qsizetype i = 0; i < index.size(); i += 12)
        std::memcpy(index.data() + i, emptyEntry, 12);
    staidx.writeBuffer(index.constData(), index.size());

    // Only now replace the old files: everything is written.
    TSaveFileStream::CommitAll({&statics, &staidx, &map});
    qCInfo(lcMap).noquote() << QStringLiteral("generated %1, %2 and %3: %4 x %5 cells, %6 blocks, %7")
                                   .arg(files.Map, files.Statics, files.StaIdx)
                                   .arg(o.Width)
                                   .arg(o.Height)
                                   .arg(qint64(bw) * bh)
                                   .arg(o.HeightMap ? QStringLiteral("height map with offset %1").arg(o.HeightOffset)
                                                    : QStringLiteral("flat"));
    return files;
}
