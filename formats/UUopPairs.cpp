// UOP containers to and from index/data pairs and map files.
#include "UUopPairs.h"

#include "UBinaryIO.h"
#include "UEntryCounts.h"
#include "UGenericIndex.h"
#include "UMulError.h"
#include "UUopFile.h"
#include "UWholeFile.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <map>

namespace {

// The highest numbers whose names are looked for.
constexpr int MaxArtNumber = 0x14000;
// Gump numbers below this are the ones a container may name; unpacking, packing and the name table
// all stop here.
constexpr int MaxGumpNumber = 0x20000;
// Parts per map; at UopMapChunkSize bytes each, a packed map holds at most 512 × 802,816 =
// 411,041,792 bytes.
constexpr int MaxMapParts = 512;
// Facets 0 to 5 get their part names in the known-name table; higher facets still hash through
// UopEntryHash but are not recognized by name.
constexpr int MaxFacet = 5;

// Reads the whole file into memory. A file that cannot be opened throws with the path and Qt's
// error text.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw EMulError(QStringLiteral("Cannot open file \"%1\": %2").arg(path, f.errorString()));
    return f.readAll();
}

} // namespace

int UopNumberLimit(TUopKind kind)
{
    // Art and gumps have their own ranges; any other kind is a map, whose limit is its part count.
    return kind == TUopKind::Art ? MaxArtNumber : kind == TUopKind::Gump ? MaxGumpNumber : MaxMapParts;
}

QByteArray UopEntryName(TUopKind kind, int number, int facet)
{
    // Padded with zeros to eight digits, so number 42 becomes 00000042; longer numbers are not
    // cut.
    const QByteArray n = QByteArray::number(number).rightJustified(8, '0');
    switch (kind) {
    case TUopKind::Art:
        return "build/artlegacymul/" + n + ".tga";
    case TUopKind::Gump:
        return "build/gumpartlegacymul/" + n + ".tga";
    case TUopKind::Map:
        break;
    }
    // The facet is written unpadded, as in build/map3legacymul/00000002.dat.
    return "build/map" + QByteArray::number(facet) + "legacymul/" + n + ".dat";
}

quint64 UopEntryHash(TUopKind kind, int number, int facet)
{
    // 64 bytes hold the longest name: "build/map", up to 11 facet digits, "legacymul/", eight
    // digits and ".dat" make 42. The gump prefix of 23 characters, eight digits and ".tga" make
    // 35.
    char name[64];
    const char *prefix = kind == TUopKind::Art ? "build/artlegacymul/" : kind == TUopKind::Gump ? "build/gumpartlegacymul/" : "build/map";
    size_t n = 0;
    for (const char *p = prefix; *p; ++p)
        name[n++] = *p;
    if (kind == TUopKind::Map) {
        char digits[12];
        int d = 0;
        unsigned f = unsigned(facet);
        // Facet digits come out lowest first and are copied back in reverse. The do loop still
        // writes "0" for facet 0.
        do {
            digits[d++] = char('0' + f % 10);
            f /= 10;
        } while (f && d < 11);
        while (d)
            name[n++] = digits[--d];
        for (const char *p = "legacymul/"; *p; ++p)
            name[n++] = *p;
    }
    unsigned v = unsigned(number);
    // The number fills exactly eight places from the right, which matches UopEntryName's padding
    // for numbers of up to eight digits.
    for (int i = 7; i >= 0; --i) {
        name[n + size_t(i)] = char('0' + v % 10);
        v /= 10;
    }
    n += 8;
    for (const char *p = kind == TUopKind::Map ? ".dat" : ".tga"; *p; ++p)
        name[n++] = *p;
    quint32 c = 0, b = 0;
    HashLittle2(name, n, c, b);
    // b forms the high 32 bits and c the low ones; container entries are matched against this
    // value.
    return (quint64(b) << 32) | c;
}

