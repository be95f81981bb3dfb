// Applying a verdata payload without Qt, byte for byte as the Linux patch program does.
#include "UVerdataApply.h"

#include "UPatchBytes.h"
#include "UPatchFile.h"
#include "UPatchJournal.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <exception>
#include <iterator>
#include <map>
#include <memory>
#include <vector>

namespace TessPatch {

namespace {

constexpr int64_t HeaderSize = 20;
constexpr int64_t RecordSize = 12;

// The file-ID table: indexed kinds patch IndexFile + DataFile, direct kinds
// write into DataFile at a position their block ID gives.
struct TKind
{
    uint8_t FileID;
    const char *IndexFile;
    const char *DataFile;
    bool Indexed() const { return IndexFile != nullptr; }
};
enum : uint8_t { kindMap = 0, kindStatics = 2, kindArt = 4, kindTexture = 10, kindGump = 12, kindTileData = 30, kindAnimData = 31 };
const TKind kinds[] = {
    {kindMap, nullptr, "map0.mul"},           {kindStatics, "staidx0.mul", "statics0.mul"},
    {kindArt, "artidx.mul", "art.mul"},       {6, "anim.idx", "anim.mul"},
    {8, "soundidx.mul", "sound.mul"},         {kindTexture, "texidx.mul", "texmaps.mul"},
    {kindGump, "gumpidx.mul", "gumpart.mul"}, {14, "multi.idx", "multi.mul"},
    {16, "skills.idx", "skills.mul"},         {kindTileData, nullptr, "tiledata.mul"},
    {kindAnimData, nullptr, "animdata.mul"},
};

const TKind *findKind(uint8_t fileId)
{
    for (const TKind &k : kinds)
        if (k.FileID == fileId)
            return &k;
    return nullptr;
}

// map0.mul: blocks of a 4-byte header and 64 cells of 3 bytes.
constexpr int64_t MapBlockSize = 4 + 64 * 3;
// tiledata.mul: 512 groups of 32 land records (26 bytes), then groups of 32
// static records (37 bytes), every group behind a 4-byte header.
constexpr int64_t LandGroupSize = 4 + 32 * 26;
constexpr int64_t StaticGroupSize = 4 + 32 * 37;
constexpr int64_t FirstStaticRecord = 512 * LandGroupSize + 4;
// animdata.mul: groups of 8 records of 68 bytes behind a 4-byte header.
constexpr int64_t AnimDataGroupSize = 4 + 8 * 68;

int64_t directPosition(uint8_t fileId, int32_t id)
{
    if (id < 0)
        return -1;
    switch (fileId) {
    case kindMap:
        return (id / 64) * MapBlockSize + (id % 64) * 3 + 4;
    case kindTileData:
        if (id < 0x4000)
            return (id / 32) * LandGroupSize + (id % 32) * 26 + 4;
        return FirstStaticRecord + ((int64_t(id) - 0x4000) / 32) * StaticGroupSize + ((int64_t(id) - 0x4000) % 32) * 37;
    case kindAnimData:
        return (id / 8) * AnimDataGroupSize + (id % 8) * 68 + 4;
    default:
        return -1;
    }
}

// Whether tiledata.mul has the newer layout with 64-bit flags, whose records
// the classic positions of verdata tile data entries would cut across.
bool isWideTileDataLength(int64_t length)
{
    const auto groups = [length](int64_t start, int64_t group) {
        return length >= start && (length - start) % group == 0 ? (length - start) / group : -1;
    };
    const int64_t classic = groups(FirstStaticRecord - 4, StaticGroupSize);
    const int64_t wide = groups(493568, 1316);
    if (wide < 0)
        return false;
    return !(classic == 512 || classic == 1024 || classic == 2048);
}

// Highest number of index records a patch may give the index file of a kind
// that now holds `records`: the statics index has one per block of the
// facet; the others may grow up to the largest ID their files carry anywhere.
int64_t recordLimit(uint8_t fileId, int64_t records)
{
    switch (fileId) {
    case kindStatics:
        return records;
    case kindArt:
        return std::max<int64_t>(records, 0xFFFF + 0x4000 + 1);
    case kindGump:
        return std::max<int64_t>(records, 0xFFFF + 1);
    case kindTexture:
        return std::max<int64_t>(records, 0xFFF + 1);
    default:
        return std::max<int64_t>(records, 0x100000);
    }
}

// The containers newer clients keep in place of these files.
const std::pair<const char *, const char *> uopStandIns[] = {{"art.mul", "artLegacyMUL.uop"},
                                                             {"artidx.mul", "artLegacyMUL.uop"},
                                                             {"gumpart.mul", "gumpartLegacyMUL.uop"},
                                                             {"gumpidx.mul", "gumpartLegacyMUL.uop"},
                                                             {"map0.mul", "map0LegacyMUL.uop"}};

struct THeader
{
    uint8_t FileID = 0;
    int32_t BlockID = 0;
    int32_t Lookup = 0;
    int32_t Size = 0;
    int32_t Extra = 0;
};

// One write: `Size` payload bytes from payload offset `Source`, or `Bytes`
// when Source is -1, at `Position` of target `Target`.
struct TWrite
{
    int Target = 0;
    int64_t Position = 0;
    int64_t Source = -1;
    int64_t Size = 0;
    TBytes Bytes;
};

struct TEntryPlan
{
    std::vector<TWrite> Writes;
    bool Applied = false;
    std::filesystem::path File;
};

std::string str(int64_t v)
{
    return std::to_string(v);
}

class TVerdataRun
{
public:
    TVerdataRun(const std::filesystem::path &program, const TProgramPayload &where, const std::filesystem::path &directory)
        : m_programPath(program)
        , m_context(PathText(program))
        , m_where(where)
        , m_directory(directory)
    {
    }

