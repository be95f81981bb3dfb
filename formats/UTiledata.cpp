// Tile data records: field order as in the file.
#include "UTiledata.h"

#include "UBinaryIO.h"
#include "UStream.h"

namespace {

// The record's bytes at the stream's position; whatever lies past the end
// of the stream reads as 0, which leaves a missing record blank.
QByteArray readRecord(TStream &stream, int size)
{
    // The buffer starts zeroed, so any bytes the stream does not deliver stay 0.
    QByteArray bytes(size, '\0');
    qint64 got = 0;
    while (got < size) {
        // A read may return fewer bytes than asked, so the loop keeps going; 0 or a negative
        // result stops it and leaves the rest zero.
        const qint64 n = stream.read(bytes.data() + got, size - got);
        if (n <= 0)
            break;
        got += n;
    }
    return bytes;
}

quint64 readFlags(TByteReader &r, TTileDataLayout layout)
{
    if (layout == TTileDataLayout::Wide)
        return quint64(r.u32()) | quint64(r.u32()) << 32;
    // A classic record holds one 32-bit word, so the upper half of Flags stays 0.
    return r.u32();
}

void writeFlags(TByteWriter &w, quint64 flags, TTileDataLayout layout)
{
    // The low word goes first. A classic record stops there, so the upper bits are not written:
    // flags 0x4000000200 store as 0x00000200.
    w.u32(quint32(flags));
    if (layout == TTileDataLayout::Wide)
        w.u32(quint32(flags >> 32));
}

} // namespace

QByteArray TTileData::NameText() const
{
    // The same cut as TileDataName::ToText, kept as raw bytes.
    const qsizetype nul = TileName.indexOf('\0');
    return nul < 0 ? TileName : TileName.left(nul);
}

void TTileData::CopyTo(TTileData &other) const
{
    // Only the shared fields are copied here; each Clone copies its own fields after this call.
    other.Layout = Layout;
    other.Flags = Flags;
    other.TileName = TileName;
}

QByteArray TTileData::StoredName(const QByteArray &name)
{
    // Longer names are cut to 20 bytes and shorter ones are NUL-padded, so "Rock" becomes "Rock"
    // plus 16 NULs and an empty name becomes 20 NULs.
    QByteArray out = name.left(NameSize);
    out.append(NameSize - out.size(), '\0');
    return out;
}

// ---- land

TLandTileData::TLandTileData(TStream &stream, TTileDataLayout layout)
{
    Layout = layout;
    // GetSize depends on Layout, which is why Layout is set first. A wide land record reads 30
    // bytes: 8 flags, 2 texture, 20 name.
    const QByteArray record = readRecord(stream, GetSize());
    TByteReader r(record, QStringLiteral("land tile data"));
    Flags = readFlags(r, Layout);
    TextureID = r.u16();
    TileName = r.bytes(NameSize);
}

TLandTileData *TLandTileData::Clone() const
{
    // The copy is built with the same Layout, so it has the same size and flag width.
    auto *copy = new TLandTileData(Layout);
    CopyTo(*copy);
    copy->TextureID = TextureID;
    return copy;
}

void TLandTileData::Write(TStream &stream) const
{
    QByteArray out;
    out.reserve(GetSize());
    TByteWriter w(out);
    writeFlags(w, Flags, Layout);
    w.u16(TextureID);
    w.bytes(StoredName(TileName));
    // The record goes out in one write at the stream's current position, so the caller must seek
    // first.
    stream.writeBytes(out);
}

// ---- static

TStaticTileData::TStaticTileData(TStream &stream, TTileDataLayout layout)
{
    Layout = layout;
    // A classic static record is 4 flag bytes, 13 bytes of fields and 20 name bytes, 37 in all;
    // the wide one is 41.
    const QByteArray record = readRecord(stream, GetSize());
    TByteReader r(record, QStringLiteral("static tile data"));
    Flags = readFlags(r, Layout);
    Weight = r.u8();
    Quality = r.u8();
    Unknown1 = r.u16();
    Unknown2 = r.u8();
    Quantity = r.u8();
    AnimID = r.u16();
    Unknown3 = r.u8();
    Hue = r.u8();
    Unknown4 = r.u16();
    Height = r.u8();
    TileName = r.bytes(NameSize);
}

TStaticTileData *TStaticTileData::Clone() const
{
    auto *copy = new TStaticTileData(Layout);
    CopyTo(*copy);
    copy->Weight = Weight;
    copy->Quality = Quality;
    copy->Unknown1 = Unknown1;
    copy->Unknown2 = Unknown2;
    copy->Quantity = Quantity;
    copy->AnimID = AnimID;
    copy->Unknown3 = Unknown3;
    copy->Hue = Hue;
    copy->Unknown4 = Unknown4;
    copy->Height = Height;
    return copy;
}

void TStaticTileData::Write(TStream &stream) const
{
    QByteArray out;
    out.reserve(GetSize());
    TByteWriter w(out);
    // The field order must match the reading constructor field for field; a change to one has to
    // be made in the other.
    writeFlags(w, Flags, Layout);
    w.u8(Weight);
    w.u8(Quality);
    w.u16(Unknown1);
    w.u8(Unknown2);
    w.u8(Quantity);
    w.u16(AnimID);
    w.u8(Unknown3);
    w.u8(Hue);
    w.u16(Unknown4);
    w.u8(Height);
    w.bytes(StoredName(TileName));
    stream.writeBytes(out);
}
