// tessarine-cli art, gump, texture, tiledata, hue and radar: the client's pictures and tables.
#include "CliContext.h"
#include "CliTileData.h"
#include "UArtProvider.h"
#include "UGraphicHelper.h"
#include "UGumpProvider.h"
#include "UHueProvider.h"
#include "UMulError.h"
#include "UPictureExport.h"
#include "UPictureImport.h"
#include "URadarProvider.h"
#include "UTexmapProvider.h"
#include "UTileDataProvider.h"
#include "UUopProviders.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QtEndian>
#include <limits>
#include <memory>
#include <type_traits>

namespace {

// Owns a block and releases it through TBlockReleaser when it goes out of scope, so a block taken
// from a provider is still released when a later step throws.
template <class T> using BlockPtr = std::unique_ptr<T, TBlockReleaser>;

// Hands a block returned by a provider to a BlockPtr of the expected type. When the dynamic cast
// fails, the block is released before the error is thrown, so a caller that catches EMulError
// holds nothing. On success, ownership moves into the returned pointer.
template <class T> BlockPtr<T> takeBlock(TMulBlock *block)
{
    auto *typed = dynamic_cast<T *>(block);
    if (!typed) {
        // The ID is read before ReleaseBlock because the block must not be touched after it is
        // released.
        const int id = block->ID;
        ReleaseBlock(block);
        throw EMulError(QStringLiteral("entry %1 is not of the expected kind").arg(id));
    }
    return BlockPtr<T>(typed);
}

// The three indexed picture sets and their file keys.
struct PictureSet
{
    // Used only in messages, as in "art entry 5 is unused".
    QString name;
    // Keys that ctx.clientFile resolves to the paths of the data file and the index file.
    QString dataKey;
    QString indexKey;
};
// listSet tells the sets apart by address, so callers must pass these objects themselves and never
// copies of them.
const PictureSet kArt{QStringLiteral("art"), QStringLiteral("ArtMul"), QStringLiteral("ArtIdxMul")};
const PictureSet kGump{QStringLiteral("gump"), QStringLiteral("GumpArtMul"), QStringLiteral("GumpIdxMul")};
const PictureSet kTexture{QStringLiteral("texture"), QStringLiteral("TexMapsMul"), QStringLiteral("TexIdxMul")};

// Art and gumps follow the client directory rule: the pair, else the UOP container.
template <class Provider> std::unique_ptr<Provider> openSet(const CliContext &ctx, const PictureSet &set, bool write)
{
    // Reads always open read-only, and a write still honours the context's read-only setting.
    const bool readOnly = write ? ctx.readOnly : true;
    // Art and gumps go through the factories that may choose the UOP container. Any other
    // provider, here textures, is built directly; its constructor takes the data path, then the
    // read-only flag, then the index path.
    if constexpr (std::is_same_v<Provider, TArtProvider>)
        return OpenArtFiles(ctx.clientFile(set.dataKey), ctx.clientFile(set.indexKey), readOnly);
    else if constexpr (std::is_same_v<Provider, TGumpProvider>)
        return OpenGumpFiles(ctx.clientFile(set.dataKey), ctx.clientFile(set.indexKey), readOnly);
    else
        return std::make_unique<Provider>(ctx.clientFile(set.dataKey), readOnly, ctx.clientFile(set.indexKey));
}

// The upper bound 0x7FFFFFFF / 12 = 178956970 keeps ID * 12, the offset of a 12-byte index record,
// within a signed 32-bit value (178956970 * 12 = 2147483640).
int entryId(const CliContext &ctx, int i)
{
    const qint64 id = ctx.number(i);
    if (id < 0 || id > 0x7FFFFFFF / 12)
        throw EMulError(QStringLiteral("entry ID %1 is out of range").arg(id));
    return int(id);
}

// Reports an index record; after a write it shows where the entry now lies, and lookup -1 marks it
// unused.
QJsonObject recordJson(int id, const TGenericIndex &e)
{
    return QJsonObject{{QStringLiteral("id"), id},
                       {QStringLiteral("lookup"), e.Lookup},
                       {QStringLiteral("size"), e.Size},
                       {QStringLiteral("extra"), e.Extra}};
}

// Checked before any block is read, so an export of an unused entry fails with the index file's
// name and the ID in decimal and hex, for example 4660 (0x1234).
void requireUsed(TIndexedMulProvider &p, const PictureSet &set, int id)
{
    if (!p.Exists(id))
        throw EMulError(QStringLiteral("%1: %2 entry %3 (0x%4) is unused")
                            .arg(p.Index()->name(), set.name)
                            .arg(id)
                            .arg(QString::number(id, 16).toUpper()));
}

// The suffix is compared without regard to case: "out.PNG" gives "png", which is returned as
// Latin-1 bytes for the writer's format argument. Any other suffix is a usage error.
QByteArray pictureFormat(const QString &path)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix != QStringLiteral("bmp") && suffix != QStringLiteral("png"))
        throw CliUsageError(QStringLiteral("\"%1\": pictures are written as .bmp or .png").arg(path));
    return suffix.toLatin1();
}

