// Working out the writes of a second-kind payload against the client files, and hashing their result.
#include "UPatchBytes.h"
#include "UPatchInternal.h"

#include <algorithm>
#include <limits>
#include <map>
#include <unordered_map>
#include <zlib.h>

namespace TessPatch {

namespace {

// Each index record is three 32-bit little-endian fields, read back by record() as lookup, size
// and extra.
constexpr uint64_t IndexRecordSize = 12;
// Index records hold 32-bit positions, and the editor's IDs stop where
// their records would pass 2 GiB.
constexpr uint64_t MostDataLength = 0x7FFFFFFF;
// 0x7FFFFFFF / 12 = 178956970, so IDs 0 to 178956969 pass the checks in entryStore and entryClear;
// the last accepted record ends at 178956970 * 12 = 2147483640 bytes.
constexpr uint64_t MostEntryId = 0x7FFFFFFF / IndexRecordSize;

constexpr uint32_t UopMagic = 0x0050594D; // "MYP\0"
constexpr uint32_t UopSignature = 0xFD23EC43;
// The header fields read below are the magic at 0, the version at 4, the signature at 8, the first
// table's offset at 12 (8 bytes), the capacity at 20 and the file count at 24.
constexpr uint64_t UopHeaderSize = 40;
// 8 (offset) + 4 (header length) + 4 (stored size) + 4 (size) + 8 (hash) + 4 (Adler) + 2
// (compression) = 34, matching the layout uopRecord writes.
constexpr uint64_t UopRecordSize = 34;
constexpr uint64_t UopTableHead = 12; // used count, next table

// One slot record as held in memory; Used is not stored on disk but follows from a nonzero Offset.
struct TUopSlot
{
    bool Used = false;
    uint64_t Offset = 0;
    uint32_t HeaderLength = 0;
    uint32_t StoredSize = 0;
    uint32_t Size = 0;
    uint64_t Hash = 0;
    uint32_t Adler = 0;
    uint16_t Compression = 0;
};

// Slots of all tables are kept in one vector in chain order, so slot / Capacity gives the table
// and slot % Capacity the record within it.
struct TUopState
{
    uint32_t Capacity = 0;
    uint32_t FileCount = 0;
    std::vector<uint64_t> Tables;
    std::vector<uint32_t> TableUsed;
    std::vector<TUopSlot> Slots;
    // The first slot in table order of each hash.
    std::unordered_map<uint64_t, size_t> ByHash;
    // Only lowered by uopRemove and advanced by uopStore's scan, so it can point at a used slot;
    // the scan in uopStore skips those.
    size_t FirstFree = 0; // no free slot below it
};

// Operations are planned in payload order against in-memory images of index files and containers,
// so each operation sees what earlier ones in the same payload left.
class TPlanner
{
public:
    // Each target file is measured if present; a missing file the payload says must exist is an
    // error, any other missing file is marked to be created with length 0.
    TPlanner(const TPayload &payload, const std::filesystem::path &directory, const std::string &context)
        : m_payload(payload)
        , m_context(context)
    {
        const size_t n = payload.Files.size();
        m_plan.Paths.resize(n);
        m_plan.LengthBefore.assign(n, 0);
        m_plan.Creates.assign(n, false);
        m_plan.Removes.assign(n, false);
        m_readers.resize(n);
        for (size_t i = 0; i < n; ++i) {
            m_plan.Paths[i] = ResolveInFolder(directory, payload.Files[i].Name);
            if (FileExists(m_plan.Paths[i]))
                m_plan.LengthBefore[i] = reader(uint32_t(i)).Size();
            else if (payload.Files[i].ExistsBefore)
                throw EPatchError(PathText(m_plan.Paths[i]) + ": the file is missing");
            else
                m_plan.Creates[i] = true;
        }
        // Both start at the current length; writes raise LengthAfter, while resizes lower both it
        // and LowestLength.
        m_plan.LengthAfter = m_plan.LengthBefore;
        m_plan.LowestLength = m_plan.LengthBefore;
    }

