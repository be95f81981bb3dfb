// Gump entries: row tables of colour runs, with the picture size in the index.
#pragma once

#include "UGenericIndex.h"
#include "UMulBlock.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QImage>

class TStream;
namespace EntryBytes {
struct TEntryRef;
}

// A gump index record: Extra holds width (high 16 bits) and height (low
// 16 bits), each a signed 16-bit number.
class TGumpIndex : public TGenericIndex
{
public:
    TGumpIndex() = default;
    explicit TGumpIndex(TStream &stream)
        : TGenericIndex(stream)
    {
    }

    TGumpIndex *Clone() const override;

    qint16 Width() const { return qint16(quint32(Extra) >> 16); }
    qint16 Height() const { return qint16(quint32(Extra) & 0xFFFF); }
    void SetWidth(qint16 width) { Extra = qint32((quint32(quint16(width)) << 16) | (quint32(Extra) & 0xFFFF)); }
    void SetHeight(qint16 height) { Extra = qint32((quint32(Extra) & 0xFFFF0000u) | quint16(height)); }
};

// One gump picture. Graphic is the authority; Buffer is re-encoded from it
// on every GetSize.
class TGump : public TMulBlock
{
public:
    // Largest side the index's signed 16-bit halves can carry.
    static constexpr int MaxSide = 0x7FFF;

    // An empty (black) picture of that size and an empty buffer.
    TGump(int height, int width);
    // Sized by the index's Extra and decoded from `data`. A record without
    // bytes (Lookup -1 or Size 0) gives a 0 x 0 picture.
    // Malformed entries (negative size, short row table, rows starting
    // outside the entry) raise EMulError naming the file and index.ID.
    TGump(TStream &data, const TGenericIndex &index);

    TGump *Clone() const override;
    int GetSize() const override;
    void Write(TStream &stream) const override;

    // Re-encodes Graphic into Buffer. EMulError (range) for width 0 with a
    // non-zero height, or for a side above MaxSide.
    void RefreshBuffer() const;
    const QByteArray &Buffer() const { return m_buffer; }

    // Format_RGB555, pixels as stored (bit 15 kept); any format may be assigned.
    QImage Graphic;

private:
    void decode(QByteArrayView entry, const EntryBytes::TEntryRef &ref);
    // What the buffer was encoded from; Write and GetSize re-encode only when
    // the picture (its cache key changes with every modification) moved on.
    bool bufferIsCurrent() const;
    void encodeBuffer() const;
    mutable QByteArray m_buffer;
    mutable qint64 m_encodedKey = -1;
};
