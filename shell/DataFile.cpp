// The settings file: record search, read, write-by-append and delete-by-moving-the-tail.
#include "DataFile.h"

#include "UBinaryIO.h"
#include "UMulError.h"
#include "UStream.h"
#include "UWholeFile.h"

#include <QtEndian>
#include <cstring>
#include <utility>

namespace {

// Names are stored in the local 8-bit encoding (the "ANSI" code page of this
// system), at most 36 bytes, zero-padded. A longer name is refused: cut, it
// would become another name, and reading it back by the full name would miss.
QByteArray encodeName(const QString &name, const QString &what)
{
    QByteArray bytes = name.toLocal8Bit();
    if (bytes.size() > TDataFile::NameSize)
        throw EMulError(QStringLiteral("the %1 \"%2\" is %3 bytes long; settings names hold at most %4")
                            .arg(what, name)
                            .arg(bytes.size())
                            .arg(TDataFile::NameSize));
    bytes.resize(TDataFile::NameSize, '\0');
    return bytes;
}

QString decodeName(const char *field)
{
    const qsizetype len = qstrnlen(field, TDataFile::NameSize);
    return QString::fromLocal8Bit(field, len);
}

QString cutShort(const QString &path, const QString &section, const QString &name, qint64 offset, qint64 claimed, qint64 present)
{
    return QStringLiteral("%1: the record %2/%3 at offset %4 claims %5 value bytes, but the file ends after %6")
        .arg(path, section, name)
        .arg(offset)
        .arg(claimed)
        .arg(present);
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

void TDataFile::reopen()
{
    // Every change replaces the file whole, here or in another running
    // copy; the name then stands for a new file, the held stream for the old.
    m_file = std::make_unique<TFileStream>(m_path, TFileStream::Mode::CreateOrOpen);
}

QStringList TDataFile::TakeWarnings()
{
    return std::exchange(m_warnings, {});
}

QByteArray TDataFile::wholeFile(const QString &section, const QString &name, qint64 *recordStart, qint64 *recordEnd)
{
    *recordStart = *recordEnd = -1;
    qint32 n = 0;
    if (FindRecord(section, name, &n)) {
        *recordStart = m_file->position() - HeaderSize;
        *recordEnd = m_file->position() + n;
    }
    m_file->seek(0, TSeekOrigin::Begin);
    QByteArray bytes = m_file->readBytes(m_file->size());
    // A last record that claims more bytes than the file holds would take
    // whatever is appended behind it as its own value: it keeps the bytes
    // it has, which is also what reading it gave.
    qint64 at = 0;
    while (at + HeaderSize <= bytes.size()) {
        const qint32 size = qFromLittleEndian<qint32>(bytes.constData() + at + 76);
        if (qFromLittleEndian<qint32>(bytes.constData() + at) != Magic || size < 0)
            break;
        if (at + HeaderSize + size > bytes.size()) {
            const qint32 present = qint32(bytes.size() - at - HeaderSize);
            m_warnings << cutShort(m_path, decodeName(bytes.constData() + at + 4), decodeName(bytes.constData() + at + 40), at, size,
                                   present) +
                              QStringLiteral("; it keeps those %1").arg(present);
            qToLittleEndian<qint32>(present, bytes.data() + at + 76);
            if (*recordEnd > bytes.size())
                *recordEnd = bytes.size();
            break;
        }
        at += HeaderSize + size;
    }
    // Bytes after the last whole header stay as they are: they were never a record.
    return bytes;
}

void TDataFile::replaceFile(const QByteArray &bytes)
{
    writeWholeFile(m_path, bytes);
    reopen();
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
    reopen();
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
    if (n > available)
        m_warnings << cutShort(m_path, section, name, m_file->position() - HeaderSize, n, available);
    QByteArray value(static_cast<qsizetype>(std::min<qint64>(n, available)), Qt::Uninitialized);
    m_file->readBuffer(value.data(), value.size());
    return value;
}

qint32 TDataFile::ReadBuffer(const QString &section, const QString &name, void *destination, qint32 capacity)
{
    qint32 n = 0;
    if (!FindRecord(section, name, &n))
        return -1;
    const qint64 available = std::max<qint64>(0, m_file->size() - m_file->position());
    if (n > available)
        m_warnings << cutShort(m_path, section, name, m_file->position() - HeaderSize, n, available);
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
    const QByteArray sectionField = encodeName(section, QStringLiteral("section"));
    const QByteArray nameField = encodeName(name, QStringLiteral("value name"));
    // The old record goes and the new one is appended, as the format wants;
    // the file is replaced whole so that a full disk cannot leave it cut
    // inside a record.
    qint64 start = 0, end = 0;
    QByteArray bytes = wholeFile(section, name, &start, &end);
    if (start >= 0)
        bytes.remove(start, end - start);
    TByteWriter w(bytes);
    w.i32(Magic);
    w.bytes(sectionField);
    w.bytes(nameField);
    w.i32(static_cast<qint32>(value.size()));
    w.bytes(value);
    replaceFile(bytes);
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
    qint64 start = 0, end = 0;
    QByteArray bytes = wholeFile(section, name, &start, &end);
    if (start < 0)
        return;
    bytes.remove(start, end - start);
    replaceFile(bytes);
}

QList<TDataFile::Record> TDataFile::Records()
{
    QList<Record> records;
    reopen();
    THeader header;
    while (readHeader(*m_file, header)) {
        const qint64 available = std::max<qint64>(0, m_file->size() - m_file->position());
        if (header.size > available)
            m_warnings << cutShort(m_path, header.section, header.name, m_file->position() - HeaderSize, header.size, available);
        QByteArray value(static_cast<qsizetype>(std::min<qint64>(header.size, available)), Qt::Uninitialized);
        m_file->readBuffer(value.data(), value.size());
        records.append({header.section, header.name, value});
    }
    return records;
}