    // m_plan is moved out, so Run is meant to be called once per planner.
    TPlan Run()
    {
        for (size_t i = 0; i < m_payload.Operations.size(); ++i)
            plan(m_payload.Operations[i], i);
        return std::move(m_plan);
    }

private:
    // Readers open lazily and read-only, only for files an operation actually needs to look into.
    TPatchFile &reader(uint32_t file)
    {
        if (!m_readers[file])
            m_readers[file] = std::make_unique<TPatchFile>(m_plan.Paths[file], TPatchFile::TMode::Read);
        return *m_readers[file];
    }

    std::string fileName(uint32_t file) const { return PathText(m_plan.Paths[file]); }

    [[noreturn]] void fail(uint32_t file, size_t op, const std::string &why) const
    {
        throw EPatchError(fileName(file) + ": " + why + " (operation " + std::to_string(op) + " of " + m_context + ")");
    }

    // Each buffer is held by its own unique_ptr, so the data pointer stored in a planned write
    // stays valid when Owned grows.
    const uint8_t *own(TBytes bytes)
    {
        m_plan.Owned.push_back(std::make_unique<TBytes>(std::move(bytes)));
        return m_plan.Owned.back()->data();
    }

    // Only ever raises LengthAfter, since a write inside the file leaves its length unchanged.
    void write(uint32_t file, uint64_t position, const uint8_t *data, uint64_t size)
    {
        m_plan.Writes.push_back({file, position, data, size, false});
        m_plan.LengthAfter[file] = std::max(m_plan.LengthAfter[file], position + size);
    }

    void writeOwned(uint32_t file, uint64_t position, TBytes bytes)
    {
        const uint64_t size = bytes.size();
        write(file, position, own(std::move(bytes)), size);
    }

    // Example: a planned write at 100 of 50 bytes becomes 20 bytes after a resize to 120, and 0
    // bytes after a resize to 90; the resize itself is planned as a write with Resize set and no
    // data.
    void resize(uint32_t file, uint64_t length)
    {
        // Bytes an earlier write put past the new end are cut off with it.
        for (TPlannedWrite &w : m_plan.Writes)
            if (w.File == file && !w.Resize)
                w.Size = w.Position >= length ? 0 : std::min(w.Size, length - w.Position);
        m_plan.Writes.push_back({file, length, nullptr, 0, true});
        m_plan.LengthAfter[file] = length;
        // HashAfterPlan reads original bytes only below this lowest length; anything past it was
        // cut at some point and is rebuilt from writes or zeros.
        m_plan.LowestLength[file] = std::min(m_plan.LowestLength[file], length);
    }

    // ---- index/data pairs

    // The index file's records as the plan leaves them so far.
    TBytes &indexImage(uint32_t file)
    {
        // The image is read once per index file and then kept up to date by putRecord; the size
        // limit is checked against the length before the run.
        auto it = m_indexImages.find(file);
        if (it == m_indexImages.end()) {
            const uint64_t length = m_plan.LengthBefore[file];
            // The bound is 178956970 * 12 + 12 = 2147483652 bytes.
            if (length > MostEntryId * IndexRecordSize + IndexRecordSize)
                throw EPatchError(fileName(file) + ": the index file is larger than an index can be");
            it = m_indexImages.emplace(file, reader(file).ReadAt(0, size_t(length))).first;
        }
        return it->second;
    }

    struct TRecord
    {
        int32_t Lookup = -1;
        int32_t Size = 0;
        int32_t Extra = 0;
    };

