// Writes synthetic client files byte by byte.
#include "ShellFixture.h"

#include "DataFile.h"

#include <QDir>
#include <QFile>
#include <QtEndian>

namespace ShellFixture {

namespace {

// Writes a 32-bit value little-endian at byte offset `at`. The caller must have sized `bytes` so
// that at+4 lies inside it.
void put32(QByteArray &bytes, qsizetype at, qint32 value)
{
    qToLittleEndian<qint32>(value, bytes.data() + at);
}

// Any open or short-write failure ends the whole run through qFatal, so callers need no error
// path.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        qFatal("cannot write fixture %s", qPrintable(path));
}

// An index of `count` records and a data file of `entrySize`-byte entries for
// the used ones (their bytes are not meant to be decoded by the shell). The
// data file is streamed so that writing it does not raise the peak memory the
// benchmark reports.
void writePair(const QString &dataPath, const QString &indexPath, int count, const QList<int> &used, int useEvery, int entrySize,
               qint32 extra)
{
    // Each index record is 12 bytes: the data offset, the length and the `extra` field. All
    // records start zeroed and each is overwritten in the loop.
    QByteArray index(qsizetype(count) * 12, '\0');
    QFile data(dataPath);
    if (!data.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qFatal("cannot write fixture %s", qPrintable(dataPath));
    // Every used entry gets the same filler bytes. Only sizes and offsets matter to the shell.
    const QByteArray entry(entrySize, '\x11');
    qint32 dataSize = 0;
    for (int id = 0; id < count; ++id) {
        // An ID is used if it is listed or, when useEvery > 0, if it is a multiple of useEvery.
        // With useEvery 3, IDs 0, 3, 6 and so on are used, and ID 0 then always is.
        const bool isUsed = used.contains(id) || (useEvery > 0 && id % useEvery == 0);
        const qsizetype at = qsizetype(id) * 12;
        if (isUsed) {
            // Used entries are packed back to back. The k-th used entry (counting from 0) starts
            // at k*entrySize, so the third used gump (k = 2, 8 bytes each) starts at offset 16.
            put32(index, at, dataSize);
            put32(index, at + 4, entrySize);
            put32(index, at + 8, extra);
            if (data.write(entry) != entry.size())
                qFatal("cannot write fixture %s", qPrintable(dataPath));
            dataSize += entrySize;
        } else {
            // Unused records get offset -1, length 0 and extra -1.
            put32(index, at, -1);
            put32(index, at + 4, 0);
            put32(index, at + 8, -1);
        }
    }
    // The index is written only after the loop because it is assembled whole in memory (count*12
    // bytes). The data file, by contrast, is written entry by entry.
    writeFile(indexPath, index);
}

QByteArray tileData(const TClientLayout &layout)
{
    // A land group is a 4-byte header plus 32 records of 26 bytes (836 bytes). A static group has
    // the same header plus 32 records of 37 bytes. 512 groups of each cover IDs 0..0x3FFF and
    // 0x4000..0x7FFF.
    constexpr int landGroup = 4 + 32 * 26;
    constexpr int staticGroup = 4 + 32 * 37;
    constexpr qsizetype staticStart = qsizetype(512) * landGroup;
    QByteArray bytes(staticStart + qsizetype(512) * staticGroup, '\0');
    // Land ID 0x0003 lies in group 0, record 3, so its name starts at 4 + 3*26 + 6 = 88. Static
    // 0x4010 has n = 0x10, group 0, record 16, so its name starts at staticStart + 4 + 16*37 + 17.
    const auto nameOffset = [](int id) -> qsizetype {
        if (id < 0x4000)
            return qsizetype(id / 32) * landGroup + 4 + qsizetype(id % 32) * 26 + 6;
        const int n = id - 0x4000;
        return staticStart + qsizetype(n / 32) * staticGroup + 4 + qsizetype(n % 32) * 37 + 17;
    };
    const auto putName = [&](int id, const QByteArray &name) {
        // Names are cut to 20 bytes. A shorter name leaves the rest of its field zero, and its own
        // blanks, such as the trailing ones in "grass  ", are kept as written.
        const QByteArray stored = name.left(20);
        std::copy(stored.begin(), stored.end(), bytes.begin() + nameOffset(id));
    };
    if (layout.NameEveryTile) {
        for (int id = 0; id < 0x8000; ++id)
            putName(id, "tile " + QByteArray::number(id, 16));
    }
    // Explicit TileNames are applied after the generated ones, so they override them when
    // NameEveryTile is set.
    for (auto it = layout.TileNames.cbegin(); it != layout.TileNames.cend(); ++it)
        putName(it.key(), it.value());
    return bytes;
}

} // namespace

QMap<QString, QString> WriteClient(const QString &directory, const TClientLayout &layout)
{
    QDir dir(directory);
    QMap<QString, QString> paths{
        {QStringLiteral("ArtMul"), dir.filePath(QStringLiteral("Art.mul"))},
        {QStringLiteral("ArtIdxMul"), dir.filePath(QStringLiteral("ArtIdx.mul"))},
        {QStringLiteral("GumpArtMul"), dir.filePath(QStringLiteral("GumpArt.mul"))},
        {QStringLiteral("GumpIdxMul"), dir.filePath(QStringLiteral("GumpIdx.mul"))},
        {QStringLiteral("TexMapsMul"), dir.filePath(QStringLiteral("TexMaps.mul"))},
        {QStringLiteral("TexIdxMul"), dir.filePath(QStringLiteral("TexIdx.mul"))},
        {QStringLiteral("TiledataMul"), dir.filePath(QStringLiteral("Tiledata.mul"))},
        {QStringLiteral("HuesMul"), dir.filePath(QStringLiteral("Hues.mul"))},
        {QStringLiteral("RadarColMul"), dir.filePath(QStringLiteral("RadarCol.mul"))},
    };
    // A land entry is 2024 bytes; the other sizes only need to lie inside the data file.
    writePair(paths[QStringLiteral("ArtMul")], paths[QStringLiteral("ArtIdxMul")], 0x8000, layout.UsedArt, layout.UseEvery, 2024, 0);
    // Gump records carry (2 << 16) | 2 in their third field, that is, 2 in both the high and the
    // low 16 bits.
    writePair(paths[QStringLiteral("GumpArtMul")], paths[QStringLiteral("GumpIdxMul")], 0x10000, layout.UsedGumps, layout.UseEvery, 8,
              (2 << 16) | 2);
    writePair(paths[QStringLiteral("TexMapsMul")], paths[QStringLiteral("TexIdxMul")], 0x1000, layout.UsedTextures, layout.UseEvery,
              64 * 64 * 2, 0);
    writeFile(paths[QStringLiteral("TiledataMul")], tileData(layout));
    // Hues.mul and RadarCol.mul need only the right length: HueGroups zeroed blocks of 708 bytes,
    // and 2 bytes of 0x01 per ID for 0x10000 IDs.
    writeFile(paths[QStringLiteral("HuesMul")], QByteArray(qsizetype(layout.HueGroups) * 708, '\0'));
    writeFile(paths[QStringLiteral("RadarColMul")], QByteArray(0x10000 * 2, '\x01'));
    // animdata.mul and its "Paths" key exist only when groups are asked for. Each 548-byte group
    // starts with 0x1000+g little-endian, so group 2 begins with 0x1002.
    if (layout.AnimDataGroups > 0) {
        QByteArray anim(qsizetype(layout.AnimDataGroups) * 548, '\0');
        for (int g = 0; g < layout.AnimDataGroups; ++g)
            qToLittleEndian<quint32>(quint32(0x1000 + g), anim.data() + qsizetype(g) * 548);
        paths[QStringLiteral("AnimDataMul")] = dir.filePath(QStringLiteral("animdata.mul"));
        writeFile(paths[QStringLiteral("AnimDataMul")], anim);
    }
    // Without animdata the map has nine entries and no AnimDataMul key.
    return paths;
}

void WritePaths(TDataFile &settings, const QMap<QString, QString> &paths)
{
    // QMap iterates in sorted key order, so the records are written alphabetically, not in the
    // order of the initializer list.
    for (auto it = paths.cbegin(); it != paths.cend(); ++it)
        settings.WriteString(QStringLiteral("Paths"), it.key(), it.value());
}

} // namespace ShellFixture
