// Animation data records and their file.
#include "UAnimData.h"

#include "UMulError.h"
#include "UStream.h"

#include <QtEndian>
#include <cstring>

// Reads the fixed layout: the 64 signed frame offsets first, then four single bytes at 64 to 67.
// The caller must supply all RecordSize bytes, since nothing here checks the length.
TAnimData::TAnimData(const char *record)
{
    std::memcpy(Frames.data(), record, FrameSlots);
    Unknown = quint8(record[64]);
    FrameCount = quint8(record[65]);
    FrameInterval = quint8(record[66]);
    StartInterval = quint8(record[67]);
}

// Copies ID as well as the decoded fields; the result is a new object the caller owns.
TAnimData *TAnimData::Clone() const
{
    auto *copy = new TAnimData;
    copy->ID = ID;
    copy->Frames = Frames;
    copy->Unknown = Unknown;
    copy->FrameCount = FrameCount;
    copy->FrameInterval = FrameInterval;
    copy->StartInterval = StartInterval;
    return copy;
}

void TAnimData::Write(TStream &stream) const
{
    // Builds the 68 bytes in the constructor's layout, so a record that is read and written back
    // comes out unchanged byte for byte.
    char out[RecordSize];
    std::memcpy(out, Frames.data(), FrameSlots);
    out[64] = char(Unknown);
    out[65] = char(FrameCount);
    out[66] = char(FrameInterval);
    out[67] = char(StartInterval);
    stream.writeBuffer(out, RecordSize);
}

QList<int> TAnimData::UsedFrames() const
{
    QList<int> out;
    // A file may claim more frames than the 64 slots; a FrameCount of 200 yields only 64 offsets.
    const int n = std::min<int>(FrameCount, FrameSlots);
    out.reserve(n);
    for (int i = 0; i < n; ++i)
        out << Frames[size_t(i)];
    return out;
}

void TAnimData::SetFrames(const QList<int> &frames)
{
    // Every offset is checked before any slot changes, so a rejected list leaves the record as it
    // was.
    if (frames.size() > FrameSlots)
        throw EMulError(QStringLiteral("animation data %1: %2 frames given, a record holds at most 64").arg(ID).arg(frames.size()));
    for (int f : frames)
        if (f < -128 || f > 127)
            throw EMulError(QStringLiteral("animation data %1: frame offset %2 lies outside -128..127").arg(ID).arg(f));
    Frames.fill(0);
    for (int i = 0; i < frames.size(); ++i)
        Frames[size_t(i)] = qint8(frames[i]);
    FrameCount = quint8(frames.size());
}

// ---- TAnimDataProvider

TAnimDataProvider::TAnimDataProvider(TStream *data, bool readOnly)
    : TMulProvider(data, readOnly)
{
    Load();
}

TAnimDataProvider::TAnimDataProvider(const QString &path, bool readOnly)
    : TMulProvider(path, readOnly)
{
    Load();
}

void TAnimDataProvider::Load()
{
    // The whole file is kept in m_bytes. For example, 1644 bytes are 3 groups and 24 records,
    // while 1000 bytes stop inside group 1 and are refused.
    const qint64 size = m_data->size();
    if (size % GroupSize != 0)
        throw EMulError(QStringLiteral("%1: the file is cut inside group %2 (%3 bytes, not a whole number of %4-byte groups)")
                            .arg(m_data->name())
                            .arg(size / GroupSize)
                            .arg(size)
                            .arg(GroupSize));
    // RecordCount works in int, so a file whose record count would not fit in it is refused here
    // rather than wrapping.
    if (size / GroupSize * RecordsPerGroup > qint64(std::numeric_limits<int>::max()))
        throw EMulError(QStringLiteral("%1: the file is too large (%2 bytes)").arg(m_data->name()).arg(size));
    m_data->seek(0, TSeekOrigin::Begin);
    m_bytes = m_data->readBytes(size);
}

void TAnimDataProvider::checkId(int id) const
{
    if (!Contains(id))
        throw EMulError(QStringLiteral("%1: animation data record %2 (0x%3) lies past the end of the file, which holds %4 records")
                            .arg(m_data->name())
                            .arg(id)
                            .arg(id, 0, 16)
                            .arg(RecordCount()));
}

// ID 10 lies in group 1 at slot 2, giving 548 + 4 + 2 * 68 = 688. Only a negative ID reaches
// checkId here, which then throws.
qint64 TAnimDataProvider::CalculateOffset(int id)
{
    if (id < 0)
        checkId(id);
    return qint64(id / RecordsPerGroup) * GroupSize + 4 + qint64(id % RecordsPerGroup) * TAnimData::RecordSize;
}

quint32 TAnimDataProvider::GroupHeader(int group) const
{
    if (group < 0 || group >= GroupCount())
        throw EMulError(QStringLiteral("%1: animation data group %2 is out of range").arg(m_data->name()).arg(group));
    // Each group starts with a 4-byte little-endian header ahead of its eight records.
    return qFromLittleEndian<quint32>(m_bytes.constData() + qint64(group) * GroupSize);
}

TAnimData *TAnimDataProvider::Record(int id) const
{
    checkId(id);
    const qint64 at = qint64(id / RecordsPerGroup) * GroupSize + 4 + qint64(id % RecordsPerGroup) * TAnimData::RecordSize;
    // Decodes from the loaded copy, not the file, so it sees the state after the last SetData that
    // reached the file.
    auto *record = new TAnimData(m_bytes.constData() + at);
    record->ID = id;
    return record;
}

TMulBlock *TAnimDataProvider::GetData(int id, qint64)
{
    return Record(id);
}

void TAnimDataProvider::SetData(int id, qint64 offset, TMulBlock *block)
{
    // The ID and the block type are checked even on a read-only provider, so a bad call fails the
    // same way in both modes; a read-only store then does nothing.
    checkId(id);
    auto *record = dynamic_cast<TAnimData *>(block);
    if (!record)
        throw EMulError(QStringLiteral("%1: record %2: the entry given is not animation data").arg(m_data->name()).arg(id));
    if (m_readOnly)
        return;
    TMemoryStream bytes;
    record->Write(bytes);
    m_data->seek(offset, TSeekOrigin::Begin);
    m_data->writeBytes(bytes.bytes());
    // Only a write that reached the file changes what later reads see.
    std::memcpy(m_bytes.data() + offset, bytes.constData(), TAnimData::RecordSize);
}
