// Checks of a facet's statics index against its size and its statics file.
#include "UMapFileCheck.h"

#include "UFacetSizes.h"
#include "UGenericIndex.h"
#include "UMulError.h"
#include "UStream.h"

#include <QDir>
#include <QFileInfo>
#include <QtEndian>

std::optional<TMapDimensions> KnownMapSizeFor(qint64 length, int bytesPerBlock)
{
    const QList<QSize> fits = FacetSizesFor(length, bytesPerBlock);
    if (fits.size() != 1)
        return std::nullopt;
    return TMapDimensions{fits.front().width(), fits.front().height()};
}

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

void CheckStaticsIndex(TStream &index, TStream &statics, const std::optional<TMapDimensions> &size)
{
    const qint64 length = index.size();
    const QString both = QStringLiteral("%1 (with %2)").arg(index.name(), statics.name());
    if (size) {
        if (length != size->Blocks() * TGenericIndex::RecordSize)
            throw EMulError(QStringLiteral("%1: %2 bytes do not fit a map of %3 x %4 cells (%5 bytes expected); nothing was changed")
                                .arg(both)
                                .arg(length)
                                .arg(size->Width)
                                .arg(size->Height)
                                .arg(size->Blocks() * TGenericIndex::RecordSize));
    } else {
        const QString mapPath = MapFileBeside(index.name());
        const qint64 mapLength = mapPath.isEmpty() ? -1 : QFileInfo(mapPath).size();
        const bool fitsMapBeside = mapLength > 0 && mapLength % 196 == 0 && mapLength / 196 * TGenericIndex::RecordSize == length;
        if (length == 0 || (!fitsMapBeside && !KnownMapSizeFor(length, TGenericIndex::RecordSize)))
            throw EMulError(QStringLiteral("%1: %2 bytes fit no map size known%3; give --width and --height if the map has "
                                           "another size; nothing was changed")
                                .arg(both)
                                .arg(length)
                                .arg(mapPath.isEmpty() ? QString() : QStringLiteral(" nor the map file %1").arg(mapPath)));
    }

    const qint64 keep = index.position();
    index.seek(0, TSeekOrigin::Begin);
    const QByteArray records = index.readBytes(length);
    index.seek(keep, TSeekOrigin::Begin);
    const qint64 staticsLength = statics.size();
    for (qint64 at = 0; at + TGenericIndex::RecordSize <= records.size(); at += TGenericIndex::RecordSize) {
        const qint32 lookup = qFromLittleEndian<qint32>(records.constData() + at);
        const qint32 runSize = qFromLittleEndian<qint32>(records.constData() + at + 4);
        if (lookup == -1)
            continue;
        if (lookup < 0 || runSize < 0 || qint64(lookup) + runSize > staticsLength)
            throw EMulError(QStringLiteral("%1: block %2 points at %3 bytes at offset %4, outside the %5 bytes of the statics file; "
                                           "nothing was changed")
                                .arg(both)
                                .arg(at / TGenericIndex::RecordSize)
                                .arg(runSize)
                                .arg(lookup)
                                .arg(staticsLength));
    }
}
