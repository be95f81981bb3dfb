// TSkerrow: writes verdata entries into the client files of a directory.
#include "USkerrow.h"

#include "UMulError.h"
#include "UStream.h"
#include "UVerdataPositions.h"

#include <QDir>
#include <QFileInfo>
#include <QtEndian>
#include <cstring>
#include <iterator>

namespace {

// The containers newer clients keep in place of these files; verdata
// positions are index/data positions and mean nothing inside them.
struct TUopStandIn
{
    const char *File;
    const char *Container;
};
const TUopStandIn uopStandIns[] = {{"art.mul", "artLegacyMUL.uop"},
                                   {"artidx.mul", "artLegacyMUL.uop"},
                                   {"gumpart.mul", "gumpartLegacyMUL.uop"},
                                   {"gumpidx.mul", "gumpartLegacyMUL.uop"},
                                   {"map0.mul", "map0LegacyMUL.uop"}};

// The files a patch can touch, one stream slot each.
const char *const targetNames[] = {"map0.mul",     "staidx0.mul", "statics0.mul", "artidx.mul",   "art.mul",     "anim.idx",    "anim.mul",
                                   "soundidx.mul", "sound.mul",   "texidx.mul",   "texmaps.mul",  "gumpidx.mul", "gumpart.mul", "multi.idx",
                                   "multi.mul",    "skills.idx",  "skills.mul",   "tiledata.mul", "animdata.mul"};

} // namespace

TSkerrow::TSkerrow(TStream *source, const QString &directory, qint64 payloadEnd)
    : m_source(source)
    , m_payloadBase(source->position())
    , m_payloadEnd(payloadEnd < 0 ? source->size() : payloadEnd)
    , m_directory(directory)
{
    static_assert(std::size(targetNames) == TargetCount);
    if (!m_directory.endsWith(u'/'))
        m_directory += u'/';
}

TSkerrow::~TSkerrow()
{
    for (auto &t : m_targets)
        t.reset();
    if (m_ownsSource)
        delete m_source;
}

QString TSkerrow::ResolveClientFile(const char *name) const
{
    const QString wanted = QString::fromLatin1(name);
    const QString exact = m_directory + wanted;
    if (QFileInfo::exists(exact))
        return exact;
    // Clients copied from Windows often carry upper-case names (ART.MUL).
    const QStringList entries = QDir(m_directory).entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &e : entries)
        if (e.compare(wanted, Qt::CaseInsensitive) == 0)
            return m_directory + e;
    return exact;
}

TStream &TSkerrow::Target(const char *name)
{
    for (int i = 0; i < TargetCount; ++i) {
        if (std::strcmp(targetNames[i], name) != 0)
            continue;
        if (!m_targets[size_t(i)])
            m_targets[size_t(i)] = std::make_unique<TFileStream>(ResolveClientFile(name), TFileStream::Mode::ReadWriteShared);
        return *m_targets[size_t(i)];
    }
    throw EMulError(QStringLiteral("%1 is not a file the patch program writes").arg(QString::fromLatin1(name)));
}

void TSkerrow::Apply(TProgressCallback progress, void *userData)
{
    // The trailer behind the block is no part of it: a payload too short
    // for its Count has none.
    char countBytes[4];
    if (m_payloadEnd - m_payloadBase < 4 || m_source->read(countBytes, 4) < 4)
        return;
    const qint32 count = qFromLittleEndian<qint32>(countBytes);
    if (count <= 0)
        return;

    // The whole table is checked before the first file is opened, so a
    // damaged payload leaves the client exactly as it was.
    const QString context = m_source->name();
    const qint64 payloadLength = m_payloadEnd - m_payloadBase;
    if (4 + qint64(count) * TVerdataIndex::HeaderSize > payloadLength)
        throw EMulError(QStringLiteral("%1: the patch data is damaged: %2 entry headers do not fit its %3 bytes")
                            .arg(context)
                            .arg(count)
                            .arg(payloadLength));
    TMemoryStream table(m_source->readBytes(qint64(count) * TVerdataIndex::HeaderSize));
    TVerdataHeaders headers;
    headers.reserve(size_t(count));
    for (qint32 i = 0; i < count; ++i)
        headers.push_back(std::make_unique<TVerdataIndex>(table));
    ValidateVerdataHeaders(headers, payloadLength, context);
    for (size_t i = 0; i < headers.size(); ++i)
        if (FindVerdataKind(headers[i]->FileID) && headers[i]->BlockID < 0)
            throw EMulError(QStringLiteral("%1: verdata entry %2 (kind %3) has the negative block ID %4")
                                .arg(context)
                                .arg(i)
                                .arg(headers[i]->FileID)
                                .arg(headers[i]->BlockID));

    // A client that holds a container instead of a file the patch writes is
    // refused before anything is written.
    for (const auto &h : headers) {
        const TVerdataKind *kind = FindVerdataKind(h->FileID);
        if (!kind || (!kind->Indexed() && h->Lookup == -1))
            continue;
        for (const char *file : {kind->IndexFile, kind->DataFile}) {
            for (const TUopStandIn &u : uopStandIns) {
                if (!file || std::strcmp(file, u.File) != 0 || QFileInfo::exists(ResolveClientFile(file)))
                    continue;
                if (QFileInfo::exists(ResolveClientFile(u.Container)))
                    throw EMulError(
                        QStringLiteral("%1: the client uses UOP files; verdata does not apply to them (%2 is missing, %3 "
                                       "is there); nothing was written")
                            .arg(QDir::toNativeSeparators(m_directory), QString::fromLatin1(file), QString::fromLatin1(u.Container)));
            }
        }
    }

    // Tile data entries are classic records at classic positions: written into
    // a newer client's file they would land across its records.
    for (const auto &h : headers)
        if (h->FileID == vfTileData && h->Lookup != -1) {
            TStream &tiledata = Target("tiledata.mul");
            if (IsWideTileDataLength(tiledata.size()))
                throw EMulError(TileDataTargetRefusal(tiledata.name(), tiledata.size()));
            break;
        }

    for (qint32 i = 0; i < count; ++i) {
        const TVerdataIndex &h = *headers[size_t(i)];
        const TVerdataKind *kind = FindVerdataKind(h.FileID);
        bool applied = false;
        QString file;
        if (kind && kind->Indexed()) {
            TStream &index = Target(kind->IndexFile);
            TStream &data = Target(kind->DataFile);
            PatchIndexed(h, index, data);
            applied = true;
            file = data.name();
        } else if (kind && h.Lookup != -1) {
            TStream &target = Target(kind->DataFile);
            PatchDirect(h, target);
            applied = true;
            file = target.name();
        }
        // A direct entry without data has nothing to write; skipping it is
        // the only reading that cannot damage the file.
        if (kind && !applied)
            file = ResolveClientFile(kind->DataFile);
        if (OnEntry)
            OnEntry(h, applied, file);
        if (progress)
            progress(userData, count, i + 1);
    }
}

