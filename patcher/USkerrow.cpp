// TSkerrow: writes verdata entries into the client files of a directory.
#include "USkerrow.h"

#include "UMulError.h"
#include "USkerrowJournal.h"
#include "UStream.h"
#include "UVerdataPositions.h"

#include <QDir>
#include <QFileInfo>
#include <QtEndian>
#include <cstring>
#include <exception>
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

int TSkerrow::Target(const char *name, const QString &entry)
{
    for (int i = 0; i < TargetCount; ++i) {
        if (std::strcmp(targetNames[i], name) != 0)
            continue;
        if (!m_targets[size_t(i)]) {
            try {
                m_targets[size_t(i)] = std::make_unique<TFileStream>(ResolveClientFile(name), TFileStream::Mode::ReadWriteShared);
            } catch (const EMulError &e) {
                throw EMulError(QStringLiteral("%1 (needed by %2)").arg(e.message(), entry));
            }
            m_oldLength[size_t(i)] = m_plannedLength[size_t(i)] = m_targets[size_t(i)]->size();
        }
        return i;
    }
    throw EMulError(QStringLiteral("%1 is not a file the patch program writes").arg(QString::fromLatin1(name)));
}

qint64 TSkerrow::RecordLimit(quint8 fileId, qint64 records)
{
    // The map's statics index has one record per block of the facet: a block
    // beyond it is no part of the map. The other kinds may grow up to the
    // largest ID their files carry in any client.
    switch (fileId) {
    case vfStatics:
        return records;
    case vfArt:
        return std::max<qint64>(records, 0xFFFF + 0x4000 + 1);
    case vfGump:
        return std::max<qint64>(records, 0xFFFF + 1);
    case vfTexture:
        return std::max<qint64>(records, 0xFFF + 1);
    default:
        return std::max<qint64>(records, 0x100000);
    }
}

void TSkerrow::Apply(TProgressCallback progress, void *userData)
{
    const QString restored =
        QStringLiteral("A patch run was interrupted before; the client files in %1 were restored to what they were before it.")
            .arg(m_directory);
    if (TPatchJournal::Recover(m_directory) && OnNotice)
        OnNotice(restored);
    // An interrupted run of a second-kind patch is undone as well before
    // this run reads the files.
    try {
        if (TessPatch::RecoverJournal(std::filesystem::path(m_directory.toStdU16String())) && OnNotice)
            OnNotice(restored);
    } catch (const TessPatch::EPatchError &e) {
        throw EMulError(QString::fromStdString(e.what()));
    }

    // The trailer behind the block is no part of it.
    const QString context = m_source->name();
    const qint64 payloadLength = m_payloadEnd - m_payloadBase;
    char countBytes[4];
    if (payloadLength < 4 || m_source->read(countBytes, 4) < 4)
        throw EMulError(QStringLiteral("%1: the patch data is damaged: %2 bytes cannot hold the entry count")
                            .arg(context)
                            .arg(std::max<qint64>(payloadLength, 0)));
    const qint32 count = qFromLittleEndian<qint32>(countBytes);
    if (count == 0)
        return;

    // The whole table is checked before the first file is opened, so a
    // damaged payload leaves the client exactly as it was.
    if (count < 0 || 4 + qint64(count) * TVerdataIndex::HeaderSize > payloadLength)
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
            TStream &tiledata = *m_targets[size_t(Target("tiledata.mul", QStringLiteral("%1: tile data entries").arg(context)))];
            if (IsWideTileDataLength(tiledata.size()))
                throw EMulError(TileDataTargetRefusal(tiledata.name(), tiledata.size()));
            break;
        }

    // Pre-flight: every file opens, every position is allowed. Nothing is
    // written yet.
    std::vector<TPlannedEntry> plan(static_cast<size_t>(count));
    for (qint32 i = 0; i < count; ++i) {
        const TVerdataIndex &h = *headers[size_t(i)];
        const TVerdataKind *kind = FindVerdataKind(h.FileID);
        if (!kind)
            continue;
        const QString entry = QStringLiteral("%1: verdata entry %2 (kind %3, block %4)").arg(context).arg(i).arg(h.FileID).arg(h.BlockID);
        if (h.BlockID < 0)
            throw EMulError(QStringLiteral("%1 has a negative block ID").arg(entry));
        if (kind->Indexed())
            PlanIndexed(h, entry, plan[size_t(i)]);
        else
            PlanDirect(h, entry, plan[size_t(i)]);
        // A direct entry without data has nothing to write; skipping it is
        // the only reading that cannot damage the file.
        if (!plan[size_t(i)].applied)
            plan[size_t(i)].file = ResolveClientFile(kind->DataFile);
    }

    Execute(plan, progress, userData, count);
    if (OnEntry)
        for (qint32 i = 0; i < count; ++i)
            OnEntry(*headers[size_t(i)], plan[size_t(i)].applied, plan[size_t(i)].file);
}