bool UopKindFromFileName(const QString &path, TUopKind &kind, int &facet)
{
    // Only the file name counts, lower-cased, so ArtLegacyMUL.uop in any folder matches.
    const QString name = QFileInfo(path).fileName().toLower();
    static const QRegularExpression map(QStringLiteral("^map(\\d+)legacymul\\.uop$"));
    // Reset first, so art and gump names leave no earlier facet behind.
    facet = 0;
    if (name == QStringLiteral("artlegacymul.uop")) {
        kind = TUopKind::Art;
        return true;
    }
    if (name == QStringLiteral("gumpartlegacymul.uop")) {
        kind = TUopKind::Gump;
        return true;
    }
    const QRegularExpressionMatch m = map.match(name);
    if (m.hasMatch()) {
        kind = TUopKind::Map;
        // map12legacymul.uop gives facet 12; QString::toInt gives 0 for digits that overflow an
        // int.
        facet = m.captured(1).toInt();
        return true;
    }
    return false;
}

const QHash<quint64, QByteArray> &KnownUopNames()
{
    // Built on the first call only. It holds 0x14000 + 0x20000 + 6 × 512 = 216,064 names.
    static const QHash<quint64, QByteArray> names = [] {
        QHash<quint64, QByteArray> out;
        for (int i = 0; i < MaxArtNumber; ++i)
            out.insert(UopHash(UopEntryName(TUopKind::Art, i)), UopEntryName(TUopKind::Art, i));
        for (int i = 0; i < MaxGumpNumber; ++i)
            out.insert(UopHash(UopEntryName(TUopKind::Gump, i)), UopEntryName(TUopKind::Gump, i));
        for (int f = 0; f <= MaxFacet; ++f)
            for (int i = 0; i < MaxMapParts; ++i)
                out.insert(UopHash(UopEntryName(TUopKind::Map, i, f)), UopEntryName(TUopKind::Map, i, f));
        return out;
    }();
    return names;
}

bool UopKindFromEntries(const TUopFile &uop, TUopKind &kind, int &facet)
{
    static const QByteArray artPrefix = "build/artlegacymul/";
    static const QByteArray gumpPrefix = "build/gumpartlegacymul/";
    static const QByteArray mapPrefix = "build/map";
    const QHash<quint64, QByteArray> &names = KnownUopNames();
    bool found = false;
    TUopKind foundKind = TUopKind::Art;
    int foundFacet = 0;
    // Entries with unknown hashes are skipped, so a few foreign entries do not prevent a decision
    // from the rest.
    for (const TUopEntry &e : uop.Entries()) {
        const auto name = names.constFind(e.Hash);
        if (name == names.constEnd())
            continue;
        TUopKind k = TUopKind::Art;
        int f = 0;
        if (name->startsWith(gumpPrefix)) {
            k = TUopKind::Gump;
        } else if (name->startsWith(mapPrefix)) {
            k = TUopKind::Map;
            // build/mapNlegacymul/…: the digits after "map".
            f = name->mid(mapPrefix.size(), name->indexOf("legacymul") - mapPrefix.size()).toInt();
        } else if (!name->startsWith(artPrefix)) {
            continue;
        }
        // The first known entry of another kind or facet ends the search with false, leaving kind
        // and facet untouched.
        if (found && (k != foundKind || f != foundFacet))
            return false;
        found = true;
        foundKind = k;
        foundFacet = f;
    }
    if (found) {
        kind = foundKind;
        facet = foundFacet;
    }
    return found;
}

