// tessarine-cli uop: listing UOP containers and converting them to and from index/data pairs.
#include "CliContext.h"
#include "UMulError.h"
#include "UStream.h"
#include "UUopDefragment.h"
#include "UUopFile.h"
#include "UUopPairs.h"

#include <memory>

namespace {

// Entries are printed in the order Entries gives. The hash is padded to 16 upper-case hex digits,
// so 0x1a2b prints as 0000000000001A2B. The name is null when KnownUopNames lacks the hash.
int uopList(CliContext &ctx)
{
    ctx.requireArgs(1, 1);
    TUopFile uop(ctx.arg(0));
    const QHash<quint64, QByteArray> &names = KnownUopNames();
    QJsonArray out;
    for (const TUopEntry &e : uop.Entries()) {
        const auto name = names.constFind(e.Hash);
        out.append(QJsonObject{{QStringLiteral("index"), e.Slot},
                               {QStringLiteral("hash"), QStringLiteral("%1").arg(e.Hash, 16, 16, QLatin1Char('0')).toUpper()},
                               {QStringLiteral("name"), name == names.constEnd() ? QJsonValue() : QJsonValue(QString::fromLatin1(*name))},
                               {QStringLiteral("offset"), e.Offset},
                               {QStringLiteral("header_length"), e.HeaderLength},
                               {QStringLiteral("stored_size"), e.StoredSize},
                               {QStringLiteral("size"), e.Size},
                               {QStringLiteral("compression"), e.Compression}});
    }
    CliContext::print(out);
    return 0;
}

// --kind (and the map's facet from --facet, the container's name or, when
// `entries` is given, the names of the entries it holds).
TUopKind kindOf(const CliContext &ctx, const QString &uopPath, int &facet, bool required, const TUopFile *entries = nullptr)
{
    // The name is consulted first and may also set the facet.
    TUopKind kind = TUopKind::Art;
    bool named = UopKindFromFileName(uopPath, kind, facet);
    // The entries are consulted only when the name says nothing, a container was passed and no
    // --kind was given.
    if (!named && entries && !ctx.hasValue(QStringLiteral("--kind")))
        named = UopKindFromEntries(*entries, kind, facet);
    // --kind overrides whatever the name or entries said about the kind. A facet taken from the
    // name stays, unless --facet follows.
    if (ctx.hasValue(QStringLiteral("--kind"))) {
        const QString k = ctx.value(QStringLiteral("--kind"));
        if (k == QStringLiteral("art"))
            kind = TUopKind::Art;
        else if (k == QStringLiteral("gump"))
            kind = TUopKind::Gump;
        else if (k == QStringLiteral("map"))
            kind = TUopKind::Map;
        else
            throw CliUsageError(QStringLiteral("--kind takes art, gump or map, not \"%1\"").arg(k));
    } else if (required || !named) {
        throw CliUsageError(
            entries ? QStringLiteral("%1: neither the name nor the entries tell the kind; give --kind art|gump|map").arg(uopPath)
                    : QStringLiteral("%1: give --kind art|gump|map").arg(uopPath));
    }
    if (ctx.hasValue(QStringLiteral("--facet"))) {
        // The default 0 is never used, because hasValue has already confirmed a value.
        const qint64 f = ctx.numberOption(QStringLiteral("--facet"), 0);
        // Facets outside 0..5 are refused, e.g. --facet 6.
        if (f < 0 || f > 5)
            throw CliUsageError(QStringLiteral("--facet takes 0..5"));
        facet = int(f);
    }
    return kind;
}

int uopUnpack(CliContext &ctx)
{
    ctx.requireArgs(3, 3);
    int facet = 0;
    TUopKind kind = TUopKind::Art;
    {
        // Read only when neither --kind nor the name says it.
        std::unique_ptr<TUopFile> uop;
        // The container is read only when its entries are needed. When the name tells the kind, no
        // TUopFile is built and kindOf gets null.
        if (!ctx.hasValue(QStringLiteral("--kind")) && !UopKindFromFileName(ctx.arg(0), kind, facet))
            uop = std::make_unique<TUopFile>(ctx.arg(0));
        // The block ends here, so the TUopFile is destroyed before UnpackUop runs on the same
        // path.
        kind = kindOf(ctx, ctx.arg(0), facet, false, uop.get());
    }
    // Only a map may give "-" for IDX.
    if (kind != TUopKind::Map && ctx.arg(1) == QStringLiteral("-"))
        throw CliUsageError(QStringLiteral("art and gumps need an index file"));
    // -1 stands for "no --count"; per the help text, UnpackUop then uses the classic count.
    int count = -1;
    if (ctx.hasValue(QStringLiteral("--count"))) {
        // The index is made in memory whole: a count past the numbers the
        // container's names can reach is a mistake, not a request for gigabytes.
        if (kind == TUopKind::Map)
            throw CliUsageError(QStringLiteral("--count applies to art and gump containers, not to a map"));
        const int limit = UopNumberLimit(kind);
        const QString text = ctx.value(QStringLiteral("--count"));
        const qint64 n = CliContext::parseNumber(text);
        // The message gives the limit in decimal and hex. Were the limit 65535, it would read "0
        // to 65535 (0xFFFF)".
        if (n < 0 || n > limit)
            throw CliUsageError(QStringLiteral("--count takes 0 to %1 (0x%2) for %3, not %4")
                                    .arg(limit)
                                    .arg(QString::number(limit, 16).toUpper(),
                                         kind == TUopKind::Art ? QStringLiteral("art") : QStringLiteral("gumps"), text));
        count = int(n);
    }
    // Returns the number of entries written, which is printed as {"entries": n}.
    const int n = UnpackUop(ctx.arg(0), ctx.arg(1), ctx.arg(2), kind, facet, count);
    CliContext::print(QJsonObject{{QStringLiteral("entries"), n}});
    return 0;
}

int uopPack(CliContext &ctx)
{
    ctx.requireArgs(3, 3);
    int facet = 0;
    // The kind is taken from the output container's name, arg 2, because no container exists to
    // read yet. Passing required means --kind must still be given.
    const TUopKind kind = kindOf(ctx, ctx.arg(2), facet, true);
    if (kind != TUopKind::Map && ctx.arg(0) == QStringLiteral("-"))
        throw CliUsageError(QStringLiteral("art and gumps need an index file"));
    // Maps are the reverse of art and gumps: IDX must be "-".
    if (kind == TUopKind::Map && ctx.arg(0) != QStringLiteral("-"))
        throw CliUsageError(QStringLiteral("a map is packed from the map file alone: give - as IDX, not \"%1\"").arg(ctx.arg(0)));
    const int n = PackUop(ctx.arg(0), ctx.arg(1), ctx.arg(2), kind, facet);
    CliContext::print(QJsonObject{{QStringLiteral("entries"), n}});
    return 0;
}

int uopDefrag(CliContext &ctx)
{
    ctx.requireArgs(1, 1);
    // Held with the editor's share lock, so no one writes the file meanwhile.
    TFileStream file(ctx.arg(0), TFileStream::Mode::ReadWriteShared);
    // Receives both the open stream and the path, and returns the entry count and the sizes before
    // and after.
    const TUopDefragResult r = DefragmentUopFile(file, ctx.arg(0));
    CliContext::print(QJsonObject{
        {QStringLiteral("entries"), r.Entries}, {QStringLiteral("before"), r.SizeBefore}, {QStringLiteral("after"), r.SizeAfter}});
    return 0;
}

} // namespace