std::array<qint32, 3> TSkerrow::CurrentRecord(int index, qint32 blockId)
{
    const auto planned = m_plannedRecords.find({index, blockId});
    if (planned != m_plannedRecords.end())
        return planned->second;
    const qint64 recordPos = qint64(blockId) * TGenericIndex::RecordSize;
    if (recordPos < m_oldLength[size_t(index)]) {
        TStream &stream = *m_targets[size_t(index)];
        stream.seek(recordPos, TSeekOrigin::Begin);
        const TGenericIndex record(stream); // a partial record: the rest reads as zeros
        return {record.Lookup, record.Size, record.Extra};
    }
    if (recordPos < m_plannedLength[size_t(index)])
        return {-1, 0, 0}; // a record this run writes as unused when it grows the index
    return {0, 0, 0};      // past the end
}

void TSkerrow::PlanIndexed(const TVerdataIndex &header, const QString &entry, TPlannedEntry &plan)
{
    const TVerdataKind *kind = FindVerdataKind(header.FileID);
    const int index = Target(kind->IndexFile, entry);
    const int data = Target(kind->DataFile, entry);
    const QString indexName = m_targets[size_t(index)]->name();
    const QString dataName = m_targets[size_t(data)]->name();

    const qint64 oldRecords = (m_oldLength[size_t(index)] + TGenericIndex::RecordSize - 1) / TGenericIndex::RecordSize;
    const qint64 limit = RecordLimit(header.FileID, oldRecords);
    if (header.BlockID >= limit)
        throw EMulError(QStringLiteral("%1: %2 puts its record outside %3, which takes IDs 0 to %4")
                            .arg(indexName, entry)
                            .arg(QFileInfo(indexName).fileName())
                            .arg(limit - 1));

    const auto [currentLookup, currentSize, currentExtra] = CurrentRecord(index, header.BlockID);
    Q_UNUSED(currentExtra);
    qint64 &dataLength = m_plannedLength[size_t(data)];
    // A record pointing outside its data file is broken: the new data then
    // goes to the end instead of to wherever the broken record points.
    const bool fits = currentLookup >= 0 && header.Size <= currentSize && qint64(currentLookup) + header.Size <= dataLength;
    const qint64 dataPos = fits ? currentLookup : dataLength;

    std::array<qint32, 3> record{-1, header.Size, header.Extra};
    if (header.Lookup != -1) {
        // The record can only address the first 2 GB of the data file.
        if (dataPos + header.Size > 0x7FFFFFFF)
            throw EMulError(QStringLiteral("%1: no room for %2 below 2 GB").arg(dataName, entry));
        plan.writes.push_back({data, dataPos, m_payloadBase + header.Lookup, header.Size, {}});
        dataLength = std::max(dataLength, dataPos + header.Size);
        record[0] = qint32(dataPos);
    }

    // The record; growing the index fills the records in between as unused.
    qint64 &indexLength = m_plannedLength[size_t(index)];
    const qint64 recordPos = qint64(header.BlockID) * TGenericIndex::RecordSize;
    QByteArray bytes;
    qint64 at = recordPos;
    if (recordPos > indexLength) {
        at = indexLength;
        const qint64 whole = (indexLength + TGenericIndex::RecordSize - 1) / TGenericIndex::RecordSize * TGenericIndex::RecordSize;
        bytes = QByteArray(qsizetype(whole - indexLength), '\0');
        for (qint64 r = whole; r < recordPos; r += TGenericIndex::RecordSize)
            bytes += QByteArray("\xFF\xFF\xFF\xFF\0\0\0\0\0\0\0\0", TGenericIndex::RecordSize);
    }
    char fields[TGenericIndex::RecordSize];
    for (int f = 0; f < 3; ++f)
        qToLittleEndian<qint32>(record[size_t(f)], fields + 4 * f);
    bytes.append(fields, TGenericIndex::RecordSize);
    plan.writes.push_back({index, at, -1, bytes.size(), bytes});
    indexLength = std::max(indexLength, recordPos + TGenericIndex::RecordSize);
    m_plannedRecords[{index, header.BlockID}] = record;
    plan.applied = true;
    plan.file = dataName;
}

