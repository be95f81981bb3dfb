// tessarine-cli verdata and patcher: verdata files and patch programs.
#include "CliContext.h"
#include "CliTileData.h"
#include "UArtProvider.h"
#include "UGumpProvider.h"
#include "UMulError.h"
#include "UPatchCreate.h"
#include "UPatchProgram.h"
#include "UStaticsToVerdata.h"
#include "UStream.h"
#include "UTexmapProvider.h"
#include "UTileDataProvider.h"
#include "UUopProviders.h"
#include "UVerdataEntries.h"
#include "UVerdataMerge.h"

#include <memory>

namespace {

int verdataList(CliContext &ctx)
{
    ctx.requireArgs(1, 1);
    // Opened shared and read-only; nothing is written.
    TFileStream file(ctx.arg(0), TFileStream::Mode::ReadOnlyShared);
    // Each header's fields are printed in stored order.
    const TVerdataHeaders headers = ReadVerdataHeaders(file, 0, -1, ctx.arg(0));
    QJsonArray out;
    for (const auto &h : headers)
        out.append(QJsonObject{{QStringLiteral("file_id"), h->FileID},
                               {QStringLiteral("block_id"), h->BlockID},
                               {QStringLiteral("lookup"), h->Lookup},
                               {QStringLiteral("size"), h->Size},
                               {QStringLiteral("extra"), h->Extra}});
    CliContext::print(out);
    return 0;
}

// Takes one entry from the client's files as a drag from a browser would:
// the entry's index record and a detached copy of the entry.
void selectFromClient(CliContext &ctx, const QString &item, TSelectedItem &selected)
{
    // Splits at the first colon. A missing colon, or one at position 0 as in ":5", is a usage
    // error. "art:100" gives kind "art" and ID 100.
    const qsizetype colon = item.indexOf(u':');
    if (colon <= 0)
        throw CliUsageError(QStringLiteral("\"%1\" is not KIND:ID (art, gump, texture or tiledata)").arg(item));
    const QString kind = item.left(colon);
    const qint64 id = CliContext::parseNumber(item.mid(colon + 1));
    const auto takeIndexed = [&](TIndexedMulProvider &provider, qint64 count) {
        // count 0 gives maxId -1, so every ID is out of range.
        const qint64 maxId = count - 1;
        if (id < 0 || id > maxId)
            throw EMulError(QStringLiteral("%1: ID %2 is out of range (0 to %3)").arg(item).arg(id).arg(maxId));
        const QString idxPath = provider.Index()->name();
        // Index records are 12 bytes, so ID 100 needs an index of at least 101*12 = 1212 bytes.
        // The product is computed in 64 bits.
        if (qint64(id + 1) * 12 > provider.Index()->size() || !provider.Exists(int(id)))
            throw EMulError(QStringLiteral("%1: entry %2 is unused").arg(idxPath).arg(id));
        TMulBlock *block = nullptr;
        TGenericIndex *index = nullptr;
        // Fills block and index; both are then handed to selected.
        provider.GetBlockEx(int(id), block, index);
        block->ClearEvents();
        selected.ID = int(id);
        selected.Index = index;
        selected.Block = block;
    };
    // For art, gump and texture, the index record and block both come from takeIndexed.
    if (kind == QStringLiteral("art")) {
        const auto p = OpenArtFiles(ctx.clientFile(QStringLiteral("ArtMul")), ctx.clientFile(QStringLiteral("ArtIdxMul")), true);
        takeIndexed(*p, p->EntryCount());
    } else if (kind == QStringLiteral("gump")) {
        const auto p = OpenGumpFiles(ctx.clientFile(QStringLiteral("GumpArtMul")), ctx.clientFile(QStringLiteral("GumpIdxMul")), true);
        takeIndexed(*p, p->EntryCount());
    } else if (kind == QStringLiteral("texture")) {
        TTexmapProvider p(ctx.clientFile(QStringLiteral("TexMapsMul")), true, ctx.clientFile(QStringLiteral("TexIdxMul")));
        takeIndexed(p, p.EntryCount());
    } else if (kind == QStringLiteral("tiledata")) {
        // Opened for reading, so an undecided layout only warns.
        const auto p = OpenTileData(ctx, false);
        // Checked before the range, so a wide file is refused whatever the ID.
        if (p->IsWide())
            throw EMulError(ctx.clientFile(QStringLiteral("TiledataMul")) + QStringLiteral(": ") + WideTileDataRefusal(int(id)));
        // Tiledata has no index file; only the block is stored and selected.Index is left
        // untouched.
        if (id < 0 || id >= p->Count())
            throw EMulError(QStringLiteral("%1: ID %2 is out of range (0 to %3)").arg(item).arg(id).arg(p->Count() - 1));
        TMulBlock *block = p->GetBlock(int(id));
        block->ClearEvents();
        selected.ID = int(id);
        selected.Block = block;
    } else {
        throw CliUsageError(QStringLiteral("unknown entry kind \"%1\" (art, gump, texture or tiledata)").arg(kind));
    }
}

int verdataBuild(CliContext &ctx)
{
    // Needs OUT plus at least one item.
    ctx.requireArgs(2);
    TVerdataEntryList list;
    for (int i = 1; i < ctx.argCount(); ++i) {
        TSelectedItem selected;
        try {
            // If selection throws partway, whatever was stored in selected is released before
            // rethrowing.
            selectFromClient(ctx, ctx.arg(i), selected);
        } catch (...) {
            selected.Release();
            throw;
        }
        // Items are added in command-line order, which is the order the file is saved in.
        if (!list.AddSelectedItem(selected))
            throw EMulError(QStringLiteral("%1: not an entry a verdata file can carry").arg(ctx.arg(i)));
    }
    // Saving happens only after every item was selected and accepted, so a bad item stops the
    // command before OUT is written here.
    list.Save(ctx.arg(0));
    CliContext::print(QJsonObject{{QStringLiteral("entries"), list.Count()}});
    return 0;
}

int verdataMerge(CliContext &ctx)
{
    ctx.requireArgs(2);
    TVerdataMergeOptions options;
    // Both behaviours are on by default; each flag turns one off.
    options.OverwriteDuplicates = !ctx.hasFlag(QStringLiteral("--keep-duplicates"));
    options.SortEntries = !ctx.hasFlag(QStringLiteral("--no-sort"));
    // Inputs are positions 1 onward, in command-line order; position 0 is the output.
    const int count = MergeVerdata(ctx.positional.mid(1), ctx.arg(0), options);
    CliContext::print(QJsonObject{{QStringLiteral("entries"), count}});
    return 0;
}

int verdataFromStatics(CliContext &ctx)
{
    ctx.requireArgs(3, 3);
    // Returns the count of entries written.
    const int count = StaticsToVerdata(ctx.arg(0), ctx.arg(1), ctx.arg(2));
    CliContext::print(QJsonObject{{QStringLiteral("entries"), count}});
    return 0;
}

TPatchTarget targetOption(const CliContext &ctx)
{
    TPatchTarget target = TPatchTarget::Linux;
    // An absent --target means linux; any text ParsePatchTarget rejects is a usage error.
    const QString text = ctx.value(QStringLiteral("--target"), QStringLiteral("linux"));
    if (!ParsePatchTarget(text, target))
        throw CliUsageError(QStringLiteral("--target takes windows or linux, not \"%1\"").arg(text));
    return target;
}

int patcherCreate(CliContext &ctx)
{
    ctx.requireArgs(2, 2);
    // The image is built before anything is created, so a bad --target leaves no output.
    const QByteArray image = PatchProgramImage(targetOption(ctx));
    CreatePatchProgram(ctx.arg(0), ctx.arg(1), {}, image);
    return 0;
}

int patchCreate(CliContext &ctx)
{
    ctx.requireArgs(3, 3);
    QStringList kinds;
    // Checked in values, so a given but empty list is caught below. SkipEmptyParts drops empty
    // pieces, so "art,,gump" gives two kinds, while "," gives none and fails. A blank piece like "
    // " trims to an empty name and is checked against PatchKinds.
    if (ctx.values.contains(QStringLiteral("--kinds"))) {
        for (const QString &k : ctx.value(QStringLiteral("--kinds")).split(u',', Qt::SkipEmptyParts))
            kinds << k.trimmed();
        for (const QString &k : kinds)
            if (!PatchKinds().contains(k))
                throw CliUsageError(QStringLiteral("unknown kind \"%1\" in --kinds (known: %2)").arg(k, PatchKinds().join(u',')));
        if (kinds.isEmpty())
            throw CliUsageError(QStringLiteral("--kinds names no kind"));
    }
    // Without --kinds an empty list is passed; the target is parsed here, after the kinds are
    // checked.
    const TPatchSummary s = CreatePatchFile(ctx.arg(0), ctx.arg(1), ctx.arg(2), kinds, targetOption(ctx));
    CliContext::print(
        QJsonObject{{QStringLiteral("files"), s.Files}, {QStringLiteral("entries"), s.Entries}, {QStringLiteral("bytes"), s.Bytes}});
    return 0;
}

} // namespace

