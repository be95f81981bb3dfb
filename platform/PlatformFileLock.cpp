// Advisory locks stand in for the Windows share-deny-write open mode:
// a writer holds an exclusive lock, a reader a shared one, so a second writer
// (or a reader while someone writes) is refused just as Windows would.
#include "PlatformFileLock.h"

#include <map>
#include <mutex>
#include <sys/file.h>
#include <sys/stat.h>
#include <utility>

namespace Platform {

namespace {

using TFileKey = std::pair<dev_t, ino_t>;

// The files this process holds a lock on, by descriptor; flock locks belong
// to the open file, so a second open in the same process is refused too.
struct TLockRegistry
{
    std::mutex Lock;
    std::map<int, TFileKey> ByDescriptor;
};

TLockRegistry &registry()
{
    static TLockRegistry r;
    return r;
}

thread_local int ownFilesDepth = 0;

bool keyOf(int fd, TFileKey &key)
{
    struct stat st;
    if (::fstat(fd, &st) != 0)
        return false;
    key = {st.st_dev, st.st_ino};
    return true;
}

} // namespace

bool LockSharedFile(int fd, ShareMode mode)
{
    const int op = (mode == ShareMode::ReadWriteDenyWrite ? LOCK_EX : LOCK_SH) | LOCK_NB;
    TFileKey key;
    const bool known = keyOf(fd, key);
    TLockRegistry &r = registry();
    if (::flock(fd, op) != 0) {
        if (ownFilesDepth == 0 || !known)
            return false;
        const std::lock_guard guard(r.Lock);
        bool ours = false;
        for (const auto &[other, otherKey] : r.ByDescriptor)
            ours = ours || otherKey == key;
        if (!ours)
            return false;
        // Our own lock already keeps other programs out.
        r.ByDescriptor[fd] = key;
        return true;
    }
    if (known) {
        const std::lock_guard guard(r.Lock);
        r.ByDescriptor[fd] = key;
    }
    return true;
}

void ReleaseSharedFile(int fd)
{
    TLockRegistry &r = registry();
    const std::lock_guard guard(r.Lock);
    r.ByDescriptor.erase(fd);
}

TOwnFilesScope::TOwnFilesScope()
{
    ++ownFilesDepth;
}

TOwnFilesScope::~TOwnFilesScope()
{
    --ownFilesDepth;
}

} // namespace Platform
