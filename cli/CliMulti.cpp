// tessarine-cli multi: listing, reading, CSV export and import, and pictures of multis.
#include "CliContext.h"
#include "CliTileData.h"
#include "UArtProvider.h"
#include "UHueProvider.h"
#include "UImageCanvas.h"
#include "ULandTextureManager.h"
#include "ULandscape.h"
#include "UMulError.h"
#include "UMulManager.h"
#include "UMulti.h"
#include "UMultiRenderer.h"
#include "UMultiText.h"
#include "UPictureExport.h"
#include "UTileImages.h"
#include "UUopProviders.h"
#include "UWholeFile.h"

#include <QFile>
#include <QFileInfo>
#include <limits>
#include <memory>

namespace {

using MultiPtr = std::unique_ptr<TMulti, TBlockReleaser>;

// The picture of a multi is made in memory; one side beyond this is a
// damaged entry rather than a building.
constexpr int MaxPictureSide = 16384;

QString dataFile(const CliContext &ctx)
{
    return ctx.clientFile(QStringLiteral("MultiMul"));
}

QString indexFile(const CliContext &ctx)
{
    return ctx.clientFile(QStringLiteral("MultiIdxMul"));
}

// The record size the tile data layout implies: 16 for a newer client's
// tile data, 12 for a classic one or when there is no tile data to ask.
int tileDataRecordSize(const CliContext &ctx)
{
    // A layout stated on the command line wins. Otherwise a client file key that cannot be
    // resolved, or a path that is not a file, both fall back to 12. Only an existing tile data
    // file has its layout detected from its size.
    const std::optional<TTileDataLayout> stated = StatedTileDataLayout(ctx);
    if (stated)
        return *stated == TTileDataLayout::Wide ? 16 : 12;
    QString path;
    try {
        path = ctx.clientFile(QStringLiteral("TiledataMul"));
    } catch (const CliUsageError &) {
        return 12;
    }
    const QFileInfo info(path);
    if (!info.isFile())
        return 12;
    const TTileDataShape shape = TTileDataProvider::DetectLayout(info.size(), std::nullopt, path);
    return shape.Layout == TTileDataLayout::Wide ? 16 : 12;
}

std::optional<int> statedRecordSize(const CliContext &ctx)
{
    // An empty multiLayout means no record size was stated, and the provider decides on its own.
    if (ctx.multiLayout.isEmpty())
        return std::nullopt;
    return ctx.multiLayout.toInt();
}

std::unique_ptr<TMultiProvider> openMultis(const CliContext &ctx, bool write)
{
    const QString index = indexFile(ctx);
    const QString data = dataFile(ctx);
    // Both files are tested before the provider is built, so a missing file gives a plain "no such
    // file" error.
    for (const QString &path : {index, data})
        if (!QFileInfo(path).isFile())
            throw EMulError(QStringLiteral("Cannot open file \"%1\": no such file").arg(path));
    // When write is false the second argument is always true. When write is true it follows
    // ctx.readOnly.
    auto p = std::make_unique<TMultiProvider>(data, write ? ctx.readOnly : true, index, statedRecordSize(ctx), tileDataRecordSize(ctx));
    // A layout warning is reported but does not stop the command.
    if (!p->LayoutWarning().isEmpty())
        CliContext::warn(p->LayoutWarning());
    return p;
}

int multiId(const CliContext &ctx)
{
    const qint64 id = ctx.number(0);
    // The upper bound keeps (id + 1) x RecordSize within qint32, so the index offset of the last
    // allowed id still fits.
    if (id < 0 || id > std::numeric_limits<qint32>::max() / TGenericIndex::RecordSize - 1)
        throw CliUsageError(QStringLiteral("multi %1 is out of range").arg(id));
    return int(id);
}

// A used entry, read; its damage (a partial record, components far out) is a warning.
MultiPtr usedMulti(const CliContext &ctx, TMultiProvider &p, int id)
{
    // An unused id is an error, with the id shown in decimal and hex, for example "multi 16
    // (0x10)".
    if (!p.Exists(id))
        throw EMulError(QStringLiteral("%1: multi %2 (0x%3) is unused").arg(indexFile(ctx)).arg(id).arg(id, 0, 16));
    // MultiPtr releases the block through TBlockReleaser when it goes out of scope.
    MultiPtr multi(p.GetMulti(id));
    if (!multi->Warning.isEmpty())
        CliContext::warn(multi->Warning);
    return multi;
}

QJsonArray sizeJson(const TMultiBounds &b)
{
    return QJsonArray{b.Width(), b.Height()};
}

QJsonObject summaryJson(int id, int components, const TMultiBounds &bounds)
{
    return QJsonObject{{QStringLiteral("id"), id}, {QStringLiteral("components"), components}, {QStringLiteral("size"), sizeJson(bounds)}};
}

int multiList(CliContext &ctx)
{
    ctx.requireArgs(0, 0);
    auto p = openMultis(ctx, false);
    QJsonArray out;
    for (const TMultiSummary &s : p->Summaries()) {
        // Warnings are passed on for every summary, even for entries that are then skipped as
        // unreadable.
        if (!s.Warning.isEmpty())
            CliContext::warn(s.Warning);
        // An entry pointing outside the file has nothing to list.
        if (!s.Readable)
            continue;
        out.append(summaryJson(s.ID, s.Components, s.Bounds));
    }
    CliContext::print(out);
    return 0;
}

int multiGet(CliContext &ctx)
{
    ctx.requireArgs(1, 1);
    const int id = multiId(ctx);
    auto p = openMultis(ctx, false);
    MultiPtr multi = usedMulti(ctx, *p, id);
    // Only 16-byte records carry the extra field, so "extra" appears in the JSON only for them.
    const bool extra = multi->RecordSize() == 16;
    QJsonArray components;
    for (const TMultiComponent &c : multi->Components) {
        QJsonObject o{{QStringLiteral("tile"), c.Tile},
                      {QStringLiteral("x"), c.X},
                      {QStringLiteral("y"), c.Y},
                      {QStringLiteral("z"), c.Z},
                      {QStringLiteral("flags"), qint64(c.Flags)}};
        if (extra)
            o.insert(QStringLiteral("extra"), qint64(c.Extra));
        components.append(o);
    }
    CliContext::print(QJsonObject{
        {QStringLiteral("id"), id}, {QStringLiteral("record_size"), multi->RecordSize()}, {QStringLiteral("components"), components}});
    return 0;
}

int multiExport(CliContext &ctx)
{
    ctx.requireArgs(2, 2);
    const int id = multiId(ctx);
    auto p = openMultis(ctx, false);
    MultiPtr multi = usedMulti(ctx, *p, id);
    // The CSV gains the extra column only for 16-byte records, matching multi get.
    writeWholeFile(ctx.arg(1), WriteMultiCsv(multi->Components, multi->RecordSize() == 16));
    CliContext::print(summaryJson(id, int(multi->Components.size()), multi->Bounds()));
    return 0;
}

int multiImport(CliContext &ctx)
{
    ctx.requireArgs(2, 2);
    const int id = multiId(ctx);
    const QString path = ctx.arg(1);
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly))
        throw EMulError(QStringLiteral("Cannot open file \"%1\": %2").arg(path, in.errorString()));
    // The CSV file is read and checked completely before any client file is touched.
    bool hasExtra = false;
    // hasExtra reports whether the CSV carried an extra column. It is used below when the target
    // file has 12-byte records.
    std::vector<TMultiComponent> components = ReadMultiCsv(in.readAll(), path, &hasExtra);

    auto p = openMultis(ctx, true);
    if (p->RecordSize() == 12 && hasExtra) {
        for (std::size_t i = 0; i < components.size(); ++i)
            if (components[i].Extra != 0)
                throw EMulError(QStringLiteral("%1: line %2: extra %3 cannot be kept: %4 holds 12-byte records without it")
                                    .arg(path)
                                    .arg(i + 2)
                                    .arg(components[i].Extra)
                                    .arg(dataFile(ctx)));
    }
    // The new multi takes the record size of the opened file, not of the CSV.
    TMulti multi(p->RecordSize());
    multi.ID = id;
    multi.SetComponents(std::move(components));
    // SetBlock is reached only after the CSV and the extras have passed every check.
    p->SetBlock(id, &multi);
    CliContext::print(summaryJson(id, int(multi.Components.size()), multi.Bounds()));
    return 0;
}

