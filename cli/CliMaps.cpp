// tessarine-cli map: generating maps, reading cells and statics, defragmenting, diff files, radar pictures.
#include "CliContext.h"
#include "UBufferedStreams.h"
#include "UCreateMap.h"
#include "UDiffFile.h"
#include "UFacetSizes.h"
#include "UGenericIndex.h"
#include "UGraphicHelper.h"
#include "ULandscape.h"
#include "UMapCells.h"
#include "UMapFileCheck.h"
#include "UMulError.h"
#include "UPictureExport.h"
#include "URadarProvider.h"
#include "UStaticsDefrag.h"
#include "UStream.h"
#include "UUopMapStream.h"

#include <QFileInfo>
#include <QImage>
#include <cstdio>
#include <memory>
#include <optional>

namespace {

// Sizes are counted in 8 x 8 blocks of cells, so a 6144 x 4096 cell facet is 768 x 512 blocks.
struct MapSize
{
    int bw = 0; // blocks
    int bh = 0;
};

// --width/--height when given (checked against the file), otherwise the one
// known facet whose file length matches (its facet number choosing between
// facets of the same length).
MapSize mapSize(const CliContext &ctx, const QString &file, int bytesPerBlock)
{
    // The length is read before the existence test. A missing file throws on the next line either
    // way.
    qint64 length = QFileInfo(file).size();
    if (!QFileInfo(file).isFile())
        throw EMulError(QStringLiteral("Cannot open file \"%1\": no such file").arg(file));
    // A map container: the length of the map it presents.
    const bool uop = bytesPerBlock == 196 && IsUopMapFile(file);
    // Either option alone enters this branch. The one left out defaults to 0 and is refused by the
    // check below.
    if (ctx.hasValue(QStringLiteral("--width")) || ctx.hasValue(QStringLiteral("--height"))) {
        const qint64 w = ctx.numberOption(QStringLiteral("--width"), 0);
        const qint64 h = ctx.numberOption(QStringLiteral("--height"), 0);
        // 0x7FFF is 32767, and the largest multiple of 8 below it is 32760, as the message says.
        if (w <= 0 || h <= 0 || w % 8 || h % 8 || w > 0x7FFF || h > 0x7FFF)
            throw CliUsageError(QStringLiteral("--width and --height must both be given as positive multiples of 8 up to 32760"));
        const MapSize s{int(w / 8), int(h / 8)};
        // For a UOP map the container is opened with the expected length. The size it presents
        // then replaces the file's own byte count in the comparison.
        if (uop)
            length = OpenMapFile(file, false, qint64(s.bw) * s.bh * bytesPerBlock)->size();
        // Example: --width 6144 --height 4096 gives 768 x 512 blocks x 196 bytes = 77,070,336
        // bytes. Any other length is refused.
        if (qint64(s.bw) * s.bh * bytesPerBlock != length)
            throw EMulError(QStringLiteral("%1: %2 bytes do not match a map of %3 x %4 cells (%5 bytes expected)")
                                .arg(file)
                                .arg(length)
                                .arg(w)
                                .arg(h)
                                .arg(qint64(s.bw) * s.bh * bytesPerBlock));
        return s;
    }
    // Without given sizes the container is opened without an expected length, and its presented
    // size is used to look up a facet.
    if (uop)
        length = OpenMapFile(file, false)->size();
    const QList<QSize> fits = FacetSizesFor(length, bytesPerBlock, file);
    // Zero matches (an unknown length) and several matches (an ambiguous length) are both refused.
    // Only a single known facet is accepted.
    if (fits.size() != 1)
        throw CliUsageError(QStringLiteral("%1: the size of the map cannot be told from the file's %2 bytes; give --width and --height")
                                .arg(file)
                                .arg(length));
    // Facet sizes come in cells and are turned into blocks by dividing by 8.
    return MapSize{fits.front().width() / 8, fits.front().height() / 8};
}

// --width/--height when given; checked for form only.
std::optional<TMapDimensions> givenSize(const CliContext &ctx)
{
    // Unlike mapSize, givenSize does not look at a file and returns cells, not blocks. It returns
    // nullopt only when neither option is present.
    if (!ctx.hasValue(QStringLiteral("--width")) && !ctx.hasValue(QStringLiteral("--height")))
        return std::nullopt;
    const qint64 w = ctx.numberOption(QStringLiteral("--width"), 0);
    const qint64 h = ctx.numberOption(QStringLiteral("--height"), 0);
    if (w <= 0 || h <= 0 || w % 8 || h % 8 || w > 0x7FFF || h > 0x7FFF)
        throw CliUsageError(QStringLiteral("--width and --height must both be given as positive multiples of 8 up to 32760"));
    return TMapDimensions{int(w), int(h)};
}

// Compares the plain file size with no container handling. Example: the index of a 768 x 512 block
// facet must be 768 x 512 x 12 = 4,718,592 bytes.
void checkLength(const QString &file, const MapSize &s, int bytesPerBlock)
{
    const qint64 expected = qint64(s.bw) * s.bh * bytesPerBlock;
    if (QFileInfo(file).size() != expected)
        throw EMulError(QStringLiteral("%1: %2 bytes do not match a map of %3 x %4 cells (%5 bytes expected)")
                            .arg(file)
                            .arg(QFileInfo(file).size())
                            .arg(s.bw * 8)
                            .arg(s.bh * 8)
                            .arg(expected));
}

// Both modes are the shared variants; the only difference is whether writing is allowed.
TFileStream::Mode mode(bool write)
{
    return write ? TFileStream::Mode::ReadWriteShared : TFileStream::Mode::ReadOnlyShared;
}

// The three files of a facet opened as the map editor opens them.
struct OpenMap
{
    // The landscape receives raw pointers from the other members. It is declared last, so it is
    // destroyed first, before the streams it points into.
    std::unique_ptr<TStream> map;
    std::unique_ptr<TBufferedReader> staIdx;
    std::unique_ptr<TFileStream> statics;
    std::unique_ptr<TLandscape> landscape;

