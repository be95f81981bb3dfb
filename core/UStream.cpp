// Streams: the abstract stream, memory streams and locked file streams.
#include "UStream.h"

#include "PlatformFileLock.h"
#include "UMulError.h"

#include <QFile>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <unistd.h>

TStream::~TStream() = default;

const char *TStream::bytesAt(qint64, qint64)
{
    // The base stream offers no direct view of its bytes; TMemoryStream overrides this to point
    // into its buffer.
    return nullptr;
}

bool TStream::shareAll(QByteArray &)
{
    return false;
}

qint64 TStream::size()
{
    // Learns the size by seeking to the end and then back to the saved position, so the position
    // is unchanged afterwards; TFileStream overrides this with its cached size.
    const qint64 pos = position();
    const qint64 end = seek(0, TSeekOrigin::End);
    seek(pos, TSeekOrigin::Begin);
    return end;
}

void TStream::readBuffer(void *buffer, qint64 count)
{
    // The position is taken before reading so the message names where the read began. A short read
    // has already moved the position past the bytes it got.
    const qint64 pos = position();
    const qint64 got = count > 0 ? read(buffer, count) : 0;
    // A zero or negative count skips read and passes. Example: count 10 with 4 bytes left gives
    // got 4, so it throws naming 10 and 4.
    if (got != std::max<qint64>(count, 0))
        throw EMulError(QStringLiteral("%1: could not read %2 bytes at offset %3 (only %4 there)")
                            .arg(name())
                            .arg(count)
                            .arg(pos)
                            .arg(std::max<qint64>(got, 0)));
}

void TStream::writeBuffer(const void *buffer, qint64 count)
{
    const qint64 pos = position();
    const qint64 put = count > 0 ? write(buffer, count) : 0;
    // Any short write throws. A count of zero or below is a no-op, as in readBuffer.
    if (put != std::max<qint64>(count, 0))
        throw EMulError(QStringLiteral("%1: could not write %2 bytes at offset %3").arg(name()).arg(count).arg(pos));
}

QByteArray TStream::readBytes(qint64 count)
{
    if (count < 0)
        throw EMulError(QStringLiteral("%1: negative read length %2").arg(name()).arg(count));
    // Checked before allocating, so an oversized count fails without a large allocation. Example:
    // size 100, position 90, count 20 gives available 10 and throws before reading anything.
    const qint64 available = size() - position();
    if (count > available)
        throw EMulError(QStringLiteral("%1: could not read %2 bytes at offset %3 (only %4 there)")
                            .arg(name())
                            .arg(count)
                            .arg(position())
                            .arg(std::max<qint64>(available, 0)));
    QByteArray bytes(static_cast<qsizetype>(count), Qt::Uninitialized);
    readBuffer(bytes.data(), count);
    return bytes;
}

void TStream::copyFrom(TStream &source, qint64 count)
{
    constexpr qint64 chunk = 1 << 20;
    // The buffer holds at most 1 MiB, and at least 1 byte, so a zero count still allocates only a
    // byte and the loop does not run.
    QByteArray buffer(static_cast<qsizetype>(std::min(chunk, std::max<qint64>(count, 1))), Qt::Uninitialized);
    // Copies in chunks of up to 1 MiB. Example: 2.5 MiB goes as 1, 1 and 0.5 MiB. A short read or
    // write throws midway, leaving the chunks already written in place.
    while (count > 0) {
        const qint64 n = std::min<qint64>(count, buffer.size());
        source.readBuffer(buffer.data(), n);
        writeBuffer(buffer.constData(), n);
        count -= n;
    }
}

void TStream::copyAllFrom(TStream &source)
{
    // The source is rewound and copied whole, but it is written at this stream's current position,
    // not at its start.
    source.seek(0, TSeekOrigin::Begin);
    copyFrom(source, source.size());
}

// ---- TMemoryStream

const char *TMemoryStream::bytesAt(qint64 offset, qint64 count)
{
    // Compares offset with size minus count rather than adding them, which avoids overflow.
    // Example: size 100, offset 90, count 20 fails because 90 > 80.
    if (offset < 0 || count < 0 || offset > m_bytes.size() - count)
        return nullptr;
    return m_bytes.constData() + offset;
}

qint64 TMemoryStream::read(void *buffer, qint64 count)
{
    // The position may lie past the end after a seek; reading there returns 0 rather than
    // throwing.
    if (count <= 0 || m_pos >= m_bytes.size())
        return 0;
    const qint64 n = std::min<qint64>(count, m_bytes.size() - m_pos);
    std::memcpy(buffer, m_bytes.constData() + m_pos, static_cast<size_t>(n));
    m_pos += n;
    return n;
}

qint64 TMemoryStream::write(const void *buffer, qint64 count)
{
    if (count <= 0)
        return 0;
    const qint64 end = m_pos + count;
    // Writing past the end zero-fills the gap. Example: size 10, position 20, write 5 resizes to
    // 25, and bytes 10 to 19 become zero.
    if (end > m_bytes.size())
        m_bytes.resize(static_cast<qsizetype>(end), '\0');
    std::memcpy(m_bytes.data() + m_pos, buffer, static_cast<size_t>(count));
    m_pos = end;
    return count;
}

qint64 TMemoryStream::seek(qint64 offset, TSeekOrigin origin)
{
    qint64 base = 0;
    if (origin == TSeekOrigin::Current)
        base = m_pos;
    else if (origin == TSeekOrigin::End)
        base = m_bytes.size();
    const qint64 target = base + offset;
    // Only negative targets are refused; seeking past the end is allowed, and a later write fills
    // the gap.
    if (target < 0)
        throw EMulError(QStringLiteral("memory: seek to negative position %1").arg(target));
    m_pos = target;
    return m_pos;
}

