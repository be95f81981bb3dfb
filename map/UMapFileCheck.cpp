// Checks of a facet's statics index against its size and its statics file.
#include "UMapFileCheck.h"

#include "UGenericIndex.h"
#include "UMulError.h"
#include "UStream.h"

#include <QDir>
#include <QFileInfo>
#include <QtEndian>

// Swaps the first "staidx" in the file name for "map" and returns the directory entry that matches
// it in any letter case, spelled as it is on disk. It returns empty when the name lacks "staidx"
// or no entry matches.
QString MapFileBeside(const QString &staIdxPath)
{
    const QFileInfo info(staIdxPath);
    QString wanted = info.fileName();
    const qsizetype at = wanted.indexOf(QStringLiteral("staidx"), 0, Qt::CaseInsensitive);
    if (at < 0)
        return {};
    wanted.replace(at, 6, QStringLiteral("map"));
    const QDir dir = info.dir();
    for (const QString &e : dir.entryList(QDir::Files))
        if (e.compare(wanted, Qt::CaseInsensitive) == 0)
            return dir.filePath(e);
    return {};
}

void CheckStaticsIndex(TStream &index, TStream &statics, const std::optional<TMapDimensions> &size, TMapBeside beside)
{
    // The record sizes are a 12-byte index record, a 196-byte map block and a 7-byte static.
    constexpr qint64 Record = TGenericIndex::RecordSize;
    constexpr qint64 MapBlock = 196;
    constexpr qint32 StaticSize = 7;
    const qint64 length = index.size();
    // Every error names both files.
    const QString both = QStringLiteral("%1 (with %2)").arg(index.name(), statics.name());
    // An empty or foreign index would make the whole statics file look unused.
    if (length == 0)
        throw EMulError(QStringLiteral("%1: the index is empty; nothing was changed").arg(both));
    if (length % Record != 0)
        throw EMulError(QStringLiteral("%1: %2 bytes are not a whole number of %3-byte index records; nothing was changed")
                            .arg(both)
                            .arg(length)
                            .arg(Record));
    const qint64 blocks = length / Record;
    // For example, 6144 × 4096 cells make 768 × 512 = 393216 blocks, which is 4718592 index bytes.
    if (size && blocks != size->Blocks())
        throw EMulError(QStringLiteral("%1: %2 bytes do not fit a map of %3 x %4 cells (%5 bytes expected); nothing was changed")
                            .arg(both)
                            .arg(length)
                            .arg(size->Width)
                            .arg(size->Height)
                            .arg(size->Blocks() * Record));
    if (beside == TMapBeside::Compare) {
        const QString mapPath = MapFileBeside(index.name());
        // When no map file is found beside the index, the comparison is skipped.
        const qint64 mapLength = mapPath.isEmpty() ? 0 : QFileInfo(mapPath).size();
        if (!mapPath.isEmpty() && (mapLength % MapBlock != 0 || mapLength / MapBlock != blocks))
            throw EMulError(QStringLiteral("%1: %2 blocks, but the map file %3 beside it holds %4 bytes (%5 bytes for as many blocks); "
                                           "nothing was changed")
                                .arg(both)
                                .arg(blocks)
                                .arg(mapPath)
                                .arg(mapLength)
                                .arg(blocks * MapBlock));
    }

    // The index's position is saved and restored, so the caller's stream is left where it was.
    const qint64 keep = index.position();
    index.seek(0, TSeekOrigin::Begin);
    const QByteArray records = index.readBytes(length);
    index.seek(keep, TSeekOrigin::Begin);
    const qint64 staticsLength = statics.size();
    for (qint64 at = 0; at + Record <= records.size(); at += Record) {
        // Each record holds the run's offset at byte 0 and its length at byte 4.
        const qint32 lookup = qFromLittleEndian<qint32>(records.constData() + at);
        const qint32 runSize = qFromLittleEndian<qint32>(records.constData() + at + 4);
        // A lookup of -1 marks a block without statics, and its size is not checked.
        if (lookup == -1)
            continue;
        // The sum is taken in 64 bits, so a large offset plus a large size cannot wrap around.
        if (lookup < 0 || runSize < 0 || qint64(lookup) + runSize > staticsLength)
            throw EMulError(QStringLiteral("%1: block %2 points at %3 bytes at offset %4, outside the %5 bytes of the statics file; "
                                           "nothing was changed")
                                .arg(both)
                                .arg(at / Record)
                                .arg(runSize)
                                .arg(lookup)
                                .arg(staticsLength));
        // A run must hold whole 7-byte statics. For example, 21 bytes pass and 20 are refused.
        if (runSize % StaticSize != 0)
            throw EMulError(QStringLiteral("%1: block %2 holds %3 bytes, not a whole number of %4-byte statics; nothing was changed")
                                .arg(both)
                                .arg(at / Record)
                                .arg(runSize)
                                .arg(StaticSize));
    }
}
