// The verdata merge: precedence of later entries, optional sort, packed output.
#include "UVerdataMerge.h"

#include "UBinaryIO.h"
#include "UMulError.h"
#include "USaveFileStream.h"
#include "UStream.h"

#include <QHash>
#include <algorithm>

namespace {

quint64 entryKey(const TVerdataIndex &h)
{
    return (quint64(h.FileID) << 32) | quint32(h.BlockID);
}

} // namespace

int MergeVerdata(const QStringList &sources, const QString &target, const TVerdataMergeOptions &options,
                 const TVerdataMergeProgress &progress)
{
    const qint64 overallMax = sources.size() + 2;
    if (progress.Overall)
        progress.Overall(overallMax, 0);

    // Only the header tables are read up front; each entry's data is copied
    // straight from its source when the target is written, so memory holds
    // headers, never the data of all sources at once. The sources stay open
    // (and protected from writers) until then.
    std::vector<std::unique_ptr<TFileStream>> files;
    struct TItem
    {
        std::unique_ptr<TVerdataIndex> Header;
        size_t Source;
        qint32 At; // the data's offset in its source
    };
    // The list in merge order; a superseded entry leaves an empty item
    // behind so that removing it costs nothing, and the hash finds it at
    // once (with duplicates overwritten the list never holds two equal keys).
    std::vector<TItem> list;
    QHash<quint64, size_t> position;

    for (qsizetype f = 0; f < sources.size(); ++f) {
        const QString &path = sources.at(f);
        files.push_back(std::make_unique<TFileStream>(path, TFileStream::Mode::ReadOnlyShared));
        TVerdataHeaders headers = ReadVerdataHeaders(*files.back(), 0, -1, path);
        const qint64 count = qint64(headers.size());
        if (progress.Current)
            progress.Current(count, 0);
        for (qint64 i = 0; i < count; ++i) {
            TItem item{std::move(headers[size_t(i)]), files.size() - 1, 0};
            item.At = item.Header->Lookup;
            if (options.OverwriteDuplicates) {
                const auto it = position.constFind(entryKey(*item.Header));
                if (it != position.constEnd())
                    list[it.value()].Header.reset();
                position.insert(entryKey(*item.Header), list.size());
            }
            list.push_back(std::move(item));
            if (progress.Current)
                progress.Current(count, i + 1);
        }
        if (progress.Overall)
            progress.Overall(overallMax, f + 1);
    }

    std::erase_if(list, [](const TItem &item) { return !item.Header; });
    if (options.SortEntries)
        std::stable_sort(list.begin(), list.end(), [](const TItem &a, const TItem &b) {
            return a.Header->FileID != b.Header->FileID ? a.Header->FileID < b.Header->FileID : a.Header->BlockID < b.Header->BlockID;
        });
    if (progress.Overall)
        progress.Overall(overallMax, sources.size() + 1);

    // Superseded data is not written: the file is exactly as long as its
    // header table and the data of the entries it lists.
    const qint64 count = qint64(list.size());
    qint64 pos = 4 + 20 * count;
    for (const TItem &item : list) {
        if (item.Header->Lookup == -1)
            continue;
        if (pos + item.Header->Size > 0x7FFFFFFF)
            throw EMulError(QStringLiteral("%1: the merged verdata would exceed 2 GB").arg(target));
        item.Header->Lookup = qint32(pos);
        pos += item.Header->Size;
    }
    TMemoryStream table;
    table.bytes().reserve(qsizetype(4 + 20 * count));
    WriteInt32(table, qint32(count));
    for (const TItem &item : list)
        item.Header->Write(table);

    TSaveFileStream file(target);
    file.writeBytes(table.bytes());
    if (progress.Current)
        progress.Current(count, 0);
    for (qint64 i = 0; i < count; ++i) {
        const TItem &item = list[size_t(i)];
        if (item.Header->Lookup != -1) {
            TFileStream &source = *files[item.Source];
            source.seek(item.At, TSeekOrigin::Begin);
            file.copyFrom(source, item.Header->Size);
        }
        if (progress.Current)
            progress.Current(count, i + 1);
    }
    file.Commit();
    if (progress.Overall)
        progress.Overall(overallMax, overallMax);
    return int(count);
}
