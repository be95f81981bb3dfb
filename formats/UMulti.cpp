// Multi entries, the record-size rule and the multi provider.
#include "UMulti.h"

#include "UMulError.h"
#include "UStream.h"

#include <QStringList>
#include <QtEndian>
#include <algorithm>
#include <cstdlib>

// Decodes and encodes multi entries: fixed-size little-endian records holding a tile, x, y and z
// offsets, flags and, in 16-byte records only, an extra word. It also decides which record size a
// multi file uses. TMultiProvider settles the size once, on construction, from the sizes of the
// used index entries, then from a stated size, then from a fallback. GetData decodes every entry
// with that size, and SetData refuses multis of the other size. Summaries lists every used entry
// from the records in place, decoding a whole TMulti only when an entry looks damaged. TMulti
// keeps the bytes after its last whole record, so Bytes reproduces a stored entry exactly.
TMultiBounds MultiBounds(const std::vector<TMultiComponent> &components)
{
    TMultiBounds b;
    // The first component sets all four edges. With no components, b keeps MaxX -1 below MinX 0
    // and reports empty. Example: components at (2, -1) and (-3, 4) give MinX -3, MinY -1, MaxX 2,
    // MaxY 4.
    bool first = true;
    for (const TMultiComponent &c : components) {
        if (first) {
            b = {c.X, c.Y, c.X, c.Y};
            first = false;
            continue;
        }
        b.MinX = std::min<int>(b.MinX, c.X);
        b.MinY = std::min<int>(b.MinY, c.Y);
        b.MaxX = std::max<int>(b.MaxX, c.X);
        b.MaxY = std::max<int>(b.MaxY, c.Y);
    }
    return b;
}

bool MultiComponentPlausible(const TMultiComponent &component)
{
    // The limits are inclusive: an X of -512 passes and 513 fails, and a Z of 255 passes and 256
    // fails.
    return std::abs(int(component.X)) <= MultiOffsetLimit && std::abs(int(component.Y)) <= MultiOffsetLimit &&
           std::abs(int(component.Z)) <= MultiZLimit;
}

int DetectMultiRecordSize(const std::vector<qint64> &usedSizes)
{
    // An entry that is not a whole number of one size's records rules that
    // size out. Damaged files may rule out both: then the size that leaves
    // fewer entries broken is the better reading, and a tie decides nothing.
    int not12 = 0;
    // Example: sizes 36, 72 and 40. 36 and 72 are not multiples of 16, and 40 is not a multiple of
    // 12, so not16 is 2, not12 is 1, and the result is 12.
    int not16 = 0;
    for (qint64 size : usedSizes) {
        // Sizes of zero or below belong to unused entries and count for neither reading.
        if (size <= 0)
            continue;
        if (size % 12 != 0)
            ++not12;
        if (size % 16 != 0)
            ++not16;
    }
    // This covers an empty list and sizes that are all multiples of 48. The caller then falls back
    // to a stated or default size.
    if (not12 == not16)
        return 0;
    return not12 > not16 ? 16 : 12;
}

namespace {

bool validRecordSize(int size)
{
    return size == 12 || size == 16;
}

QString componentLine(int index, const TMultiComponent &c)
{
    return QStringLiteral("component %1 (tile 0x%2 at %3, %4, %5)")
        .arg(index)
        .arg(c.Tile, 4, 16, QLatin1Char('0'))
        .arg(c.X)
        .arg(c.Y)
        .arg(c.Z);
}

} // namespace

// Any size other than 12 or 16 becomes 12. The entry starts unused because m_empty defaults to
// true.
TMulti::TMulti(int recordSize)
    : m_recordSize(validRecordSize(recordSize) ? recordSize : 12)
{
}

TMulti::TMulti(const QByteArray &entry, int recordSize, const QString &context)
    : TMulti(recordSize)
{
    // Only whole records become components; the remainder goes to Trailing. Example: 40 bytes at
    // 12 bytes a record give 3 components and 4 trailing bytes.
    const qsizetype whole = entry.size() / m_recordSize;
    Components.reserve(std::size_t(whole));
    const char *p = entry.constData();
    for (qsizetype i = 0; i < whole; ++i, p += m_recordSize) {
        TMultiComponent c;
        c.Tile = qFromLittleEndian<quint16>(p);
        c.X = qFromLittleEndian<qint16>(p + 2);
        c.Y = qFromLittleEndian<qint16>(p + 4);
        c.Z = qFromLittleEndian<qint16>(p + 6);
        c.Flags = qFromLittleEndian<quint32>(p + 8);
        // In 12-byte records, Extra keeps its default 0.
        if (m_recordSize == 16)
            c.Extra = qFromLittleEndian<quint32>(p + 12);
        Components.push_back(c);
    }
    Trailing = entry.mid(whole * m_recordSize);
    // Used-ness follows the raw bytes. An entry shorter than one record still counts as used, with
    // only trailing bytes.
    m_empty = entry.isEmpty();
    QStringList problems;
    if (!Trailing.isEmpty())
        problems << QStringLiteral("%1 bytes are not a whole number of %2-byte records (%3 left over)")
                        .arg(entry.size())
                        .arg(m_recordSize)
                        .arg(Trailing.size());
    int far = 0;
    for (std::size_t i = 0; i < Components.size(); ++i) {
        if (MultiComponentPlausible(Components[i]))
            continue;
        // Only the first implausible component is described in full; later ones are only counted,
        // so the warning stays one line.
        if (far++ == 0)
            problems
                << QStringLiteral("%1 lies implausibly far from the centre and is not drawn").arg(componentLine(int(i), Components[i]));
    }
    if (far > 1)
        problems << QStringLiteral("%1 more components lie as far out").arg(far - 1);
    // Warning stays empty when nothing was found; otherwise context prefixes the problems, which
    // are joined by semicolons.
    if (!problems.isEmpty())
        Warning = context + QStringLiteral(": ") + problems.join(QStringLiteral("; "));
}

