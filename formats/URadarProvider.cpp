// The radar colour lookup.
#include "URadarProvider.h"

#include "UBufferedStreams.h"
#include "UEntryCounts.h"
#include "UStream.h"

#include <QtEndian>
#include <memory>

TRadarProvider::TRadarProvider() = default;

// The stream is wrapped without taking ownership of it; the flag is ignored.
TRadarProvider::TRadarProvider(TStream *data, bool)
    : m_reader(new TBufferedReader(data, false))
{
}

TRadarProvider::TRadarProvider(const QString &path, bool readOnly)
{
    // Same sharing as every provider: others may read, nobody else writes.
    auto file = std::make_unique<TFileStream>(path, readOnly ? TFileStream::Mode::ReadOnlyShared : TFileStream::Mode::ReadWriteShared);
    // The unique_ptr still owns the file while the reader is built, so a throw there deletes it.
    // After that, ownership passes to the reader.
    m_reader = new TBufferedReader(file.get(), true);
    file.release();
}

TRadarProvider::~TRadarProvider()
{
    delete m_reader;
}

quint16 TRadarProvider::GetColor(int id)
{
    if (!m_reader || id < 0)
        return 0;
    // Each colour is two little-endian bytes at id * 2, so id 5 reads bytes 10 and 11. A read past
    // the end comes up short and gives 0.
    m_reader->seek(qint64(id) * 2, TSeekOrigin::Begin);
    uchar bytes[2];
    if (m_reader->read(bytes, 2) < 2)
        return 0;
    return qFromLittleEndian<quint16>(bytes);
}

int TRadarProvider::Count() const
{
    // With no reader, the count comes from a size of 0.
    return EntryCounts::RadarColorCount(m_reader ? m_reader->size() : 0);
}
