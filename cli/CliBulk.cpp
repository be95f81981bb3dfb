// tessarine-cli bulk work: importing folders and lists of pictures, free IDs, tile data as CSV.
#include "CliContext.h"
#include "CliTileData.h"
#include "UArtProvider.h"
#include "UGumpProvider.h"
#include "UMassImport.h"
#include "UMulError.h"
#include "UTexmapProvider.h"
#include "UTileDataCsv.h"
#include "UUopProviders.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <memory>

namespace {

using MassImport::TKind;

// One picture kind of the bulk commands: its command word, import kind and the client-file keys of
// its data and index files.
struct TBulkSet
{
    const char *kind;
    TKind type;
    const char16_t *dataKey;
    const char16_t *indexKey;
};

const TBulkSet kArt{"art", TKind::Art, u"ArtMul", u"ArtIdxMul"};
const TBulkSet kGump{"gump", TKind::Gump, u"GumpArtMul", u"GumpIdxMul"};
const TBulkSet kTexture{"texture", TKind::Texture, u"TexMapsMul", u"TexIdxMul"};

// Art and gumps follow the client directory rule: the pair, else the UOP container.
std::unique_ptr<TIndexedMulProvider> openSet(const CliContext &ctx, const TBulkSet &set, bool write)
{
    const QString data = ctx.clientFile(QString::fromUtf16(set.dataKey));
    const QString index = ctx.clientFile(QString::fromUtf16(set.indexKey));
    // Opened read-only unless the command writes; when it does, the --readonly option decides.
    const bool readOnly = write ? ctx.readOnly : true;
    switch (set.type) {
    case TKind::Art:
        return OpenArtFiles(data, index, readOnly);
    case TKind::Gump:
        return OpenGumpFiles(data, index, readOnly);
    case TKind::Texture:
        // Textures leave the switch and are opened below.
        break;
    }
    // The texture provider takes the data file, the read-only flag and the index file, in that
    // order.
    return std::make_unique<TTexmapProvider>(data, readOnly, index);
}

int runImport(CliContext &ctx, const TBulkSet &set, MassImport::TPlan plan)
{
    const bool dryRun = ctx.hasFlag(QStringLiteral("--dry-run"));
    // Refused before any file is opened; a dry run is still allowed under --readonly.
    if (!dryRun && ctx.readOnly)
        throw EMulError(QStringLiteral("\"%1 import\" would write files, but --readonly was given; nothing was written")
                            .arg(QString::fromLatin1(set.kind)));
    // A dry run opens the files read-only.
    auto provider = openSet(ctx, set, !dryRun);
    MassImport::Check(plan, *provider);
    // The whole plan is checked against the open files first, and any problem stops the command
    // before one picture is imported; this makes the import all or nothing.
    if (plan.HasProblems())
        throw EMulError(plan.FirstProblem() + QStringLiteral("; nothing was imported"));
    int imported = 0;
    {
        // A dry run decodes and encodes every picture too, only the write is left out.
        const CliQuietStderr quiet;
        // Only the count of imported pictures is printed, together with the plan's skipped
        // entries.
        imported = MassImport::Import(plan, *provider, {}, !dryRun).Imported;
    }
    QJsonArray skipped;
    for (const QString &s : plan.Skipped)
        skipped.append(s);
    CliContext::print(QJsonObject{{QStringLiteral("imported"), imported}, {QStringLiteral("skipped"), skipped}});
    return 0;
}

int importAll(CliContext &ctx, const TBulkSet &set)
{
    ctx.requireArgs(1, 1);
    // The --ids range is passed to the folder plan.
    const auto [from, to] = IdRange(ctx);
    return runImport(ctx, set, MassImport::PlanFolder(ctx.arg(0), set.type, from, to));
}

int importList(CliContext &ctx, const TBulkSet &set)
{
    ctx.requireArgs(1, 1);
    return runImport(ctx, set, MassImport::PlanList(ctx.arg(0), set.type));
}

int freeIds(CliContext &ctx, const TBulkSet &set)
{
    ctx.requireArgs(0, 0);
    // Art starts at 0x4000 unless --from is given, other kinds at 0; both options are capped at
    // 0x7FFFFFFF, so the casts to int below cannot overflow.
    const qint64 from = ctx.numberOption(QStringLiteral("--from"), set.type == TKind::Art ? 0x4000 : 0, 0, 0x7FFFFFFF);
    const qint64 count = ctx.numberOption(QStringLiteral("--count"), 1, 1, 0x7FFFFFFF);
    // Looking for free IDs never writes, so the files are opened read-only.
    auto provider = openSet(ctx, set, false);
    QJsonArray out;
    for (int id : MassImport::FreeIds(*provider, int(from), int(count)))
        out.append(id);
    CliContext::print(out);
    return 0;
}

int exportCsv(CliContext &ctx)
{
    ctx.requireArgs(1, 1);
    const bool land = ctx.hasFlag(QStringLiteral("--land"));
    const bool statics = ctx.hasFlag(QStringLiteral("--static"));
    // Neither flag exports both land and static records; both flags are a usage error.
    if (land && statics)
        throw CliUsageError(QStringLiteral("--land and --static exclude each other"));
    const auto [from, to] = IdRange(ctx);
    const auto provider = OpenTileData(ctx, false);
    int rows = 0;
    const QByteArray csv = TileDataCsv::Export(*provider,
                                               land      ? TileDataCsv::TKinds::Land
                                               : statics ? TileDataCsv::TKinds::Static
                                                         : TileDataCsv::TKinds::Both,
                                               from, to, &rows);
    // QSaveFile replaces the target only on commit, so a failed or short write leaves any existing
    // file at that path as it was.
    QSaveFile out(ctx.arg(0));
    // A write that returns fewer bytes than the CSV holds is treated as a failure.
    if (!out.open(QIODevice::WriteOnly) || out.write(csv) != csv.size() || !out.commit())
        throw EMulError(QStringLiteral("Cannot write \"%1\": %2").arg(QDir::toNativeSeparators(ctx.arg(0)), out.errorString()));
    CliContext::print(QJsonObject{{QStringLiteral("rows"), rows}});
    return 0;
}

int importCsv(CliContext &ctx)
{
    ctx.requireArgs(1, 1);
    QFile in(ctx.arg(0));
    if (!in.open(QIODevice::ReadOnly))
        throw EMulError(QStringLiteral("Cannot read \"%1\": %2").arg(QDir::toNativeSeparators(ctx.arg(0)), in.errorString()));
    const QByteArray csv = in.readAll();
    // The CSV has been read in full before the tile data is opened for writing, so a file that
    // cannot be read leaves the tile data untouched.
    const auto provider = OpenTileData(ctx, true);
    const TileDataCsv::TImportResult r = TileDataCsv::Import(*provider, csv, ctx.arg(0));
    CliContext::print(QJsonObject{{QStringLiteral("rows"), r.Rows}, {QStringLiteral("changed"), r.Changed}});
    return 0;
}

// Builds one command entry; `writes` marks whether the command changes client files.
CliCommand command(const QString &words, const QString &usage, const QString &help, bool writes, std::function<int(CliContext &)> run,
                   QStringList fields, QStringList values = {}, QStringList flags = {})
{
    CliCommand c;
    c.words = words;
    c.usage = usage;
    c.help = help;
    c.valueOptions = std::move(values);
    c.flagOptions = std::move(flags);
    c.writes = writes;
    c.run = std::move(run);
    c.fields = std::move(fields);
    return c;
}

} // namespace

