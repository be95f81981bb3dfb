// The commit-or-discard file stream of the whole-file writers.
#include "USaveFileStream.h"

#include "UMulError.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr qsizetype BufferCapacity = 1 << 16;

QString systemReason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

} // namespace

TSaveFileStream::TSaveFileStream(const QString &path)
    : m_path(path)
{
    // The file a link points to is replaced, not the link: the link is what
    // the user set up and may lead to another disk.
    const QFileInfo info(path);
    m_target = QFile::encodeName(info.isSymLink() ? info.symLinkTarget() : path);
    // A name of our own beside the target, so that the rename stays within
    // one file system; O_EXCL keeps two writers from sharing it.
    for (int attempt = 0; m_fd < 0; ++attempt) {
        m_temp = m_target + ".tmp" + QByteArray::number(QRandomGenerator::global()->generate(), 36);
        m_fd = ::open(m_temp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (m_fd < 0 && (errno != EEXIST || attempt >= 100)) {
            const int error = errno;
            m_temp.clear();
            throw EMulError(QStringLiteral("Cannot create file \"%1\": %2").arg(path, systemReason(error)));
        }
    }
    m_buffer.reserve(BufferCapacity);
}

TSaveFileStream::~TSaveFileStream()
{
    discard();
}

void TSaveFileStream::discard()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    if (!m_temp.isEmpty())
        ::unlink(m_temp.constData());
    m_temp.clear();
    m_buffer.clear();
}

void TSaveFileStream::fail(const QString &why)
{
    discard();
    throw EMulError(QStringLiteral("Cannot write file \"%1\": %2").arg(m_path, why));
}

qint64 TSaveFileStream::read(void *, qint64)
{
    throw EMulError(QStringLiteral("%1: the file is being written and cannot be read").arg(m_path));
}

void TSaveFileStream::writeOut(const char *data, qint64 count, qint64 at)
{
    if (m_fd < 0)
        fail(QStringLiteral("an earlier write to it failed"));
    qint64 done = 0;
    while (done < count) {
        const ssize_t n = ::pwrite(m_fd, data + done, size_t(count - done), off_t(at + done));
        if (n < 0 && errno == EINTR)
            continue;
        // A full disk answers with a short write first and the reason only
        // on the next call; the loop asks again to learn it.
        if (n < 0)
            fail(systemReason(errno));
        if (n == 0)
            fail(systemReason(ENOSPC));
        done += n;
    }
}

void TSaveFileStream::flushBuffer()
{
    if (m_buffer.isEmpty())
        return;
    writeOut(m_buffer.constData(), m_buffer.size(), m_bufferStart);
    m_buffer.clear();
}

qint64 TSaveFileStream::write(const void *buffer, qint64 count)
{
    if (count <= 0)
        return 0;
    if (m_fd < 0)
        fail(QStringLiteral("an earlier write to it failed"));
    const char *in = static_cast<const char *>(buffer);
    if (m_buffer.isEmpty() || m_pos != m_bufferStart + m_buffer.size()) {
        flushBuffer();
        m_bufferStart = m_pos;
    }
    if (m_buffer.size() + count > BufferCapacity) {
        flushBuffer();
        m_bufferStart = m_pos;
    }
    if (count >= BufferCapacity)
        writeOut(in, count, m_pos);
    else
        m_buffer.append(in, qsizetype(count));
    m_pos += count;
    m_size = std::max(m_size, m_pos);
    return count;
}

qint64 TSaveFileStream::seek(qint64 offset, TSeekOrigin origin)
{
    qint64 base = 0;
    if (origin == TSeekOrigin::Current)
        base = m_pos;
    else if (origin == TSeekOrigin::End)
        base = m_size;
    const qint64 target = base + offset;
    if (target < 0)
        throw EMulError(QStringLiteral("%1: cannot seek to offset %2").arg(m_path).arg(target));
    m_pos = target;
    return target;
}

void TSaveFileStream::setSize(qint64 size)
{
    if (size < 0)
        throw EMulError(QStringLiteral("%1: cannot set the file size to %2").arg(m_path).arg(size));
    flushBuffer();
    if (m_fd < 0)
        fail(QStringLiteral("an earlier write to it failed"));
    if (::ftruncate(m_fd, off_t(size)) != 0)
        fail(systemReason(errno));
    m_size = size;
    m_pos = std::min(m_pos, size);
}

qint64 TSaveFileStream::size()
{
    return m_size;
}

void TSaveFileStream::flushToDisk()
{
    flushBuffer();
    if (m_fd < 0)
        fail(QStringLiteral("an earlier write to it failed"));
    // Some file systems report a failed write only here; file systems that
    // cannot sync at all are no reason to fail.
    if (::fsync(m_fd) != 0 && errno != EINVAL && errno != EROFS && errno != ENOTSUP)
        fail(systemReason(errno));
}

void TSaveFileStream::replaceTarget()
{
    // The replacement keeps the old file's permissions, as an edit in place would.
    struct stat old = {};
    if (::stat(m_target.constData(), &old) == 0)
        ::fchmod(m_fd, old.st_mode & 07777);
    const int closed = ::close(m_fd);
    m_fd = -1;
    if (closed != 0)
        fail(systemReason(errno));
    if (::rename(m_temp.constData(), m_target.constData()) != 0)
        fail(systemReason(errno));
    m_temp.clear();
}

void TSaveFileStream::Commit()
{
    flushToDisk();
    replaceTarget();
}

void TSaveFileStream::CommitAll(const QList<TSaveFileStream *> &files)
{
    for (TSaveFileStream *f : files)
        f->flushToDisk();
    for (TSaveFileStream *f : files)
        f->replaceTarget();
}