// Writes the decoded picture as 24-bit RGB; replaces OUT only when complete.
QJsonObject exportPicture(const QImage &graphic, int id, const QString &path)
{
    // The suffix is checked before the empty-picture check, so a wrong extension is reported
    // first.
    const QByteArray format = pictureFormat(path);
    if (graphic.isNull())
        throw EMulError(QStringLiteral("entry %1 has an empty picture; nothing to export").arg(id));
    PictureExport::WritePicture(graphic, path, QString::fromLatin1(format));
    return QJsonObject{
        {QStringLiteral("id"), id}, {QStringLiteral("width"), graphic.width()}, {QStringLiteral("height"), graphic.height()}};
}

QImage importPicture(const QString &path)
{
    // Held for the whole read and destroyed when importPicture returns.
    const CliQuietStderr quiet;
    return PictureImport::ReadPicture(path);
}

// Prints the used IDs of an index file.
int listSet(CliContext &ctx, const PictureSet &set)
{
    // The list commands take no positional arguments.
    ctx.requireArgs(0, 0);
    const QString path = ctx.clientFile(set.indexKey);
    QByteArray bytes;
    // Only art and gumps have a UOP alternative; textures always read their index file directly.
    if (&set == &kArt || &set == &kGump) {
        // A UOP client: the records of the container's index view.
        const QString uop = UopStandingInForPair(ctx.clientFile(set.dataKey), path, &set == &kArt ? TUopKind::Art : TUopKind::Gump);
        // An empty result means no container stands in for the pair. The temporary provider lives
        // only until the end of this statement.
        if (!uop.isEmpty())
            bytes = (&set == &kArt ? static_cast<std::unique_ptr<TIndexedMulProvider>>(openSet<TArtProvider>(ctx, set, false))
                                   : static_cast<std::unique_ptr<TIndexedMulProvider>>(openSet<TGumpProvider>(ctx, set, false)))
                        ->Index()
                        ->cachedBytes();
    }
    // Also reached when the UOP index view yields no bytes.
    if (bytes.isEmpty()) {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            throw EMulError(QStringLiteral("Cannot open file \"%1\": %2").arg(path, f.errorString()));
        bytes = f.readAll();
    }
    QJsonArray out;
    // Each record begins with a 4-byte little-endian lookup, and -1 marks an unused record. The ID
    // is offset / RecordSize, so with 12-byte records the record at offset 36 is ID 3. A trailing
    // partial record is still read if at least 4 bytes of it remain.
    for (qsizetype at = 0; at + 4 <= bytes.size(); at += TGenericIndex::RecordSize)
        if (qFromLittleEndian<qint32>(bytes.constData() + at) != -1)
            out.append(qint64(at / TGenericIndex::RecordSize));
    CliContext::print(out);
    return 0;
}

// ---- art