void TSkerrow::PatchDirect(const TVerdataIndex &header, TStream &target)
{
    m_source->seek(m_payloadBase + header.Lookup, TSeekOrigin::Begin);
    target.seek(DirectEntryPosition(header.FileID, header.BlockID), TSeekOrigin::Begin);
    target.copyFrom(*m_source, header.Size);
}

void TSkerrow::PatchIndexed(const TVerdataIndex &header, TStream &index, TStream &data)
{
    const qint64 recordPos = qint64(header.BlockID) * TGenericIndex::RecordSize;
    index.seek(recordPos, TSeekOrigin::Begin);
    const TGenericIndex current(index); // past the end: three zeros

    qint64 dataPos;
    if (current.Lookup == -1 || header.Size > current.Size)
        dataPos = data.seek(0, TSeekOrigin::End);
    else
        dataPos = data.seek(current.Lookup, TSeekOrigin::Begin);

    TGenericIndex record;
    if (header.Lookup == -1) {
        record.Lookup = -1;
    } else {
        // The record can only address the first 2 GB of the data file;
        // refuse before writing rather than leave a record that lies.
        if (dataPos + header.Size > 0x7FFFFFFF)
            throw EMulError(QStringLiteral("%1: no room for block %2 below 2 GB").arg(data.name()).arg(header.BlockID));
        m_source->seek(m_payloadBase + header.Lookup, TSeekOrigin::Begin);
        data.copyFrom(*m_source, header.Size);
        record.Lookup = qint32(data.position() - header.Size);
    }
    record.Size = header.Size;
    record.Extra = header.Extra;
    index.seek(recordPos, TSeekOrigin::Begin);
    record.Write(index);
}

void ApplyPatchProgram(const QString &programPath, const QString &directory, TSkerrow::TProgressCallback progress, void *userData,
                       const std::function<void(const TVerdataIndex &, bool, const QString &)> &onEntry)
{
    TFileStream program(programPath, TFileStream::Mode::ReadOnlyShared);
    const qint64 size = program.size();
    if (size < 4)
        throw EMulError(QStringLiteral("%1: no patch data found (the file is too short for its trailer)").arg(programPath));
    program.seek(size - 4, TSeekOrigin::Begin);
    char trailer[4];
    program.readBuffer(trailer, 4);
    const qint32 blockStart = qFromLittleEndian<qint32>(trailer);
    // Offset 0 would put the block over the program itself: that is the
    // patch program as built, with nothing appended.
    if (blockStart == 0)
        throw EMulError(QStringLiteral("%1: no patch data found (the program carries no patch)").arg(programPath));
    if (blockStart < 0 || blockStart > size - 4)
        throw EMulError(QStringLiteral("%1: no patch data found (the trailer names offset %2 of a %3-byte file)")
                            .arg(programPath)
                            .arg(blockStart)
                            .arg(size));
    program.seek(blockStart, TSeekOrigin::Begin);
    TSkerrow patcher(&program, directory, size - 4);
    patcher.OnEntry = onEntry;
    patcher.Apply(progress, userData);
}
