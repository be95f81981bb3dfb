// The commit-or-discard file stream of the whole-file writers.
#include "USaveFileStream.h"

#include "UMulError.h"

#include <QFile>

TSaveFileStream::TSaveFileStream(const QString &path)
    : m_path(path)
    , m_file(path)
{
    if (!m_file.open(QIODevice::WriteOnly))
        throw EMulError(QStringLiteral("Cannot create file \"%1\": %2").arg(path, m_file.errorString()));
}

qint64 TSaveFileStream::read(void *, qint64)
{
    throw EMulError(QStringLiteral("%1: the file is being written and cannot be read").arg(m_path));
}

qint64 TSaveFileStream::write(const void *buffer, qint64 count)
{
    if (count <= 0)
        return 0;
    const qint64 n = m_file.write(static_cast<const char *>(buffer), count);
    if (n < 0)
        throw EMulError(QStringLiteral("%1: write error: %2").arg(m_path, m_file.errorString()));
    return n;
}

qint64 TSaveFileStream::seek(qint64 offset, TSeekOrigin origin)
{
    qint64 base = 0;
    if (origin == TSeekOrigin::Current)
        base = m_file.pos();
    else if (origin == TSeekOrigin::End)
        base = m_file.size();
    const qint64 target = base + offset;
    // QFileDevice::seek flushes the write buffer; position queries (every
    // writeBuffer makes one) must not turn each small write into a syscall.
    if (target == m_file.pos())
        return target;
    if (target < 0 || !m_file.seek(target))
        throw EMulError(QStringLiteral("%1: cannot seek to offset %2").arg(m_path).arg(target));
    return target;
}

void TSaveFileStream::setSize(qint64 size)
{
    if (size < 0 || !m_file.resize(size))
        throw EMulError(QStringLiteral("%1: cannot set the file size to %2: %3").arg(m_path).arg(size).arg(m_file.errorString()));
}

void TSaveFileStream::Commit()
{
    if (!m_file.commit())
        throw EMulError(QStringLiteral("Cannot write file \"%1\": %2").arg(m_path, m_file.errorString()));
}
