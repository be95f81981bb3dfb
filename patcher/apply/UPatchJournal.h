// The undo journal of a second-kind patch run: old lengths and old bytes of every file it changes.
#pragma once

#include "TessPatch.h"
#include "UPatchFile.h"

#include <exception>
#include <memory>

namespace TessPatch {

// Kept beside the client files while a patch is applied. Every record is on
// disk (Sync) before the first write it covers begins; playing the journal
// back (newest record first) returns every file to what it was: old bytes
// rewritten where they differ, old lengths set, created files removed. A
// record cut short by a kill, or whose CRC-32 fails, ends the journal. A run
// that succeeds removes the journal; one that fails plays it back; one that
// was killed leaves it for the next start, which plays it back first.
class TPatchRunJournal
{
public:
    // Starts a new journal in directory; an existing one must have been
    // played back before.
    explicit TPatchRunJournal(const std::filesystem::path &directory);
    ~TPatchRunJournal();
    TPatchRunJournal(const TPatchRunJournal &) = delete;
    TPatchRunJournal &operator=(const TPatchRunJournal &) = delete;

    // `name` is the file's path relative to the directory (UTF-8).
    void RecordLength(const std::string &name, uint64_t length);
    void RecordCreated(const std::string &name);
    void RecordBytes(const std::string &name, uint64_t position, const uint8_t *old, size_t count);
    // Puts every record so far on disk.
    void Sync();

    // Success: the client files were put on disk by the caller; the journal goes.
    void Commit();
    // Failure: every recorded file is put back; the journal goes. Raises
    // EPatchNotUndone (and keeps the journal) when a file cannot be restored.
    void Rollback();
    // Rollback after `failure`, then raises `failure` again; when a file
    // cannot be restored, EPatchNotUndone naming both what failed and why
    // undoing it failed too.
    [[noreturn]] void RollbackAfter(std::exception_ptr failure);

    static std::filesystem::path PathIn(const std::filesystem::path &directory);
    // Plays back a journal left by a killed run; false when there was none.
    static bool Recover(const std::filesystem::path &directory);

private:
    void append(char type, const std::string &name, uint64_t value, const uint8_t *bytes, size_t count);

    std::filesystem::path m_directory;
    std::unique_ptr<TPatchFile> m_file;
    uint64_t m_end = 0;
    TBytes m_pending;
};

} // namespace TessPatch
