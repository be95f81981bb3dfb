// Advisory locks stand in for the Windows share-deny-write open mode:
// a writer holds an exclusive lock, a reader a shared one, so a second writer
// (or a reader while someone writes) is refused just as Windows would.
#include "PlatformFileLock.h"

#include <sys/file.h>

namespace Platform {

bool LockSharedFile(int fd, ShareMode mode)
{
    const int op = (mode == ShareMode::ReadWriteDenyWrite ? LOCK_EX : LOCK_SH) | LOCK_NB;
    return ::flock(fd, op) == 0;
}

} // namespace Platform
