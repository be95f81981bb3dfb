// "Others may read but not write" file sharing, made real with advisory locks.
#pragma once

#include <QString>

namespace Platform {

enum class ShareMode {
    ReadOnlyDenyWrite, // we read; nobody may write meanwhile
    ReadWriteDenyWrite // we read and write; nobody else may write (or deny-write-read)
};

// Takes the advisory lock that matches the mode on an open descriptor.
// Another Tessarine or patch program honours it; plain readers are not
// affected. Returns false when a conflicting holder exists.
bool LockSharedFile(int fd, ShareMode mode);
// Forgets the descriptor's lock before it is closed (the close drops it).
void ReleaseSharedFile(int fd);

// While one lives, the locks of this thread's opens give way to the locks
// this process itself holds: a file the editor has open (and locked against
// other programs) can be opened again by the work that set the scope, such
// as comparing the loaded client or copying entries into it. A file another
// program holds stays refused. Opens outside a scope are not affected, so
// two windows of the program still cannot both own one file.
class TOwnFilesScope
{
public:
    TOwnFilesScope();
    ~TOwnFilesScope();
    TOwnFilesScope(const TOwnFilesScope &) = delete;
    TOwnFilesScope &operator=(const TOwnFilesScope &) = delete;
};

} // namespace Platform
