// The verdata entry header and the reading and writing of verdata blocks.
#pragma once

#include "UGenericIndex.h"

#include <QString>
#include <functional>
#include <memory>
#include <vector>

class TStream;

// One 20-byte verdata entry header. Lookup counts from the start of the
// verdata block it belongs to, never from the start of the enclosing file,
// so a block reads the same stand-alone and behind a patch program image.
class TVerdataIndex : public TGenericIndex
{
public:
    static constexpr int HeaderSize = 20;

    TVerdataIndex() = default;
    // Reads FileID (four bytes, only the low byte kept), BlockID, then
    // Lookup, Size, Extra; a short read leaves the missing fields 0.
    explicit TVerdataIndex(TStream &stream);

    TVerdataIndex *Clone() const override;
    int GetSize() const override { return TGenericIndex::GetSize() + 8; }
    void Write(TStream &stream) const override;

    quint8 FileID = 0;
    qint32 BlockID = 0;
};

using TVerdataHeaders = std::vector<std::unique_ptr<TVerdataIndex>>;

// Reads the Count and the header table of the verdata block that starts at
// blockStart and ends at blockEnd (-1: the end of the stream). The header
// table is read in one piece. Every entry with data must lie inside the
// block; a damaged block raises EMulError naming `context` (the file) and
// the entry, before anything is returned. A block too short to hold its
// Count is damaged too; callers that must accept it check the length first.
TVerdataHeaders ReadVerdataHeaders(TStream &stream, qint64 blockStart, qint64 blockEnd, const QString &context);

// Checks the header list against a block of blockLength bytes: no negative
// Size, every Lookup other than -1 at or after offset 0 with its Size bytes
// inside the block. Raises EMulError naming `context` and the entry.
void ValidateVerdataHeaders(const TVerdataHeaders &headers, qint64 blockLength, const QString &context);

// Writes a verdata block at the stream's position: Count, the header table,
// then each entry's data contiguously in list order. Sets every header's
// Lookup (relative to that position) and Size (the entry's GetSize) first.
// `progress`, when set, is told (Count, entries written) after each entry.
// Leaves the stream at the end of the block.
void WriteVerdataBlock(TStream &stream, const std::vector<TVerdataIndex *> &headers, const std::vector<const TMulBlock *> &entries,
                       const std::function<void(int count, int done)> &progress = {});