    // A record past the end of the image reads as the default: lookup -1, size 0, extra 0.
    TRecord record(uint32_t indexFile, uint32_t id)
    {
        const TBytes &image = indexImage(indexFile);
        const uint64_t at = uint64_t(id) * IndexRecordSize;
        if (at >= image.size())
            return {};
        // A partial record at the end reads as zeros where it stops.
        uint8_t fields[IndexRecordSize] = {};
        // Example: a 20-byte image and ID 1 give at = 12, so 8 bytes are copied and the extra
        // field reads as 0.
        std::copy_n(image.data() + at, std::min<uint64_t>(IndexRecordSize, image.size() - at), fields);
        return {int32_t(uint32_t(GetLe(fields, 4))), int32_t(uint32_t(GetLe(fields + 4, 4))), int32_t(uint32_t(GetLe(fields + 8, 4)))};
    }

    // Writes a record; growing the index fills the records in between as
    // unused, all in one write (as the editor stores past the end).
    void putRecord(uint32_t indexFile, uint32_t id, const TRecord &r)
    {
        // Example: a 30-byte image and ID 4 give recordPos 48; the write starts at 30 with 6 zero
        // bytes completing the partial record, one unused record for 36 to 48, then the record
        // itself, 30 bytes ending at 60.
        TBytes &image = indexImage(indexFile);
        const uint64_t recordPos = uint64_t(id) * IndexRecordSize;
        uint64_t at = recordPos;
        TBytes bytes;
        if (recordPos > image.size()) {
            at = image.size();
            const uint64_t whole = (image.size() + IndexRecordSize - 1) / IndexRecordSize * IndexRecordSize;
            bytes.assign(size_t(whole - image.size()), 0);
            for (uint64_t p = whole; p < recordPos; p += IndexRecordSize) {
                PutLe(bytes, 0xFFFFFFFFu, 4);
                PutLe(bytes, 0, 8);
            }
        }
        PutLe(bytes, uint32_t(r.Lookup), 4);
        PutLe(bytes, uint32_t(r.Size), 4);
        PutLe(bytes, uint32_t(r.Extra), 4);
        // The image is patched along with the planned write, so a later record() for the same ID
        // returns the planned values.
        if (image.size() < at + bytes.size())
            image.resize(size_t(at + bytes.size()));
        std::copy(bytes.begin(), bytes.end(), image.begin() + ptrdiff_t(at));
        writeOwned(indexFile, at, std::move(bytes));
    }

    void entryStore(const TOperation &op, size_t index)
    {
        if (op.Id >= MostEntryId)
            fail(op.IndexFile, index, "entry " + std::to_string(op.Id) + " lies outside the IDs an index takes");
        const TRecord current = record(op.IndexFile, op.Id);
        const uint64_t n = op.Bytes.size();
        // The planned length rather than the old one is used, so data appended by earlier entries
        // in this payload is not overwritten.
        const uint64_t dataLength = m_plan.LengthAfter[op.File];
        // A record that points outside its data file is broken: the new bytes
        // then go to the end rather than to wherever it points.
        const bool fits =
            current.Lookup >= 0 && current.Size >= 0 && n <= uint64_t(current.Size) && uint64_t(current.Lookup) + n <= dataLength;
        // Example: a record at 1000 sized 200 with 5000 bytes of data takes 150 new bytes in place
        // at 1000, but 300 new bytes go to the end at 5000.
        const uint64_t position = fits ? uint64_t(current.Lookup) : dataLength;
        // The record holds a signed 32-bit position, so the entry must end at or below 0x7FFFFFFF;
        // this also keeps the int32_t casts in putRecord exact.
        if (position + n > MostDataLength)
            fail(op.File, index, "no room for entry " + std::to_string(op.Id) + " below 2 GiB");
        write(op.File, position, op.Bytes.data(), n);
        // The record takes the new length n, not the old slot size, even when the bytes are reused
        // in place.
        putRecord(op.IndexFile, op.Id, {int32_t(position), int32_t(n), op.Extra});
    }

