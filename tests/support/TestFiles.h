// Helpers for tests: temporary client directories and raw file bytes.
#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

namespace TestFiles {

QByteArray readAll(const QString &path);
void writeAll(const QString &path, const QByteArray &bytes);
// Little-endian 12-byte index record.
QByteArray indexRecord(qint32 lookup, qint32 size, qint32 extra);
QByteArray le16(quint16 v);
QByteArray le32(qint32 v);

} // namespace TestFiles