void TSkerrow::PlanDirect(const TVerdataIndex &header, const QString &entry, TPlannedEntry &plan)
{
    if (header.Lookup == -1)
        return;
    const TVerdataKind *kind = FindVerdataKind(header.FileID);
    const int target = Target(kind->DataFile, entry);
    const QString name = m_targets[size_t(target)]->name();
    const qint64 pos = DirectEntryPosition(header.FileID, header.BlockID);
    qint64 &length = m_plannedLength[size_t(target)];
    // The record must lie in the file or start right at its end; anything
    // further would leave a gap of made-up records.
    if (pos < 0 || pos > length)
        throw EMulError(QStringLiteral("%1: %2 is to be written at offset %3, past the end of the file (%4 bytes)")
                            .arg(name, entry)
                            .arg(pos)
                            .arg(length));
    plan.writes.push_back({target, pos, m_payloadBase + header.Lookup, header.Size, {}});
    length = std::max(length, pos + header.Size);
    plan.applied = true;
    plan.file = name;
}

void TSkerrow::Execute(const std::vector<TPlannedEntry> &plan, TProgressCallback progress, void *userData, int count)
{
    bool anyWrite = false;
    for (const TPlannedEntry &e : plan)
        anyWrite = anyWrite || !e.writes.empty();
    if (!anyWrite) {
        for (int i = 0; i < count; ++i)
            if (progress)
                progress(userData, count, i + 1);
        return;
    }

    TPatchJournal journal(m_directory);
    for (auto &t : m_targets)
        if (t) {
            const QString name = QFileInfo(t->name()).fileName();
            t = std::make_unique<TJournaledStream>(std::move(t), name, journal);
        }
    try {
        for (int i = 0; i < count; ++i) {
            for (const TPlannedWrite &w : plan[size_t(i)].writes) {
                TStream &target = *m_targets[size_t(w.target)];
                target.seek(w.position, TSeekOrigin::Begin);
                if (w.sourceOffset >= 0) {
                    m_source->seek(w.sourceOffset, TSeekOrigin::Begin);
                    target.copyFrom(*m_source, w.size);
                } else {
                    target.writeBytes(w.bytes);
                }
            }
            if (progress)
                progress(userData, count, i + 1);
        }
        for (auto &t : m_targets)
            if (t)
                t->flushToDisk();
    } catch (...) {
        const std::exception_ptr failure = std::current_exception();
        // The files are closed first: playing back opens them anew.
        for (auto &t : m_targets)
            t.reset();
        try {
            journal.Rollback();
        } catch (const EMulError &r) {
            QString why;
            try {
                std::rethrow_exception(failure);
            } catch (const std::exception &e) {
                why = QString::fromUtf8(e.what());
            } catch (...) {
            }
            throw EPatchNotUndone(QStringLiteral("%1; undoing the run failed as well: %2").arg(why, r.message()));
        }
        std::rethrow_exception(failure);
    }
    for (auto &t : m_targets)
        t.reset();
    journal.Commit();
}

void ApplyPatchProgram(const QString &programPath, const QString &directory, TSkerrow::TProgressCallback progress, void *userData,
                       const std::function<void(const TVerdataIndex &, bool, const QString &)> &onEntry,
                       const std::function<void(const QString &)> &onNotice)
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
    patcher.OnNotice = onNotice;
    patcher.Apply(progress, userData);
}

bool IsSecondKindPatchProgram(const QString &programPath)
{
    try {
        return TessPatch::LocatePayload(std::filesystem::path(programPath.toStdU16String())).Kind == TessPatch::TPayloadKind::SecondKind;
    } catch (const TessPatch::EPatchError &) {
        return false;
    }
}

TessPatch::TOutcome ApplySecondKindProgram(const QString &programPath, const QString &directory, const TessPatch::TApplyOptions &options)
{
    if (!options.CheckOnly && QFileInfo(directory).isDir() && TPatchJournal::Recover(directory) && options.Notice)
        options.Notice(
            QStringLiteral("A patch run was interrupted before; the client files in %1 were restored to what they were before it.")
                .arg(directory)
                .toStdString());
    try {
        return TessPatch::ApplyProgram(std::filesystem::path(programPath.toStdU16String()),
                                       std::filesystem::path(directory.toStdU16String()), options);
    } catch (const TessPatch::EPatchNotUndone &e) {
        throw EPatchNotUndone(QString::fromStdString(e.what()));
    } catch (const TessPatch::EPatchError &e) {
        throw EMulError(QString::fromStdString(e.what()));
    }
}
