// Statics to verdata: the block-by-block comparison of two statics file pairs.
#include "UStaticsToVerdata.h"

#include "UBinaryIO.h"
#include "UMapFileCheck.h"
#include "UMulError.h"
#include "USaveFileStream.h"
#include "UStream.h"
#include "UVerdataPositions.h"

#include <QDir>
#include <QFileInfo>
#include <QtEndian>
#include <cstring>

namespace {

// One statics file pair held in memory: the comparison visits nearly every
// byte of both, so reading each file once beats a seek per block.
// One statics index record, by value.
struct TStaticsRecord
{
    // Lookup -1 marks a block with no statics. A block the index does not reach keeps these
    // defaults.
    qint32 Lookup = -1;
    qint32 Size = 0;
    qint32 Extra = 0;
};

struct TStaticsPair
{
    QString staticsPath;
    QString indexPath;
    QByteArray statics;
    QByteArray index;

    // Both files are opened and the index is checked against the statics file before either is
    // read whole. A failed check leaves the pair unbuilt.
    TStaticsPair(const QString &path)
        : staticsPath(path)
        , indexPath(StaticsIndexPath(path))
    {
        TFileStream s(staticsPath, TFileStream::Mode::ReadOnlyShared);
        TFileStream i(indexPath, TFileStream::Mode::ReadOnlyShared);
        // An empty or foreign index would read as a facet without statics.
        CheckStaticsIndex(i, s, std::nullopt);
        statics = s.readBytes(s.size());
        index = i.readBytes(i.size());
    }

    // Integer division drops a trailing partial record.
    qint64 blockCount() const { return index.size() / TGenericIndex::RecordSize; }

    TStaticsRecord record(qint64 b) const
    {
        TStaticsRecord r; // a block the index does not reach is absent
        if (b >= blockCount())
            return r;
        const char *p = index.constData() + b * TGenericIndex::RecordSize;
        r.Lookup = qFromLittleEndian<qint32>(p);
        r.Size = qFromLittleEndian<qint32>(p + 4);
        r.Extra = qFromLittleEndian<qint32>(p + 8);
        return r;
    }

    // The bytes of block b, checked against the file.
    const char *block(qint64 b, const TStaticsRecord &r) const
    {
        // Summed in 64 bits, so a Lookup near 0x7FFFFFFF plus its Size cannot wrap before the
        // comparison.
        if (r.Size < 0 || r.Lookup < 0 || qint64(r.Lookup) + r.Size > statics.size())
            throw EMulError(QStringLiteral("%1: block %2 points outside the file (offset %3, size %4, file of %5 bytes; index %6)")
                                .arg(staticsPath)
                                .arg(b)
                                .arg(r.Lookup)
                                .arg(r.Size)
                                .arg(statics.size())
                                .arg(indexPath));
        return statics.constData() + r.Lookup;
    }
};

} // namespace

// "Data/Statics0.mul" becomes "Data/staidx0.mul". The seven characters at the match are replaced
// with the lower-case "staidx", whatever the case of the match.
QString StaticsIndexPath(const QString &staticsPath)
{
    const QFileInfo info(staticsPath);
    QString name = info.fileName();
    const qsizetype at = name.indexOf(QStringLiteral("statics"), 0, Qt::CaseInsensitive);
    if (at < 0)
        throw EMulError(QStringLiteral("%1: cannot tell the index file of a statics file whose name lacks \"statics\"").arg(staticsPath));
    name.replace(at, 7, QStringLiteral("staidx"));
    // The folder is cut at the last '/', so a path without one searches the current directory.
    const qsizetype slash = staticsPath.lastIndexOf(u'/');
    const QString folder = slash < 0 ? QString() : staticsPath.left(slash + 1);
    if (QFileInfo::exists(folder + name))
        return folder + name;
    // Client files copied from Windows may carry any letter case.
    const QStringList entries = QDir(folder.isEmpty() ? QStringLiteral(".") : folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &e : entries)
        if (e.compare(name, Qt::CaseInsensitive) == 0)
            return folder + e;
    // When no name matches in any case, the derived path is returned anyway, and opening it fails
    // later under that name.
    return folder + name;
}