    void Run(const TVerdataApplyOptions &options);

private:
    struct TTarget
    {
        const char *Name = nullptr;
        std::filesystem::path Path;
        std::unique_ptr<TPatchFile> File;
        int64_t OldLength = 0;
        int64_t PlannedLength = 0;
    };

    int target(const char *name, const std::string &entry);
    std::array<int32_t, 3> currentRecord(int index, int32_t blockId);
    void planIndexed(const THeader &h, const TKind &kind, const std::string &entry, TEntryPlan &plan);
    void planDirect(const THeader &h, const TKind &kind, const std::string &entry, TEntryPlan &plan);
    void execute(const std::vector<TEntryPlan> &plan, const TVerdataApplyOptions &options, int32_t count);
    std::string directoryText() const;

    std::filesystem::path m_programPath;
    std::string m_context;
    TProgramPayload m_where;
    std::filesystem::path m_directory;
    std::unique_ptr<TPatchFile> m_program;
    std::vector<TTarget> m_targets;
    std::map<std::pair<int, int32_t>, std::array<int32_t, 3>> m_plannedRecords;
};

std::string TVerdataRun::directoryText() const
{
    std::string text = PathText(m_directory);
    if (!text.empty() && text.back() != '/' && text.back() != char(std::filesystem::path::preferred_separator))
        text += char(std::filesystem::path::preferred_separator);
    return text;
}

int TVerdataRun::target(const char *name, const std::string &entry)
{
    for (size_t i = 0; i < m_targets.size(); ++i)
        if (std::strcmp(m_targets[i].Name, name) == 0)
            return int(i);
    TTarget t;
    t.Name = name;
    t.Path = ResolveInFolder(m_directory, name);
    try {
        t.File = std::make_unique<TPatchFile>(t.Path, TPatchFile::TMode::ReadWrite);
    } catch (const EPatchError &e) {
        throw EPatchError(std::string(e.what()) + " (needed by " + entry + ")");
    }
    t.OldLength = t.PlannedLength = int64_t(t.File->Size());
    m_targets.push_back(std::move(t));
    return int(m_targets.size() - 1);
}

std::array<int32_t, 3> TVerdataRun::currentRecord(int index, int32_t blockId)
{
    const auto planned = m_plannedRecords.find({index, blockId});
    if (planned != m_plannedRecords.end())
        return planned->second;
    TTarget &t = m_targets[size_t(index)];
    const int64_t recordPos = int64_t(blockId) * RecordSize;
    if (recordPos < t.OldLength) {
        // A partial record at the end of the file: the rest reads as zeros.
        uint8_t bytes[RecordSize] = {};
        t.File->ReadAt(uint64_t(recordPos), bytes, size_t(std::min<int64_t>(RecordSize, t.OldLength - recordPos)));
        return {int32_t(uint32_t(GetLe(bytes, 4))), int32_t(uint32_t(GetLe(bytes + 4, 4))), int32_t(uint32_t(GetLe(bytes + 8, 4)))};
    }
    if (recordPos < t.PlannedLength)
        return {-1, 0, 0}; // a record this run writes as unused when it grows the index
    return {0, 0, 0};      // past the end
}

void TVerdataRun::planIndexed(const THeader &h, const TKind &kind, const std::string &entry, TEntryPlan &plan)
{
    const int index = target(kind.IndexFile, entry);
    const int data = target(kind.DataFile, entry);
    const std::string indexName = PathText(m_targets[size_t(index)].Path);
    const std::string dataName = PathText(m_targets[size_t(data)].Path);

    const int64_t oldRecords = (m_targets[size_t(index)].OldLength + RecordSize - 1) / RecordSize;
    const int64_t limit = recordLimit(h.FileID, oldRecords);
    if (h.BlockID >= limit)
        throw EPatchError(indexName + ": " + entry + " puts its record outside " + PathText(m_targets[size_t(index)].Path.filename()) +
                          ", which takes IDs 0 to " + str(limit - 1));

    const auto current = currentRecord(index, h.BlockID);
    int64_t &dataLength = m_targets[size_t(data)].PlannedLength;
    // A record pointing outside its data file is broken: the new data then
    // goes to the end instead of to wherever the broken record points.
    const bool fits = current[0] >= 0 && h.Size <= current[1] && int64_t(current[0]) + h.Size <= dataLength;
    const int64_t dataPos = fits ? current[0] : dataLength;

    std::array<int32_t, 3> record{-1, h.Size, h.Extra};
    if (h.Lookup != -1) {
        // The record can only address the first 2 GB of the data file.
        if (dataPos + h.Size > 0x7FFFFFFF)
            throw EPatchError(dataName + ": no room for " + entry + " below 2 GB");
        plan.Writes.push_back({data, dataPos, h.Lookup, h.Size, {}});
        dataLength = std::max(dataLength, dataPos + h.Size);
        record[0] = int32_t(dataPos);
    }

    // The record; growing the index fills the records in between as unused.
    int64_t &indexLength = m_targets[size_t(index)].PlannedLength;
    const int64_t recordPos = int64_t(h.BlockID) * RecordSize;
    TBytes bytes;
    int64_t at = recordPos;
    if (recordPos > indexLength) {
        at = indexLength;
        const int64_t whole = (indexLength + RecordSize - 1) / RecordSize * RecordSize;
        bytes.assign(size_t(whole - indexLength), 0);
        for (int64_t r = whole; r < recordPos; r += RecordSize) {
            PutLe(bytes, 0xFFFFFFFFu, 4);
            PutLe(bytes, 0, 8);
        }
    }
    for (const int32_t field : record)
        PutLe(bytes, uint32_t(field), 4);
    const int64_t size = int64_t(bytes.size());
    plan.Writes.push_back({index, at, -1, size, std::move(bytes)});
    indexLength = std::max(indexLength, recordPos + RecordSize);
    m_plannedRecords[{index, h.BlockID}] = record;
    plan.Applied = true;
    plan.File = m_targets[size_t(data)].Path;
}

void TVerdataRun::planDirect(const THeader &h, const TKind &kind, const std::string &entry, TEntryPlan &plan)
{
    // A direct entry without data has nothing to write; skipping it is the
    // only reading that cannot damage the file.
    if (h.Lookup == -1)
        return;
    const int t = target(kind.DataFile, entry);
    const int64_t pos = directPosition(h.FileID, h.BlockID);
    int64_t &length = m_targets[size_t(t)].PlannedLength;
    // The record must lie in the file or start right at its end; anything
    // further would leave a gap of made-up records.
    if (pos < 0 || pos > length)
        throw EPatchError(PathText(m_targets[size_t(t)].Path) + ": " + entry + " is to be written at offset " + str(pos) +
                          ", past the end of the file (" + str(length) + " bytes)");
    plan.Writes.push_back({t, pos, h.Lookup, h.Size, {}});
    length = std::max(length, pos + h.Size);
    plan.Applied = true;
    plan.File = m_targets[size_t(t)].Path;
}

void TVerdataRun::Run(const TVerdataApplyOptions &options)
{
    if (TPatchRunJournal::Recover(m_directory) && options.Notice)
        options.Notice("A patch run was interrupted before; the client files in " + directoryText() +
                       " were restored to what they were before it.");

    m_program = std::make_unique<TPatchFile>(m_programPath, TPatchFile::TMode::Read);
    const int64_t payloadLength = int64_t(m_where.Size);
    if (payloadLength < 4)
        throw EPatchError(m_context + ": the patch data is damaged: " + str(std::max<int64_t>(payloadLength, 0)) +
                          " bytes cannot hold the entry count");
    uint8_t countBytes[4];
    m_program->ReadAt(m_where.Offset, countBytes, 4);
    const int32_t count = int32_t(uint32_t(GetLe(countBytes, 4)));
    if (count == 0)
        return;

    // The whole table is checked before the first file is opened, so a
    // damaged payload leaves the client exactly as it was.
    if (count < 0 || 4 + int64_t(count) * HeaderSize > payloadLength)
        throw EPatchError(m_context + ": the patch data is damaged: " + str(count) + " entry headers do not fit its " + str(payloadLength) +
                          " bytes");
    const TBytes table = m_program->ReadAt(m_where.Offset + 4, size_t(int64_t(count) * HeaderSize));
    std::vector<THeader> headers(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) {
        const uint8_t *p = table.data() + size_t(i) * HeaderSize;
        THeader &h = headers[size_t(i)];
        h.FileID = p[0];
        h.BlockID = int32_t(uint32_t(GetLe(p + 4, 4)));
        h.Lookup = int32_t(uint32_t(GetLe(p + 8, 4)));
        h.Size = int32_t(uint32_t(GetLe(p + 12, 4)));
        h.Extra = int32_t(uint32_t(GetLe(p + 16, 4)));
    }
    const auto entryName = [&](int32_t i) {
        const THeader &h = headers[size_t(i)];
        return m_context + ": verdata entry " + str(i) + " (kind " + str(h.FileID) + ", block " + str(h.BlockID) + ")";
    };
    for (int32_t i = 0; i < count; ++i) {
        const THeader &h = headers[size_t(i)];
        if (h.Lookup == -1)
            continue;
        if (h.Size < 0)
            throw EPatchError(entryName(i) + " has the negative size " + str(h.Size));
        if (h.Lookup < 0 || int64_t(h.Lookup) + h.Size > payloadLength)
            throw EPatchError(entryName(i) + " points outside the verdata block (offset " + str(h.Lookup) + ", size " + str(h.Size) +
                              ", block of " + str(payloadLength) + " bytes)");
    }

    // A client that holds a container instead of a file the patch writes is
    // refused before anything is written.
    for (const THeader &h : headers) {
        const TKind *kind = findKind(h.FileID);
        if (!kind || (!kind->Indexed() && h.Lookup == -1))
            continue;
        for (const char *file : {kind->IndexFile, kind->DataFile})
            for (const auto &[name, container] : uopStandIns) {
                if (!file || std::strcmp(file, name) != 0 || FileExists(ResolveInFolder(m_directory, file)))
                    continue;
                if (FileExists(ResolveInFolder(m_directory, container)))
                    throw EPatchError(directoryText() + ": the client uses UOP files; verdata does not apply to them (" + file +
                                      " is missing, " + container + " is there); nothing was written");
            }
    }

    // Tile data entries are classic records at classic positions: written into
    // a newer client's file they would land across its records.
    for (const THeader &h : headers)
        if (h.FileID == kindTileData && h.Lookup != -1) {
            const TTarget &t = m_targets[size_t(target("tiledata.mul", m_context + ": tile data entries"))];
            if (isWideTileDataLength(t.OldLength))
                throw EPatchError(PathText(t.Path) + ": this client's tile data file (" + str(t.OldLength) +
                                  " bytes) has the newer layout with 64-bit flags, and the patch's tile data entries are classic "
                                  "records that would land across its records; nothing was patched");
            break;
        }

    // Pre-flight: every file opens, every position is allowed. Nothing is
    // written yet.
    std::vector<TEntryPlan> plan(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) {
        const THeader &h = headers[size_t(i)];
        const TKind *kind = findKind(h.FileID);
        if (!kind)
            continue;
        const std::string entry = entryName(i);
        if (h.BlockID < 0)
            throw EPatchError(entry + " has a negative block ID");
        if (kind->Indexed())
            planIndexed(h, *kind, entry, plan[size_t(i)]);
        else
            planDirect(h, *kind, entry, plan[size_t(i)]);
        if (!plan[size_t(i)].Applied)
            plan[size_t(i)].File = ResolveInFolder(m_directory, kind->DataFile);
    }

    execute(plan, options, count);
    if (options.OnEntry)
        for (int32_t i = 0; i < count; ++i)
            options.OnEntry(headers[size_t(i)].FileID, headers[size_t(i)].BlockID, plan[size_t(i)].Applied, plan[size_t(i)].File);
}

void TVerdataRun::execute(const std::vector<TEntryPlan> &plan, const TVerdataApplyOptions &options, int32_t count)
{
    bool anyWrite = false;
    for (const TEntryPlan &e : plan)
        anyWrite = anyWrite || !e.Writes.empty();
    if (!anyWrite) {
        for (int32_t i = 0; i < count; ++i)
            if (options.Progress)
                options.Progress(uint64_t(count), uint64_t(i) + 1);
        return;
    }

    // Every old byte the run replaces, and every old length, is in the
    // journal on disk before the first write.
    TPatchRunJournal journal(m_directory);
    const auto relative = [&](const TTarget &t) { return PathText(t.Path.lexically_relative(m_directory).generic_u8string()); };
    std::vector<bool> written(m_targets.size(), false);
    for (const TEntryPlan &e : plan)
        for (const TWrite &w : e.Writes)
            written[size_t(w.Target)] = true;
    for (size_t i = 0; i < m_targets.size(); ++i)
        if (written[i])
            journal.RecordLength(relative(m_targets[i]), uint64_t(m_targets[i].OldLength));
    for (const TEntryPlan &e : plan)
        for (const TWrite &w : e.Writes) {
            const TTarget &t = m_targets[size_t(w.Target)];
            const int64_t end = std::min(t.OldLength, w.Position + w.Size);
            if (w.Position < end) {
                const TBytes old = t.File->ReadAt(uint64_t(w.Position), size_t(end - w.Position));
                journal.RecordBytes(relative(t), uint64_t(w.Position), old.data(), old.size());
            }
        }
    journal.Sync();

    try {
        for (int32_t i = 0; i < count; ++i) {
            for (const TWrite &w : plan[size_t(i)].Writes) {
                TPatchFile &file = *m_targets[size_t(w.Target)].File;
                if (w.Source < 0) {
                    file.WriteAt(uint64_t(w.Position), w.Bytes.data(), w.Bytes.size());
                } else if (w.Size > 0) {
                    const TBytes bytes = m_program->ReadAt(m_where.Offset + uint64_t(w.Source), size_t(w.Size));
                    file.WriteAt(uint64_t(w.Position), bytes.data(), bytes.size());
                }
            }
            if (options.Progress)
                options.Progress(uint64_t(count), uint64_t(i) + 1);
        }
        for (TTarget &t : m_targets)
            if (t.File)
                t.File->Sync();
    } catch (...) {
        const std::exception_ptr failure = std::current_exception();
        // The files are closed first: playing back opens them anew.
        for (TTarget &t : m_targets)
            t.File.reset();
        journal.RollbackAfter(failure);
    }
    for (TTarget &t : m_targets)
        t.File.reset();
    journal.Commit();
}

} // namespace

void ApplyVerdataPayload(const std::filesystem::path &program, const TProgramPayload &where, const std::filesystem::path &directory,
                         const TVerdataApplyOptions &options)
{
    TVerdataRun(program, where, directory).Run(options);
}

} // namespace TessPatch