quint32 backgroundOption(const CliContext &ctx)
{
    // The default background is black.
    const QString text = ctx.value(QStringLiteral("--background"), QStringLiteral("000000"));
    bool ok = false;
    const uint v = text.toUInt(&ok, 16);
    // The length check also refuses short forms such as "FFF", which toUInt would accept.
    if (!ok || text.size() != 6)
        throw CliUsageError(QStringLiteral("--background takes RRGGBB in hexadecimal, not \"%1\"").arg(text));
    // RRGGBB as written to the RGB value 0x00BBGGRR the decoders take.
    return ((v >> 16) & 0xFF) | (v & 0xFF00) | ((v & 0xFF) << 16);
}

int artExport(CliContext &ctx)
{
    ctx.requireArgs(2, 2);
    const int id = entryId(ctx, 0);
    const bool flat = ctx.hasFlag(QStringLiteral("--flat"));
    // A hue number of 0 means no hue is applied.
    const qint64 hueNumber = ctx.numberOption(QStringLiteral("--hue"), 0);
    // A flat land picture has no hue path, so a hue given with --flat is a usage error.
    if (flat && hueNumber != 0)
        throw CliUsageError(QStringLiteral("--flat pictures take no hue"));
    if (ctx.hasFlag(QStringLiteral("--partial")) && hueNumber == 0)
        throw CliUsageError(QStringLiteral("--partial needs --hue"));
    const quint32 background = backgroundOption(ctx);

    // The provider is kept in this outer scope because hue points into it and must stay valid
    // until GetArt has run.
    std::unique_ptr<THueProvider> hues;
    const THue *hue = nullptr;
    if (hueNumber != 0) {
        hues = std::make_unique<THueProvider>(ctx.clientFile(QStringLiteral("HuesMul")), true);
        // Hue numbers on map items count from 1. The map wraps numbers past
        // the file's hues; a number given here must name one of them.
        hue = hueNumber > 0 && hueNumber <= hues->HueCount() ? hues->GetHue(int(hueNumber - 1)) : nullptr;
        if (!hue)
            throw EMulError(QStringLiteral("%1: there is no hue %2 (the file holds %3 hues)")
                                .arg(ctx.clientFile(QStringLiteral("HuesMul")))
                                .arg(hueNumber)
                                .arg(hues->HueCount()));
    }

    // The client files are only read here; the one file written is OUT.
    auto p = openSet<TArtProvider>(ctx, kArt, false);
    requireUsed(*p, kArt, id);
    // The flat path passes no background, hue or partial flag to the decoder.
    BlockPtr<TArt> art(flat ? p->GetFlatLandArt(id) : p->GetArt(id, background, hue, ctx.hasFlag(QStringLiteral("--partial"))));
    CliContext::print(exportPicture(art->Graphic, id, ctx.arg(1)));
    return 0;
}

int artImport(CliContext &ctx)
{
    ctx.requireArgs(2, 2);
    const int id = entryId(ctx, 0);
    // The picture is read and its size checked before the art files are opened for writing, so a
    // bad input file leaves them untouched.
    const QImage image = importPicture(ctx.arg(1));
    // IDs below StaticBase are land tiles, whose picture must be exactly LandSize square. Static
    // art accepts any size.
    if (id < TArt::StaticBase && image.size() != QSize(TArt::LandSize, TArt::LandSize))
        throw EMulError(QStringLiteral("Land art must be 44x44 in size!"));
    auto p = openSet<TArtProvider>(ctx, kArt, true);
    BlockPtr<TArt> art;
    // takeBlock also throws EMulError when the block has the wrong kind, so that case also ends in
    // a fresh entry.
    try {
        art = takeBlock<TArt>(p->GetBlock(id));
    } catch (const EMulError &e) {
        // A broken entry is what an import repairs: start from a new one.
        CliContext::warn(QStringLiteral("%1; it is replaced as a new entry").arg(e.message()));
        // The new entry's kind follows the ID's range, the same rule used for the size check
        // above.
        art.reset(new TArt(nullptr, nullptr, id < TArt::StaticBase ? atLand : atStatic));
        art->ID = id;
    }
    art->Graphic = image;
    // The provider then reads the index entry back, so the printed record shows where the picture
    // was stored.
    p->SetBlock(id, art.get());
    CliContext::print(recordJson(id, p->ReadIndexEntry(id)));
    return 0;
}

