// Files of the apply library: POSIX calls on Linux, stdio under MinGW-w64.
#include "UPatchFile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>

#ifdef _WIN32
#include <io.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace TessPatch {

namespace {

// Turns an errno value into its text through the generic category.
std::string systemMessage(int error)
{
    return std::error_code(error, std::generic_category()).message();
}

} // namespace

// Copies the UTF-8 form byte for byte, so the same name text results on Windows and Linux.
std::string PathText(const std::filesystem::path &path)
{
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

std::string TPatchFile::Name() const
{
    return PathText(m_path);
}

// Allocates exactly count bytes. The raw overload raises on a short read, so no partial buffer is
// returned.
TBytes TPatchFile::ReadAt(uint64_t position, size_t count)
{
    TBytes bytes(count);
    ReadAt(position, bytes.data(), count);
    return bytes;
}

#ifdef _WIN32

namespace {

// Opens by wide path, so names outside the ANSI code page work under Windows.
std::FILE *openFile(const std::filesystem::path &path, const wchar_t *mode)
{
    return ::_wfopen(path.c_str(), mode);
}

} // namespace

// Create first tries an existing file. Only a missing one (ENOENT) is made with "w+b", which would
// truncate.
TPatchFile::TPatchFile(const std::filesystem::path &path, TMode mode)
    : m_path(path)
{
    switch (mode) {
    case TMode::Read:
        m_file = openFile(path, L"rb");
        break;
    case TMode::ReadWrite:
        m_file = openFile(path, L"r+b");
        break;
    case TMode::Create:
        // Never truncates: playing a journal back reopens files it created.
        m_file = openFile(path, L"r+b");
        if (!m_file && errno == ENOENT)
            m_file = openFile(path, L"w+b");
        break;
    }
    if (!m_file)
        throw EPatchError(PathText(path) + ": cannot open the file (" + systemMessage(errno) + ")");
}

TPatchFile::~TPatchFile()
{
    if (m_file)
        std::fclose(m_file);
}

// Uses the 64-bit seek, so offsets past 2 GiB work.
void TPatchFile::seek(uint64_t position)
{
    if (::_fseeki64(m_file, int64_t(position), SEEK_SET) != 0)
        throw EPatchError(Name() + ": cannot go to offset " + std::to_string(position) + " (" + systemMessage(errno) + ")");
}

// Buffered writes are flushed first, so the length counts them.
uint64_t TPatchFile::Size()
{
    if (std::fflush(m_file) != 0)
        throw EPatchError(Name() + ": cannot write the file (" + systemMessage(errno) + ")");
    const int64_t size = ::_filelengthi64(::_fileno(m_file));
    if (size < 0)
        throw EPatchError(Name() + ": cannot read the file's length (" + systemMessage(errno) + ")");
    return uint64_t(size);
}

// A short read is told apart: ferror means a read error, anything else means the end of the file.
void TPatchFile::ReadAt(uint64_t position, void *buffer, size_t count)
{
    // stdio needs a seek between a write and a read; every read starts with one.
    seek(position);
    if (count == 0)
        return;
    const size_t got = std::fread(buffer, 1, count, m_file);
    if (got != count)
        throw EPatchError(Name() + ": " + std::to_string(count) + " bytes at offset " + std::to_string(position) +
                          (std::ferror(m_file) ? " cannot be read (" + systemMessage(errno) + ")" : " lie past the end of the file"));
}

// Every write is flushed at once, so a later _chsize_s or _filelengthi64 on the descriptor sees
// it.
void TPatchFile::WriteAt(uint64_t position, const void *buffer, size_t count)
{
    seek(position);
    if (count == 0)
        return;
    if (std::fwrite(buffer, 1, count, m_file) != count || std::fflush(m_file) != 0)
        throw EPatchError(Name() + ": cannot write " + std::to_string(count) + " bytes at offset " + std::to_string(position) + " (" +
                          systemMessage(errno) + ")");
}

// _chsize_s returns the error code itself rather than setting errno, hence rc in the message.
void TPatchFile::Resize(uint64_t length)
{
    if (std::fflush(m_file) != 0)
        throw EPatchError(Name() + ": cannot write the file (" + systemMessage(errno) + ")");
    const int rc = ::_chsize_s(::_fileno(m_file), int64_t(length));
    if (rc != 0)
        throw EPatchError(Name() + ": cannot set the file's length to " + std::to_string(length) + " bytes (" + systemMessage(rc) + ")");
}

// fflush empties the stdio buffer, and _commit then asks the system to put the file on disk.
void TPatchFile::Sync()
{
    if (std::fflush(m_file) != 0 || ::_commit(::_fileno(m_file)) != 0)
        throw EPatchError(Name() + ": cannot put the file on disk (" + systemMessage(errno) + ")");
}

#else

// Mode 0644 matters only when O_CREAT makes the file. O_CLOEXEC keeps the descriptor out of child
// processes.
TPatchFile::TPatchFile(const std::filesystem::path &path, TMode mode)
    : m_path(path)
{
    // Create never truncates: playing a journal back reopens files it created.
    const int flags = mode == TMode::Read ? O_RDONLY : mode == TMode::ReadWrite ? O_RDWR : O_RDWR | O_CREAT;
    m_fd = ::open(path.c_str(), flags | O_CLOEXEC, 0644);
    if (m_fd < 0)
        throw EPatchError(PathText(path) + ": cannot open the file (" + systemMessage(errno) + ")");
}

TPatchFile::~TPatchFile()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

uint64_t TPatchFile::Size()
{
    struct stat st
    {
    };
    if (::fstat(m_fd, &st) != 0)
        throw EPatchError(Name() + ": cannot read the file's length (" + systemMessage(errno) + ")");
    return uint64_t(st.st_size);
}

// pread may return fewer bytes; the loop continues from where it stopped. EINTR is retried, and 0
// means the end of the file.
void TPatchFile::ReadAt(uint64_t position, void *buffer, size_t count)
{
    auto *to = static_cast<uint8_t *>(buffer);
    size_t done = 0;
    while (done < count) {
        const ssize_t got = ::pread(m_fd, to + done, count - done, off_t(position + done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            throw EPatchError(Name() + ": " + std::to_string(count) + " bytes at offset " + std::to_string(position) +
                              (got < 0 ? " cannot be read (" + systemMessage(errno) + ")" : " lie past the end of the file"));
        done += size_t(got);
    }
}

// A pwrite that writes nothing is reported as ENOSPC, since errno is not set then.
void TPatchFile::WriteAt(uint64_t position, const void *buffer, size_t count)
{
    const auto *from = static_cast<const uint8_t *>(buffer);
    size_t done = 0;
    while (done < count) {
        const ssize_t put = ::pwrite(m_fd, from + done, count - done, off_t(position + done));
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            throw EPatchError(Name() + ": cannot write " + std::to_string(count) + " bytes at offset " + std::to_string(position) + " (" +
                              systemMessage(put < 0 ? errno : ENOSPC) + ")");
        done += size_t(put);
    }
}

// ftruncate cuts the file or grows it with zeros, which is what a Resize operation asks.
void TPatchFile::Resize(uint64_t length)
{
    if (::ftruncate(m_fd, off_t(length)) != 0)
        throw EPatchError(Name() + ": cannot set the file's length to " + std::to_string(length) + " bytes (" + systemMessage(errno) + ")");
}

void TPatchFile::Sync()
{
    if (::fsync(m_fd) != 0)
        throw EPatchError(Name() + ": cannot put the file on disk (" + systemMessage(errno) + ")");
}

#endif

namespace {

// Folds ASCII letters only; other bytes of UTF-8 names must match exactly.
bool sameIgnoringCase(const std::string &a, const std::string &b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
               return lower(x) == lower(y);
           });
}

} // namespace

// Walks the '/'-separated parts. A part that exists is taken as written. Otherwise the first
// directory entry equal to it ignoring ASCII case is used, and if none is found the name as
// written is kept. E.g. "data/Map0.mul" in a folder holding "Data/map0.mul" gives "Data/map0.mul".
// Once a part is missing, listing it fails, so later parts are kept as written.
std::filesystem::path ResolveInFolder(const std::filesystem::path &directory, const std::string &name)
{
    std::filesystem::path at = directory;
    size_t start = 0;
    // The <= runs the last part, the one after the final '/', including an empty part after a
    // trailing '/'.
    while (start <= name.size()) {
        const size_t slash = std::min(name.find('/', start), name.size());
        const std::string part = name.substr(start, slash - start);
        start = slash + 1;
        const std::filesystem::path exact = at / std::filesystem::path(std::u8string(part.begin(), part.end()));
        std::error_code ec;
        if (std::filesystem::exists(exact, ec)) {
            at = exact;
            continue;
        }
        std::filesystem::path found;
        for (std::filesystem::directory_iterator it(at, ec), end; !ec && it != end; it.increment(ec)) {
            if (sameIgnoringCase(PathText(it->path().filename()), part)) {
                found = it->path();
                break;
            }
        }
        at = found.empty() ? exact : found;
    }
    return at;
}

// Only a regular file counts; a folder or any error reads as absent.
bool FileExists(const std::filesystem::path &path)
{
    std::error_code ec;
    return std::filesystem::is_regular_file(path, ec);
}

// A file already gone is not an error: std::filesystem::remove returns false without setting ec,
// and unlink's ENOENT is ignored.
void RemoveFile(const std::filesystem::path &path)
{
#ifdef _WIN32
    std::error_code ec;
    if (!std::filesystem::remove(path, ec) && ec)
        throw EPatchError(PathText(path) + ": cannot remove the file (" + ec.message() + ")");
#else
    if (::unlink(path.c_str()) != 0 && errno != ENOENT)
        throw EPatchError(PathText(path) + ": cannot remove the file (" + systemMessage(errno) + ")");
#endif
}

} // namespace TessPatch
