// Writes the demo client: pictures, tile data, hues and radar colours, a facet, verdata, localization and multimap.
#include "UDemoClient.h"
#include "UArtProvider.h"
#include "UBinaryIO.h"
#include "UCreateMap.h"
#include "UDemoArt.h"
#include "UDemoWorld.h"
#include "UGraphicHelper.h"
#include "UGumpProvider.h"
#include "UHueProvider.h"
#include "ULandscape.h"
#include "ULocalization.h"
#include "UMulError.h"
#include "UMultiMap.h"
#include "URadarProvider.h"
#include "UTexmapProvider.h"
#include "UTileDataProvider.h"
#include "UUopPairs.h"
#include "UVerdataEntries.h"
#include "UWholeFile.h"

#include <QColor>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

namespace {

constexpr int MapCells = 512;
constexpr int HueCount = 3000;
// Index files cover every ID the browsers scan, as the client's own do.
constexpr int ArtRecords = 0x8000;
constexpr int WideArtRecords = 0x14000;
// Where the wide demo's twins of the static tiles are numbered.
constexpr int TwinOffset = 0x8000;
constexpr int GumpRecords = 0x10000;
constexpr int TextureRecords = 0x1000;

// Index records the way client files mark an ID without entry: all bits set.
QByteArray unusedIndex(int records)
{
    return QByteArray(qsizetype(records) * 12, char(0xFF));
}

struct TPair
{
    TMemoryStream data;
    TMemoryStream index;
};

class TDemoWriter
{
public:
    TDemoWriter(const QString &directory, const TDemoClientOptions &options)
        : m_dir(directory)
        , m_options(options)
        , m_radarColors(size_t(options.Wide ? WideArtRecords : TRadarProvider::ColorCount), 0)
    {
    }

    TDemoClientSummary run();

private:
    void writeFiles();
    void pictures();
    void gumpsAndTextures();
    void tileData();
    void hues();
    void facet();
    void verdata(const QString &path);
    QList<TLocalizationEntry> localization() const;
    QString path(const QString &name) const { return QDir(m_dir).filePath(name); }
    // Moves art, gumps and the map from the files just written into containers.
    void packUop();

    // The static tile numbers the demo draws: the catalogue's, and in a wide
    // client their twins as well.
    std::vector<std::pair<int, const TDemoStaticTile *>> staticNumbers() const;

