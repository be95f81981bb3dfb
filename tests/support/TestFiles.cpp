// Helpers for tests: raw file bytes.
#include "TestFiles.h"

#include <QFile>
#include <QtEndian>
#include <stdexcept>

namespace TestFiles {

QByteArray readAll(const QString &path)
{
    QFile f(path);
    // Failure to open throws std::runtime_error naming the path, so a test stops at the first
    // unreadable file.
    if (!f.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read " + path.toStdString());
    return f.readAll();
}

void writeAll(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    // Truncate drops any old tail longer than the new bytes; a failed open or a short write
    // throws.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        throw std::runtime_error("cannot write " + path.toStdString());
}

QByteArray le16(quint16 v)
{
    char b[2];
    qToLittleEndian(v, b);
    return QByteArray(b, 2);
}

QByteArray le32(qint32 v)
{
    char b[4];
    qToLittleEndian(v, b);
    return QByteArray(b, 4);
}

// The record is 12 bytes: lookup, size and extra, each as four little-endian bytes from le32.
QByteArray indexRecord(qint32 lookup, qint32 size, qint32 extra)
{
    return le32(lookup) + le32(size) + le32(extra);
}

} // namespace TestFiles