TMulti *TMulti::Clone() const
{
    auto *copy = new TMulti(m_recordSize);
    copy->ID = ID;
    copy->Components = Components;
    copy->Trailing = Trailing;
    copy->Warning = Warning;
    copy->m_empty = m_empty;
    return copy;
}

int TMulti::GetSize() const
{
    // Example: 3 components at 16 bytes plus 4 trailing bytes give 52.
    return m_empty ? 0 : int(Components.size()) * m_recordSize + int(Trailing.size());
}

QByteArray TMulti::Bytes() const
{
    QByteArray out(GetSize(), '\0');
    char *p = out.data();
    for (const TMultiComponent &c : Components) {
        qToLittleEndian<quint16>(c.Tile, p);
        qToLittleEndian<qint16>(c.X, p + 2);
        qToLittleEndian<qint16>(c.Y, p + 4);
        qToLittleEndian<qint16>(c.Z, p + 6);
        qToLittleEndian<quint32>(c.Flags, p + 8);
        if (m_recordSize == 16)
            qToLittleEndian<quint32>(c.Extra, p + 12);
        p += m_recordSize;
    }
    // The trailing bytes go right after the last record, so an entry read and written again keeps
    // every original byte.
    if (!m_empty && !Trailing.isEmpty())
        std::copy(Trailing.cbegin(), Trailing.cend(), p);
    return out;
}

void TMulti::Write(TStream &stream) const
{
    // An unused entry writes no bytes.
    if (m_empty)
        return;
    stream.writeBytes(Bytes());
}

void TMulti::SetComponents(std::vector<TMultiComponent> components)
{
    Components = std::move(components);
    // Trailing bytes and the warning described the old bytes, so both are dropped with them.
    Trailing.clear();
    Warning.clear();
    m_empty = Components.empty();
}

void TMulti::Clear()
{
    SetComponents({});
}

// ---- TMultiProvider

TMultiProvider::TMultiProvider(TStream *data, bool readOnly, TStream *index, std::optional<int> stated, int fallback)
    : TIndexedMulProvider(data, readOnly, index)
{
    decideRecordSize(stated, fallback);
}

TMultiProvider::TMultiProvider(const QString &dataPath, bool readOnly, const QString &indexPath, std::optional<int> stated, int fallback)
    : TIndexedMulProvider(dataPath, readOnly, indexPath)
{
    decideRecordSize(stated, fallback);
}

void TMultiProvider::decideRecordSize(std::optional<int> stated, int fallback)
{
    // A stated size other than 12 or 16 throws even when the file would decide the size itself.
    if (stated && !validRecordSize(*stated))
        throw EMulError(QStringLiteral("%1: multi records are 12 or 16 bytes, not %2").arg(m_data->name()).arg(*stated));
    std::vector<qint64> sizes;
    const int count = IndexCount();
    sizes.reserve(std::size_t(count));
    for (int id = 0; id < count; ++id) {
        const TGenericIndex entry = ReadIndexEntry(id);
        if (entry.Lookup != -1 && entry.Size > 0)
            sizes.push_back(entry.Size);
    }
    const int detected = DetectMultiRecordSize(sizes);
    // The file's evidence wins. A stated size that disagrees is ignored and only recorded in the
    // layout warning.
    if (detected) {
        m_recordSize = detected;
        m_fromFile = true;
        if (stated && *stated != detected)
            m_layoutWarning = QStringLiteral("%1: the entries are %2-byte records; the stated size of %3 bytes does not apply")
                                  .arg(m_data->name())
                                  .arg(detected)
                                  .arg(*stated);
        return;
    }
    // With no evidence, m_fromFile stays false. The stated size is used if given, else the
    // fallback if it is 12 or 16, else 12.
    m_recordSize = stated ? *stated : (validRecordSize(fallback) ? fallback : 12);
}