    void entryClear(const TOperation &op, size_t index)
    {
        if (op.Id >= MostEntryId)
            fail(op.IndexFile, index, "entry " + std::to_string(op.Id) + " lies outside the IDs an index takes");
        // An entry the index does not reach is unused already.
        if (uint64_t(op.Id) * IndexRecordSize >= indexImage(op.IndexFile).size())
            return;
        // Only the record changes; the entry's old data bytes stay in the data file.
        putRecord(op.IndexFile, op.Id, {-1, 0, op.Extra});
    }

    // ---- UOP containers

    TUopState &container(uint32_t file)
    {
        // Each container is parsed once; later operations use and update the cached state.
        auto it = m_containers.find(file);
        if (it != m_containers.end())
            return it->second;
        TUopState s;
        TPatchFile &f = reader(file);
        const uint64_t size = m_plan.LengthBefore[file];
        const std::string name = fileName(file);
        if (size < UopHeaderSize)
            throw EPatchError(name + ": not a UOP container (shorter than its header)");
        const TBytes head = f.ReadAt(0, UopHeaderSize);
        const uint64_t version = GetLe(head.data() + 4, 4);
        if (GetLe(head.data(), 4) != UopMagic || version < 4 || version > 5 || GetLe(head.data() + 8, 4) != UopSignature)
            throw EPatchError(name + ": not a UOP container of version 4 or 5");
        uint64_t next = GetLe(head.data() + 12, 8);
        s.Capacity = uint32_t(GetLe(head.data() + 20, 4));
        s.FileCount = uint32_t(GetLe(head.data() + 24, 4));
        // Example: a capacity of 100 gives 12 + 100 * 34 = 3412 bytes per table.
        const uint64_t tableBytes = UopTableHead + uint64_t(s.Capacity) * UopRecordSize;
        if (s.Capacity == 0 || s.Capacity > 0x7FFFFFFF || tableBytes > size)
            throw EPatchError(name + ": the block capacity " + std::to_string(s.Capacity) + " does not fit the file");
        // A chain can hold no more distinct tables than fit in the file, so a longer chain means a
        // loop back to an earlier table.
        const uint64_t mostTables = size / tableBytes + 1;
        while (next != 0) {
            // next is compared with size before size - next is taken, so the subtraction cannot
            // wrap.
            if (s.Tables.size() >= mostTables || next > size || tableBytes > size - next)
                throw EPatchError(name + ": block table " + std::to_string(s.Tables.size()) + " at offset " + std::to_string(next) +
                                  " lies past the end of the file or repeats");
            const TBytes table = f.ReadAt(next, size_t(tableBytes));
            s.Tables.push_back(next);
            s.TableUsed.push_back(uint32_t(GetLe(table.data(), 4)));
            for (uint32_t slot = 0; slot < s.Capacity; ++slot) {
                const uint8_t *r = table.data() + UopTableHead + uint64_t(slot) * UopRecordSize;
                TUopSlot u;
                u.Offset = GetLe(r, 8);
                // An offset of 0 marks an unused slot, which is why uopStore refuses to place an
                // entry at offset 0.
                u.Used = u.Offset != 0;
                u.HeaderLength = uint32_t(GetLe(r + 8, 4));
                u.StoredSize = uint32_t(GetLe(r + 12, 4));
                u.Size = uint32_t(GetLe(r + 16, 4));
                u.Hash = GetLe(r + 20, 8);
                u.Adler = uint32_t(GetLe(r + 28, 4));
                u.Compression = uint16_t(GetLe(r + 32, 2));
                // emplace keeps an existing key, so ByHash keeps the first slot in chain order
                // when a hash repeats.
                if (u.Used)
                    s.ByHash.emplace(u.Hash, s.Slots.size());
                s.Slots.push_back(u);
            }
            next = GetLe(table.data() + 4, 8);
        }
        return m_containers.emplace(file, std::move(s)).first->second;
    }

    uint64_t recordPos(const TUopState &s, size_t slot) const
    {
        // Example: with capacity 100, slot 250 is record 50 of table 2, at Tables[2] + 12 + 50 *
        // 34 = Tables[2] + 1712.
        return s.Tables[slot / s.Capacity] + UopTableHead + uint64_t(slot % s.Capacity) * UopRecordSize;
    }

