// A map container read and written as one contiguous classic map file.
#pragma once

#include "UStream.h"

#include <memory>
#include <vector>

// map{N}LegacyMUL.uop holds the classic map file cut into parts of 4,096
// blocks (802,816 bytes) named by their number. This stream joins the parts
// in number order; a single 196-byte block some containers carry behind the
// map is kept in the file but is not part of the stream. Writes go in place
// into the parts; the map cannot grow or shrink. Compressed parts and
// missing numbers are refused on opening, naming the file and the part.
class TUopMapStream : public TStream
{
public:
    // `mapSize` (width × height / 64 × 196) tells the extra block apart from
    // the map when the caller knows the map's size; otherwise a final 196
    // bytes behind whole parts are taken for it.
    TUopMapStream(const QString &path, int facet, bool readOnly, qint64 mapSize = -1);
    ~TUopMapStream() override;

    qint64 read(void *buffer, qint64 count) override;
    qint64 write(const void *buffer, qint64 count) override;
    qint64 seek(qint64 offset, TSeekOrigin origin) override;
    void setSize(qint64 size) override;
    qint64 size() override { return m_size; }
    QString name() const override { return m_name; }
    void flushToDisk() override { m_file->flushToDisk(); }

private:
    struct TPart
    {
        qint64 Start = 0;  // in the map
        qint64 Offset = 0; // of its bytes in the container
        qint64 Size = 0;
    };
    // The part holding map position `pos` (pos < m_size).
    const TPart &partAt(qint64 pos) const;

    QString m_name;
    bool m_readOnly;
    std::unique_ptr<TStream> m_file;
    std::vector<TPart> m_parts;
    qint64 m_size = 0;
    qint64 m_pos = 0;
};

// True for a map container's file name (map{N}LegacyMUL.uop, any letter case).
bool IsUopMapFile(const QString &path, int *facet = nullptr);
// A map file as the landscape reads it: a container through TUopMapStream
// (its facet from its name), any other file as it is.
std::unique_ptr<TStream> OpenMapFile(const QString &path, bool write, qint64 mapSize = -1);
