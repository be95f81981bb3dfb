// The 12-byte index record: Lookup, Size, Extra, little-endian.
#include "UGenericIndex.h"

#include "UStream.h"

#include <QtEndian>

TGenericIndex::TGenericIndex(TStream &stream)
{
    ReadFields(stream);
}

TGenericIndex::TGenericIndex(int id, const TGenericIndex &record)
{
    ID = id;
    // Copies only Lookup, Size and Extra, which is why ID is set separately; the events stay
    // empty.
    record.CopyFieldsTo(*this);
}

void TGenericIndex::ReadFields(TStream &stream)
{
    // Zeroed first and filled with read, whose count is ignored, so a record cut short keeps zeros
    // instead of stack garbage.
    char buf[RecordSize] = {};
    stream.read(buf, RecordSize);
    Lookup = qFromLittleEndian<qint32>(buf);
    Size = qFromLittleEndian<qint32>(buf + 4);
    Extra = qFromLittleEndian<qint32>(buf + 8);
}

void TGenericIndex::CopyFieldsTo(TGenericIndex &other) const
{
    other.Lookup = Lookup;
    other.Size = Size;
    other.Extra = Extra;
}

TGenericIndex *TGenericIndex::Clone() const
{
    // The copy has the three fields only: its ID stays 0 and no events are bound.
    auto *copy = new TGenericIndex;
    CopyFieldsTo(*copy);
    return copy;
}

void TGenericIndex::Write(TStream &stream) const
{
    // Same layout ReadFields expects: Lookup at 0, Size at 4, Extra at 8.
    char buf[RecordSize];
    qToLittleEndian<qint32>(Lookup, buf);
    qToLittleEndian<qint32>(Size, buf + 4);
    qToLittleEndian<qint32>(Extra, buf + 8);
    stream.writeBuffer(buf, RecordSize);
}
