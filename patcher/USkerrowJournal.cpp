// The undo journal of a patch run.
#include "USkerrowJournal.h"

#include "UMulError.h"

#include <QDir>
#include <QFile>
#include <QtEndian>
#include <algorithm>
#include <map>
#include <vector>

namespace {

// Layout: the magic, then records. A record is its payload length (u32), the
// payload, and a CRC-16 of the payload; a record cut short by a kill (or one
// whose checksum fails) ends the journal, and the write it announced never
// happened, because a record is on disk before its write starts.
// Payload: type (u8: 'L' old length, 'B' old bytes), name length (u16),
// the file name in UTF-8, a 64-bit value (the length or the position), and
// for 'B' the old bytes.
const QByteArray kMagic = QByteArrayLiteral("SKJ1");

struct TJournalRecord
{
    char type = 0;
    QString name;
    qint64 value = 0;
    QByteArray bytes;
};

template <class T> void put(QByteArray &out, T v)
{
    char b[sizeof(T)];
    qToLittleEndian<T>(v, b);
    out.append(b, sizeof(T));
}

QByteArray encode(char type, const QString &name, qint64 value, const QByteArray &bytes)
{
    const QByteArray utf8 = name.toUtf8();
    QByteArray payload;
    payload.append(type);
    put<quint16>(payload, quint16(utf8.size()));
    payload += utf8;
    put<qint64>(payload, value);
    payload += bytes;
    QByteArray record;
    put<quint32>(record, quint32(payload.size()));
    record += payload;
    put<quint16>(record, qChecksum(payload));
    return record;
}

std::vector<TJournalRecord> decode(const QByteArray &file)
{
    std::vector<TJournalRecord> records;
    if (!file.startsWith(kMagic))
        return records;
    qsizetype at = kMagic.size();
    while (at + 4 <= file.size()) {
        const quint32 length = qFromLittleEndian<quint32>(file.constData() + at);
        if (length < 11 || qint64(at) + 4 + length + 2 > file.size())
            break;
        const QByteArray payload = file.mid(at + 4, qsizetype(length));
        if (qFromLittleEndian<quint16>(file.constData() + at + 4 + length) != qChecksum(payload))
            break;
        const quint16 nameLength = qFromLittleEndian<quint16>(payload.constData() + 1);
        if (qsizetype(3) + nameLength + 8 > payload.size())
            break;
        TJournalRecord r;
        r.type = payload.at(0);
        r.name = QString::fromUtf8(payload.constData() + 3, nameLength);
        r.value = qFromLittleEndian<qint64>(payload.constData() + 3 + nameLength);
        r.bytes = payload.mid(3 + nameLength + 8);
        if ((r.type != 'L' && r.type != 'B') || r.value < 0 || r.name.contains(u'/') || r.name.isEmpty())
            break;
        records.push_back(std::move(r));
        at += 4 + qsizetype(length) + 2;
    }
    return records;
}

// Puts every recorded file back: old bytes newest first, then the old length.
void playBack(const QString &directory, const std::vector<TJournalRecord> &records)
{
    std::map<QString, std::unique_ptr<TFileStream>> files;
    auto file = [&](const QString &name) -> TFileStream & {
        auto &slot = files[name];
        if (!slot)
            slot = std::make_unique<TFileStream>(QDir(directory).filePath(name), TFileStream::Mode::ReadWriteShared);
        return *slot;
    };
    for (auto r = records.rbegin(); r != records.rend(); ++r) {
        TFileStream &f = file(r->name);
        if (r->type == 'B') {
            // Only the bytes that differ are written back: a write that
            // failed part-way (a full disk, a file size limit) changed only
            // its first part, and writing the rest again could fail the same
            // way although there is nothing to undo there.
            const qint64 present = std::clamp<qint64>(f.size() - r->value, 0, r->bytes.size());
            f.seek(r->value, TSeekOrigin::Begin);
            const QByteArray now = f.readBytes(present);
            qsizetype first = 0;
            while (first < now.size() && now.at(first) == r->bytes.at(first))
                ++first;
            qsizetype last = r->bytes.size();
            if (now.size() == r->bytes.size())
                while (last > first && now.at(last - 1) == r->bytes.at(last - 1))
                    --last;
            if (first < last) {
                f.seek(r->value + first, TSeekOrigin::Begin);
                f.writeBuffer(r->bytes.constData() + first, last - first);
            }
        } else {
            f.setSize(r->value);
        }
    }
    for (auto &[name, f] : files)
        f->flushToDisk();
}

} // namespace

