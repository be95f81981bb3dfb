// tessarine-cli compare and copy-entries: what differs between two clients, and copying entries across.
#include "CliContext.h"
#include "UClientCompare.h"
#include "UMulError.h"

using namespace ClientCompare;

namespace {

// Keeps the IDs in the order Compare gave them; an empty list becomes an empty array, so a kind
// with nothing to report still prints its keys with [].
QJsonArray idArray(const QList<int> &ids)
{
    QJsonArray out;
    for (int id : ids)
        out.append(id);
    return out;
}

// With no --kinds this returns an empty list. Otherwise each comma-separated part is trimmed and
// looked up, and a repeat is dropped while first-seen order is kept: "art, gump,art" gives [art,
// gump].
QList<TKind> kindsOption(const CliContext &ctx)
{
    QList<TKind> kinds;
    if (!ctx.hasValue(QStringLiteral("--kinds")))
        return kinds;
    // Empty parts are skipped, so ",," yields no kinds and is rejected below; an empty result
    // therefore only ever means the option was absent.
    for (const QString &part : ctx.value(QStringLiteral("--kinds")).split(u',', Qt::SkipEmptyParts)) {
        const auto kind = KindFromName(part.trimmed());
        if (!kind)
            throw CliUsageError(QStringLiteral("--kinds: unknown kind \"%1\" (art, gump, texture, tiledata, hue, multi, animdata, sound, "
                                               "cliloc, map)")
                                    .arg(part.trimmed()));
        if (!kinds.contains(*kind))
            kinds << *kind;
    }
    if (kinds.isEmpty())
        throw CliUsageError(QStringLiteral("--kinds needs at least one kind"));
    return kinds;
}

// Takes exactly two positional arguments, client A then client B. It builds one JSON object with a
// member per kind diff, keyed by its Key.
int compare(CliContext &ctx)
{
    ctx.requireArgs(2, 2);
    TOptions options;
    options.Kinds = kindsOption(ctx);
    const TResult result = Compare(ctx.arg(0), ctx.arg(1), options);

    QJsonObject out;
    QStringList order;
    // Collecting the keys in result order makes the printed object follow Compare's order of kinds
    // instead of name order.
    for (const TKindDiff &d : result.Kinds) {
        order << d.Key;
        // A map diff reports changed map and statics blocks; every other kind reports changed,
        // added and removed IDs.
        if (d.Kind == TKind::Map)
            out.insert(d.Key, QJsonObject{{QStringLiteral("map_blocks"), idArray(d.MapBlocks)},
                                          {QStringLiteral("statics_blocks"), idArray(d.StaticsBlocks)}});
        else
            out.insert(d.Key, QJsonObject{{QStringLiteral("changed"), idArray(d.Changed)},
                                          {QStringLiteral("added"), idArray(d.Added)},
                                          {QStringLiteral("removed"), idArray(d.Removed)}});
    }
    // Each problem is both printed in the JSON and warned on stderr. The file name is prefixed
    // only when it is set and the message does not already contain it: file "art.mul" and message
    // "bad index" give "art.mul: bad index".
    if (!result.Problems.isEmpty()) {
        QJsonArray problems;
        for (const TProblem &p : result.Problems) {
            problems.append(
                QJsonObject{{QStringLiteral("kind"), p.Key}, {QStringLiteral("file"), p.File}, {QStringLiteral("message"), p.Message}});
            CliContext::warn(p.File.isEmpty() || p.Message.contains(p.File) ? p.Message : QStringLiteral("%1: %2").arg(p.File, p.Message));
        }
        out.insert(QStringLiteral("problems"), problems);
    }
    if (!result.Notes.isEmpty())
        out.insert(QStringLiteral("notes"), QJsonArray::fromStringList(result.Notes));
    // toJson applies fieldOrder at every nesting level, so these names also order the inner
    // objects: changed before added before removed, and kind, file, message inside each problem.
    order << QStringLiteral("problems") << QStringLiteral("notes") << QStringLiteral("changed") << QStringLiteral("added")
          << QStringLiteral("removed") << QStringLiteral("map_blocks") << QStringLiteral("statics_blocks") << QStringLiteral("kind")
          << QStringLiteral("file") << QStringLiteral("message");
    // fieldOrder is static and shared by every print, so it is set just before printing.
    CliContext::fieldOrder = order;
    CliContext::print(out);
    // The exit status is 0 even when problems were reported.
    return 0;
}

// KIND:ID or KIND:FROM-TO.
TCopyItem copyItem(const QString &text)
{
    const qsizetype colon = text.indexOf(u':');
    // colon > 0 requires a non-empty kind before the colon; a missing colon or a leading one gives
    // nullopt and the usage error. Cliloc and Map are also refused here.
    const auto kind = colon > 0 ? KindFromName(text.left(colon)) : std::nullopt;
    if (!kind || *kind == TKind::Cliloc || *kind == TKind::Map)
        throw CliUsageError(
            QStringLiteral("\"%1\": an item is KIND:ID or KIND:FROM-TO, KIND one of art, gump, texture, tiledata, hue, multi, "
                           "animdata, sound")
                .arg(text));
    const QString ids = text.mid(colon + 1);
    // The first '-' after the first character splits, as --ids does.
    const qsizetype dash = ids.indexOf(u'-', 1);
    // Traced: "art:0x10-0x20" gives ids "0x10-0x20", a dash at 4, from 16 and to 32. "art:-5"
    // finds no dash after the first character, so "-5" is parsed whole and is rejected below as
    // negative.
    const qint64 from = CliContext::parseNumber(dash < 0 ? ids : ids.left(dash));
    const qint64 to = dash < 0 ? from : CliContext::parseNumber(ids.mid(dash + 1));
    // Capping TO at the largest int keeps the int casts below from overflowing.
    if (from < 0 || to < from || to > 0x7FFFFFFF)
        throw CliUsageError(QStringLiteral("\"%1\": the IDs must be FROM-TO with 0 <= FROM <= TO").arg(text));
    TCopyItem item;
    item.Kind = *kind;
    item.First = int(from);
    item.Last = int(to);
    return item;
}

// arg(0) is the source client and every further argument is one item, so at least one item is
// required. The target comes only from --client.
int copyEntries(CliContext &ctx)
{
    ctx.requireArgs(2);
    if (ctx.clientDir.isEmpty())
        throw CliUsageError(QStringLiteral("copy-entries needs --client DIR, the client the entries are copied into"));
    QList<TCopyItem> items;
    // Every item is parsed before CopyEntries runs, so one bad item stops the command before
    // anything is copied.
    for (int i = 1; i < ctx.argCount(); ++i)
        items << copyItem(ctx.arg(i));
    const TCopyResult result = CopyEntries(ctx.arg(0), ctx.clientDir, items);
    CliContext::print(QJsonObject{{QStringLiteral("copied"), result.Entries}});
    return 0;
}

} // namespace

// Of the two commands, only copy-entries sets writes, so only it is refused under --readonly. It
// declares no output arguments, so checkOutputs has nothing to check for it.
void registerCompareCommands(CliCommandList &commands)
{
    CliCommand c;
    c.words = QStringLiteral("compare");
    c.usage = QStringLiteral("DIR_A DIR_B [--kinds art,gump,texture,tiledata,hue,multi,animdata,sound,cliloc,map]");
    c.help = QStringLiteral("prints what differs from client A to client B, per kind: changed, added and removed IDs; map and statics "
                            "blocks per facet");
    c.valueOptions = {QStringLiteral("--kinds")};
    c.run = compare;
    commands << c;

    CliCommand copy;
    copy.words = QStringLiteral("copy-entries");
    copy.usage = QStringLiteral("FROM_DIR KIND:ID|KIND:FROM-TO ... (with --client, the target)");
    copy.help = QStringLiteral("copies entries of FROM_DIR's client into the --client one (an entry unused in FROM_DIR clears the "
                               "target's); all or nothing");
    copy.writes = true;
    copy.fields = {QStringLiteral("copied")};
    copy.run = copyEntries;
    commands << copy;
}