int artClear(CliContext &ctx)
{
    ctx.requireArgs(1, 1);
    const int id = entryId(ctx, 0);
    auto p = openSet<TArtProvider>(ctx, kArt, true);
    // A blank block has no picture, and storing it marks the entry unused. It lives on the stack
    // because it is never taken from a provider.
    TArt blank(nullptr, nullptr, id < TArt::StaticBase ? atLand : atStatic);
    blank.ID = id;
    p->SetBlock(id, &blank);
    CliContext::print(recordJson(id, p->ReadIndexEntry(id)));
    return 0;
}

// ---- gumps and textures

template <class Provider, class Block> int pictureExport(CliContext &ctx, const PictureSet &set)
{
    ctx.requireArgs(2, 2);
    const int id = entryId(ctx, 0);
    // The result is discarded; this call only refuses a bad extension before the files are opened.
    // exportPicture checks it again.
    pictureFormat(ctx.arg(1));
    auto p = openSet<Provider>(ctx, set, false);
    requireUsed(*p, set, id);
    BlockPtr<Block> block = takeBlock<Block>(p->GetBlock(id));
    CliContext::print(exportPicture(block->Graphic, id, ctx.arg(1)));
    return 0;
}

// Shared by import and clear for gumps and textures. The caller checks the argument count, and a
// null image clears the entry.
template <class Provider, class Block> int pictureStore(CliContext &ctx, const PictureSet &set, const QImage &image)
{
    const int id = entryId(ctx, 0);
    auto p = openSet<Provider>(ctx, set, true);
    BlockPtr<Block> block;
    try {
        block = takeBlock<Block>(p->GetBlock(id));
    } catch (const EMulError &e) {
        CliContext::warn(QStringLiteral("%1; it is replaced as a new entry").arg(e.message()));
        // An index record whose Lookup is -1 makes GetData build an empty block of the provider's
        // own type, without reading any data.
        TGenericIndex none;
        none.Lookup = -1;
        block = takeBlock<Block>(p->GetData(id, none));
    }
    block->Graphic = image;
    p->SetBlock(id, block.get());
    CliContext::print(recordJson(id, p->ReadIndexEntry(id)));
    return 0;
}

int gumpImport(CliContext &ctx)
{
    ctx.requireArgs(2, 2);
    // No size rule applies to gumps.
    return pictureStore<TGumpProvider, TGump>(ctx, kGump, importPicture(ctx.arg(1)));
}

int textureImport(CliContext &ctx)
{
    ctx.requireArgs(2, 2);
    const QImage image = importPicture(ctx.arg(1));
    // Any size other than these two is refused before the texture files are opened.
    if (image.size() != QSize(64, 64) && image.size() != QSize(128, 128))
        throw EMulError(QStringLiteral("Textures must either be 128x128 or 64x64 in size!"));
    return pictureStore<TTexmapProvider, TTexture>(ctx, kTexture, image);
}

// ---- tile data