void registerUopCommands(CliCommandList &commands)
{
    // Shared by pack and unpack as their printed keys.
    const QStringList entries = {QStringLiteral("entries")};
    // For unpack, the first .writing list names positions 1 and 2, IDX and DATA, and the second
    // names 0, the container. Pack is the reverse, writing position 2.
    commands << CliCommand{QStringLiteral("uop list"),
                           QStringLiteral("FILE"),
                           QStringLiteral("lists the used table slots of a UOP container in table order (name when known, else null)"),
                           {},
                           {},
                           false,
                           uopList,
                           {QStringLiteral("index"), QStringLiteral("hash"), QStringLiteral("name"), QStringLiteral("offset"),
                            QStringLiteral("header_length"), QStringLiteral("stored_size"), QStringLiteral("size"),
                            QStringLiteral("compression")}}
             << CliCommand{QStringLiteral("uop unpack"),
                           QStringLiteral("UOP IDX DATA [--kind art|gump|map] [--facet N] [--count N]"),
                           QStringLiteral("writes the container's entries as an index/data pair in ID order (a map: IDX is -, DATA the "
                                          "map file); the kind and facet come from the container's name, or else from its entries' names, "
                                          "unless given; the index holds "
                                          "at least --count records (default: the classic count). Art Extra is not held by the "
                                          "container and unpacks as 0; a gump's Extra is its width and height"),
                           {QStringLiteral("--kind"), QStringLiteral("--facet"), QStringLiteral("--count")},
                           {},
                           false,
                           uopUnpack,
                           entries}
                    .writing({1, 2}, {0})
             << CliCommand{QStringLiteral("uop pack"),
                           QStringLiteral("IDX DATA UOP --kind art|gump|map [--facet N]"),
                           QStringLiteral("writes a UOP container of the used entries of an index/data pair in ID order, or of a map "
                                          "file (IDX -) cut into parts of 4,096 blocks; the map's facet number comes from --facet or "
                                          "the container's name (mapNLegacyMUL.uop)"),
                           {QStringLiteral("--kind"), QStringLiteral("--facet")},
                           {},
                           false,
                           uopPack,
                           entries}
                    .writing({2}, {0, 1})
             << CliCommand{QStringLiteral("uop defrag"),
                           QStringLiteral("UOP"),
                           QStringLiteral("rewrites a container without gaps, as the editor's Defragment does: every entry keeps its "
                                          "slot, record and stored bytes; the new file replaces the old one only when complete"),
                           {},
                           {},
                           true,
                           uopDefrag,
                           {QStringLiteral("entries"), QStringLiteral("before"), QStringLiteral("after")}};
}