void registerBulkCommands(CliCommandList &commands)
{
    // Each of the three kinds gets import-all, import-list and free commands; the lambdas capture
    // a pointer to the set, which lives for the whole program.
    for (const TBulkSet *set : {&kArt, &kGump, &kTexture}) {
        const QString kind = QString::fromLatin1(set->kind);
        // --dry-run also runs under --readonly, so the command checks that itself.
        commands
            << command(kind + QStringLiteral(" import-all"), QStringLiteral("DIR [--ids FROM-TO] [--dry-run]"),
                       QStringLiteral("imports every picture in DIR named by its ID (%1-0x4001.png, 0x4001.bmp, 16385.png); all or nothing")
                           .arg(kind),
                       false, [set](CliContext &c) { return importAll(c, *set); }, {QStringLiteral("imported"), QStringLiteral("skipped")},
                       {QStringLiteral("--ids")}, {QStringLiteral("--dry-run")})
            << command(kind + QStringLiteral(" import-list"), QStringLiteral("LIST [--dry-run]"),
                       QStringLiteral("imports the pictures of a list of \"ID PICTURE\" lines (paths relative to the list, # comments); "
                                      "all or nothing"),
                       false, [set](CliContext &c) { return importList(c, *set); }, {QStringLiteral("imported"), QStringLiteral("skipped")},
                       {}, {QStringLiteral("--dry-run")})
            << command(kind + QStringLiteral(" free"), QStringLiteral("[--from ID] [--count N]"),
                       QStringLiteral("prints the lowest unused %1 IDs (from the first static on for art; one unless --count)").arg(kind),
                       false, [set](CliContext &c) { return freeIds(c, *set); }, {}, {QStringLiteral("--from"), QStringLiteral("--count")});
    }
    // The CSV export writes only its OUT file and is registered as not writing, while the CSV
    // import changes the tile data and is registered as writing.
    commands << command(QStringLiteral("tiledata export-csv"), QStringLiteral("OUT [--land|--static] [--ids FROM-TO]"),
                        QStringLiteral("writes the tile data records (in the range) as CSV, one row each"), false, exportCsv,
                        {QStringLiteral("rows")}, {QStringLiteral("--ids")}, {QStringLiteral("--land"), QStringLiteral("--static")})
             << command(QStringLiteral("tiledata import-csv"), QStringLiteral("IN"),
                        QStringLiteral("changes the tile data records named by a CSV file: only its columns, only cells that differ; all "
                                       "or nothing"),
                        true, importCsv, {QStringLiteral("rows"), QStringLiteral("changed")});
}