QJsonObject tileJson(int id, const TTileData &tile)
{
    QJsonObject o{{QStringLiteral("id"), id}};
    // The dynamic type decides the kind; every record that is not land is treated as static.
    if (const auto *land = dynamic_cast<const TLandTileData *>(&tile)) {
        o.insert(QStringLiteral("kind"), QStringLiteral("land"));
        o.insert(QStringLiteral("flags"), UnsignedJson(land->Flags));
        o.insert(QStringLiteral("texture_id"), land->TextureID);
    } else {
        const auto &s = static_cast<const TStaticTileData &>(tile);
        o.insert(QStringLiteral("kind"), QStringLiteral("static"));
        o.insert(QStringLiteral("flags"), UnsignedJson(s.Flags));
        o.insert(QStringLiteral("weight"), s.Weight);
        o.insert(QStringLiteral("quality"), s.Quality);
        o.insert(QStringLiteral("unknown1"), s.Unknown1);
        o.insert(QStringLiteral("unknown2"), s.Unknown2);
        o.insert(QStringLiteral("quantity"), s.Quantity);
        o.insert(QStringLiteral("anim_id"), s.AnimID);
        o.insert(QStringLiteral("unknown3"), s.Unknown3);
        o.insert(QStringLiteral("hue"), s.Hue);
        o.insert(QStringLiteral("unknown4"), s.Unknown4);
        o.insert(QStringLiteral("height"), s.Height);
    }
    // The readable name is shown together with the exact stored bytes, so bytes after a NUL can
    // still be seen.
    o.insert(QStringLiteral("name"), QString::fromLatin1(tile.NameText()));
    // A name shorter than NameSize is padded with NUL bytes, so name_hex always has 2 * NameSize
    // digits. For example, "wall" gives 77616c6c followed by zeros.
    QByteArray stored = tile.TileName.left(TTileData::NameSize);
    stored.append(TTileData::NameSize - stored.size(), '\0');
    o.insert(QStringLiteral("name_hex"), QString::fromLatin1(stored.toHex()));
    return o;
}

int tileId(const CliContext &ctx, const TTileDataProvider &p)
{
    const qint64 id = ctx.number(0);
    // The bound comes from the record count of the opened file, and the message shows the highest
    // valid ID in decimal and in hex.
    if (id < 0 || id >= p.Count())
        throw EMulError(QStringLiteral("%1: tile data ID %2 is out of range 0..%3 (0x%4)")
                            .arg(ctx.clientFile(QStringLiteral("TiledataMul")))
                            .arg(id)
                            .arg(p.Count() - 1)
                            .arg(QString::number(p.Count() - 1, 16).toUpper()));
    return int(id);
}

int tiledataGet(CliContext &ctx)
{
    ctx.requireArgs(1, 1);
    // The ID is parsed once before the tile data file is opened, so a malformed ID is reported
    // first. tileId then parses it again against the record count.
    ctx.number(0);
    const auto p = OpenTileData(ctx, false);
    const int id = tileId(ctx, *p);
    // Through GetBlock, which refuses a record past the end of a short file.
    const BlockPtr<TTileData> tile = takeBlock<TTileData>(p->GetBlock(id));
    CliContext::print(tileJson(id, *tile));
    return 0;
}

// Flags: up to 32 bits in a classic file, 64 in a wide one.
void setFlags(TTileData &tile, const QString &text)
{
    QString t = text.trimmed();
    bool ok = false;
    quint64 v = 0;
    // Three forms are accepted: "0x10" and "$10" both give 16, and "16" is read as decimal. Empty
    // text, a sign or any other prefix leaves ok false.
    if (t.startsWith(QStringLiteral("0x"), Qt::CaseInsensitive))
        v = t.mid(2).toULongLong(&ok, 16);
    else if (t.startsWith(u'$'))
        v = t.mid(1).toULongLong(&ok, 16);
    else if (!t.isEmpty() && t.at(0).isDigit())
        v = t.toULongLong(&ok, 10);
    if (!ok)
        throw CliUsageError(QStringLiteral("flags takes a number, not \"%1\"").arg(text));
    // A wide file stores 64-bit flags, so it takes any value that fits in quint64.
    if (!tile.IsWide() && v > 0xFFFFFFFFull)
        throw CliUsageError(QStringLiteral("flags takes 0..4294967295 in a classic tile data file (32-bit flags), not %1").arg(v));
    tile.Flags = v;
}