    static TBytes uopRecord(const TUopSlot &u)
    {
        TBytes r;
        PutLe(r, u.Offset, 8);
        PutLe(r, u.HeaderLength, 4);
        PutLe(r, u.StoredSize, 4);
        PutLe(r, u.Size, 4);
        PutLe(r, u.Hash, 8);
        PutLe(r, u.Adler, 4);
        PutLe(r, u.Compression, 2);
        return r;
    }

    // Writes the table's used count at the table's offset 0 and the total file count at header
    // offset 24; delta is +1 for a new entry and -1 for a removed one.
    void putCount(uint32_t file, TUopState &s, size_t table, uint32_t used, int delta)
    {
        s.TableUsed[table] = used;
        TBytes u;
        PutLe(u, used, 4);
        writeOwned(file, s.Tables[table], std::move(u));
        s.FileCount = uint32_t(int64_t(s.FileCount) + delta);
        TBytes c;
        PutLe(c, s.FileCount, 4);
        writeOwned(file, 24, std::move(c));
    }

    void uopStore(const TOperation &op, size_t index)
    {
        TUopState &s = container(op.File);
        const auto found = s.ByHash.find(op.Hash);
        TUopSlot u = found != s.ByHash.end() ? s.Slots[found->second] : TUopSlot();
        // Reuse needs an existing slot with the same header length and room for the new bytes;
        // otherwise the header and bytes are appended at the planned end of the file.
        const bool inPlace = u.Used && u.HeaderLength == op.Header.size() && op.Bytes.size() <= u.StoredSize;
        const uint64_t at = inPlace ? u.Offset : m_plan.LengthAfter[op.File];
        if (at == 0)
            fail(op.File, index, "an entry cannot lie at offset 0");
        write(op.File, at, op.Header.data(), op.Header.size());
        write(op.File, at + op.Header.size(), op.Bytes.data(), op.Bytes.size());
        u.Used = true;
        u.Offset = at;
        u.HeaderLength = uint32_t(op.Header.size());
        u.StoredSize = uint32_t(op.Bytes.size());
        u.Size = op.UnpackedSize;
        u.Hash = op.Hash;
        // The checksum covers the header bytes only; adler32(0, nullptr, 0) yields zlib's starting
        // value.
        u.Adler = uint32_t(adler32(adler32(0, nullptr, 0), op.Header.data(), uInt(op.Header.size())));
        u.Compression = uint16_t(op.Compression);
        // A hash that is already present keeps its slot, so neither count changes.
        if (found != s.ByHash.end()) {
            s.Slots[found->second] = u;
            writeOwned(op.File, recordPos(s, found->second), uopRecord(u));
            return;
        }
        // Slots below FirstFree are all used, so the scan for a free slot starts there.
        while (s.FirstFree < s.Slots.size() && s.Slots[s.FirstFree].Used)
            ++s.FirstFree;
        if (s.FirstFree < s.Slots.size()) {
            const size_t slot = s.FirstFree;
            s.Slots[slot] = u;
            s.ByHash.emplace(op.Hash, slot);
            writeOwned(op.File, recordPos(s, slot), uopRecord(u));
            const size_t table = slot / s.Capacity;
            putCount(op.File, s, table, s.TableUsed[table] + 1, 1);
            return;
        }
        // A new table behind the entry, linked from the last one (or from
        // the header when there is none).
        const uint64_t table = m_plan.LengthAfter[op.File];
        TBytes block;
        PutLe(block, 1, 4);
        PutLe(block, 0, 8);
        const TBytes r = uopRecord(u);
        PutBytes(block, r.data(), r.size());
        block.resize(size_t(UopTableHead + uint64_t(s.Capacity) * UopRecordSize), 0);
        writeOwned(op.File, table, std::move(block));
        TBytes link;
        PutLe(link, table, 8);
        // The link goes to header offset 12 for the first table, or to the next-table field at
        // offset 4 of the current last table.
        writeOwned(op.File, s.Tables.empty() ? 12 : s.Tables.back() + 4, std::move(link));
        const size_t slot = s.Slots.size();
        s.Tables.push_back(table);
        s.TableUsed.push_back(1);
        // The added slots default to unused, so FirstFree's scan later reaches them.
        s.Slots.resize(s.Slots.size() + s.Capacity);
        s.Slots[slot] = u;
        s.ByHash.emplace(op.Hash, slot);
        s.FileCount += 1;
        TBytes c;
        PutLe(c, s.FileCount, 4);
        writeOwned(op.File, 24, std::move(c));
    }

