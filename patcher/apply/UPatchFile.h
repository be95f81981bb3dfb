// Files of the apply library: positioned reads and writes, POSIX calls on Linux and stdio under MinGW-w64.
#pragma once

#include "TessPatch.h"

#include <cstdio>
#include <filesystem>
#include <string>

namespace TessPatch {

// One open file. Every failure raises EPatchError naming the path; a short
// read is a failure (the caller knows how many bytes must be there).
class TPatchFile
{
public:
    enum class TMode { Read, ReadWrite, Create };

    TPatchFile(const std::filesystem::path &path, TMode mode);
    ~TPatchFile();
    TPatchFile(const TPatchFile &) = delete;
    TPatchFile &operator=(const TPatchFile &) = delete;

    const std::filesystem::path &Path() const { return m_path; }
    std::string Name() const;
    uint64_t Size();
    void ReadAt(uint64_t position, void *buffer, size_t count);
    TBytes ReadAt(uint64_t position, size_t count);
    void WriteAt(uint64_t position, const void *buffer, size_t count);
    void Resize(uint64_t length);
    // Flushes stdio's buffer and asks the system to put the bytes on disk.
    void Sync();

private:
    std::filesystem::path m_path;
#ifdef _WIN32
    void seek(uint64_t position);
    std::FILE *m_file = nullptr;
#else
    int m_fd = -1;
#endif
};

// The path's text in UTF-8, for messages.
std::string PathText(const std::filesystem::path &path);
// A name of the payload (UTF-8, '/' separated) as a path below `directory`:
// each part the exact name when it exists, else an entry of that name in
// another letter case (clients copied from Windows carry ART.MUL), else the
// exact name.
std::filesystem::path ResolveInFolder(const std::filesystem::path &directory, const std::string &name);
bool FileExists(const std::filesystem::path &path);
void RemoveFile(const std::filesystem::path &path);

} // namespace TessPatch
