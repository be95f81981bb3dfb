// The settings file: record search, read, write-by-append and delete-by-moving-the-tail.
#include "DataFile.h"

#include "UBinaryIO.h"
#include "UMulError.h"
#include "UStream.h"

#include <QtEndian>
#include <cstring>

namespace {

// Names are stored in the local 8-bit encoding (the "ANSI" code page of this
// system), at most 36 bytes, zero-padded.
QByteArray encodeName(const QString &name)
{
    QByteArray bytes = name.toLocal8Bit().left(TDataFile::NameSize);
    bytes.resize(TDataFile::NameSize, '\0');
    return bytes;
}

QString decodeName(const char *field)
{
    const qsizetype len = qstrnlen(field, TDataFile::NameSize);
    return QString::fromLocal8Bit(field, len);
}

bool namesEqual(const QString &a, const QString &b)
{
    return QString::compare(a.left(TDataFile::NameSize), b.left(TDataFile::NameSize), Qt::CaseInsensitive) == 0;
}

struct THeader
{
    QString section;
    QString name;
    qint32 size = 0;
};

} // namespace

TDataFile::TDataFile(const QString &path)
    : m_path(path)
    , m_file(std::make_unique<TFileStream>(path, TFileStream::Mode::CreateOrOpen))
{
}

TDataFile::~TDataFile() = default;

namespace {

// Reads the header at the stream's position; false at a short header (end).
bool readHeader(TStream &file, THeader &header)
{
    char buf[TDataFile::HeaderSize];
    const qint64 start = file.position();
    if (file.read(buf, TDataFile::HeaderSize) < TDataFile::HeaderSize)
        return false;
    if (qFromLittleEndian<qint32>(buf) != TDataFile::Magic)
        throw EMulError(QStringLiteral("Invalid file format."));
    header.section = decodeName(buf + 4);
    header.name = decodeName(buf + 40);
    header.size = qFromLittleEndian<qint32>(buf + 76);
    // A negative length would make the scan go backwards forever.
    if (header.size < 0)
        throw EMulError(
            QStringLiteral("Invalid file format. (%1: record at offset %2 has length %3)").arg(file.name()).arg(start).arg(header.size));
    return true;
}

} // namespace

bool TDataFile::FindRecord(const QString &section, const QString &name, qint32 *valueSize)
{
    const bool wildcard = name == QStringLiteral("$test");
    m_file->seek(0, TSeekOrigin::Begin);
    THeader header;
    while (readHeader(*m_file, header)) {
        if (namesEqual(header.section, section) && (wildcard || namesEqual(header.name, name))) {
            if (valueSize)
                *valueSize = header.size;
            return true;
        }
        m_file->seek(header.size, TSeekOrigin::Current);
    }
    return false;
}

bool TDataFile::SectionExists(const QString &section)
{
    return FindRecord(section, QStringLiteral("$test"));
}

QByteArray TDataFile::ReadValue(const QString &section, const QString &name, bool *found)
{
    qint32 n = 0;
    const bool ok = FindRecord(section, name, &n);
    if (found)
        *found = ok;
    if (!ok)
        return {};
    // A value cut short by the end of the file yields what is there.
    const qint64 available = std::max<qint64>(0, m_file->size() - m_file->position());
    QByteArray value(static_cast<qsizetype>(std::min<qint64>(n, available)), Qt::Uninitialized);
    m_file->readBuffer(value.data(), value.size());
    return value;
}

qint32 TDataFile::ReadBuffer(const QString &section, const QString &name, void *destination, qint32 capacity)
{
    qint32 n = 0;
    if (!FindRecord(section, name, &n))
        return -1;
    const qint32 take = std::max(0, std::min(n, capacity));
    if (take > 0)
        m_file->read(destination, take);
    return n;
}

QString TDataFile::ReadString(const QString &section, const QString &name, const QString &defaultValue)
{
    bool found = false;
    const QByteArray value = ReadValue(section, name, &found);
    if (!found)
        return defaultValue;
    const qsizetype zero = value.indexOf('\0');
    return QString::fromLocal8Bit(zero < 0 ? value : value.left(zero));
}

qint32 TDataFile::ReadInteger(const QString &section, const QString &name, qint32 defaultValue)
{
    char buf[4];
    const qint32 n = ReadBuffer(section, name, buf, sizeof buf);
    return n >= 4 ? qFromLittleEndian<qint32>(buf) : defaultValue;
}

bool TDataFile::ReadBool(const QString &section, const QString &name, bool defaultValue)
{
    char buf[1];
    const qint32 n = ReadBuffer(section, name, buf, sizeof buf);
    return n >= 1 ? buf[0] != 0 : defaultValue;
}

QPoint TDataFile::ReadPoint(const QString &section, const QString &name, const QPoint &defaultValue)
{
    char buf[8];
    const qint32 n = ReadBuffer(section, name, buf, sizeof buf);
    if (n != 8)
        return defaultValue;
    return QPoint(qFromLittleEndian<qint32>(buf), qFromLittleEndian<qint32>(buf + 4));
}

qint32 TDataFile::WriteBuffer(const QString &section, const QString &name, const QByteArray &value)
{
    DeleteKey(section, name);
    QByteArray record;
    record.reserve(HeaderSize + value.size());
    TByteWriter w(record);
    w.i32(Magic);
    w.bytes(encodeName(section));
    w.bytes(encodeName(name));
    w.i32(static_cast<qint32>(value.size()));
    w.bytes(value);
    m_file->seek(0, TSeekOrigin::End);
    m_file->writeBuffer(record.constData(), record.size());
    return static_cast<qint32>(value.size());
}

void TDataFile::WriteString(const QString &section, const QString &name, const QString &text)
{
    QByteArray value = text.toLocal8Bit();
    value.append('\0');
    WriteBuffer(section, name, value);
}

void TDataFile::WriteInteger(const QString &section, const QString &name, qint32 value)
{
    QByteArray bytes;
    TByteWriter(bytes).i32(value);
    WriteBuffer(section, name, bytes);
}

void TDataFile::WriteBool(const QString &section, const QString &name, bool value)
{
    WriteBuffer(section, name, QByteArray(1, value ? '\1' : '\0'));
}

void TDataFile::WritePoint(const QString &section, const QString &name, const QPoint &value)
{
    QByteArray bytes;
    TByteWriter w(bytes);
    w.i32(value.x());
    w.i32(value.y());
    WriteBuffer(section, name, bytes);
}

void TDataFile::DeleteKey(const QString &section, const QString &name)
{
    qint32 n = 0;
    if (!FindRecord(section, name, &n))
        return;
    const qint64 recordStart = m_file->position() - HeaderSize;
    const qint64 fileSize = m_file->size();
    const qint64 valueEnd = std::min(m_file->position() + n, fileSize);
    m_file->seek(valueEnd, TSeekOrigin::Begin);
    const QByteArray tail = m_file->readBytes(fileSize - valueEnd);
    m_file->seek(recordStart, TSeekOrigin::Begin);
    m_file->writeBuffer(tail.constData(), tail.size());
    m_file->setSize(recordStart + tail.size());
}

QList<TDataFile::Record> TDataFile::Records()
{
    QList<Record> records;
    m_file->seek(0, TSeekOrigin::Begin);
    THeader header;
    while (readHeader(*m_file, header)) {
        const qint64 available = std::max<qint64>(0, m_file->size() - m_file->position());
        QByteArray value(static_cast<qsizetype>(std::min<qint64>(header.size, available)), Qt::Uninitialized);
        m_file->readBuffer(value.data(), value.size());
        records.append({header.section, header.name, value});
    }
    return records;
}
