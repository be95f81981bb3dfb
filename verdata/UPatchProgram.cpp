// Writing patch program files and stand-alone verdata files.
#include "UPatchProgram.h"

#include "UBinaryIO.h"
#include "ULogCategories.h"
#include "UMulError.h"
#include "USaveFileStream.h"
#include "UStream.h"

#include <QFile>
#include <algorithm>

namespace {

// The chunk size of CopyStreamWithProgress: the buffer never grows past it, and a smaller copy
// allocates only its own count.
constexpr qint64 CopyChunk = 61440;

// The image length as it goes into the 4-byte trailer. An empty image means the build carries no
// program, and more than 0x7FFFFFFF bytes would not fit a signed 32-bit trailer.
qint32 imageLength(const QByteArray &image)
{
    if (image.isEmpty())
        throw EMulError(QStringLiteral("the patch program image is missing from this build"));
    if (image.size() > 0x7FFFFFFF)
        throw EMulError(QStringLiteral("the patch program image is too large"));
    return qint32(image.size());
}

} // namespace

// Execute bits follow the read bits class by class. A file readable by owner and group but not by
// others gets ExeOwner, ExeUser and ExeGroup only. Permissions that cannot be set raise EMulError.
void MakePatchProgramExecutable(const QString &path)
{
    QFileDevice::Permissions p = QFile::permissions(path);
    if (p & QFileDevice::ReadOwner)
        p |= QFileDevice::ExeOwner | QFileDevice::ExeUser;
    if (p & QFileDevice::ReadGroup)
        p |= QFileDevice::ExeGroup;
    if (p & QFileDevice::ReadOther)
        p |= QFileDevice::ExeOther;
    if (!QFile::setPermissions(path, p))
        throw EMulError(QStringLiteral("%1: cannot make the file executable").arg(path));
}

qint64 CopyStreamWithProgress(TStream &source, TStream &destination, const TVerdataProgress &progress, qint64 count)
{
    // Nothing is read or written for a zero or negative count, and the count is returned as given.
    if (count <= 0)
        return count;
    QByteArray buffer(qsizetype(std::min(count, CopyChunk)), Qt::Uninitialized);
    qint64 done = 0;
    while (done < count) {
        // The last chunk is cut to what remains: 100000 bytes go as 61440 then 38560, with
        // progress told (100000, 61440) and then (100000, 100000).
        const qint64 n = std::min<qint64>(buffer.size(), count - done);
        source.readBuffer(buffer.data(), n);
        destination.writeBuffer(buffer.constData(), n);
        done += n;
        if (progress)
            progress(count, done);
    }
    return count;
}

int ValidateVerdataFile(const QString &path)
{
    TFileStream file(path, TFileStream::Mode::ReadOnlyShared);
    return int(ReadVerdataHeaders(file, 0, -1, path).size());
}

void CreatePatchProgram(const QString &verdataPath, const QString &targetPath, const TVerdataProgress &progress, const QByteArray &image)
{
    // Checked before anything is opened, so a build without the image fails without touching the
    // target.
    const qint32 s = imageLength(image);
    TFileStream verdata(verdataPath, TFileStream::Mode::ReadOnlyShared);
    // A file that is not a verdata block would give a patch program that
    // misreads its payload on the player's machine; refuse it here.
    ReadVerdataHeaders(verdata, 0, -1, verdataPath);
    // Taken from the stream, so the whole file is copied behind the image, not only the entries
    // its headers name.
    const qint64 verdataSize = verdata.size();

    TSaveFileStream target(targetPath);
    // Both copies report against one total. The verdata copy's position is shifted by the image
    // length, so the bar continues where the image copy stopped.
    const qint64 total = image.size() + verdataSize;
    TMemoryStream imageStream(image);
    CopyStreamWithProgress(imageStream, target,
                           progress ? TVerdataProgress([&](qint64, qint64 done) { progress(total, done); }) : TVerdataProgress(),
                           image.size());
    // The header check left the position behind the table, and the copy must start at the Count.
    verdata.seek(0, TSeekOrigin::Begin);
    CopyStreamWithProgress(verdata, target,
                           progress ? TVerdataProgress([&](qint64, qint64 done) { progress(total, s + done); }) : TVerdataProgress(),
                           verdataSize);
    // The trailer holds the image length, so the payload starts that many bytes into the file and
    // ends 4 bytes before its end.
    WriteInt32(target, s);
    target.Commit();
    // This runs after Commit, so the permission lands on the file that now sits at targetPath.
    MakePatchProgramExecutable(targetPath);
    qCInfo(lcVerdata).noquote() << QStringLiteral("wrote patch program %1 from %2: %3 bytes of program, %4 bytes of verdata")
                                       .arg(targetPath, verdataPath)
                                       .arg(s)
                                       .arg(verdataSize);
}

void ExportPatchProgram(const QString &targetPath, const std::vector<TVerdataIndex *> &headers,
                        const std::vector<const TMulBlock *> &entries, const TVerdataProgress &progress, const QByteArray &image)
{
    const qint32 s = imageLength(image);
    TSaveFileStream target(targetPath);
    // The block starts at the image length, and WriteVerdataBlock counts Lookup from there.
    target.writeBytes(image);
    WriteVerdataBlock(target, headers, entries,
                      progress ? [&](int count, int done) { progress(count, done); } : std::function<void(int, int)>());
    WriteInt32(target, s);
    target.Commit();
    MakePatchProgramExecutable(targetPath);
    qCInfo(lcVerdata).noquote() << QStringLiteral("wrote patch program %1: %2 entries").arg(targetPath).arg(headers.size());
}

void SaveVerdataFile(const QString &path, const std::vector<TVerdataIndex *> &headers, const std::vector<const TMulBlock *> &entries,
                     const TVerdataProgress &progress)
{
    // A new empty file, so the block and its Lookup values start at offset 0.
    TSaveFileStream target(path);
    WriteVerdataBlock(target, headers, entries,
                      progress ? [&](int count, int done) { progress(count, done); } : std::function<void(int, int)>());
    target.Commit();
    qCInfo(lcVerdata).noquote() << QStringLiteral("saved verdata file %1: %2 entries").arg(path).arg(headers.size());
}
