// The readers of outside input as fuzz entry points, and their seeds.
#include "FuzzReaders.h"

#include "DataFile.h"
#include "UAnimData.h"
#include "UArt.h"
#include "UArtFilter.h"
#include "UArtProvider.h"
#include "UDiffFile.h"
#include "UGenericIndex.h"
#include "UGump.h"
#include "UGumpProvider.h"
#include "ULandscape.h"
#include "ULocalization.h"
#include "UMap.h"
#include "UMulError.h"
#include "UMulti.h"
#include "UMultiMap.h"
#include "UMultiOrder.h"
#include "UMultiText.h"
#include "URawProvider.h"
#include "USound.h"
#include "UStatics.h"
#include "UStream.h"
#include "UTexture.h"
#include "UUopFile.h"
#include "UUopPairs.h"
#include "UUopProviders.h"
#include "UVerdata.h"
#include "UVerdataEntries.h"
#include "UWave.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QTemporaryDir>
#include <QtEndian>
#include <cstring>
#include <memory>

namespace FuzzReaders {

namespace {

// One temporary directory for the readers that take paths.
QString scratch(const char *name)
{
    // Created on first call and kept until exit; every reader shares it and each run overwrites
    // its files.
    static QTemporaryDir dir;
    return dir.filePath(QString::fromLatin1(name));
}

void putFile(const QString &path, const QByteArray &bytes)
{
    // A file that cannot be opened is left as it is; the reader then works on whatever that path
    // holds.
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(bytes);
}

QByteArray le32(qint32 v)
{
    // Four bytes, little-endian, as the formats store 32-bit values.
    char b[4];
    qToLittleEndian(v, b);
    return QByteArray(b, 4);
}

// Splits an input into parts: a count byte of parts, then for each part but
// the last a 16-bit length, then the parts one after another.
QList<QByteArray> split(const QByteArray &input, int parts)
{
    // Always returns exactly `parts` entries, so callers index every part without checking;
    // missing bytes give empty parts.
    QList<QByteArray> out;
    qsizetype at = 0;
    QList<qsizetype> lengths;
    for (int i = 0; i + 1 < parts; ++i) {
        // Too short for a length: that part gets length 0 and the position stays where it is.
        if (at + 2 > input.size()) {
            lengths << 0;
            continue;
        }
        lengths << qsizetype(qFromLittleEndian<quint16>(input.constData() + at));
        at += 2;
    }
    for (int i = 0; i < parts; ++i) {
        // Stated lengths are cut to what remains and the last part takes the rest: with parts 3
        // over "03 00 09 00" and two more bytes, the lengths are 3 and 9, part 0 gets the two
        // bytes left, parts 1 and 2 are empty.
        const qsizetype n = i + 1 < parts ? std::min(lengths[i], std::max<qsizetype>(input.size() - at, 0)) : input.size() - at;
        out << input.mid(at, std::max<qsizetype>(n, 0));
        at += std::max<qsizetype>(n, 0);
    }
    return out;
}

QByteArray join(const QList<QByteArray> &parts)
{
    QByteArray out;
    // The inverse of split: a 16-bit length for each part but the last, then all parts; lengths
    // are stored modulo 65536.
    for (int i = 0; i + 1 < parts.size(); ++i) {
        char b[2];
        qToLittleEndian<quint16>(quint16(parts[i].size()), b);
        out.append(b, 2);
    }
    for (const QByteArray &p : parts)
        out += p;
    return out;
}

// Tile information made up from the ID's bits, so the landscape code sees varied flags and heights
// without a tile data file.
class TFuzzTiles : public TLandscapeTiles
{
public:
    void StaticTileInfo(int tileId, quint32 &flags, int &height) override
    {
        // The flag bit comes from the lowest ID bit; heights 0, 2, 4 or 6 from the next two.
        flags = quint32(tileId & 1);
        height = tileId & 6;
    }
    quint16 RadarColor(int id) override { return quint16(id * 31); }
};

// ---- verdata: the block reader, then the editor's entry list on the same bytes.

void runVerdata(const QByteArray &input)
{
    TMemoryStream stream(input);
    const TVerdataHeaders headers = ReadVerdataHeaders(stream, 0, -1, QStringLiteral("fuzz"));
    // Each header that points at data is followed: its stated lookup and size read from the same
    // stream.
    for (const auto &h : headers)
        if (h->Lookup != -1) {
            stream.seek(h->Lookup, TSeekOrigin::Begin);
            stream.readBytes(h->Size);
        }
    // The entry list loads and saves by path, so the same bytes also go through a file.
    const QString path = scratch("verdata.mul");
    putFile(path, input);
    TVerdataEntryList list;
    list.Load(path);
    list.Save(scratch("verdata-out.mul"));
}

QList<QByteArray> verdataSeeds()
{
    // Four entries of different kinds (art, gump, texture and a raw block of 26 bytes), written as
    // one verdata block.
    TArt art(nullptr, nullptr, atStatic);
    art.Graphic = QImage(3, 4, QImage::Format_RGB555);
    art.Graphic.fill(0x1234);
    TGump gump(2, 3);
    gump.Graphic.fill(0x0421);
    TTexture texture(0);
    texture.Graphic = QImage(64, 64, QImage::Format_RGB555);
    texture.Graphic.fill(0x7C00);
    TRawBlock tile(QByteArray(26, '\x05'));
    TVerdataIndex h1, h2, h3, h4;
    h1.FileID = 4;
    h1.BlockID = 0x4001;
    h2.FileID = 12;
    h2.BlockID = 7;
    h2.Extra = (3 << 16) | 2;
    h3.FileID = 10;
    h3.BlockID = 2;
    h4.FileID = 30;
    h4.BlockID = 9;
    TMemoryStream out;
    WriteVerdataBlock(out, {&h1, &h2, &h3, &h4}, {&art, &gump, &texture, &tile});
    return {out.bytes(), le32(0)};
}

// ---- localization

void runLocalization(const QByteArray &input)
{
    // The decoded entries are encoded again, so the writer sees whatever the reader let through.
    const TLocalizationFile file = decodeLocalization(input, QStringLiteral("fuzz"));
    encodeLocalization(file.entries, QStringLiteral("fuzz"));
}

QList<QByteArray> localizationSeeds()
{
    // Text with non-ASCII letters and tildes and an empty string, plus a seed with no entries at
    // all.
    const QList<TLocalizationEntry> entries = {
        {500000, 0, QStringLiteral("abc")}, {1, 2, QStringLiteral("Grüße, ~1_NAME~")}, {3, 0, QString()}};
    return {encodeLocalization(entries, QStringLiteral("seed")), encodeLocalization({}, QStringLiteral("seed"))};
}

// ---- multimap

void runMultiMap(const QByteArray &input)
{
    // The picture is made before the runs are read: refuse what no client has.
    if (input.size() >= 8 &&
        qint64(qFromLittleEndian<qint32>(input.constData())) * qFromLittleEndian<qint32>(input.constData() + 4) > 1 << 22)
        return;
    // Read, then written back to memory.
    TMemoryStream stream(input);
    const TMultiMap map(stream);
    TMemoryStream out;
    map.write(out);
}

QList<QByteArray> multiMapSeeds()
{
    // A 200 x 3 picture with a pixel set in every third column, its row chosen by x % 3, so the
    // runs differ per row.
    QImage picture = TMultiMap::createPicture(200, 3);
    for (int x = 0; x < 200; x += 3)
        picture.setPixel(x, x % 3, 1);
    TMultiMap map;
    map.setBitmap(picture);
    TMemoryStream out;
    map.write(out);
    return {out.bytes()};
}

// ---- landscape: map blocks and statics read, drawn, edited and saved.

struct TFacet
{
    int bw = 1, bh = 1;
    QByteArray map, index, statics;
};

// The first byte picks the size: its low two bits give the width less one, the next two the height
// less one, so 0x06 gives 3 x 2 blocks; an empty input keeps 1 x 1.
TFacet facetOf(const QByteArray &input)
{
    TFacet f;
    if (!input.isEmpty()) {
        f.bw = 1 + (quint8(input[0]) & 3);
        f.bh = 1 + ((quint8(input[0]) >> 2) & 3);
    }
    // The rest is split into map, index and statics, any of them possibly empty.
    const QList<QByteArray> parts = split(input.mid(1), 3);
    f.map = parts[0];
    f.index = parts[1];
    f.statics = parts[2];
    return f;
}

void runLandscape(const QByteArray &input)
{
    const TFacet f = facetOf(input);
    TMemoryStream map(f.map), index(f.index), statics(f.statics);
    TFuzzTiles tiles;
    TLandscape l(&map, f.bw, f.bh, &tiles, &index, &statics);
    // Every block read three ways, with the true flags passed to each call.
    for (int bx = 0; bx < f.bw; ++bx)
        for (int by = 0; by < f.bh; ++by) {
            l.GetRadarColors(bx, by, true, true, true);
            l.GetMapBlock(bx, by, true);
            l.GetStaticBlock(bx, by, true);
        }
    // Draw lists at a spread of cells, 8 cells to a block side, stepping 3 across and 5 down.
    for (int x = 0; x < f.bw * 8; x += 3)
        for (int y = 0; y < f.bh * 8; y += 5)
            l.GetDrawList(x, y, 127, -128);
    // An edit to one cell and one static, so Save has changes to write.
    if (TMapCell *cell = l.GetMapCell(1, 1))
        cell->SetZ(qint8(cell->Z() + 1));
    if (auto *list = l.GetStaticList(2, 2); list && !list->empty())
        l.ElevateStatic(list->front(), 9);
    // AddStatic takes ownership only when it accepts the item; a refused item is freed here.
    auto *added = new TStaticItem(0x30, 3, 3, 4, 1);
    if (!l.AddStatic(added))
        delete added;
    // Writes back into the memory streams.
    l.Save();
}

QList<QByteArray> landscapeSeeds()
{
    // 2 x 1 blocks: hills on the map, two statics in block 0, none in block 1.
    QByteArray map;
    // Tile IDs 3 to 66 and heights cycling from -4 to 4 across each block.
    for (int bx = 0; bx < 2; ++bx) {
        TMapBlock block(nullptr, qint16(bx), 0);
        for (int i = 0; i < 64; ++i) {
            block.Cells[size_t(i)].SetTileID(quint16(3 + i));
            block.Cells[size_t(i)].SetZ(qint8(i % 9 - 4));
        }
        TMemoryStream s;
        block.Write(s);
        map += s.bytes();
    }
    TMemoryStream statics;
    TStaticItem(0x10, 1, 2, 5, 0).Write(statics);
    TStaticItem(0x11, 1, 2, -3, 7).Write(statics);
    TMemoryStream index;
    TGenericIndex used, unused;
    used.Lookup = 0;
    // 14 bytes: the two statics written above; the second record, Lookup -1, leaves block 1
    // without statics.
    used.Size = 14;
    unused.Lookup = -1;
    used.Write(index);
    unused.Write(index);
    // The leading byte 1 gives 2 x 1 blocks through facetOf.
    return {QByteArray(1, char(1)) + join({map, index.bytes(), statics.bytes()})};
}

// ---- diff sets: the five files of set 0 loaded into a small landscape and saved.

void runDiffSet(const QByteArray &input)
{
    // One part per diff file of set 0, each written under the scratch directory.
    const QList<QByteArray> parts = split(input, 5);
    const QString dir = scratch("diff");
    QDir().mkpath(dir);
    const TDiffFile files[] = {TDiffFile::MapList, TDiffFile::MapData, TDiffFile::StaticsList, TDiffFile::StaticsIndex,
                               TDiffFile::StaticsData};
    for (int i = 0; i < 5; ++i)
        putFile(DiffFileName(files[i], dir, 0), parts[i]);
    // A blank 2 x 2 facet: four map blocks of 196 bytes.
    QByteArray mapBytes(4 * 196, '\0');
    QByteArray indexBytes;
    // One index record per block, Lookup -1 and the rest zero, so no block has statics.
    for (int n = 0; n < 4; ++n)
        indexBytes += le32(-1) + le32(0) + le32(0);
    TMemoryStream map(mapBytes), index(indexBytes), statics;
    TFuzzTiles tiles;
    TLandscape l(&map, 2, 2, &tiles, &index, &statics);
    TDiffSet set;
    set.MapDirectory = set.StaticsDirectory = dir;
    // LoadDiffSet reads the five files from the set's directories into the landscape.
    LoadDiffSet(l, set);
    l.Save();
}

QList<QByteArray> diffSetSeeds()
{
    TMemoryStream mapList, mapData, staticsList, staticsIndex, staticsData;
    // One map block with a raised cell and one static, each list holding a single 32-bit value;
    // the index record's Size 7 spans that static.
    mapList.writeBytes(le32(3));
    TMapBlock block(nullptr, 1, 1);
    block.Cells[5].SetZ(20);
    block.Write(mapData);
    staticsList.writeBytes(le32(2));
    TStaticItem(0x77, 10, 2, 1, 0).Write(staticsData);
    TGenericIndex record;
    record.Lookup = 0;
    record.Size = 7;
    record.Write(staticsIndex);
    return {join({mapList.bytes(), mapData.bytes(), staticsList.bytes(), staticsIndex.bytes(), staticsData.bytes()})};
}

// ---- settings file

void runSettings(const QByteArray &input)
{
    const QString path = scratch("settings.dat");
    putFile(path, input);
    // The records are listed, keys of each type read, then one key written and one deleted.
    TDataFile file(path);
    file.Records();
    file.ReadString(QStringLiteral("Paths"), QStringLiteral("ArtMul"));
    file.ReadInteger(QStringLiteral("Window"), QStringLiteral("Left"), 0);
    file.ReadPoint(QStringLiteral("Window"), QStringLiteral("Pos"), {});
    file.WriteString(QStringLiteral("Paths"), QStringLiteral("ArtMul"), QStringLiteral("/c/art.mul"));
    file.DeleteKey(QStringLiteral("Window"), QStringLiteral("Left"));
}

QList<QByteArray> settingsSeeds()
{
    const QString path = scratch("seed.dat");
    // Removed first so the seed holds only the four keys written below.
    QFile::remove(path);
    {
        // The file object ends with the inner scope, before its file is read back.
        TDataFile file(path);
        file.WriteString(QStringLiteral("Paths"), QStringLiteral("ArtMul"), QStringLiteral("C:\\UO\\art.mul"));
        file.WriteInteger(QStringLiteral("Window"), QStringLiteral("Left"), 12);
        file.WriteBool(QStringLiteral("Options"), QStringLiteral("Flat"), true);
        file.WritePoint(QStringLiteral("Window"), QStringLiteral("Pos"), {3, 4});
    }
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return {f.readAll()};
}

// ---- pictures as imported: decoded as the editors and the CLI decode them,
// then encoded as art, gump and texture entries.

void runPicture(const QByteArray &input)
{
    QBuffer buffer;
    buffer.setData(input);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // Decoders allocate the whole picture up front: keep fuzzing about the
    // bytes, not about how much memory a header can ask for.
    const QSize size = reader.size();
    // Rejects pictures whose header gives no size or more than 1 << 20 pixels.
    if (!size.isValid() || qint64(size.width()) * size.height() > 1 << 20)
        return;
    const QImage image = reader.read();
    if (image.isNull())
        return;
    TMemoryStream out;
    // A 44 x 44 picture goes in as land art, any other size as static art.
    TArt art(nullptr, nullptr, image.size() == QSize(44, 44) ? atLand : atStatic);
    art.Graphic = image;
    art.Write(out);
    // The same picture then goes through the gump and texture writers.
    TGump gump(0, 0);
    gump.Graphic = image;
    gump.Write(out);
    TTexture texture(0);
    texture.Graphic = image;
    texture.Write(out);
}

QList<QByteArray> pictureSeeds()
{
    // A 44 x 44 gradient, so the seeds reach the land art path; saved once as PNG and once as BMP.
    QImage image(44, 44, QImage::Format_RGB32);
    for (int y = 0; y < 44; ++y)
        for (int x = 0; x < 44; ++x)
            image.setPixel(x, y, qRgb(x * 5, y * 5, (x + y) & 0xFF));
    QList<QByteArray> seeds;
    for (const char *format : {"png", "bmp"}) {
        QBuffer b;
        b.open(QIODevice::WriteOnly);
        image.save(&b, format);
        seeds << b.data();
    }
    return seeds;
}

// ---- art filter files: parsed, then every group listed as the art browser
// lists it.

bool filterListed(int id)
{
    // Leaves out every ID with remainder 1 by 3, such as 1, 4 and 7, so GroupIds works on a
    // partial listing.
    return id % 3 != 1;
}

void runArtFilter(const QByteArray &input)
{
    const TArtFilter filter = TArtFilter::FromText(QString::fromUtf8(input), QStringLiteral("fuzz.xml"));
    const QStringList names = filter.GroupNames();
    for (int i = 0; i < names.size(); ++i) {
        // Unnamed groups also have their fallback name made.
        if (names[i].isEmpty())
            TArtFilter::UnnamedGroupName(i);
        filter.GroupIds(i, filterListed);
    }
}

QList<QByteArray> artFilterSeeds()
{
    // The default filter over a few land and static IDs, and over none.
    const auto some = [](int id) { return id < 6 || (id >= 0x4000 && id < 0x4009) || id == 0x7FFF; };
    return {TArtFilter::DefaultText(some).toUtf8(), TArtFilter::DefaultText([](int) { return false; }).toUtf8()};
}

// ---- animation data: every record read, one written back in place and one
// past the end refused.

void runAnimData(const QByteArray &input)
{
    TMemoryStream stream(input);
    TAnimDataProvider p(&stream, false);
    // Every record read and its used frames worked out.
    for (int id = 0; id < p.RecordCount(); ++id) {
        std::unique_ptr<TAnimData> record(p.Record(id));
        record->UsedFrames();
    }
    if (p.RecordCount() > 0) {
        std::unique_ptr<TAnimData> record(p.Record(p.RecordCount() - 1));
        // The last record gets frames including -1, then is stored back at its own ID.
        record->SetFrames({0, 1, -1});
        p.SetBlock(record->ID, record.get());
    }
    TAnimData past;
    try {
        // One past the last record; the EMulError it raises is expected.
        p.SetBlock(p.RecordCount(), &past);
    } catch (const EMulError &) {
    }
}

QList<QByteArray> animDataSeeds()
{
    TMemoryStream out;
    // Two groups, each a 32-bit header value followed by RecordsPerGroup records; the second seed
    // is an empty input.
    for (int g = 0; g < 2; ++g) {
        out.writeBytes(le32(g * 7));
        for (int r = 0; r < TAnimDataProvider::RecordsPerGroup; ++r) {
            TAnimData record;
            record.SetFrames({0, 1, 2, r});
            record.FrameInterval = quint8(r);
            record.Write(out);
        }
    }
    return {out.bytes(), QByteArray()};
}

// ---- sounds: an index and a data file; every entry read, exported as WAV
// and read back, and one stored again.

void runSound(const QByteArray &input)
{
    // Part 0 is the index, part 1 the data file.
    const QList<QByteArray> parts = split(input, 2);
    TMemoryStream index(parts[0]), data(parts[1]);
    TSoundProvider p(&data, false, &index);
    // At most 64 entries per run, keeping each run short.
    const int count = std::min(p.EntryCount(), 64);
    for (int id = 0; id < count; ++id) {
        std::unique_ptr<TMulBlock> block(p.GetBlock(id));
        // The block is owned here; its events are cleared before it is used or stored.
        block->ClearEvents();
        auto *sound = static_cast<TSound *>(block.get());
        sound->NameText();
        // WAV export then import must give back the same bytes: 16-bit mono passes through
        // Wave::Read unchanged.
        if (!sound->IsEmpty() && Wave::Read(Wave::Write(sound->Samples), QStringLiteral("fuzz.wav")) != sound->Samples)
            throw EMulError(QStringLiteral("WAV round trip changed the samples"));
        // Only the last entry read is stored again.
        if (id == count - 1)
            p.SetBlock(id, sound);
    }
}

QList<QByteArray> soundSeeds()
{
    TMemoryStream index, data;
    TSound sound;
    sound.SetNameText(QStringLiteral("dog1.wav"));
    sound.SetSamples(QByteArray::fromHex("0100ff7f0080fefe"));
    TGenericIndex used;
    used.Lookup = 0;
    // The index: one entry covering the sound, then one unused.
    used.Size = sound.GetSize();
    used.Write(index);
    TGenericIndex unused;
    unused.Lookup = -1;
    unused.Write(index);
    sound.Write(data);
    QByteArray input;
    char len[2];
    // The layout split(input, 2) reads back: a 16-bit length of the index, then index and data.
    qToLittleEndian<quint16>(quint16(index.bytes().size()), len);
    input.append(len, 2);
    input.append(index.bytes());
    input.append(data.bytes());
    return {input};
}

// ---- multis: an index and a data file read with a record size chosen by
// the input's length where the entries cannot tell it; every entry read,
// ordered for drawing, round-tripped through CSV and text, one stored
// again; then the third part read as CSV (when it starts with the header's
// first column) or as text.

void runMulti(const QByteArray &input)
{
    const QList<QByteArray> parts = split(input, 3);
    TMemoryStream index(parts[0]), data(parts[1]);
    // An odd length picks 16-byte records, an even one 12, wherever the entries cannot tell.
    const int fallback = input.size() % 2 ? 16 : 12;
    TMultiProvider p(&data, false, &index, std::nullopt, fallback);
    p.Summaries();
    TFuzzTiles tiles;
    const int count = std::min(p.EntryCount(), 64);
    for (int id = 0; id < count; ++id) {
        std::unique_ptr<TMulBlock> block;
        try {
            // An entry that fails to read is skipped; the others are still read.
            block.reset(p.GetBlock(id));
        } catch (const EMulError &) {
            continue; // an entry outside the data file: the others still read
        }
        block->ClearEvents();
        auto *multi = static_cast<TMulti *>(block.get());
        // Drawing order, with the flag alternating by ID.
        MultiDrawOrder(multi->Components, tiles, id % 2 == 0);
        // Extra CSV columns only for 16-byte records.
        const bool extra = multi->RecordSize() == 16;
        // CSV is checked only by component count; text, for 12-byte records, must give back the
        // same components.
        if (ReadMultiCsv(WriteMultiCsv(multi->Components, extra), QStringLiteral("fuzz.csv")).size() != multi->Components.size())
            throw EMulError(QStringLiteral("CSV round trip changed the component count"));
        if (!extra && ReadMultiText(WriteMultiText(multi->Components), QStringLiteral("fuzz.txt")) != multi->Components)
            throw EMulError(QStringLiteral("text round trip changed the components"));
        // The bytes before storing, compared with the entry read back after SetBlock.
        const QByteArray before = multi->Bytes();
        if (id == count - 1) {
            p.SetBlock(id, multi);
            std::unique_ptr<TMulBlock> again(p.GetBlock(id));
            again->ClearEvents();
            if (static_cast<TMulti *>(again.get())->Bytes() != before)
                throw EMulError(QStringLiteral("a stored multi read back differently"));
        }
    }
    // CSV when the third part begins with "tile", the header's first column, else text.
    if (parts[2].startsWith("tile"))
        ReadMultiCsv(parts[2], QStringLiteral("fuzz.csv"));
    else
        ReadMultiText(parts[2], QStringLiteral("fuzz.txt"));
}

QList<QByteArray> multiSeeds()
{
    const std::vector<TMultiComponent> house{{0x64, 0, 0, 0, 1, 0}, {0x65, -3, 5, 30, 0, 7}, {0x66, 7, -2, -20, 1, 0}};
    QList<QByteArray> seeds;
    for (int size : {12, 16}) {
        TMemoryStream index, data;
        // Fixed 12- or 16-byte records, so writing the seed does not depend on its length.
        TMultiProvider p(&data, false, &index, size, size);
        TMulti multi(size);
        multi.SetComponents(house);
        p.SetBlock(0, &multi);
        multi.SetComponents({house[1]});
        p.SetBlock(2, &multi); // record 1 between them unused
        // 12-byte seeds carry text of two components, 16-byte seeds CSV of all three with the
        // extra columns.
        const std::vector<TMultiComponent> text = size == 12 ? std::vector<TMultiComponent>{house[0], house[2]} : house;
        const QByteArray third = size == 12 ? WriteMultiText(text) : WriteMultiCsv(house, true);
        // join gives the layout split(input, 3) reads back: index, data, then the third part.
        QByteArray input = join({index.bytes(), data.bytes(), third});
        // The input's length picks the record size where the entries cannot.
        if (input.size() % 2 != (size == 16 ? 1 : 0))
            input += '\n';
        seeds << input;
    }
    return seeds;
}

// ---- WAV files as imported.

void runWave(const QByteArray &input)
{
    // Failures raise EMulError, which RunOne catches.
    Wave::Read(input, QStringLiteral("fuzz.wav"));
}

QList<QByteArray> waveSeeds()
{
    // A plain 16-bit mono file straight from Wave::Write.
    const QByteArray mono16 = Wave::Write(QByteArray::fromHex("0100ff7f0080feff"));
    // Stereo 8-bit: the same header with other format fields.
    QByteArray stereo8 = Wave::Write(QByteArray::fromHex("00ff8040"));
    // Offsets in Write's 44-byte header: channels at 22, byte rate at 28, block align at 32, bits
    // at 34; 8-bit stereo is 2 bytes a frame, so the 4 data bytes hold 2 frames.
    qToLittleEndian<quint16>(2, stereo8.data() + 22);
    qToLittleEndian<quint32>(TSound::SampleRate * 2, stereo8.data() + 28);
    qToLittleEndian<quint16>(2, stereo8.data() + 32);
    qToLittleEndian<quint16>(8, stereo8.data() + 34);
    return {mono16, stereo8};
}

// ---- UOP containers: the tables and every entry, then the same bytes as the
// art and the gump container, read through the providers, and one gump
// stored back (in place or appended, as its size decides).

constexpr int FuzzUopIds = 6;

void runUop(const QByteArray &input)
{
    // The same bytes go through the general reader, then under the art and gump container names
    // for the providers.
    const QString path = scratch("fuzz.uop");
    putFile(path, input);
    {
        TUopFile uop(path);
        // Every entry looked up by hash, labelled and its data header read.
        for (const TUopEntry &e : uop.Entries()) {
            uop.Find(e.Hash);
            uop.EntryLabel(e);
            uop.ReadDataHeader(e);
            // Unpacked sizes are what the record claims: keep fuzzing about
            // the tables, not about how much memory a record may ask for.
            if (e.Size >= 0 && e.Size <= 1 << 20)
                uop.ReadEntry(e);
        }
    }
    const QString artPath = scratch("artLegacyMUL.uop");
    putFile(artPath, input);
    {
        TUopArtProvider art(artPath, true);
        for (int id : {0, 1, 2, 0x4000, 0x4001, 0x4002})
            if (art.Exists(id))
                delete art.GetArt(id, 0, nullptr, false);
    }
    const QString gumpPath = scratch("gumpartLegacyMUL.uop");
    putFile(gumpPath, input);
    TUopGumpProvider gumps(gumpPath, false);
    for (int id = 0; id < FuzzUopIds; ++id)
        if (gumps.Exists(id))
            delete gumps.GetBlock(id);
    // Entry 1 gets a new 5 x 3 picture, and the change and finish events hand it to the provider
    // to store.
    TMulBlock *block = gumps.GetBlock(1);
    QImage picture(5, 3, QImage::Format_ARGB32);
    picture.fill(qRgb(0x40, 0x80, 0xC0));
    static_cast<TGump *>(block)->Graphic = picture;
    block->OnChanged(block);
    block->OnFinished(block);
}

QList<QByteArray> uopSeeds()
{
    // Channel values are multiples of 8.
    const auto image = [](int w, int h, int seed) {
        QImage img(w, h, QImage::Format_ARGB32);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                img.setPixel(x, y, qRgb((x * 8 + seed * 40) & 0xF8, (y * 8) & 0xF8, ((x + y) * 8) & 0xF8));
        return img;
    };
    // Art entries 0, 2 (land) and 0x4001 (static), gump entries 0 and 2, in
    // tables of 2 slots so the chain has more than one table.
    std::vector<TUopNewEntry> art, gumps;
    for (int id : {0, 2, 0x4001}) {
        TArt a(nullptr, nullptr, id < 0x4000 ? atLand : atStatic);
        // Land entries are 44 x 44, the static 44 x 7.
        a.Graphic = image(44, id < 0x4000 ? 44 : 7, id);
        TMemoryStream s;
        a.Write(s);
        art.push_back({UopEntryHash(TUopKind::Art, id), s.bytes(), 0});
    }
    for (int id : {0, 2}) {
        TGump g(0, 0);
        g.Graphic = image(4 + id, 3, id);
        g.RefreshBuffer();
        // Each gump entry is its width and height as 32-bit values, then its buffer.
        gumps.push_back({UopEntryHash(TUopKind::Gump, id), le32(4 + id) + le32(3) + g.Buffer(), 0});
    }
    QList<QByteArray> seeds;
    // Both containers are written to the same path and read back in turn.
    for (const auto *entries : {&art, &gumps}) {
        const QString path = scratch("seed.uop");
        WriteUopFile(path, *entries, 2);
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        seeds << f.readAll();
    }
    return seeds;
}

} // namespace

const QList<TReader> &Readers()
{
    // Built once; each entry pairs the name Find matches with its run function and its seed maker.
    static const QList<TReader> readers = {
        {"verdata", runVerdata, verdataSeeds},
        {"localization", runLocalization, localizationSeeds},
        {"multimap", runMultiMap, multiMapSeeds},
        {"landscape", runLandscape, landscapeSeeds},
        {"diff_set", runDiffSet, diffSetSeeds},
        {"settings", runSettings, settingsSeeds},
        {"picture", runPicture, pictureSeeds},
        {"art_filter", runArtFilter, artFilterSeeds},
        {"uop", runUop, uopSeeds},
        {"animdata", runAnimData, animDataSeeds},
        {"sound", runSound, soundSeeds},
        {"multi", runMulti, multiSeeds},
        {"wav", runWave, waveSeeds},
    };
    return readers;
}

const TReader *Find(const char *name)
{
    // Exact, case-sensitive name match; nullptr when no reader has the name.
    for (const TReader &r : Readers())
        if (std::strcmp(r.Name, name) == 0)
            return &r;
    return nullptr;
}

void RunOne(const TReader &reader, const uint8_t *data, size_t size)
{
    // Only EMulError is caught; any other exception leaves RunOne.
    try {
        reader.Run(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));
    } catch (const EMulError &) {
    }
}

} // namespace FuzzReaders