QString TPatchJournal::PathIn(const QString &directory)
{
    return QDir(directory).filePath(FileName());
}

TPatchJournal::TPatchJournal(const QString &directory)
    : m_directory(directory)
{
    m_file = std::make_unique<TFileStream>(PathIn(directory), TFileStream::Mode::CreateNew);
    m_open = true;
    try {
        m_file->writeBytes(kMagic);
        m_file->flushToDisk();
    } catch (...) {
        // Nothing was changed yet; a journal that cannot even be begun
        // (a full disk) must not stay behind to be played back.
        m_file.reset();
        QFile::remove(PathIn(directory));
        throw;
    }
}

TPatchJournal::~TPatchJournal() = default;

void TPatchJournal::append(const QByteArray &record)
{
    m_file->seek(0, TSeekOrigin::End);
    m_file->writeBytes(record);
    // The record must be on disk before the write it announces.
    m_file->flushToDisk();
}

void TPatchJournal::RecordLength(const QString &fileName, qint64 length)
{
    append(encode('L', fileName, length, {}));
}

void TPatchJournal::RecordBytes(const QString &fileName, qint64 position, const QByteArray &old)
{
    if (!old.isEmpty())
        append(encode('B', fileName, position, old));
}

void TPatchJournal::Commit()
{
    m_file.reset();
    QFile::remove(PathIn(m_directory));
    m_open = false;
}

void TPatchJournal::Rollback()
{
    m_file->seek(0, TSeekOrigin::Begin);
    const QByteArray bytes = m_file->readBytes(m_file->size());
    m_file.reset();
    playBack(m_directory, decode(bytes));
    QFile::remove(PathIn(m_directory));
    m_open = false;
}

bool TPatchJournal::Recover(const QString &directory)
{
    const QString path = PathIn(directory);
    if (!QFile::exists(path))
        return false;
    QByteArray bytes;
    {
        TFileStream f(path, TFileStream::Mode::ReadOnlyShared);
        bytes = f.readBytes(f.size());
    }
    try {
        playBack(directory, decode(bytes));
    } catch (const EMulError &e) {
        throw EMulError(
            QStringLiteral("%1; the journal of an interrupted patch run (%2) could not be played back and is kept").arg(e.message(), path));
    }
    if (!QFile::remove(path))
        throw EMulError(QStringLiteral("Cannot remove the journal \"%1\" after restoring the client files").arg(path));
    return true;
}

// ---- TJournaledStream

TJournaledStream::TJournaledStream(std::unique_ptr<TStream> target, const QString &fileName, TPatchJournal &journal)
    : m_target(std::move(target))
    , m_fileName(fileName)
    , m_journal(journal)
    , m_oldLength(m_target->size())
{
}

void TJournaledStream::recordRegion(qint64 position, qint64 count)
{
    if (!m_lengthRecorded) {
        m_journal.RecordLength(m_fileName, m_oldLength);
        m_lengthRecorded = true;
    }
    const qint64 end = std::min(position + count, m_oldLength);
    if (position >= end)
        return;
    const qint64 keep = m_target->position();
    m_target->seek(position, TSeekOrigin::Begin);
    const QByteArray old = m_target->readBytes(end - position);
    m_target->seek(keep, TSeekOrigin::Begin);
    m_journal.RecordBytes(m_fileName, position, old);
}

qint64 TJournaledStream::write(const void *buffer, qint64 count)
{
    if (count <= 0)
        return 0;
    recordRegion(m_target->position(), count);
    return m_target->write(buffer, count);
}

void TJournaledStream::setSize(qint64 size)
{
    recordRegion(size, std::max<qint64>(0, m_target->size() - size));
    m_target->setSize(size);
}