void TMemoryStream::setSize(qint64 size)
{
    if (size < 0)
        throw EMulError(QStringLiteral("memory: negative size %1").arg(size));
    // Growth is zero-filled; the position is pulled back when the stream shrinks below it.
    m_bytes.resize(static_cast<qsizetype>(size), '\0');
    m_pos = std::min(m_pos, size);
}

// ---- TFileStream

TFileStream::TFileStream(const QString &path, Mode mode)
    : m_path(path)
    , m_file(std::make_unique<QFile>(path))
{
    QIODevice::OpenMode flags;
    switch (mode) {
    case Mode::ReadOnlyShared:
        flags = QIODevice::ReadOnly;
        break;
    // Both read-write modes need the file to exist; CreateOrOpen creates it if missing and keeps
    // its content, and CreateNew empties it.
    case Mode::ReadWriteShared:
    case Mode::ReadWriteOpen:
        flags = QIODevice::ReadWrite | QIODevice::ExistingOnly;
        break;
    case Mode::CreateOrOpen:
        flags = QIODevice::ReadWrite;
        break;
    case Mode::CreateNew:
        flags = QIODevice::ReadWrite | QIODevice::Truncate;
        break;
    }
    // Unbuffered: every write must be on disk before the next step, and the
    // index is cached in memory by TBufferedReader anyway.
    if (!m_file->open(flags | QIODevice::Unbuffered))
        throw EMulError(QStringLiteral("Cannot open file \"%1\": %2").arg(path, m_file->errorString()));
    // Only the two shared modes take the platform lock; a refused lock throws, naming the file as
    // in use.
    if (mode == Mode::ReadOnlyShared || mode == Mode::ReadWriteShared) {
        const auto share = mode == Mode::ReadOnlyShared ? Platform::ShareMode::ReadOnlyDenyWrite : Platform::ShareMode::ReadWriteDenyWrite;
        if (!Platform::LockSharedFile(m_file->handle(), share))
            throw EMulError(QStringLiteral("Cannot open file \"%1\": it is in use by another program").arg(path));
    }
    // The size is cached here; after this, only this stream's own writes and setSize change it.
    m_size = m_file->size();
}

TFileStream::~TFileStream()
{
    // The lock is released only while the file is still open.
    if (m_file && m_file->isOpen())
        Platform::ReleaseSharedFile(int(m_file->handle()));
}

qint64 TFileStream::read(void *buffer, qint64 count)
{
    if (count <= 0 || m_pos >= m_size)
        return 0;
    char *out = static_cast<char *>(buffer);
    qint64 done = 0;
    while (done < count) {
        // pread at an explicit offset bypasses QFile's own position, so m_pos alone tracks where
        // the stream is.
        const ssize_t n = ::pread(m_file->handle(), out + done, size_t(count - done), off_t(m_pos + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            throw EMulError(QStringLiteral("%1: read error at offset %2: %3")
                                .arg(m_path)
                                .arg(m_pos + done)
                                .arg(QString::fromLocal8Bit(strerror(errno))));
        // End of file stops the loop with a short count, which readBuffer turns into an error.
        if (n == 0)
            break;
        done += n;
    }
    m_pos += done;
    return done;
}

qint64 TFileStream::write(const void *buffer, qint64 count)
{
    if (count <= 0)
        return 0;
    const char *in = static_cast<const char *>(buffer);
    qint64 done = 0;
    while (done < count) {
        const ssize_t n = ::pwrite(m_file->handle(), in + done, size_t(count - done), off_t(m_pos + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            const QString why = n < 0 ? QString::fromLocal8Bit(strerror(errno)) : QStringLiteral("no space left");
            // Bytes written before the error still count toward the size, but the position does
            // not move. Example: position 100, 30 of 50 bytes written, then an error leaves the
            // size at least 130 and the position at 100.
            m_size = std::max(m_size, m_pos + done);
            throw EMulError(QStringLiteral("%1: write error at offset %2: %3").arg(m_path).arg(m_pos + done).arg(why));
        }
        done += n;
    }
    m_pos += done;
    m_size = std::max(m_size, m_pos);
    return done;
}

qint64 TFileStream::seek(qint64 offset, TSeekOrigin origin)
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

void TFileStream::setSize(qint64 size)
{
    if (size < 0 || ::ftruncate(m_file->handle(), off_t(size)) != 0)
        throw EMulError(
            QStringLiteral("%1: cannot set the file size to %2: %3").arg(m_path).arg(size).arg(QString::fromLocal8Bit(strerror(errno))));
    m_size = size;
    // ftruncate zero-fills when growing; the cached size follows, and the position is clamped to
    // the new end.
    m_pos = std::min(m_pos, size);
}

qint64 TFileStream::size()
{
    return m_size;
}

void TFileStream::flushToDisk()
{
    // A flush is the commit point of every crash-safe writer: when the disk
    // refuses it, the write must not be reported as done. File systems that
    // cannot sync at all are no reason to fail.
    if (::fsync(m_file->handle()) != 0 && errno != EINVAL && errno != EROFS && errno != ENOTSUP)
        throw EMulError(QStringLiteral("%1: cannot flush the file to disk: %2").arg(m_path, QString::fromLocal8Bit(strerror(errno))));
}