void registerVerdataCommands(CliCommandList &commands)
{
    // The fifth list of merge holds its two bare flags. The .writing calls name the output
    // positions: 0 for build and merge, 1 for patcher create, and 2 for from-statics and patch
    // create.
    commands << CliCommand{QStringLiteral("verdata list"),
                           QStringLiteral("FILE"),
                           QStringLiteral("lists the entry headers of a verdata file in stored order"),
                           {},
                           {},
                           false,
                           verdataList,
                           {QStringLiteral("file_id"), QStringLiteral("block_id"), QStringLiteral("lookup"), QStringLiteral("size"),
                            QStringLiteral("extra")}}
             << CliCommand{QStringLiteral("verdata build"),
                           QStringLiteral("OUT ITEM... (ITEM: art:ID, gump:ID, texture:ID, tiledata:ID)"),
                           QStringLiteral(
                               "writes a verdata file holding those client entries in the given order, as the verdata editor saves them"),
                           {},
                           {},
                           false,
                           verdataBuild,
                           {}}
                    .writing({0})
             << CliCommand{QStringLiteral("verdata merge"),
                           QStringLiteral("OUT IN... [--keep-duplicates] [--no-sort]"),
                           QStringLiteral("merges verdata files top to bottom (later entries win, result sorted, unless told otherwise)"),
                           {},
                           {QStringLiteral("--keep-duplicates"), QStringLiteral("--no-sort")},
                           false,
                           verdataMerge,
                           {}}
                    .writing({0}, {}, 1)
             << CliCommand{QStringLiteral("verdata from-statics"),
                           QStringLiteral("ORIGINAL_STATICS MODIFIED_STATICS OUT"),
                           QStringLiteral("writes the changed statics blocks as a verdata file (index files beside the statics files)"),
                           {},
                           {},
                           false,
                           verdataFromStatics,
                           {}}
                    .writing({2}, {0, 1})
             << CliCommand{QStringLiteral("patcher create"),
                           QStringLiteral("VERDATA OUT [--target linux|windows]"),
                           QStringLiteral("writes a patch program: the patch program image, the verdata block and the 4-byte trailer"),
                           {QStringLiteral("--target")},
                           {},
                           false,
                           patcherCreate,
                           {}}
                    .writing({1}, {0})
             << CliCommand{QStringLiteral("patch create"),
                           QStringLiteral("ORIGINAL_DIR MODIFIED_DIR OUT [--kinds KIND,...] [--target linux|windows]"),
                           QStringLiteral(
                               "writes a patch program that turns a client equal to ORIGINAL_DIR into one holding MODIFIED_DIR's "
                               "entries"),
                           {QStringLiteral("--kinds"), QStringLiteral("--target")},
                           {},
                           false,
                           patchCreate,
                           {QStringLiteral("files"), QStringLiteral("entries"), QStringLiteral("bytes")}}
                    .writing({2});
}