// Sets one numeric field after checking that the value fits it.
template <class T> void setNumber(T &field, const QString &name, const QString &text)
{
    // The range runs from 0 to the maximum of the field's own type, so an 8-bit unsigned field
    // takes 0..255. Negative values are refused for every field.
    const qint64 v = CliContext::parseNumber(text);
    const qint64 max = qint64(std::numeric_limits<T>::max());
    if (v < 0 || v > max)
        throw CliUsageError(QStringLiteral("%1 takes 0..%2, not %3").arg(name).arg(max).arg(v));
    field = T(v);
}

void setTileField(TTileData &tile, const QString &name, const QString &value)
{
    if (name == QStringLiteral("flags"))
        return setFlags(tile, value);
    if (name == QStringLiteral("name")) {
        // The length is counted in Latin-1 bytes. The round trip through Latin-1 catches
        // characters that Latin-1 cannot hold, because they do not come back unchanged.
        if (value.toLatin1().size() > TTileData::NameSize || QString::fromLatin1(value.toLatin1()) != value)
            throw CliUsageError(QStringLiteral("name takes up to 20 characters of 8 bits, not \"%1\"").arg(value));
        // A shorter name is stored as it is; the padding is shown only by tileJson.
        tile.TileName = value.toLatin1();
        return;
    }
    if (name == QStringLiteral("name_hex")) {
        const QByteArray bytes = QByteArray::fromHex(value.toLatin1());
        // Re-encoding the bytes and comparing them with the lowercased input refuses any text that
        // is not pure hex digits, such as "4g" or an odd count like "abc". Uppercase digits are
        // still accepted.
        if (bytes.size() > TTileData::NameSize || bytes.toHex() != value.toLower().toLatin1())
            throw CliUsageError(QStringLiteral("name_hex takes up to 40 hexadecimal digits, not \"%1\"").arg(value));
        tile.TileName = bytes;
        return;
    }
    // Apart from flags and the name fields, a land record accepts only texture_id.
    if (auto *land = dynamic_cast<TLandTileData *>(&tile)) {
        if (name == QStringLiteral("texture_id")) {
            const qint64 v = CliContext::parseNumber(value);
            // Real land records hold texture IDs far above the 4096 textures.
            if (v < 0 || v > 0xFFFF)
                throw CliUsageError(QStringLiteral("texture_id takes 0..65535, not %1").arg(v));
            land->TextureID = quint16(v);
            return;
        }
        throw CliUsageError(QStringLiteral("land tile data has no field \"%1\"").arg(name));
    }
    auto &s = static_cast<TStaticTileData &>(tile);
    // The setters capture by reference and are called at once below, while name, value and s are
    // still alive. Field names are matched case-sensitively.
    const QMap<QString, std::function<void()>> fields = {
        {QStringLiteral("weight"), [&] { setNumber(s.Weight, name, value); }},
        {QStringLiteral("quality"), [&] { setNumber(s.Quality, name, value); }},
        {QStringLiteral("unknown1"), [&] { setNumber(s.Unknown1, name, value); }},
        {QStringLiteral("unknown2"), [&] { setNumber(s.Unknown2, name, value); }},
        {QStringLiteral("quantity"), [&] { setNumber(s.Quantity, name, value); }},
        {QStringLiteral("anim_id"), [&] { setNumber(s.AnimID, name, value); }},
        {QStringLiteral("unknown3"), [&] { setNumber(s.Unknown3, name, value); }},
        {QStringLiteral("hue"), [&] { setNumber(s.Hue, name, value); }},
        {QStringLiteral("unknown4"), [&] { setNumber(s.Unknown4, name, value); }},
        {QStringLiteral("height"), [&] { setNumber(s.Height, name, value); }},
    };
    if (!fields.contains(name))
        throw CliUsageError(QStringLiteral("static tile data has no field \"%1\"").arg(name));
    fields.value(name)();
}