    void uopRemove(const TOperation &op)
    {
        TUopState &s = container(op.File);
        const auto found = s.ByHash.find(op.Hash);
        // Removing a hash the container does not hold plans nothing.
        if (found == s.ByHash.end())
            return;
        const size_t slot = found->second;
        s.ByHash.erase(found);
        s.Slots[slot] = TUopSlot();
        s.FirstFree = std::min(s.FirstFree, slot);
        // The zeroed record reads as unused because its offset is 0; the entry's data bytes stay
        // in the file.
        writeOwned(op.File, recordPos(s, slot), TBytes(UopRecordSize, 0));
        // A later slot of the same name now stands for it.
        for (size_t i = slot + 1; i < s.Slots.size(); ++i)
            if (s.Slots[i].Used && s.Slots[i].Hash == op.Hash) {
                s.ByHash.emplace(op.Hash, i);
                break;
            }
        const size_t table = slot / s.Capacity;
        // The used count is kept at 0 or above even if the stored count was already 0.
        putCount(op.File, s, table, s.TableUsed[table] > 0 ? s.TableUsed[table] - 1 : 0, -1);
    }

    // ---- ranges and whole files

    void plan(const TOperation &op, size_t index)
    {
        switch (op.Kind) {
        case TOpKind::EntryStore:
            entryStore(op, index);
            break;
        case TOpKind::EntryClear:
            entryClear(op, index);
            break;
        case TOpKind::UopStore:
            uopStore(op, index);
            break;
        case TOpKind::UopRemove:
            uopRemove(op);
            break;
        case TOpKind::Bytes:
            // A range must start inside the file or right at its end: anything
            // further would leave a gap of made-up bytes.
            if (op.Offset > m_plan.LengthAfter[op.File])
                fail(op.File, index,
                     "a range at offset " + std::to_string(op.Offset) + " lies past the end of the file (" +
                         std::to_string(m_plan.LengthAfter[op.File]) + " bytes)");
            write(op.File, op.Offset, op.Bytes.data(), op.Bytes.size());
            break;
        case TOpKind::Resize:
            // For a resize the operation's Offset is the new length.
            resize(op.File, op.Offset);
            break;
        case TOpKind::WholeFile: {
            // Resizing to 0 first cuts every earlier write to this file to nothing, so only the
            // inflated content remains; op.Offset is passed on to Inflate.
            resize(op.File, 0);
            TBytes content = Inflate(op.Bytes.data(), op.Bytes.size(), op.Offset, m_context + ": the new content of " + fileName(op.File));
            writeOwned(op.File, 0, std::move(content));
            break;
        }
        // Planned writes to a removed file remain in Writes; only the flags and lengths change.
        case TOpKind::RemoveFile:
            m_plan.Removes[op.File] = true;
            m_plan.LengthAfter[op.File] = 0;
            m_plan.LowestLength[op.File] = 0;
            break;
        }
    }

