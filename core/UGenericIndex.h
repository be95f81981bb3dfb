// The 12-byte index record shared by every index/data file pair.
#pragma once

#include "UMulBlock.h"

class TGenericIndex : public TMulBlock
{
public:
    static constexpr int RecordSize = 12;

    TGenericIndex() = default;
    // Reads Lookup, Size, Extra at the stream's position; a short read leaves
    // the missing fields 0 (an index past its end reads as used, size 0).
    explicit TGenericIndex(TStream &stream);
    // The record's fields under entry number id (decoders name it in errors).
    TGenericIndex(int id, const TGenericIndex &record);

    TGenericIndex *Clone() const override;
    int GetSize() const override { return RecordSize; }
    void Write(TStream &stream) const override;

    bool IsUsed() const { return Lookup != -1; }

    qint32 Lookup = 0;
    qint32 Size = 0;
    qint32 Extra = 0;

protected:
    void ReadFields(TStream &stream);
    void CopyFieldsTo(TGenericIndex &other) const;
};