int tiledataSet(CliContext &ctx)
{
    // At least one assignment is required, and there is no upper limit on how many.
    ctx.requireArgs(2);
    ctx.number(0);
    const auto provider = OpenTileData(ctx, true);
    TTileDataProvider &p = *provider;
    const int id = tileId(ctx, p);
    // Refused before any field is parsed: nothing may be written in a guessed layout.
    if (!p.LayoutDecided())
        throw EMulError(p.LayoutProblem());
    BlockPtr<TTileData> tile = takeBlock<TTileData>(p.GetBlock(id));
    // Every assignment is checked before the record is written.
    for (int i = 1; i < ctx.argCount(); ++i) {
        const QString a = ctx.arg(i);
        const qsizetype eq = a.indexOf(u'=');
        // An eq of 0 or less refuses both a missing '=' and an empty field name; an empty value is
        // passed on to the field's own check.
        if (eq <= 0)
            throw CliUsageError(QStringLiteral("expected FIELD=VALUE, not \"%1\"").arg(a));
        setTileField(*tile, a.left(eq), a.mid(eq + 1));
    }
    p.SetBlock(id, tile.get());
    // The record is read back through TileData after the write, so what is printed is what the
    // provider now holds.
    CliContext::print(tileJson(id, *p.TileData(id)));
    return 0;
}

// ---- hues and radar colours

int hueCount(CliContext &ctx)
{
    ctx.requireArgs(0, 0);
    THueProvider p(ctx.clientFile(QStringLiteral("HuesMul")), true);
    CliContext::print(p.HueCount());
    return 0;
}

int hueGet(CliContext &ctx)
{
    ctx.requireArgs(1, 1);
    const qint64 id = ctx.number(0);
    THueProvider p(ctx.clientFile(QStringLiteral("HuesMul")), true);
    // GetHue wraps past the last group, as the map's hue lookup does; a
    // query names one hue of the file.
    const THue *hue = id >= 0 && id < p.HueCount() ? p.GetHue(int(id)) : nullptr;
    if (!hue)
        throw EMulError(QStringLiteral("%1: there is no hue %2 (the file holds %3 hues)")
                            .arg(ctx.clientFile(QStringLiteral("HuesMul")))
                            .arg(id)
                            .arg(p.HueCount()));
    QJsonArray colors;
    for (quint16 c : hue->Colors)
        colors.append(c);
    // The name ends at the first NUL byte, or takes all the bytes when there is none.
    const QByteArray name = hue->HueName.left(hue->HueName.indexOf('\0') < 0 ? hue->HueName.size() : hue->HueName.indexOf('\0'));
    CliContext::print(QJsonObject{{QStringLiteral("id"), id},
                                  {QStringLiteral("colors"), colors},
                                  {QStringLiteral("info1"), hue->Info1},
                                  {QStringLiteral("info2"), hue->Info2},
                                  {QStringLiteral("name"), QString::fromLatin1(name)}});
    return 0;
}

int radarGet(CliContext &ctx)
{
    ctx.requireArgs(1, 1);
    const qint64 id = ctx.number(0);
    TRadarProvider p(ctx.clientFile(QStringLiteral("RadarColMul")), true);
    // Colours past the end of a short file read 0 up to the classic count;
    // beyond the count (or below 0) there is no colour to answer.
    if (id < 0 || id >= p.Count())
        throw EMulError(QStringLiteral("%1: there is no radar colour %2 (IDs 0 to %3)")
                            .arg(ctx.clientFile(QStringLiteral("RadarColMul")))
                            .arg(id)
                            .arg(p.Count() - 1));
    const quint16 color = p.GetColor(int(id));
    CliContext::print(QJsonObject{{QStringLiteral("id"), id}, {QStringLiteral("color"), color}});
    return 0;
}

// The printed objects' fields in their documented order.
QStringList fieldList(const char *names)
{
    // The list is split on single spaces, so the strings below must not contain double spaces.
    return QString::fromLatin1(names).split(u' ');
}
const QStringList kRecordFields = fieldList("id lookup size extra");
const QStringList kExportFields = fieldList("id width height");
// This is the union of the land and static keys; each printed record holds only the keys of its
// own kind.
const QStringList kTileFields =
    fieldList("id kind flags texture_id weight quality unknown1 unknown2 quantity anim_id unknown3 hue unknown4 height name name_hex");