int multiRender(CliContext &ctx)
{
    ctx.requireArgs(2, 2);
    const int id = multiId(ctx);
    const QString out = ctx.arg(1);
    // The format is checked before any client file is opened, so a wrong extension fails at once.
    const QString format = PictureExport::FormatOf(out);
    if (format.isEmpty())
        throw CliUsageError(QStringLiteral("%1: the picture's name must end in .png or .bmp").arg(out));

    auto multis = openMultis(ctx, false);
    MultiPtr multi = usedMulti(ctx, *multis, id);

    TMulManager manager;
    manager.SetArtProvider(
        OpenArtFiles(ctx.clientFile(QStringLiteral("ArtMul")), ctx.clientFile(QStringLiteral("ArtIdxMul")), true).release());
    manager.SetTileDataProvider(OpenTileData(ctx, false).release());
    // Hues are not needed to draw a multi as stored; a missing hue file is no failure.
    const QString hues = ctx.clientFile(QStringLiteral("HuesMul"));
    if (QFileInfo(hues).isFile())
        manager.SetHueProvider(new THueProvider(hues, true));
    // MakeProviderImages takes the address of a pointer to the manager. managerPtr is declared
    // before images, so it outlives them.
    TMulManager *managerPtr = &manager;
    std::unique_ptr<ITileImages> images = MakeProviderImages(&managerPtr);
    std::unique_ptr<TLandscapeTiles> tiles = MakeProviderTiles(manager.TileDataProvider(), nullptr);

    // The map view clears to black; so does the picture.
    TImageCanvas canvas(QSize(1, 1), Qt::black);
    TLandTextureManager textures(&canvas, images.get());
    TMultiRenderer renderer(canvas, textures, *images, *tiles);
    renderer.SetComponents(multi->Components);
    TMultiViewState view;
    const QRect extent = renderer.Extent(view);
    // An empty extent means no component produced a picture, and an empty picture file cannot be
    // written.
    if (extent.isEmpty())
        throw EMulError(
            QStringLiteral("%1: multi %2 (0x%3) has no component with a picture to draw").arg(dataFile(ctx)).arg(id).arg(id, 0, 16));
    // The size is checked before Resize, so a damaged entry with far-out components fails before a
    // huge canvas is allocated.
    if (extent.width() > MaxPictureSide || extent.height() > MaxPictureSide)
        throw EMulError(QStringLiteral("%1: multi %2 (0x%3) would draw a picture of %4 x %5 pixels, more than %6 on a side")
                            .arg(dataFile(ctx))
                            .arg(id)
                            .arg(id, 0, 16)
                            .arg(extent.width())
                            .arg(extent.height())
                            .arg(MaxPictureSide));
    canvas.Resize(extent.size());
    // The origin moves the extent's top-left corner to (0, 0). An extent starting at (-44, -120)
    // gives an origin of (44, 120).
    view.Origin = -extent.topLeft();
    renderer.Render(view);
    PictureExport::WritePicture(canvas.Image(), out, format);
    CliContext::print(QJsonObject{{QStringLiteral("id"), id},
                                  {QStringLiteral("width"), extent.width()},
                                  {QStringLiteral("height"), extent.height()},
                                  {QStringLiteral("drawn"), int(renderer.Sprites().size())}});
    return 0;
}

