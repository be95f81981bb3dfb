// The verdata entry header and the verdata block reader and writer.
#include "UVerdata.h"

#include "UBinaryIO.h"
#include "UMulError.h"
#include "UStream.h"

#include <QtEndian>

TVerdataIndex::TVerdataIndex(TStream &stream)
{
    // Zero-filled, so a short read leaves FileID and BlockID 0.
    char buf[8] = {};
    stream.read(buf, 8);
    // Only the low byte names the kind: a stored 0x10C is kind 12, and is
    // written back as 12.
    FileID = static_cast<quint8>(qFromLittleEndian<quint32>(buf) & 0xFF);
    BlockID = qFromLittleEndian<qint32>(buf + 4);
    ReadFields(stream);
}

// The base copies Lookup, Size and Extra, and FileID and BlockID are copied here. The caller owns
// the returned header.
TVerdataIndex *TVerdataIndex::Clone() const
{
    auto *copy = new TVerdataIndex;
    CopyFieldsTo(*copy);
    copy->FileID = FileID;
    copy->BlockID = BlockID;
    return copy;
}

void TVerdataIndex::Write(TStream &stream) const
{
    char buf[8];
    // Widened back to four bytes, so the three upper bytes are always written as zero.
    qToLittleEndian<quint32>(FileID, buf);
    qToLittleEndian<qint32>(BlockID, buf + 4);
    stream.writeBuffer(buf, 8);
    // The base writes the remaining fields after the 8 bytes written here.
    TGenericIndex::Write(stream);
}

void ValidateVerdataHeaders(const TVerdataHeaders &headers, qint64 blockLength, const QString &context)
{
    for (size_t i = 0; i < headers.size(); ++i) {
        const TVerdataIndex &h = *headers[i];
        // Entries without data are not checked at all, whatever their Size.
        if (h.Lookup == -1)
            continue;
        const QString entry = QStringLiteral("%1: verdata entry %2 (kind %3, block %4)").arg(context).arg(i).arg(h.FileID).arg(h.BlockID);
        if (h.Size < 0)
            throw EMulError(entry + QStringLiteral(" has the negative size %1").arg(h.Size));
        // Summed in 64 bits. Offsets count from the block start, so the limit is blockLength, not
        // the file size.
        if (h.Lookup < 0 || qint64(h.Lookup) + h.Size > blockLength)
            throw EMulError(entry + QStringLiteral(" points outside the verdata block (offset %1, size %2, block of %3 bytes)")
                                        .arg(h.Lookup)
                                        .arg(h.Size)
                                        .arg(blockLength));
    }
}

TVerdataHeaders ReadVerdataHeaders(TStream &stream, qint64 blockStart, qint64 blockEnd, const QString &context)
{
    // -1 stands for the end of the stream.
    if (blockEnd < 0)
        blockEnd = stream.size();
    const qint64 blockLength = blockEnd - blockStart;
    if (blockLength < 4)
        throw EMulError(QStringLiteral("%1: not a verdata file: %2 bytes cannot hold the entry count")
                            .arg(context)
                            .arg(std::max<qint64>(blockLength, 0)));
    stream.seek(blockStart, TSeekOrigin::Begin);
    const qint32 count = ReadInt32(stream);
    // A 44-byte block holds at most two headers: 4 + 2 × 20 = 44.
    if (count < 0 || 4 + qint64(count) * TVerdataIndex::HeaderSize > blockLength)
        throw EMulError(QStringLiteral("%1: not a verdata file: the entry count %2 does not fit the %3 bytes of the block")
                            .arg(context)
                            .arg(count)
                            .arg(blockLength));

    // One read for the whole table, as both the editor and the patch program do.
    TMemoryStream table(stream.readBytes(qint64(count) * TVerdataIndex::HeaderSize));
    TVerdataHeaders headers;
    headers.reserve(size_t(count));
    // Each header reads its 20 bytes from the in-memory table, in order.
    for (qint32 i = 0; i < count; ++i)
        headers.push_back(std::make_unique<TVerdataIndex>(table));
    // The whole list is checked before it is returned, so a caller never gets a list with a bad
    // entry in it.
    ValidateVerdataHeaders(headers, blockLength, context);
    return headers;
}

void WriteVerdataBlock(TStream &stream, const std::vector<TVerdataIndex *> &headers, const std::vector<const TMulBlock *> &entries,
                       const std::function<void(int, int)> &progress)
{
    // The two lists pair by index, so their lengths must match.
    if (headers.size() != entries.size())
        throw EMulError(QStringLiteral("%1: %2 verdata headers for %3 entries").arg(stream.name()).arg(headers.size()).arg(entries.size()));
    const qint64 blockStart = stream.position();
    const int count = int(headers.size());
    WriteInt32(stream, count);
    // For two entries the data starts 44 bytes past the block start.
    const qint64 dataStart = blockStart + 4 + qint64(count) * TVerdataIndex::HeaderSize;
    // Grows a shorter stream, so the seek past the table that is not yet written lands inside it.
    if (stream.size() < dataStart)
        stream.setSize(dataStart);
    stream.seek(dataStart, TSeekOrigin::Begin);
    for (int i = 0; i < count; ++i) {
        // Each Lookup is the entry's distance from the block start, not from the start of the
        // stream.
        const qint64 offset = stream.position() - blockStart;
        const int size = entries[size_t(i)]->GetSize();
        // Written as offset > limit − size so the check itself cannot overflow. The entry's last
        // byte must stay within 0x7FFFFFFF.
        if (offset > 0x7FFFFFFF - qint64(size))
            throw EMulError(QStringLiteral("%1: verdata block grows past 2 GB at entry %2").arg(stream.name()).arg(i));
        // Set before the entry is written. The headers themselves are written only after all the
        // data.
        headers[size_t(i)]->Lookup = qint32(offset);
        headers[size_t(i)]->Size = size;
        const qint64 before = stream.position();
        entries[size_t(i)]->Write(stream);
        // A block whose Write disagrees with its GetSize would shift every
        // later Lookup; catch it here rather than in the client.
        if (stream.position() - before != size)
            throw EMulError(QStringLiteral("%1: verdata entry %2 (kind %3, block %4) wrote %5 bytes, announced %6")
                                .arg(stream.name())
                                .arg(i)
                                .arg(headers[size_t(i)]->FileID)
                                .arg(headers[size_t(i)]->BlockID)
                                .arg(stream.position() - before)
                                .arg(size));
        if (progress)
            progress(count, i + 1);
    }
    const qint64 end = stream.position();
    // Back to the table, now that every Lookup and Size is known.
    stream.seek(blockStart + 4, TSeekOrigin::Begin);
    for (const TVerdataIndex *h : headers)
        h->Write(stream);
    // Returns to the end of the last entry's data, which is the end of the block.
    stream.seek(end, TSeekOrigin::Begin);
}