    QString m_dir;
    TDemoClientOptions m_options;
    TDemoCatalogue m_catalogue;
    TPair m_art, m_gumps, m_textures;
    TMemoryStream m_tileData, m_hues, m_radar, m_map, m_staIdx, m_statics;
    std::vector<quint16> m_radarColors;
    TDemoWorld m_world;
    TDemoClientSummary m_summary;
};

std::vector<std::pair<int, const TDemoStaticTile *>> TDemoWriter::staticNumbers() const
{
    std::vector<std::pair<int, const TDemoStaticTile *>> out;
    for (const TDemoStaticTile &tile : m_catalogue.statics())
        out.emplace_back(tile.number, &tile);
    if (m_options.Wide)
        for (const TDemoStaticTile &tile : m_catalogue.statics())
            out.emplace_back(tile.number + TwinOffset, &tile);
    return out;
}

void TDemoWriter::pictures()
{
    m_art.index.bytes() = unusedIndex(m_options.Wide ? WideArtRecords : ArtRecords);
    TArtProvider art(&m_art.data, false, &m_art.index);
    for (const TDemoLandTile &tile : m_catalogue.land()) {
        TArt block(nullptr, nullptr, atLand);
        block.ID = tile.id;
        block.Graphic = DemoArt::drawLand(tile);
        art.SetBlock(tile.id, &block);
        m_radarColors[size_t(tile.id)] = DemoArt::landRadarColor(block.Graphic);
    }
    for (const auto &[number, tile] : staticNumbers()) {
        const int id = TArt::StaticBase + number;
        TArt block(nullptr, nullptr, atStatic);
        block.ID = id;
        block.Graphic = DemoArt::drawStatic(*tile);
        art.SetBlock(id, &block);
        m_radarColors[size_t(id)] = DemoArt::staticRadarColor(block.Graphic);
    }
    m_summary.landTiles = int(m_catalogue.land().size());
    m_summary.staticTiles = int(staticNumbers().size());

    QByteArray radar;
    TByteWriter out(radar);
    for (quint16 c : m_radarColors)
        out.u16(c);
    m_radar.bytes() = radar;
}

void TDemoWriter::gumpsAndTextures()
{
    m_gumps.index.bytes() = unusedIndex(GumpRecords);
    TGumpProvider gumps(&m_gumps.data, false, &m_gumps.index);
    const std::vector<TDemoGump> pictures = DemoArt::drawGumps();
    for (const TDemoGump &g : pictures) {
        TGump block(g.picture.height(), g.picture.width());
        block.ID = g.id;
        block.Graphic = g.picture;
        gumps.SetBlock(g.id, &block);
    }
    m_summary.gumps = int(pictures.size());

    m_textures.index.bytes() = unusedIndex(TextureRecords);
    TTexmapProvider textures(&m_textures.data, false, &m_textures.index);
    for (const TDemoTexture &t : m_catalogue.textures()) {
        TTexture block(TTexture::ExtraForSide(t.side));
        block.ID = t.id;
        block.Graphic = DemoArt::drawTexture(t);
        textures.SetBlock(t.id, &block);
    }
    m_summary.textures = int(m_catalogue.textures().size());
}

void TDemoWriter::tileData()
{
    // Full size from the start, so every record exists; group headers stay 0.
    const TTileDataLayout layout = m_options.Wide ? TTileDataLayout::Wide : TTileDataLayout::Classic;
    m_tileData.bytes() = QByteArray(m_options.Wide ? TTileDataProvider::WideFileSize : TTileDataProvider::FileSize, '\0');
    TTileDataProvider provider(&m_tileData, false);
    for (const TDemoLandTile &tile : m_catalogue.land()) {
        TLandTileData record(layout);
        record.ID = tile.id;
        record.Flags = tile.flags;
        record.TextureID = tile.texture;
        record.TileName = tile.name;
        provider.SetBlock(tile.id, &record);
    }
    for (const auto &[number, tile] : staticNumbers()) {
        TStaticTileData record(layout);
        record.ID = TTileDataProvider::LandCount + number;
        record.Flags = tile->flags;
        // The twins show flags above bit 31.
        if (number >= TwinOffset)
            record.Flags |= TileDataFlag::ArtUsed;
        record.Weight = tile->weight;
        record.Height = tile->height;
        record.Quantity = tile->weight < 255 ? 1 : 0;
        record.TileName = tile->name;
        provider.SetBlock(record.ID, &record);
    }
}

void TDemoWriter::hues()
{
    struct TFamily
    {
        const char *name;
        int angle;
    };
    static const TFamily families[] = {{"red", 0},    {"orange", 30}, {"yellow", 55}, {"lime", 90},    {"green", 120},  {"teal", 160},
                                       {"cyan", 185}, {"azure", 210}, {"blue", 235},  {"violet", 270}, {"purple", 295}, {"magenta", 320}};
    constexpr int perFamily = HueCount / 12;
    THueProvider provider(&m_hues, false);
    // In ID order: the provider appends a group when a hue's group is new.
    for (int id = 0; id < HueCount; ++id) {
        const TFamily &f = families[id / perFamily];
        const int j = id % perFamily;
        const QColor base = QColor::fromHsv(f.angle, 255 - (j % 10) * 22, 255 - (j / 10) * 6);
        THue hue;
        hue.ID = id;
        // A ramp from near black through the family colour to near white,
        // indexed by a pixel's brightness when the hue is applied.
        for (int k = 0; k < 32; ++k) {
            const double t = k / 31.0;
            const auto channel = [&](int v) {
                const double c = t < 0.5 ? 16 + (v - 16) * (t / 0.5) : v + (240 - v) * ((t - 0.5) / 0.5);
                return int(c);
            };
            hue.Colors[size_t(k)] = RGBToColor15(QRgbToRGB(qRgb(channel(base.red()), channel(base.green()), channel(base.blue()))));
        }
        hue.Info1 = hue.Colors[0];
        hue.Info2 = hue.Colors[31];
        hue.HueName = QByteArray(f.name) + ' ' + QByteArray::number(j + 1);
        provider.SetBlock(id, &hue);
    }
    m_summary.hues = provider.HueCount();
}

void TDemoWriter::facet()
{
    m_world = BuildDemoWorld(m_catalogue, MapCells, MapCells);

    // The generator writes the files with the altitudes; the landscape then
    // paints the terrain and places the statics, as the map editor would.
    QTemporaryDir scratch;
    if (!scratch.isValid())
        throw EMulError(QStringLiteral("demo client: cannot create a temporary folder: %1").arg(scratch.errorString()));
    TCreateMapOptions options;
    options.Directory = scratch.path();
    options.Width = MapCells;
    options.Height = MapCells;
    options.HeightMap = m_world.heightMap();
    options.Seed = 1;
    const TCreateMapFiles files = GenerateMap(options);
    const auto load = [](const QString &name, TMemoryStream &into) {
        QFile f(name);
        if (!f.open(QIODevice::ReadOnly))
            throw EMulError(QStringLiteral("Cannot open file \"%1\": %2").arg(name, f.errorString()));
        into.bytes() = f.readAll();
    };
    load(files.Map, m_map);
    load(files.StaIdx, m_staIdx);
    load(files.Statics, m_statics);

    TTileDataProvider tileData(&m_tileData, true);
    TRadarProvider radar(&m_radar, true);
    const std::unique_ptr<TLandscapeTiles> tiles = MakeProviderTiles(&tileData, &radar);
    TLandscape landscape(&m_map, MapCells / 8, MapCells / 8, tiles.get(), &m_staIdx, &m_statics);
    // Statics grouped by block column, keeping their placement order within one.
    std::vector<const TDemoStatic *> byColumn;
    for (const TDemoStatic &s : m_world.statics)
        byColumn.push_back(&s);
    std::stable_sort(byColumn.begin(), byColumn.end(), [](const TDemoStatic *a, const TDemoStatic *b) { return a->x / 8 < b->x / 8; });
    auto next = byColumn.begin();
    // Saved one block column at a time, so that only one column of changed
    // blocks is held in memory.
    for (int bx = 0; bx < MapCells / 8; ++bx) {
        for (int y = 0; y < MapCells; ++y)
            for (int x = bx * 8; x < bx * 8 + 8; ++x) {
                const size_t i = size_t(y) * MapCells + size_t(x);
                TMapCell *cell = landscape.GetMapCell(x, y);
                cell->SetTileID(m_world.tile[i]);
                cell->SetZ(m_world.z[i]);
            }
        for (; next != byColumn.end() && (*next)->x / 8 == bx; ++next) {
            const TDemoStatic &s = **next;
            // In a wide client every third static is drawn with its twin.
            const bool twin = m_options.Wide && (next - byColumn.begin()) % 3 == 0;
            auto item = std::make_unique<TStaticItem>(quint16(s.tile + (twin ? TwinOffset : 0)), s.x, s.y, s.z, s.hue);
            if (landscape.AddStatic(item.get()))
                item.release();
        }
        landscape.Save();
    }
    m_summary.mapWidth = MapCells;
    m_summary.mapHeight = MapCells;
    m_summary.mapStatics = int(m_world.statics.size());
}

// A seasonal patch: autumn colours for a grass tile, a tree, its texture and
// the accept button, and tile data names to match.
void TDemoWriter::verdata(const QString &target)
{
    TArtProvider art(&m_art.data, true, &m_art.index);
    TGumpProvider gumps(&m_gumps.data, true, &m_gumps.index);
    TTexmapProvider textures(&m_textures.data, true, &m_textures.index);
    TTileDataProvider tileData(&m_tileData, true);
    const int grass = m_catalogue.landOf(TDemoTerrain::Grass).front();
    const int oak = TArt::StaticBase + m_catalogue.staticsOf(TDemoShape::Tree, 0).front();

    TVerdataEntryList list;
    const auto take = [&](TIndexedMulProvider &provider, int id, auto recolour) {
        TSelectedItem item;
        item.ID = id;
        provider.GetBlockEx(id, item.Block, item.Index);
        item.Block->ClearEvents();
        recolour(item.Block);
        list.AddSelectedItem(item);
    };
    take(art, grass, [](TMulBlock *b) { static_cast<TArt *>(b)->Graphic = DemoArt::autumn(static_cast<TArt *>(b)->Graphic); });
    take(art, oak, [](TMulBlock *b) { static_cast<TArt *>(b)->Graphic = DemoArt::autumn(static_cast<TArt *>(b)->Graphic); });
    take(textures, TDemoCatalogue::textureFor(TDemoTerrain::Grass, 0),
         [](TMulBlock *b) { static_cast<TTexture *>(b)->Graphic = DemoArt::autumn(static_cast<TTexture *>(b)->Graphic); });
    take(gumps, 0x20, [](TMulBlock *b) { static_cast<TGump *>(b)->Graphic = DemoArt::autumn(static_cast<TGump *>(b)->Graphic); });
    // Verdata carries classic tile data records only.
    const auto renamed = m_options.Wide ? std::vector<std::pair<int, const char *>>{}
                                        : std::vector<std::pair<int, const char *>>{{grass, "autumn grass"}, {oak, "autumn oak"}};
    for (const auto &[id, name] : renamed) {
        TSelectedItem item;
        item.ID = id;
        item.Block = tileData.GetBlock(id);
        item.Block->ClearEvents();
        static_cast<TTileData *>(item.Block)->TileName = name;
        list.AddSelectedItem(item);
    }
    list.Save(target);
    m_summary.verdataEntries = list.Count();
}

QList<TLocalizationEntry> TDemoWriter::localization() const
{
    QList<TLocalizationEntry> entries;
    const char *const messages[] = {
        "Welcome to Tessarine's demo island.", "You see nothing special.", "The water is too deep to wade through.", "This door is locked.",
        "~1_NAME~ has ~2_COUNT~ gold coins.",
    };
    int number = 500000;
    for (const char *m : messages)
        entries.append(TLocalizationEntry(number++, 0, QString::fromUtf8(m)));
    // Texts beyond ASCII, so the file carries real UTF-8.
    entries.append(TLocalizationEntry(number++, 0, QStringLiteral("Ça fait plaisir de vous voir !")));
    entries.append(TLocalizationEntry(number++, 1, QStringLiteral("Willkommen – schön, dass du da bist.")));
    // Item names, numbered after their static tile as clients number them.
    for (const TDemoStaticTile &tile : m_catalogue.statics())
        entries.append(TLocalizationEntry(1020000 + tile.number, 0, QString::fromLatin1(tile.name)));
    return entries;
}

void TDemoWriter::packUop()
{
    struct TPacked
    {
        const char *index;
        const char *data;
        const char *uop;
        TUopKind kind;
    };
    const TPacked packed[] = {{"artidx.mul", "art.mul", "artLegacyMUL.uop", TUopKind::Art},
                              {"gumpidx.mul", "gumpart.mul", "gumpartLegacyMUL.uop", TUopKind::Gump},
                              {nullptr, "map0.mul", "map0LegacyMUL.uop", TUopKind::Map}};
    for (const TPacked &p : packed) {
        const QString index = p.index ? path(QLatin1String(p.index)) : QString();
        PackUop(index, path(QLatin1String(p.data)), path(QLatin1String(p.uop)), p.kind, 0);
        for (const char *name : {p.index, p.data}) {
            if (!name)
                continue;
            QFile::remove(path(QLatin1String(name)));
            m_summary.files.removeAll(QLatin1String(name));
        }
        m_summary.files << QLatin1String(p.uop);
    }
}

// The outermost folder of `dir` that does not exist yet; empty when it exists.
QString firstMissingFolder(const QString &dir)
{
    QString missing;
    for (QDir d(QDir(dir).absolutePath()); !d.exists();) {
        missing = d.absolutePath();
        if (!d.cdUp())
            break;
    }
    return missing;
}

TDemoClientSummary TDemoWriter::run()
{
    const QString madeHere = firstMissingFolder(m_dir);
    if (!QDir().mkpath(m_dir))
        throw EMulError(QStringLiteral("Cannot create the folder \"%1\"").arg(m_dir));
    const QString target = m_dir;
    m_summary.directory = QDir(m_dir).absolutePath();
    // A failed run leaves the folder as it found it: the files are written
    // into a scratch folder inside it (one file system, so moving is a
    // rename) and moved into place only when every one is complete; a
    // folder made for the run is removed again.
    try {
        QTemporaryDir staging(QDir(target).filePath(QStringLiteral(".demo-XXXXXX")));
        if (!staging.isValid())
            throw EMulError(QStringLiteral("Cannot create a folder in \"%1\": %2").arg(target, staging.errorString()));
        m_dir = staging.path();
        writeFiles();
        m_dir = target;
        for (const QString &name : std::as_const(m_summary.files)) {
            const QByteArray from = QFile::encodeName(QDir(staging.path()).filePath(name));
            const QByteArray to = QFile::encodeName(path(name));
            if (::rename(from.constData(), to.constData()) != 0)
                throw EMulError(
                    QStringLiteral("Cannot write file \"%1\": %2").arg(path(name), QString::fromLocal8Bit(std::strerror(errno))));
        }
        // The containers stand in for these; an older run's copies would
        // make the folder look like a client holding both.
        if (m_options.Uop)
            for (const char *name : {"art.mul", "artidx.mul", "gumpart.mul", "gumpidx.mul", "map0.mul"})
                QFile::remove(path(QLatin1String(name)));
    } catch (...) {
        m_dir = target;
        if (!madeHere.isEmpty())
            QDir(madeHere).removeRecursively();
        throw;
    }
    return m_summary;
}

void TDemoWriter::writeFiles()
{
    pictures();
    gumpsAndTextures();
    tileData();
    hues();
    facet();
    const QList<TLocalizationEntry> messages = localization();
    TMultiMap chart;
    chart.setBitmap(m_world.chart());

    // Everything is built; now the files, each replaced whole.
    const std::pair<const char *, const TMemoryStream *> outputs[] = {
        {"art.mul", &m_art.data},          {"artidx.mul", &m_art.index},
        {"gumpart.mul", &m_gumps.data},    {"gumpidx.mul", &m_gumps.index},
        {"texmaps.mul", &m_textures.data}, {"texidx.mul", &m_textures.index},
        {"tiledata.mul", &m_tileData},     {"hues.mul", &m_hues},
        {"radarcol.mul", &m_radar},        {"map0.mul", &m_map},
        {"staidx0.mul", &m_staIdx},        {"statics0.mul", &m_statics},
    };
    for (const auto &[name, stream] : outputs) {
        writeWholeFile(path(QLatin1String(name)), stream->bytes());
        m_summary.files << QLatin1String(name);
    }
    verdata(path(QStringLiteral("verdata.mul")));
    m_summary.files << QStringLiteral("verdata.mul");
    if (m_options.Uop)
        packUop();
    saveLocalizationFile(path(QStringLiteral("cliloc.enu")), messages);
    m_summary.files << QStringLiteral("cliloc.enu");
    m_summary.clilocEntries = int(messages.size());
    chart.saveToFile(path(QStringLiteral("multimap.rle")));
    m_summary.files << QStringLiteral("multimap.rle");
}

} // namespace

TDemoClientSummary WriteDemoClient(const QString &directory, const TDemoClientOptions &options)
{
    return TDemoWriter(directory, options).run();
}