// Builds a CliCommand from Latin-1 texts and leaves all other members at their defaults.
CliCommand command(const char *words, const char *usage, const char *help, bool writes, std::function<int(CliContext &)> run,
                   QStringList fields)
{
    CliCommand c;
    c.words = QString::fromLatin1(words);
    c.usage = QString::fromLatin1(usage);
    c.help = QString::fromLatin1(help);
    c.writes = writes;
    c.run = std::move(run);
    c.fields = std::move(fields);
    return c;
}

} // namespace

void registerMultiCommands(CliCommandList &commands)
{
    // The field lists are space-separated words split into a QStringList. Export and import print
    // the same summary fields as list.
    const QStringList listFields = QString::fromLatin1("id components size").split(u' ');
    const QStringList getFields = QString::fromLatin1("id record_size components tile x y z flags extra").split(u' ');
    const QStringList renderFields = QString::fromLatin1("id width height drawn").split(u' ');
    commands << command("multi list", "", "prints the used multis: ID, component count and size in cells", false, multiList, listFields)
             << command("multi get", "ID", "prints the components of multi ID in stored order", false, multiGet, getFields)
             << command("multi export", "ID OUT.csv", "writes the components of multi ID as CSV (tile,x,y,z,flags[,extra])", false,
                        multiExport, listFields)
                    .writing({1})
             << command("multi import", "ID IN.csv", "stores the components of a CSV file as multi ID", true, multiImport, listFields)
                    .writing({}, {1})
             << command("multi render", "ID OUT", "draws multi ID as the map view draws statics into a PNG or BMP picture", false,
                        multiRender, renderFields)
                    .writing({1});
}
