// Raw entries.
#include "URawProvider.h"

#include "UStream.h"

TRawBlock *TRawBlock::Clone() const
{
    auto *copy = new TRawBlock(Bytes);
    copy->ID = ID;
    return copy;
}

void TRawBlock::Write(TStream &stream) const
{
    stream.writeBytes(Bytes);
}

TMulBlock *TRawIndexedProvider::GetData(int id, const TGenericIndex &entry)
{
    QByteArray bytes;
    // An unused entry (Lookup -1) reads nothing from the data file, so its block comes back with
    // empty bytes and GetSize 0.
    if (entry.Lookup != -1)
        bytes = ReadEntryBytes(id, entry);
    auto *block = new TRawBlock(std::move(bytes));
    block->ID = id;
    return block;
}

qint32 TRawIndexedProvider::GetExtra(int, TMulBlock *, qint32 current)
{
    // Without an override, the Extra already in the index is returned unchanged.
    return ExtraOverride.value_or(current);
}
