// Reading one entry of a data file into memory.
#include "UEntryBytes.h"

#include "UGenericIndex.h"
#include "UMulError.h"
#include "UStream.h"

namespace EntryBytes {

QString TEntryRef::text() const
{
    // For kind "art" and id 255 this gives "art entry 255 (0xFF)", prefixed with "file: " when a
    // file is named.
    const QString what = QStringLiteral("%1 entry %2 (0x%3)").arg(QLatin1String(kind)).arg(id).arg(QString::number(id, 16).toUpper());
    return file.isEmpty() ? what : file + QStringLiteral(": ") + what;
}

namespace {

void checkBounds(TStream &data, const TGenericIndex &index, const TEntryRef &entry)
{
    const qint64 fileSize = data.size();
    // Lookup is widened before Size is added, so the sum cannot overflow int. Lookup 100 with Size
    // 50 in a 120-byte file gives 150 > 120 and throws.
    if (index.Lookup < 0 || index.Size < 0 || qint64(index.Lookup) + index.Size > fileSize)
        throw EMulError(QStringLiteral("%1: the index points outside the data file (offset %2, size %3, file size %4)")
                            .arg(entry.text())
                            .arg(index.Lookup)
                            .arg(index.Size)
                            .arg(fileSize));
}

// Entries above this size do not keep their memory in the scratch buffer.
constexpr qsizetype kKeptScratch = 1 << 20;
// There is one buffer per thread, so decoders on different threads never share it; t_scratchInUse
// marks it as taken by a live TScratch.
thread_local QByteArray t_scratch;
thread_local bool t_scratchInUse = false;

} // namespace

QByteArray Read(TStream &data, const TGenericIndex &index, const TEntryRef &entry)
{
    checkBounds(data, index, entry);
    data.seek(index.Lookup, TSeekOrigin::Begin);
    return data.readBytes(index.Size);
}

namespace {

void readChecked(TStream &data, const TGenericIndex &index, QByteArray &buffer)
{
    // No bounds check happens here: every caller runs checkBounds first.
    buffer.resize(index.Size);
    data.seek(index.Lookup, TSeekOrigin::Begin);
    data.readBuffer(buffer.data(), index.Size);
}

} // namespace

void ReadInto(TStream &data, const TGenericIndex &index, const TEntryRef &entry, QByteArray &buffer)
{
    checkBounds(data, index, entry);
    readChecked(data, index, buffer);
}

QByteArrayView View(TStream &data, const TGenericIndex &index, const TEntryRef &entry, QByteArray &scratch)
{
    checkBounds(data, index, entry);
    // bytesAt gives null when the stream cannot hand out its memory directly. The seek leaves the
    // position where the read path would leave it.
    if (const char *inPlace = data.bytesAt(index.Lookup, index.Size)) {
        data.seek(qint64(index.Lookup) + index.Size, TSeekOrigin::Begin);
        return QByteArrayView(inPlace, index.Size);
    }
    readChecked(data, index, scratch);
    return scratch;
}

// Reentrant use gets a buffer of its own.
TScratch::TScratch()
    : m_bytes(t_scratchInUse ? new QByteArray : &t_scratch)
{
    // Only the first live TScratch on a thread holds the shared buffer. A nested one works on a
    // heap buffer that its destructor frees.
    if (m_bytes == &t_scratch)
        t_scratchInUse = true;
}

TScratch::~TScratch()
{
    if (m_bytes != &t_scratch) {
        delete m_bytes;
        return;
    }
    // A buffer grown past 1 MiB by a large entry is released, so one oversized entry does not keep
    // that memory for the rest of the thread's life.
    if (t_scratch.capacity() > kKeptScratch)
        t_scratch = QByteArray();
    t_scratchInUse = false;
}

} // namespace EntryBytes