int UnpackUop(const QString &uopPath, const QString &indexPath, const QString &dataPath, TUopKind kind, int facet, int count)
{
    // Checked before the container is opened, so a too-large count costs no reading.
    if (count > UopNumberLimit(kind))
        throw EMulError(QStringLiteral("%1: an index of %2 records is more than a container of this kind names (%3); nothing was written")
                            .arg(uopPath)
                            .arg(count)
                            .arg(UopNumberLimit(kind)));
    TUopFile uop(uopPath);
    QHash<quint64, int> numbers;
    // Every number the kind allows is hashed once, so each entry needs one lookup; for gumps that
    // is 131,072 hashes.
    for (int i = 0; i < UopNumberLimit(kind); ++i)
        numbers.insert(UopEntryHash(kind, i, facet), i);
    // Every entry is named and read before anything is written.
    std::map<int, QByteArray> byNumber;
    for (const TUopEntry &e : uop.Entries()) {
        const auto it = numbers.constFind(e.Hash);
        // An entry of another kind or facet, or a foreign one, stops the whole unpack before
        // anything is written.
        if (it == numbers.constEnd())
            throw EMulError(QStringLiteral("%1: %2 is not named like an entry of this kind (%3); nothing was written")
                                .arg(uopPath, uop.EntryLabel(e), QString::fromLatin1(UopEntryName(kind, 0, facet))));
        if (byNumber.count(*it))
            throw EMulError(QStringLiteral("%1: %2 repeats entry number %3; nothing was written").arg(uopPath, uop.EntryLabel(e)).arg(*it));
        // std::map keeps the entries sorted by number, which both branches below rely on.
        byNumber[*it] = uop.ReadEntry(e);
    }

    QByteArray data;
    if (kind == TUopKind::Map) {
        int expected = 0;
        for (const auto &[number, bytes] : byNumber) {
            // Parts must run 0, 1, 2 without a gap: with parts 0, 1 and 3 the loop finds 3 where
            // it expects 2 and names part 2. An empty container writes an empty map file.
            if (number != expected)
                throw EMulError(QStringLiteral("%1: part %2 of the map is missing; nothing was written").arg(uopPath).arg(expected));
            data += bytes;
            ++expected;
        }
        writeWholeFile(dataPath, data);
        return int(byNumber.size());
    }

    const int highest = byNumber.empty() ? -1 : byNumber.rbegin()->first;
    const int classic = kind == TUopKind::Art ? EntryCounts::ClassicArt : EntryCounts::ClassicGumps;
    // For example, count 100 with highest entry 149 gives 150 records, and count 200 gives 200; a
    // count of -1 falls back to the classic count.
    const int records = std::max({count >= 0 ? count : classic, highest + 1});
    // Unused records stay all 0xFF bytes, which read as -1 in all three fields.
    QByteArray index(qsizetype(records) * TGenericIndex::RecordSize, char(0xFF));
    for (const auto &[number, bytes] : byNumber) {
        QByteArray entry = bytes;
        qint32 extra = 0;
        if (kind == TUopKind::Gump) {
            if (entry.size() < 8)
                throw EMulError(QStringLiteral("%1: gump %2 is %3 bytes, too short for its width and height; nothing was written")
                                    .arg(uopPath)
                                    .arg(number)
                                    .arg(entry.size()));
            TByteReader r(entry, uopPath);
            const qint32 width = r.i32();
            const qint32 height = r.i32();
            // Width goes to the high 16 bits and height to the low 16: width 44 and height 30 give
            // 0x002C001E.
            extra = qint32((quint32(width) << 16) | (quint32(height) & 0xFFFF));
            entry.remove(0, 8);
        }
        // Offsets are stored as int32, so the data must stay within 2^31 - 1 bytes; this is
        // checked before each entry is appended.
        if (qint64(data.size()) + entry.size() > std::numeric_limits<qint32>::max())
            throw EMulError(QStringLiteral("%1: the entries need more than 2 GiB in %2; nothing was written").arg(uopPath, dataPath));
        QByteArray record;
        TByteWriter w(record);
        w.i32(qint32(data.size()));
        w.i32(qint32(entry.size()));
        w.i32(extra);
        // Records are placed by number, so gaps keep their 0xFF fill while the data offsets grow
        // in number order.
        index.replace(qsizetype(number) * TGenericIndex::RecordSize, TGenericIndex::RecordSize, record);
        data += entry;
    }
    // Neither file replaces its target before both are written: a failure
    // on the index leaves no new data file behind.
    writeWholeFiles({{dataPath, data}, {indexPath, index}});
    return int(byNumber.size());
}