    OpenMap(const CliContext &ctx, const QString &mapPath, const QString &staIdxPath, const QString &staticsPath, bool write,
            TLandscapeTiles *tiles)
    {
        // The map file fixes the size, and the static index must agree with it. The statics data
        // file's length is not checked, since its size varies.
        const MapSize s = mapSize(ctx, mapPath, 196);
        checkLength(staIdxPath, s, 12);
        map = OpenMapFile(mapPath, write, qint64(s.bw) * s.bh * 196);
        staIdx = std::make_unique<TBufferedReader>(new TFileStream(staIdxPath, mode(write)), true);
        statics = std::make_unique<TFileStream>(staticsPath, mode(write));
        // The index is checked against the statics file only when writing, so read-only uses such
        // as radar proceed without this check.
        if (write)
            CheckStaticsIndex(*staIdx, *statics, TMapDimensions{s.bw * 8, s.bh * 8}, TMapBeside::Ignore);
        landscape = std::make_unique<TLandscape>(map.get(), s.bw, s.bh, tiles, staIdx.get(), statics.get());
        // ReadOnly mirrors the write flag, so a landscape opened for reading is marked read-only.
        landscape->ReadOnly = !write;
    }
};

int mapGenerate(CliContext &ctx)
{
    ctx.requireArgs(1, 1);
    // Unlike the other map commands, generate has no file to infer a size from, so both options
    // are required.
    if (!ctx.hasValue(QStringLiteral("--width")) || !ctx.hasValue(QStringLiteral("--height")))
        throw CliUsageError(QStringLiteral("map generate needs --width and --height"));
    TCreateMapOptions o;
    o.Directory = ctx.arg(0);
    o.Width = int(ctx.numberOption(QStringLiteral("--width"), 0));
    o.Height = int(ctx.numberOption(QStringLiteral("--height"), 0));
    o.Suffix = int(ctx.numberOption(QStringLiteral("--suffix"), 0));
    // Generate checks only sign and multiple of 8; the 32760 limit is enforced only where existing
    // files are read.
    if (o.Width % 8 || o.Height % 8 || o.Width <= 0 || o.Height <= 0)
        throw CliUsageError(QStringLiteral("The specified size must be a multiple of 8."));
    if (ctx.hasValue(QStringLiteral("--heightmap"))) {
        const CliQuietStderr quiet;
        o.HeightMap = LoadHeightMap(ctx.value(QStringLiteral("--heightmap")));
        o.HeightOffset = int(ctx.numberOption(QStringLiteral("--offset"), 0));
        // The offset is limited to -128 .. 127, the range of a signed byte.
        if (o.HeightOffset < -128 || o.HeightOffset > 127)
            throw CliUsageError(QStringLiteral("--offset must lie in -128 .. 127"));
    } else if (ctx.hasValue(QStringLiteral("--offset"))) {
        // An offset given without a height map is refused rather than ignored.
        throw CliUsageError(QStringLiteral("--offset needs --heightmap"));
    }
    const TCreateMapFiles files = GenerateMap(o);
    // Prints the three file names GenerateMap reports.
    CliContext::print(QJsonObject{
        {QStringLiteral("map"), files.Map}, {QStringLiteral("statics"), files.Statics}, {QStringLiteral("staidx"), files.StaIdx}});
    return 0;
}

int mapCells(CliContext &ctx)
{
    // Three arguments name one cell, and five name a rectangle. With three, x2 and y2 copy x1 and
    // y1.
    if (ctx.argCount() != 3 && ctx.argCount() != 5)
        throw CliUsageError(QStringLiteral("map cells takes MAP X Y [X2 Y2]"));
    const QString path = ctx.arg(0);
    const MapSize s = mapSize(ctx, path, 196);
    const qint64 x1 = ctx.number(1), y1 = ctx.number(2);
    const qint64 x2 = ctx.argCount() == 5 ? ctx.number(3) : x1;
    const qint64 y2 = ctx.argCount() == 5 ? ctx.number(4) : y1;
    // Both corners are checked against the map in cells. Example: a 768-block-wide map accepts x
    // from 0 to 6143.
    for (qint64 v : {x1, x2})
        if (v < 0 || v >= s.bw * 8)
            throw EMulError(QStringLiteral("%1: x %2 lies outside the map (0 .. %3)").arg(path).arg(v).arg(s.bw * 8 - 1));
    for (qint64 v : {y1, y2})
        if (v < 0 || v >= s.bh * 8)
            throw EMulError(QStringLiteral("%1: y %2 lies outside the map (0 .. %3)").arg(path).arg(v).arg(s.bh * 8 - 1));
    // The map is opened read-only with the expected length, as mapSize checked it.
    const std::unique_ptr<TStream> map = OpenMapFile(path, false, qint64(s.bw) * s.bh * 196);
    // Streamed: a whole facet is hundreds of megabytes of JSON.
    WriteMapCellsJson(*map, s.bw, s.bh, int(x1), int(y1), int(x2), int(y2),
                      [](const char *data, qsizetype size) { std::fwrite(data, 1, size_t(size), stdout); });
    std::fputs("\n", stdout);
    std::fflush(stdout);
    return 0;
}

int mapStatics(CliContext &ctx)
{
    ctx.requireArgs(4, 4);
    const QString idxPath = ctx.arg(0);
    // The map size is inferred from the index file at 12 bytes per block, so the statics data file
    // plays no part in it.
    const MapSize s = mapSize(ctx, idxPath, 12);
    const qint64 bx = ctx.number(2), by = ctx.number(3);
    if (bx < 0 || bx >= s.bw || by < 0 || by >= s.bh)
        throw EMulError(
            QStringLiteral("%1: block (%2, %3) lies outside the map (%4 x %5 blocks)").arg(idxPath).arg(bx).arg(by).arg(s.bw).arg(s.bh));
    TFileStream index(idxPath, TFileStream::Mode::ReadOnlyShared);
    TFileStream statics(ctx.arg(1), TFileStream::Mode::ReadOnlyShared);
    // Index records run column by column. Example: with bh = 512, block (2, 3) is record 2 x 512 +
    // 3 = 1027, at byte 12,324.
    index.seek((bx * s.bh + by) * 12, TSeekOrigin::Begin);
    // The index entry is read from the position just sought.
    const TGenericIndex entry(index);
    // A plain static block keeps the stored order.
    const TStaticBlock block(&statics, qint16(bx), qint16(by), &entry);
    QJsonArray out;
    for (const TStaticItem *i : block.Items)
        out.append(QJsonObject{{QStringLiteral("tile"), i->TileID()},
                               {QStringLiteral("x"), i->X()},
                               {QStringLiteral("y"), i->Y()},
                               {QStringLiteral("z"), i->Z()},
                               {QStringLiteral("hue"), i->Hue()}});
    CliContext::print(out);
    return 0;
}

int mapDefragStatics(CliContext &ctx)
{
    ctx.requireArgs(2, 2);
    // Both files are opened for shared writing because the statics file is rewritten and its index
    // updated to match.
    TBufferedReader index(new TFileStream(ctx.arg(0), TFileStream::Mode::ReadWriteShared), true);
    TFileStream statics(ctx.arg(1), TFileStream::Mode::ReadWriteShared);
    // An empty or foreign index would make the whole statics file look unused.
    CheckStaticsIndex(index, statics, givenSize(ctx));
    const TStaticsDefragResult r = DefragmentStatics(index, statics);
    // Prints the statics file size before and after defragmenting.
    CliContext::print(QJsonObject{{QStringLiteral("before"), r.SizeBefore}, {QStringLiteral("after"), r.SizeAfter}});
    return 0;
}

// DIR:N, the N being the last colon's part so that DIR may hold colons.
void diffOption(const CliContext &ctx, const QString &option, QString &dir, int &n)
{
    // An absent option leaves dir and n as they were, so an unused diff keeps the TDiffSet
    // defaults.
    if (!ctx.hasValue(option))
        return;
    const QString v = ctx.value(option);
    // The last colon splits the value. "C:\diffs:2" gives the directory "C:\diffs" and index 2. A
    // value with no colon (-1) or one that starts with a colon (0) is refused.
    const qsizetype colon = v.lastIndexOf(u':');
    if (colon <= 0)
        throw CliUsageError(QStringLiteral("%1 takes DIR:N, not \"%2\"").arg(option, v));
    const qint64 index = CliContext::parseNumber(v.mid(colon + 1));
    if (index < 0 || index > 255)
        throw CliUsageError(QStringLiteral("%1: the diff index must lie in 0 .. 255").arg(option));
    dir = v.left(colon);
    n = int(index);
}

int mapApplyDiff(CliContext &ctx)
{
    ctx.requireArgs(3, 3);
    TDiffSet set;
    diffOption(ctx, QStringLiteral("--map-diff"), set.MapDirectory, set.MapIndex);
    diffOption(ctx, QStringLiteral("--statics-diff"), set.StaticsDirectory, set.StaticsIndex);
    // The options are checked before any map file is opened for writing, so a missing diff option
    // leaves the files untouched.
    if (!set.HasMap() && !set.HasStatics())
        throw CliUsageError(QStringLiteral("map apply-diff needs --map-diff or --statics-diff"));
    // The map files are opened for writing, which also runs the statics index check. No tile
    // source is passed.
    OpenMap m(ctx, ctx.arg(0), ctx.arg(1), ctx.arg(2), true, nullptr);
    LoadDiffSet(*m.landscape, set);
    // The diffs are loaded as landscape changes and written back by Save, not copied file to file.
    m.landscape->Save();
    return 0;
}

int mapRadar(CliContext &ctx)
{
    ctx.requireArgs(5, 5);
    // The map files are opened read-only, and the radar colours are supplied as the tile source
    // just afterwards.
    OpenMap m(ctx, ctx.arg(0), ctx.arg(1), ctx.arg(2), false, nullptr);
    TRadarProvider radar(ctx.arg(3), true);
    // The landscape reads colours through Tiles, so it must be set before GetRadarColors is
    // called.
    auto tiles = MakeProviderTiles(nullptr, &radar);
    m.landscape->Tiles = tiles.get();
    const bool statics = !ctx.hasFlag(QStringLiteral("--no-statics"));
    const bool land = !ctx.hasFlag(QStringLiteral("--no-map"));
    const TLandscape &l = *m.landscape;
    // The picture has one pixel per cell, CellWidth x CellHeight, so a large facet makes a large
    // picture. Its allocation failure shows as a null image.
    QImage image(l.CellWidth, l.CellHeight, QImage::Format_RGB32);
    if (image.isNull())
        throw EMulError(QStringLiteral("not enough memory for a %1 x %2 picture").arg(l.CellWidth).arg(l.CellHeight));
    for (int bx = 0; bx < l.Width; ++bx) {
        for (int by = 0; by < l.Height; ++by) {
            const auto colors = m.landscape->GetRadarColors(bx, by, false, statics, land);
            for (int x = 0; x < 8; ++x)
                for (int y = 0; y < 8; ++y)
                    image.setPixel(bx * 8 + x, by * 8 + y, RGBToQRgb(Color15ToRGB(colors[std::size_t(x * 8 + y)])));
        }
    }
    const QString out = ctx.arg(4);
    // The suffix is lower-cased, so "radar.PNG" gives "png".
    const QByteArray format = QFileInfo(out).suffix().toLower().toLatin1();
    if (format != "bmp" && format != "png")
        throw CliUsageError(QStringLiteral("%1: the picture must be a .bmp or .png file").arg(out));
    // The picture is drawn as RGB32 and converted to 24-bit RGB888 before writing.
    PictureExport::WriteImage(image.convertToFormat(QImage::Format_RGB888), out, QString::fromLatin1(format));
    return 0;
}

} // namespace