    const TPayload &m_payload;
    std::string m_context;
    TPlan m_plan;
    std::vector<std::unique_ptr<TPatchFile>> m_readers;
    std::map<uint32_t, TBytes> m_indexImages;
    std::map<uint32_t, TUopState> m_containers;
};

} // namespace

TPlan MakePlan(const TPayload &payload, const std::filesystem::path &directory, const std::string &context)
{
    return TPlanner(payload, directory, context).Run();
}

// The file is rebuilt chunk by chunk from surviving original bytes, zeros and planned writes,
// without writing anything, and hashed with SHA-256.
TDigest HashAfterPlan(const TPlan &plan, uint32_t file, const std::function<void(uint64_t)> &progress)
{
    const uint64_t length = plan.LengthAfter[file];
    // Example: a 1000-byte file cut to 400 and later grown to 800 keeps only bytes 0 to 400 from
    // disk; 400 to 800 are zeros unless a write covers them.
    const uint64_t original = plan.Creates[file] ? 0 : std::min(plan.LowestLength[file], plan.LengthBefore[file]);
    std::vector<size_t> writes; // this file's, by position
    for (size_t i = 0; i < plan.Writes.size(); ++i)
        if (plan.Writes[i].File == file && !plan.Writes[i].Resize && plan.Writes[i].Size > 0)
            writes.push_back(i);
    // A stable sort keeps writes at the same position in plan order.
    std::stable_sort(writes.begin(), writes.end(), [&](size_t a, size_t b) { return plan.Writes[a].Position < plan.Writes[b].Position; });

    std::unique_ptr<TPatchFile> source;
    if (original > 0)
        source = std::make_unique<TPatchFile>(plan.Paths[file], TPatchFile::TMode::Read);
    TSha256 sha;
    TBytes chunk;
    size_t next = 0;
    // Sorting by write index keeps plan order, so where writes overlap the later one is copied
    // last and wins, as on disk.
    std::vector<size_t> active; // writes that reach into the current chunk, in plan order
    for (uint64_t start = 0; start < length; start += HashChunk) {
        const uint64_t end = std::min(length, start + HashChunk);
        chunk.assign(size_t(end - start), 0);
        if (start < original)
            source->ReadAt(start, chunk.data(), size_t(std::min(end, original) - start));
        // A write ending at or before this chunk's start can reach no later chunk either.
        std::erase_if(active, [&](size_t w) { return plan.Writes[w].Position + plan.Writes[w].Size <= start; });
        bool added = false;
        // Writes are sorted by position, so every write that starts before this chunk's end has
        // been admitted by the time the loop stops.
        while (next < writes.size() && plan.Writes[writes[next]].Position < end) {
            active.push_back(writes[next++]);
            added = true;
        }
        if (added)
            std::sort(active.begin(), active.end());
        for (size_t w : active) {
            const TPlannedWrite &pw = plan.Writes[w];
            const uint64_t from = std::max(start, pw.Position);
            const uint64_t to = std::min(end, pw.Position + pw.Size);
            if (from < to)
                std::copy_n(pw.Data + (from - pw.Position), size_t(to - from), chunk.data() + (from - start));
        }
        sha.Add(chunk.data(), chunk.size());
        if (progress)
            progress(end - start);
    }
    return sha.Result();
}

// Plans the payload against the files in `original` and stores into each target its existence,
// length and SHA-256 before and after the patch.
void RecordStates(TPayload &payload, const std::filesystem::path &original)
{
    const TPlan plan = MakePlan(payload, original, PathText(original));
    for (uint32_t i = 0; i < payload.Files.size(); ++i) {
        TTargetFile &f = payload.Files[i];
        f.ExistsBefore = !plan.Creates[i];
        f.LengthBefore = plan.LengthBefore[i];
        // A file that does not exist gets an all-default digest instead of a hash.
        f.Before = f.ExistsBefore ? Sha256OfFile(plan.Paths[i]) : TDigest{};
        f.ExistsAfter = !plan.Removes[i];
        f.LengthAfter = f.ExistsAfter ? plan.LengthAfter[i] : 0;
        f.After = f.ExistsAfter ? HashAfterPlan(plan, i) : TDigest{};
    }
}

} // namespace TessPatch