int PackUop(const QString &indexPath, const QString &dataPath, const QString &uopPath, TUopKind kind, int facet)
{
    const QByteArray data = readFile(dataPath);
    std::vector<TUopNewEntry> entries;
    if (kind == TUopKind::Map) {
        // Parts hold whole blocks; anything else is not a map file, and an
        // empty one would make a container that names no map at all.
        constexpr qint64 BlockSize = 196;
        if (data.isEmpty())
            throw EMulError(QStringLiteral("%1: the map file is empty; nothing was written").arg(dataPath));
        if (data.size() % BlockSize != 0)
            throw EMulError(QStringLiteral("%1: %2 bytes are no whole number of %3-byte map blocks; nothing was written")
                                .arg(dataPath)
                                .arg(data.size())
                                .arg(BlockSize));
        // Rounded up: 7,168 blocks (1,404,928 bytes) make 2 parts, the second holding 3,072
        // blocks.
        const qint64 parts = (data.size() + UopMapChunkSize - 1) / UopMapChunkSize;
        if (parts > MaxMapParts)
            throw EMulError(QStringLiteral("%1: the map needs %2 parts, more than the %3 a container's names reach; nothing was written")
                                .arg(dataPath)
                                .arg(parts)
                                .arg(MaxMapParts));
        // mid returns only what is left, so the last part may be shorter than UopMapChunkSize.
        for (qint64 at = 0, n = 0; at < data.size(); at += UopMapChunkSize, ++n)
            entries.push_back({UopEntryHash(kind, int(n), facet), data.mid(at, UopMapChunkSize), 0});
        WriteUopFile(uopPath, entries);
        return int(entries.size());
    }
    const QByteArray index = readFile(indexPath);
    // A trailing partial record is dropped by the integer division.
    const int records = int(index.size() / TGenericIndex::RecordSize);
    if (records > UopNumberLimit(kind))
        throw EMulError(QStringLiteral("%1: %2 records are more than a container of this kind names (%3)")
                            .arg(indexPath)
                            .arg(records)
                            .arg(UopNumberLimit(kind)));
    for (int id = 0; id < records; ++id) {
        TByteReader r(index.constData() + qsizetype(id) * TGenericIndex::RecordSize, TGenericIndex::RecordSize, indexPath);
        const qint32 lookup = r.i32();
        const qint32 size = r.i32();
        const qint32 extra = r.i32();
        if (lookup == -1)
            continue;
        // The sum is taken in 64 bits, so a lookup near the int32 limit plus its size cannot wrap
        // around.
        if (lookup < 0 || size < 0 || qint64(lookup) + size > data.size())
            throw EMulError(QStringLiteral("%1: entry %2 (0x%3) points outside %4 (offset %5, size %6); nothing was written")
                                .arg(indexPath)
                                .arg(id)
                                .arg(QString::number(id, 16).toUpper(), dataPath)
                                .arg(lookup)
                                .arg(size));
        QByteArray bytes;
        if (kind == TUopKind::Gump) {
            TByteWriter w(bytes);
            // This reverses UnpackUop: Extra 0x002C001E gives width 44 and height 30 in front of
            // the pixels. The shift is unsigned, so a width with the top bit set stays positive.
            w.i32(qint32(quint32(extra) >> 16));
            w.i32(extra & 0xFFFF);
        }
        bytes += data.mid(lookup, size);
        entries.push_back({UopEntryHash(kind, id, facet), bytes, 0});
    }
    // Every record is checked in the loop before this single write, so a bad record throws before
    // the container file is touched.
    WriteUopFile(uopPath, entries);
    return int(entries.size());
}
