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

} // namespace Platform