// values lists the options that take a value and flags lists those that take none; both default to
// empty.
CliCommand command(const char *words, const char *usage, const char *help, bool writes, std::function<int(CliContext &)> run,
                   QStringList fields = {}, QStringList values = {}, QStringList flags = {})
{
    CliCommand c;
    c.words = QString::fromLatin1(words);
    c.usage = QString::fromLatin1(usage);
    c.help = QString::fromLatin1(help);
    c.valueOptions = std::move(values);
    c.flagOptions = std::move(flags);
    c.writes = writes;
    c.run = std::move(run);
    c.fields = std::move(fields);
    return c;
}

} // namespace

void registerPictureCommands(CliCommandList &commands)
{
    // writes stays false for the export commands because they only read client files. The OUT
    // argument at position 1 is named separately through writing.
    commands << command("art list", "", "prints the used art IDs", false, [](CliContext &c) { return listSet(c, kArt); })
             << command("art export", "ID OUT [--flat] [--hue N [--partial]] [--background RRGGBB]",
                        "writes art ID as a 24-bit BMP or PNG (N counts hues from 1; 0 is none)", false, artExport, kExportFields,
                        {QStringLiteral("--hue"), QStringLiteral("--background")}, {QStringLiteral("--flat"), QStringLiteral("--partial")})
                    .writing({1})
             << command("art import", "ID IN", "replaces the picture of art ID (land art must be 44x44)", true, artImport, kRecordFields)
             << command("art clear", "ID", "marks art ID unused", true, artClear, kRecordFields)
             << command("gump list", "", "prints the used gump IDs", false, [](CliContext &c) { return listSet(c, kGump); })
             << command(
                    "gump export", "ID OUT", "writes gump ID as a 24-bit BMP or PNG", false,
                    [](CliContext &c) { return pictureExport<TGumpProvider, TGump>(c, kGump); }, kExportFields)
                    .writing({1})
             << command("gump import", "ID IN", "replaces the picture of gump ID; the index keeps its size", true, gumpImport,
                        kRecordFields)
             << command(
                    "gump clear", "ID", "marks gump ID unused", true,
                    [](CliContext &c) {
                        // pictureStore does not check the argument count, so clear checks it here
                        // before storing a null image.
                        c.requireArgs(1, 1);
                        return pictureStore<TGumpProvider, TGump>(c, kGump, QImage());
                    },
                    kRecordFields)
             << command("texture list", "", "prints the used texture IDs", false, [](CliContext &c) { return listSet(c, kTexture); })
             << command(
                    "texture export", "ID OUT", "writes texture ID as a 24-bit BMP or PNG", false,
                    [](CliContext &c) { return pictureExport<TTexmapProvider, TTexture>(c, kTexture); }, kExportFields)
                    .writing({1})
             << command("texture import", "ID IN", "replaces the picture of texture ID (64x64 or 128x128)", true, textureImport,
                        kRecordFields)
             << command(
                    "texture clear", "ID", "marks texture ID unused", true,
                    [](CliContext &c) {
                        // Same pattern as gump clear: exactly one argument, then a null image
                        // stored through pictureStore.
                        c.requireArgs(1, 1);
                        return pictureStore<TTexmapProvider, TTexture>(c, kTexture, QImage());
                    },
                    kRecordFields)
             << command("tiledata get", "ID", "prints one tile data record (0..0x3FFF land, 0x4000.. static; 64-bit flags in a wide file)",
                        false, tiledataGet, kTileFields)
             << command("tiledata set", "ID FIELD=VALUE ...", "changes fields of one tile data record and writes it in place", true,
                        tiledataSet, kTileFields)
             << command("hue count", "", "prints the number of hues", false, hueCount)
             << command("hue get", "ID", "prints hue ID (counted from 0)", false, hueGet, fieldList("id colors info1 info2 name"))
             << command("radar get", "ID", "prints the radar colour of ID", false, radarGet, fieldList("id color"));
}