void registerMapCommands(CliCommandList &commands)
{
    // These size options are shared by every map command that reads existing files.
    const QStringList size{QStringLiteral("--width"), QStringLiteral("--height")};
    const QStringList fields{QStringLiteral("tile"),   QStringLiteral("x"),    QStringLiteral("y"),       QStringLiteral("z"),
                             QStringLiteral("hue"),    QStringLiteral("map"),  QStringLiteral("statics"), QStringLiteral("staidx"),
                             QStringLiteral("before"), QStringLiteral("after")};
    const QStringList cellFields{QStringLiteral("x"), QStringLiteral("y"), QStringLiteral("tile"), QStringLiteral("z")};
    commands << CliCommand{QStringLiteral("map generate"),
                           QStringLiteral("DIR --width W --height H [--suffix N] [--heightmap BMP [--offset Z]]"),
                           QStringLiteral("writes mapN.mul, staticsN.mul (empty) and staidxN.mul as the map generator does"),
                           size + QStringList{QStringLiteral("--suffix"), QStringLiteral("--heightmap"), QStringLiteral("--offset")},
                           {},
                           false,
                           mapGenerate,
                           fields}
                    .writingFolder(0)
             << CliCommand{QStringLiteral("map cells"),
                           QStringLiteral("MAP X Y [X2 Y2] [--width W --height H]"),
                           QStringLiteral("prints the land cells of a rectangle, rows top to bottom"),
                           size,
                           {},
                           false,
                           mapCells,
                           cellFields}
             << CliCommand{QStringLiteral("map statics"),
                           QStringLiteral("STAIDX STATICS BX BY [--width W --height H]"),
                           QStringLiteral("prints the statics of a block in stored order"),
                           size,
                           {},
                           false,
                           mapStatics,
                           fields}
             << CliCommand{QStringLiteral("map defrag-statics"),
                           QStringLiteral("STAIDX STATICS [--width W --height H]"),
                           QStringLiteral("rewrites the statics file without gaps"),
                           size,
                           {},
                           true,
                           mapDefragStatics,
                           fields}
             << CliCommand{QStringLiteral("map apply-diff"),
                           QStringLiteral("MAP STAIDX STATICS [--map-diff DIR:N] [--statics-diff DIR:N] [--width W --height H]"),
                           QStringLiteral("loads diff sets as changes and saves them into the map files"),
                           size + QStringList{QStringLiteral("--map-diff"), QStringLiteral("--statics-diff")},
                           {},
                           true,
                           mapApplyDiff,
                           fields}
             << CliCommand{QStringLiteral("map radar"),
                           QStringLiteral("MAP STAIDX STATICS RADARCOL OUT [--no-statics] [--no-map] [--width W --height H]"),
                           QStringLiteral("writes a picture with one pixel per cell in the radar view's colours"),
                           size,
                           {QStringLiteral("--no-statics"), QStringLiteral("--no-map")},
                           false,
                           mapRadar,
                           fields}
                    .writing({4}, {0, 1, 2, 3});
}
