// Statics defragmentation with all-or-nothing writes.
#include "UStaticsDefrag.h"

#include "UGenericIndex.h"
#include "ULogCategories.h"
#include "UMulError.h"
#include "UStream.h"

#include <QtEndian>
#include <algorithm>
#include <limits>

TStaticsDefragResult DefragmentStatics(TStream &index, TStream &statics, const TMapProgress &progress)
{
    index.seek(0, TSeekOrigin::Begin);
    const QByteArray oldIndex = index.readBytes(index.size());
    const qint64 oldSize = statics.size();
    const int count = int(oldIndex.size() / TGenericIndex::RecordSize);
    const int progressMax = int(oldIndex.size() / 1200);

    // Plan and gather: every run is read into the packed buffer before
    // anything is written, so bad entries refuse the whole job untouched.
    QByteArray newIndex = oldIndex;
    QByteArray packed;
    for (int n = 0; n < count; ++n) {
        char *rec = newIndex.data() + qsizetype(n) * TGenericIndex::RecordSize;
        const qint32 lookup = qFromLittleEndian<qint32>(rec);
        const qint32 size = qFromLittleEndian<qint32>(rec + 4);
        if (lookup != -1) {
            const qint64 copy = qMax<qint32>(size, 0);
            if (lookup < 0 || lookup + copy > oldSize)
                throw EMulError(QStringLiteral("%1: entry %2 points at %3 bytes at offset %4, outside the %5 bytes of %6; "
                                               "nothing was changed")
                                    .arg(index.name())
                                    .arg(n)
                                    .arg(size)
                                    .arg(lookup)
                                    .arg(oldSize)
                                    .arg(statics.name()));
            if (packed.size() + copy > std::numeric_limits<qint32>::max())
                throw EMulError(QStringLiteral("%1: the packed statics would exceed 2 GiB; nothing was changed").arg(statics.name()));
            qToLittleEndian<qint32>(qint32(packed.size()), rec);
            if (copy > 0) {
                const qsizetype at = packed.size();
                packed.resize(at + qsizetype(copy));
                statics.seek(lookup, TSeekOrigin::Begin);
                statics.readBuffer(packed.data() + at, copy);
            }
        }
        if (progress && (n + 1) % 100 == 0)
            progress(progressMax, (n + 1) / 100);
    }

    // What the writes below overwrite, to put it back on failure.
    const qint64 newSize = packed.size();
    statics.seek(0, TSeekOrigin::Begin);
    const QByteArray overwritten = statics.readBytes(qMin(newSize, oldSize));

    // A process killed at any point must leave an index whose runs read the
    // same items: the packed copy goes behind everything first, the index is
    // pointed at it, then it moves to the start and the index follows; cutting
    // the file is the last step. Until then the old bytes are all there, so a
    // failure can also be undone completely.
    const qint64 staging = std::max(oldSize, newSize);
    QByteArray stagedIndex = newIndex;
    for (int n = 0; n < count; ++n) {
        char *rec = stagedIndex.data() + qsizetype(n) * TGenericIndex::RecordSize;
        const qint32 lookup = qFromLittleEndian<qint32>(rec);
        if (lookup != -1)
            qToLittleEndian<qint32>(qint32(lookup + staging), rec);
    }
    try {
        if (staging + newSize > std::numeric_limits<qint32>::max())
            throw EMulError(QStringLiteral("%1: no room to stage the packed statics below 2 GiB; nothing was changed").arg(statics.name()));
        statics.seek(staging, TSeekOrigin::Begin);
        statics.writeBuffer(packed.constData(), newSize);
        statics.flushToDisk();
        index.seek(0, TSeekOrigin::Begin);
        index.writeBuffer(stagedIndex.constData(), stagedIndex.size());
        index.flushToDisk();
        statics.seek(0, TSeekOrigin::Begin);
        statics.writeBuffer(packed.constData(), newSize);
        statics.flushToDisk();
        index.seek(0, TSeekOrigin::Begin);
        index.writeBuffer(newIndex.constData(), newIndex.size());
        index.flushToDisk();
        statics.setSize(newSize);
    } catch (const EMulError &e) {
        try {
            statics.seek(0, TSeekOrigin::Begin);
            statics.writeBuffer(overwritten.constData(), overwritten.size());
            index.seek(0, TSeekOrigin::Begin);
            index.writeBuffer(oldIndex.constData(), oldIndex.size());
            statics.setSize(oldSize);
        } catch (const EMulError &restore) {
            throw EMulError(QStringLiteral("%1 (restoring the statics files failed as well: %2)").arg(e.message(), restore.message()));
        }
        throw;
    }
    if (progress)
        progress(progressMax, progressMax);
    qCInfo(lcMap).noquote() << QStringLiteral("%1: statics defragmented: %2 index records, %3 bytes before, %4 after")
                                   .arg(statics.name())
                                   .arg(count)
                                   .arg(oldSize)
                                   .arg(newSize);
    return {oldSize, newSize};
}
