// Implied file names and the size check of a facet chosen for editing.
#include "UOpenMapFiles.h"

#include "UMulError.h"
#include "UStream.h"
#include "UUopMapStream.h"

#include <QDir>
#include <QFileInfo>

namespace {

// The file `name` in `folder`: its exact spelling when it exists, else the
// first entry that differs only in letter case (client folders copied from
// Windows mix "Map0.mul" with "statics0.mul").
QString existingSpelling(const QDir &folder, const QString &name)
{
    if (QFileInfo(folder.filePath(name)).isFile())
        return folder.filePath(name);
    const QStringList entries = folder.entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &entry : entries) {
        if (entry.compare(name, Qt::CaseInsensitive) == 0)
            return folder.filePath(entry);
    }
    return {};
}

// `path`'s file name with `from` replaced by `to` (any letter case), looked
// up in its folder; empty when the name holds no `from`, when no such file
// exists or when it is `path` itself.
QString implied(const QString &path, const QString &from, const QString &to)
{
    const QFileInfo info(path);
    QString name = info.fileName();
    if (!name.contains(from, Qt::CaseInsensitive))
        return {};
    name.replace(from, to, Qt::CaseInsensitive);
    const QString found = existingSpelling(info.dir(), name);
    if (found.isEmpty() || QFileInfo(found) == info)
        return {};
    return found;
}

// The map's length for the size check: a container's through its map
// stream, -1 when a sound container's parts hold a map of another size.
qint64 mapLength(const QString &path, qint64 expected)
{
    if (!IsUopMapFile(path))
        return QFileInfo(path).size();
    try {
        return OpenMapFile(path, false, expected)->size();
    } catch (const EMulError &) {
        // Opening without a size only fails when the container itself is
        // damaged, and then its error names the file and the part.
        OpenMapFile(path, false);
        return -1;
    }
}

} // namespace

std::optional<TFacetFiles> ImpliedByMapFile(const QString &mapFile)
{
    // A container's name holds the facet, not a "map" to replace: its
    // statics stay classic files beside it.
    int facet = 0;
    if (IsUopMapFile(mapFile, &facet)) {
        const QDir folder = QFileInfo(mapFile).dir();
        const QString statics = existingSpelling(folder, QStringLiteral("statics%1.mul").arg(facet));
        const QString index = existingSpelling(folder, QStringLiteral("staidx%1.mul").arg(facet));
        if (statics.isEmpty() || index.isEmpty())
            return std::nullopt;
        return TFacetFiles{mapFile, statics, index};
    }
    const QString statics = implied(mapFile, QStringLiteral("map"), QStringLiteral("statics"));
    const QString index = implied(mapFile, QStringLiteral("map"), QStringLiteral("staidx"));
    if (statics.isEmpty() || index.isEmpty())
        return std::nullopt;
    return TFacetFiles{mapFile, statics, index};
}

std::optional<QString> ImpliedByStaticsFile(const QString &staticsFile)
{
    const QString index = implied(staticsFile, QStringLiteral("statics"), QStringLiteral("staidx"));
    if (index.isEmpty())
        return std::nullopt;
    return index;
}

int FacetNumberOfFile(const QString &path)
{
    int facet = 0;
    if (IsUopMapFile(path, &facet))
        return facet;
    const QString base = QFileInfo(path).completeBaseName();
    if (base.isEmpty() || !base.back().isDigit())
        return -1;
    return base.back().digitValue();
}

TFacetFilesCheck CheckFacetFiles(const TFacetFiles &files, int widthBlocks, int heightBlocks)
{
    for (const QString &path : {files.Map, files.Statics, files.StaIdx}) {
        if (path.isEmpty() || !QFileInfo(path).isFile())
            return TFacetFilesCheck::Missing;
    }
    const qint64 blocks = qint64(widthBlocks) * heightBlocks;
    if (mapLength(files.Map, blocks * 196) != blocks * 196 || QFileInfo(files.StaIdx).size() != blocks * 12)
        return TFacetFilesCheck::Mismatch;
    return TFacetFilesCheck::Ok;
}