int StaticsToVerdata(const QString &originalStatics, const QString &modifiedStatics, const QString &verdata,
                     const TVerdataProgress &progress)
{
    if (!QFileInfo(originalStatics).isFile())
        throw EMulError(QStringLiteral("The source file could not be found!"));
    if (!QFileInfo(modifiedStatics).isFile())
        throw EMulError(QStringLiteral("The target file could not be found!"));
    const TStaticsPair original(originalStatics);
    const TStaticsPair modified(modifiedStatics);

    // Blocks only the modified index reaches are compared against an absent
    // original block, so they come out as new; blocks only the original
    // reaches have nothing to compare with and are left out.
    const qint64 blocks = std::max(original.blockCount(), modified.blockCount());
    // Only blocks the modified index reaches are visited. The extra blocks of a longer original
    // still count toward the progress total but are never written.
    const qint64 compared = modified.blockCount();
    if (progress)
        progress(blocks, 0);

    TVerdataHeaders headers;
    QByteArray buffer;
    for (qint64 b = 0; b < compared; ++b) {
        const TStaticsRecord o = original.record(b);
        const TStaticsRecord m = modified.record(b);
        bool changed = false;
        // A block past the original index is new only when the modified one holds statics there.
        // Two absent blocks with the same Extra stay unchanged, and so do two present blocks of
        // equal size and bytes.
        if (b >= original.blockCount())
            changed = m.Lookup != -1;
        else if (o.Extra != m.Extra)
            changed = true;
        else if (o.Lookup != -1 && m.Lookup == -1)
            changed = true;
        else if (o.Lookup == -1 && m.Lookup != -1)
            changed = true;
        else if (o.Lookup != -1 && m.Lookup != -1)
            changed = o.Size != m.Size || std::memcmp(original.block(b, o), modified.block(b, m), size_t(m.Size)) != 0;

        if (changed) {
            // BlockID is a signed 32-bit field.
            if (b > 0x7FFFFFFF)
                throw EMulError(QStringLiteral("%1: block %2 is beyond what verdata can address").arg(modifiedStatics).arg(b));
            auto &h = *headers.emplace_back(std::make_unique<TVerdataIndex>());
            h.FileID = vfStatics;
            h.BlockID = qint32(b);
            h.Size = m.Size;
            h.Extra = m.Extra;
            // An absent modified block still becomes an entry, with Lookup -1, the modified Size
            // and Extra, and no bytes in the buffer.
            if (m.Lookup == -1) {
                h.Lookup = -1;
            } else {
                const char *data = modified.block(b, m);
                if (buffer.size() + qint64(m.Size) > 0x7FFFFFFF)
                    throw EMulError(QStringLiteral("%1: the changed blocks would exceed 2 GB of verdata").arg(verdata));
                // Offsets are first counted from the start of the data buffer. They are rebased
                // below once the header count is known.
                h.Lookup = qint32(buffer.size());
                buffer.append(data, m.Size);
            }
        }
        if (progress)
            progress(blocks, b + 1);
    }

    const qint64 count = qint64(headers.size());
    // With three entries the table ends at 4 + 60 = 64, so a block at buffer offset 100 gets
    // Lookup 164.
    const qint64 tableEnd = 4 + 20 * count;
    if (tableEnd + buffer.size() > 0x7FFFFFFF)
        throw EMulError(QStringLiteral("%1: the changed blocks would exceed 2 GB of verdata").arg(verdata));
    TMemoryStream out;
    out.bytes().reserve(qsizetype(tableEnd + buffer.size()));
    WriteInt32(out, qint32(count));
    for (const auto &h : headers) {
        // Entries without data keep -1.
        if (h->Lookup != -1)
            h->Lookup += qint32(tableEnd);
        h->Write(out);
    }
    out.writeBytes(buffer);

    // The whole block is assembled in memory first, so the output is written in one piece and
    // replaced only at Commit.
    TSaveFileStream file(verdata);
    file.writeBytes(out.bytes());
    file.Commit();
    // Reported after the write, so the bar completes even when trailing original blocks were not
    // visited.
    if (progress)
        progress(blocks, blocks);
    return int(count);
}
