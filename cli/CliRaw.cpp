// tessarine-cli raw: entries of any index/data pair as bytes.
#include "CliContext.h"
#include "UMulError.h"
#include "URawProvider.h"
#include "UWholeFile.h"

#include <QFile>
#include <limits>
#include <memory>

namespace {

// Lookup -1 marks an unused record, which rawGet refuses to read.
QJsonObject recordJson(int id, const TGenericIndex &e)
{
    return QJsonObject{{QStringLiteral("id"), id},
                       {QStringLiteral("lookup"), e.Lookup},
                       {QStringLiteral("size"), e.Size},
                       {QStringLiteral("extra"), e.Extra}};
}

// The constructor takes the data path first and the index path last. Reads open read-only, and
// writes follow the context's setting.
std::unique_ptr<TRawIndexedProvider> openPair(const CliContext &ctx, const QString &idx, const QString &data, bool write)
{
    return std::make_unique<TRawIndexedProvider>(data, write ? ctx.readOnly : true, idx);
}

// The bound keeps ID * 12, the offset of a 12-byte record, within a signed 32-bit value.
int entryId(const CliContext &ctx, int i)
{
    const qint64 id = ctx.number(i);
    if (id < 0 || id > 0x7FFFFFFF / 12)
        throw EMulError(QStringLiteral("entry ID %1 is out of range").arg(id));
    return int(id);
}

// Only the index file is read; the data file is never opened.
int rawList(CliContext &ctx)
{
    ctx.requireArgs(1, 1);
    QFile f(ctx.arg(0));
    if (!f.open(QIODevice::ReadOnly))
        throw EMulError(QStringLiteral("Cannot open file \"%1\": %2").arg(f.fileName(), f.errorString()));
    const QByteArray bytes = f.readAll();
    TMemoryStream index(bytes);
    QJsonArray out;
    // The count rounds up, so a 25-byte file gives 3 records, the last one partial.
    const int count = int((bytes.size() + 11) / 12);
    for (int id = 0; id < count; ++id) {
        // Each record is sought to directly at ID * 12, and not read one after another.
        index.seek(qint64(id) * 12, TSeekOrigin::Begin);
        TGenericIndex e(index);
        if (e.Lookup != -1)
            out.append(recordJson(id, e));
    }
    CliContext::print(out);
    return 0;
}

int rawGet(CliContext &ctx)
{
    ctx.requireArgs(4, 4);
    auto p = openPair(ctx, ctx.arg(0), ctx.arg(1), false);
    const int id = entryId(ctx, 2);
    // The ID is checked against the index length before any record is read, and the message names
    // the valid range.
    if (id >= p->IndexCount())
        throw EMulError(QStringLiteral("%1: entry %2 is outside the index, which holds %3 records (0 to %4)")
                            .arg(ctx.arg(0))
                            .arg(id)
                            .arg(p->IndexCount())
                            .arg(p->IndexCount() - 1));
    const TGenericIndex e = p->ReadIndexEntry(id);
    // An unused entry is refused, so OUT is not written at all.
    if (e.Lookup == -1)
        throw EMulError(QStringLiteral("%1: entry %2 is unused").arg(ctx.arg(0)).arg(id));
    std::unique_ptr<TMulBlock> block(p->GetBlock(id));
    block->ClearEvents();
    // The raw provider's blocks are treated as TRawBlock, and their bytes go to OUT unchanged.
    writeWholeFile(ctx.arg(3), static_cast<TRawBlock *>(block.get())->Bytes);
    CliContext::print(recordJson(id, e));
    return 0;
}

int rawPut(CliContext &ctx)
{
    ctx.requireArgs(4, 4);
    QFile in(ctx.arg(3));
    if (!in.open(QIODevice::ReadOnly))
        throw EMulError(QStringLiteral("Cannot open file \"%1\": %2").arg(in.fileName(), in.errorString()));
    // IN is read before the pair is opened for writing, so a missing input file fails without
    // opening the index or data file.
    TRawBlock block(in.readAll());
    auto p = openPair(ctx, ctx.arg(0), ctx.arg(1), true);
    const int id = entryId(ctx, 2);
    block.ID = id;
    if (ctx.hasValue(QStringLiteral("--extra")))
        p->ExtraOverride =
            qint32(ctx.numberOption(QStringLiteral("--extra"), 0, std::numeric_limits<qint32>::min(), std::numeric_limits<quint32>::max()) &
                   0xFFFFFFFF);
    p->SetBlock(id, &block);
    CliContext::print(recordJson(id, p->ReadIndexEntry(id)));
    return 0;
}

int rawDefrag(CliContext &ctx)
{
    ctx.requireArgs(2, 2);
    auto p = openPair(ctx, ctx.arg(0), ctx.arg(1), true);
    // Both sizes are printed so the space saved can be seen.
    const qint64 before = p->Data()->size();
    p->Defragment();
    CliContext::print(QJsonObject{{QStringLiteral("before"), before}, {QStringLiteral("after"), p->Data()->size()}});
    return 0;
}

} // namespace

void registerRawCommands(CliCommandList &commands)
{
    // All raw commands share this one field list.
    const QStringList fields = {QStringLiteral("id"),    QStringLiteral("lookup"), QStringLiteral("size"),
                                QStringLiteral("extra"), QStringLiteral("before"), QStringLiteral("after")};
    // The initialisers follow the member order words, usage, help, value options, flag options,
    // writes, run and fields.
    commands << CliCommand{QStringLiteral("raw list"),
                           QStringLiteral("IDX"),
                           QStringLiteral("lists the used records of an index file"),
                           {},
                           {},
                           false,
                           rawList,
                           fields}
             << CliCommand{QStringLiteral("raw get"),
                           QStringLiteral("IDX DATA ID OUT"),
                           QStringLiteral("writes the bytes of entry ID to OUT"),
                           {},
                           {},
                           false,
                           rawGet,
                           fields}
                    .writing({3}, {0, 1})
             << CliCommand{QStringLiteral("raw put"),
                           QStringLiteral("IDX DATA ID IN [--extra N]"),
                           QStringLiteral(
                               "stores the bytes of IN as entry ID (in place when it fits, appended otherwise; empty IN clears it)"),
                           {QStringLiteral("--extra")},
                           {},
                           true,
                           rawPut,
                           fields}
             << CliCommand{QStringLiteral("raw defrag"),
                           QStringLiteral("IDX DATA"),
                           QStringLiteral("rewrites the data file without gaps"),
                           {},
                           {},
                           true,
                           rawDefrag,
                           fields};
}