TMulBlock *TMultiProvider::GetData(int id, const TGenericIndex &entry)
{
    TMulti *multi = nullptr;
    // An unused entry still yields a multi of this file's record size, so that it can be filled
    // and stored.
    if (entry.Lookup == -1 || entry.Size <= 0)
        multi = new TMulti(m_recordSize);
    else
        multi = new TMulti(ReadEntryBytes(id, entry), m_recordSize,
                           QStringLiteral("%1: multi %2 (0x%3)").arg(m_data->name()).arg(id).arg(id, 0, 16));
    multi->ID = id;
    return multi;
}

void TMultiProvider::SetData(int id, TGenericIndex &entry, TMulBlock *block)
{
    // Empty multis pass whatever their size, since they write no bytes. Blocks that are not TMulti
    // go straight to the base class.
    if (auto *multi = dynamic_cast<TMulti *>(block); multi && !multi->IsEmpty() && multi->RecordSize() != m_recordSize)
        throw EMulError(QStringLiteral("%1: multi %2 (0x%3) has %4-byte records; this file holds %5-byte records")
                            .arg(m_data->name())
                            .arg(id)
                            .arg(id, 0, 16)
                            .arg(multi->RecordSize())
                            .arg(m_recordSize));
    TIndexedMulProvider::SetData(id, entry, block);
}

bool TMultiProvider::Exists(int id)
{
    if (id < 0 || id >= IndexCount())
        return false;
    const TGenericIndex entry = ReadIndexEntry(id);
    return entry.Lookup != -1 && entry.Size > 0;
}

TMulti *TMultiProvider::GetMulti(int id)
{
    return static_cast<TMulti *>(GetBlock(id));
}

std::vector<TMultiSummary> TMultiProvider::Summaries()
{
    std::vector<TMultiSummary> out;
    const int count = IndexCount();
    out.reserve(std::size_t(std::max(count, 0)));
    const qint64 dataSize = m_data->size();
    // One read of the whole data file serves every entry; files of real
    // clients hold a few megabytes at most.
    QByteArray all;
    // A direct pointer into the data is used when bytesAt gives one. Otherwise the whole file is
    // read once, up to 256 MiB. Past that, base stays null and each entry is read on its own.
    const char *base = m_data->bytesAt(0, dataSize);
    if (!base && dataSize <= qint64(256) * 1024 * 1024) {
        m_data->seek(0, TSeekOrigin::Begin);
        all = m_data->readBytes(dataSize);
        base = all.constData();
    }
    const QString name = m_data->name();
    for (int id = 0; id < count; ++id) {
        const TGenericIndex entry = ReadIndexEntry(id);
        if (entry.Lookup == -1 || entry.Size <= 0)
            continue;
        TMultiSummary s;
        s.ID = id;
        // Entries pointing outside the file are listed as unreadable, with their offsets, rather
        // than left out.
        if (entry.Lookup < 0 || qint64(entry.Lookup) + entry.Size > dataSize) {
            s.Warning = QStringLiteral("%1: multi %2 (0x%3) points outside the file (offset %4, size %5, file size %6)")
                            .arg(name)
                            .arg(id)
                            .arg(id, 0, 16)
                            .arg(entry.Lookup)
                            .arg(entry.Size)
                            .arg(dataSize);
            s.Readable = false;
            out.push_back(s);
            continue;
        }
        // fromRawData does not copy, so bytes stays valid only while all, or the stream's own
        // buffer, lives.
        QByteArray bytes = base ? QByteArray::fromRawData(base + entry.Lookup, entry.Size) : ReadEntryBytes(id, entry);
        // The list of a whole file is wanted at once: the fields it shows are
        // taken from the records in place, and only a damaged entry is
        // decoded in full for its message.
        const int whole = entry.Size / m_recordSize;
        bool damaged = whole * m_recordSize != entry.Size;
        const char *p = bytes.constData();
        for (int i = 0; i < whole; ++i, p += m_recordSize) {
            // Only the offsets are read, because bounds and plausibility need nothing else; tile
            // and flags stay zero.
            const TMultiComponent c{
                0, qFromLittleEndian<qint16>(p + 2), qFromLittleEndian<qint16>(p + 4), qFromLittleEndian<qint16>(p + 6), 0, 0};
            damaged = damaged || !MultiComponentPlausible(c);
            if (i == 0) {
                s.Bounds = {c.X, c.Y, c.X, c.Y};
                continue;
            }
            s.Bounds.MinX = std::min<int>(s.Bounds.MinX, c.X);
            s.Bounds.MinY = std::min<int>(s.Bounds.MinY, c.Y);
            s.Bounds.MaxX = std::max<int>(s.Bounds.MaxX, c.X);
            s.Bounds.MaxY = std::max<int>(s.Bounds.MaxY, c.Y);
        }
        s.Components = whole;
        if (damaged)
            s.Warning = TMulti(bytes, m_recordSize, QStringLiteral("%1: multi %2 (0x%3)").arg(name).arg(id).arg(id, 0, 16)).Warning;
        out.push_back(std::move(s));
    }
    return out;
}
