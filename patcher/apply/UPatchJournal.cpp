// The undo journal of a second-kind patch run.
#include "UPatchJournal.h"

#include "UPatchBytes.h"

#include <algorithm>
#include <map>
#include <zlib.h>

namespace TessPatch {

namespace {

// Layout: the magic, then records. A record is its payload length (u32),
// the payload and the CRC-32 of the payload. Payload: type (u8: 'L' old
// length, 'N' created by the run, 'B' old bytes), name length (u16), the
// name in UTF-8, a 64-bit value (the length or the position), and for 'B'
// the old bytes.
constexpr char JournalMagic[4] = {'T', 'P', 'J', '1'};
// Records are gathered in memory up to this size before they are written.
constexpr size_t PendingLimit = size_t(1) << 20;

struct TRecord
{
    char Type = 0;
    std::string Name;
    uint64_t Value = 0;
    const uint8_t *Bytes = nullptr;
    size_t Count = 0;
};

uint32_t crc(const uint8_t *data, size_t size)
{
    uLong c = crc32(0, nullptr, 0);
    while (size > 0) {
        const uInt n = uInt(std::min<size_t>(size, 1u << 30));
        c = crc32(c, data, n);
        data += n;
        size -= n;
    }
    return uint32_t(c);
}

std::vector<TRecord> decode(const TBytes &file)
{
    std::vector<TRecord> records;
    if (file.size() < 4 || !std::equal(JournalMagic, JournalMagic + 4, reinterpret_cast<const char *>(file.data())))
        return records;
    size_t at = 4;
    while (file.size() - at >= 8) {
        const uint64_t length = GetLe(file.data() + at, 4);
        if (length < 11 || length > file.size() - at - 8)
            break;
        const uint8_t *payload = file.data() + at + 4;
        if (GetLe(payload + length, 4) != crc(payload, size_t(length)))
            break;
        const uint64_t nameLength = GetLe(payload + 1, 2);
        if (3 + nameLength + 8 > length)
            break;
        TRecord r;
        r.Type = char(payload[0]);
        r.Name.assign(reinterpret_cast<const char *>(payload + 3), size_t(nameLength));
        r.Value = GetLe(payload + 3 + nameLength, 8);
        r.Bytes = payload + 3 + nameLength + 8;
        r.Count = size_t(length - 3 - nameLength - 8);
        if ((r.Type != 'L' && r.Type != 'N' && r.Type != 'B') || r.Name.empty() || r.Name.find("..") != std::string::npos ||
            r.Name.front() == '/')
            break;
        records.push_back(std::move(r));
        at += 4 + size_t(length) + 4;
    }
    return records;
}

std::filesystem::path below(const std::filesystem::path &directory, const std::string &name)
{
    return directory / std::filesystem::path(std::u8string(name.begin(), name.end()));
}

// Puts every recorded file back, newest record first.
void playBack(const std::filesystem::path &directory, const std::vector<TRecord> &records)
{
    std::map<std::string, std::unique_ptr<TPatchFile>> files;
    auto file = [&](const std::string &name) -> TPatchFile & {
        auto &slot = files[name];
        if (!slot)
            slot = std::make_unique<TPatchFile>(below(directory, name), TPatchFile::TMode::Create);
        return *slot;
    };
    for (auto r = records.rbegin(); r != records.rend(); ++r) {
        if (r->Type == 'N') {
            files.erase(r->Name);
            RemoveFile(below(directory, r->Name));
            continue;
        }
        TPatchFile &f = file(r->Name);
        if (r->Type == 'L') {
            if (f.Size() != r->Value)
                f.Resize(r->Value);
            continue;
        }
        // Only the bytes that differ are written back: a write that failed
        // part-way (a full disk) changed only its first part, and writing the
        // rest again could fail the same way although there is nothing to undo.
        const uint64_t size = f.Size();
        const size_t present = size_t(std::clamp<uint64_t>(size > r->Value ? size - r->Value : 0, 0, r->Count));
        const TBytes now = f.ReadAt(r->Value, present);
        size_t first = 0;
        while (first < now.size() && now[first] == r->Bytes[first])
            ++first;
        size_t last = r->Count;
        if (now.size() == r->Count)
            while (last > first && now[last - 1] == r->Bytes[last - 1])
                --last;
        if (first < last)
            f.WriteAt(r->Value + first, r->Bytes + first, last - first);
    }
    for (auto &[name, f] : files)
        f->Sync();
}

TBytes readWhole(const std::filesystem::path &path)
{
    TPatchFile f(path, TPatchFile::TMode::Read);
    return f.ReadAt(0, size_t(f.Size()));
}

} // namespace

std::string JournalFileName()
{
    return ".tesspatch-journal";
}

std::filesystem::path TPatchRunJournal::PathIn(const std::filesystem::path &directory)
{
    return directory / JournalFileName();
}

TPatchRunJournal::TPatchRunJournal(const std::filesystem::path &directory)
    : m_directory(directory)
{
    const std::filesystem::path path = PathIn(directory);
    if (FileExists(path))
        throw EPatchError(PathText(path) + ": the journal of another patch run is there");
    m_file = std::make_unique<TPatchFile>(path, TPatchFile::TMode::Create);
    try {
        m_file->WriteAt(0, JournalMagic, 4);
        m_end = 4;
    } catch (...) {
        // Nothing was changed yet; a journal that cannot even be begun (a
        // full disk) must not stay behind to be played back.
        m_file.reset();
        std::error_code ec;
        std::filesystem::remove(path, ec);
        throw;
    }
}

TPatchRunJournal::~TPatchRunJournal() = default;

void TPatchRunJournal::append(char type, const std::string &name, uint64_t value, const uint8_t *bytes, size_t count)
{
    const size_t length = 1 + 2 + name.size() + 8 + count;
    const size_t start = m_pending.size();
    m_pending.reserve(start + 4 + length + 4);
    PutLe(m_pending, length, 4);
    PutLe(m_pending, uint8_t(type), 1);
    PutLe(m_pending, name.size(), 2);
    PutBytes(m_pending, reinterpret_cast<const uint8_t *>(name.data()), name.size());
    PutLe(m_pending, value, 8);
    PutBytes(m_pending, bytes, count);
    PutLe(m_pending, crc(m_pending.data() + start + 4, length), 4);
    if (m_pending.size() >= PendingLimit) {
        m_file->WriteAt(m_end, m_pending.data(), m_pending.size());
        m_end += m_pending.size();
        m_pending.clear();
    }
}

void TPatchRunJournal::RecordLength(const std::string &name, uint64_t length)
{
    append('L', name, length, nullptr, 0);
}

void TPatchRunJournal::RecordCreated(const std::string &name)
{
    append('N', name, 0, nullptr, 0);
}

void TPatchRunJournal::RecordBytes(const std::string &name, uint64_t position, const uint8_t *old, size_t count)
{
    if (count > 0)
        append('B', name, position, old, count);
}

void TPatchRunJournal::Sync()
{
    if (!m_pending.empty()) {
        m_file->WriteAt(m_end, m_pending.data(), m_pending.size());
        m_end += m_pending.size();
        m_pending.clear();
    }
    m_file->Sync();
}

void TPatchRunJournal::Commit()
{
    m_file.reset();
    RemoveFile(PathIn(m_directory));
}

void TPatchRunJournal::Rollback()
{
    // Records not yet written cover writes that never began.
    m_pending.clear();
    m_file.reset();
    const std::filesystem::path path = PathIn(m_directory);
    try {
        const TBytes bytes = readWhole(path);
        playBack(m_directory, decode(bytes));
        RemoveFile(path);
    } catch (const EPatchError &e) {
        throw EPatchNotUndone(std::string(e.what()) + "; the journal " + PathText(path) +
                              " is kept and is played back when the patch program starts next");
    }
}

void TPatchRunJournal::RollbackAfter(std::exception_ptr failure)
{
    try {
        Rollback();
    } catch (const EPatchNotUndone &r) {
        std::string why;
        try {
            std::rethrow_exception(failure);
        } catch (const std::exception &e) {
            why = e.what();
        } catch (...) {
        }
        throw EPatchNotUndone(why + "; undoing the run failed as well: " + r.what());
    }
    std::rethrow_exception(failure);
}

bool TPatchRunJournal::Recover(const std::filesystem::path &directory)
{
    const std::filesystem::path path = PathIn(directory);
    if (!FileExists(path))
        return false;
    try {
        const TBytes bytes = readWhole(path);
        playBack(directory, decode(bytes));
    } catch (const EPatchError &e) {
        throw EPatchNotUndone(std::string(e.what()) + "; the journal of an interrupted patch run (" + PathText(path) +
                              ") could not be played back and is kept");
    }
    RemoveFile(path);
    return true;
}

bool RecoverJournal(const std::filesystem::path &directory)
{
    return TPatchRunJournal::Recover(directory);
}

} // namespace TessPatch
