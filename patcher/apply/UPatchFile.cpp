// Files of the apply library over stdio.
#include "UPatchFile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace TessPatch {

namespace {

std::string systemMessage(int error)
{
    return std::error_code(error, std::generic_category()).message();
}

std::FILE *openFile(const std::filesystem::path &path, const char *mode)
{
#ifdef _WIN32
    std::wstring wide(mode, mode + std::strlen(mode));
    return ::_wfopen(path.c_str(), wide.c_str());
#else
    return std::fopen(path.c_str(), mode);
#endif
}

} // namespace

std::string PathText(const std::filesystem::path &path)
{
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

TPatchFile::TPatchFile(const std::filesystem::path &path, TMode mode)
    : m_path(path)
{
    switch (mode) {
    case TMode::Read:
        m_file = openFile(path, "rb");
        break;
    case TMode::ReadWrite:
        m_file = openFile(path, "r+b");
        break;
    case TMode::Create:
        // Never truncates: playing a journal back reopens files it created.
        m_file = openFile(path, "r+b");
        if (!m_file && errno == ENOENT)
            m_file = openFile(path, "w+b");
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

std::string TPatchFile::Name() const
{
    return PathText(m_path);
}

void TPatchFile::seek(uint64_t position)
{
#ifdef _WIN32
    const int rc = ::_fseeki64(m_file, int64_t(position), SEEK_SET);
#else
    const int rc = ::fseeko(m_file, off_t(position), SEEK_SET);
#endif
    if (rc != 0)
        throw EPatchError(Name() + ": cannot go to offset " + std::to_string(position) + " (" + systemMessage(errno) + ")");
    m_lastWasWrite = false;
}

uint64_t TPatchFile::Size()
{
    if (std::fflush(m_file) != 0)
        throw EPatchError(Name() + ": cannot write the file (" + systemMessage(errno) + ")");
#ifdef _WIN32
    const int64_t size = ::_filelengthi64(::_fileno(m_file));
    if (size < 0)
        throw EPatchError(Name() + ": cannot read the file's length (" + systemMessage(errno) + ")");
    return uint64_t(size);
#else
    if (::fseeko(m_file, 0, SEEK_END) != 0)
        throw EPatchError(Name() + ": cannot read the file's length (" + systemMessage(errno) + ")");
    const off_t size = ::ftello(m_file);
    if (size < 0)
        throw EPatchError(Name() + ": cannot read the file's length (" + systemMessage(errno) + ")");
    m_lastWasWrite = false;
    return uint64_t(size);
#endif
}

void TPatchFile::ReadAt(uint64_t position, void *buffer, size_t count)
{
    seek(position);
    if (count == 0)
        return;
    const size_t got = std::fread(buffer, 1, count, m_file);
    if (got != count)
        throw EPatchError(Name() + ": " + std::to_string(count) + " bytes at offset " + std::to_string(position) +
                          (std::ferror(m_file) ? " cannot be read (" + systemMessage(errno) + ")" : " lie past the end of the file"));
}

TBytes TPatchFile::ReadAt(uint64_t position, size_t count)
{
    TBytes bytes(count);
    ReadAt(position, bytes.data(), count);
    return bytes;
}

void TPatchFile::WriteAt(uint64_t position, const void *buffer, size_t count)
{
    seek(position);
    if (count == 0)
        return;
    if (std::fwrite(buffer, 1, count, m_file) != count || std::fflush(m_file) != 0)
        throw EPatchError(Name() + ": cannot write " + std::to_string(count) + " bytes at offset " + std::to_string(position) + " (" +
                          systemMessage(errno) + ")");
    m_lastWasWrite = true;
}

void TPatchFile::Resize(uint64_t length)
{
    if (std::fflush(m_file) != 0)
        throw EPatchError(Name() + ": cannot write the file (" + systemMessage(errno) + ")");
#ifdef _WIN32
    const int rc = ::_chsize_s(::_fileno(m_file), int64_t(length));
    const bool ok = rc == 0;
    if (!ok)
        errno = rc;
#else
    const bool ok = ::ftruncate(::fileno(m_file), off_t(length)) == 0;
#endif
    if (!ok)
        throw EPatchError(Name() + ": cannot set the file's length to " + std::to_string(length) + " bytes (" + systemMessage(errno) + ")");
}

void TPatchFile::Sync()
{
    if (std::fflush(m_file) != 0)
        throw EPatchError(Name() + ": cannot write the file (" + systemMessage(errno) + ")");
#ifdef _WIN32
    const bool ok = ::_commit(::_fileno(m_file)) == 0;
#else
    const bool ok = ::fsync(::fileno(m_file)) == 0;
#endif
    if (!ok)
        throw EPatchError(Name() + ": cannot put the file on disk (" + systemMessage(errno) + ")");
}

namespace {

bool sameIgnoringCase(const std::string &a, const std::string &b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
               return lower(x) == lower(y);
           });
}

} // namespace

std::filesystem::path ResolveInFolder(const std::filesystem::path &directory, const std::string &name)
{
    std::filesystem::path at = directory;
    size_t start = 0;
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

bool FileExists(const std::filesystem::path &path)
{
    std::error_code ec;
    return std::filesystem::is_regular_file(path, ec);
}

void RemoveFile(const std::filesystem::path &path)
{
    std::error_code ec;
    if (!std::filesystem::remove(path, ec) && ec)
        throw EPatchError(PathText(path) + ": cannot remove the file (" + ec.message() + ")");
}

} // namespace TessPatch
