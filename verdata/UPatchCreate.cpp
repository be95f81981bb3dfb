// Creating patches of the second kind from two client folders.
#include "UPatchCreate.h"

#include "ULogCategories.h"
#include "UMulError.h"
#include "UPatchProgram.h"
#include "USaveFileStream.h"
#include "USkerrowImage.h"
#include "UUopFile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QtEndian>
#include <algorithm>
#include <cstring>
#include <map>
#include <set>
#include <unordered_map>
#include <zlib.h>

using TessPatch::TBytes;
using TessPatch::TOperation;
using TessPatch::TOpKind;
using TessPatch::TPayload;

namespace {

// Entries stored into a container are packed as the container provider packs them.
constexpr int UopCompressionLevel = 7;
// Equal bytes shorter than this between two changed ranges go into one range.
constexpr qint64 RangeGap = 16;
// A range op holds at most this many bytes.
constexpr qint64 MostRange = qint64(16) << 20;

// Names of one index/data pair in the client folder, in lower case, with a kind label.
struct TPairName
{
    QString Index;
    QString Data;
    QString Kind;
};

// Index/data pairs, by lower-case name; the statics of each facet are a pair too.
std::vector<TPairName> pairNames()
{
    // Each pair is diffed entry by entry only when both folders hold both of its files; otherwise
    // its files fall through to the per-file handling.
    std::vector<TPairName> pairs = {{"artidx.mul", "art.mul", "art"},         {"gumpidx.mul", "gumpart.mul", "gump"},
                                    {"texidx.mul", "texmaps.mul", "texture"}, {"multi.idx", "multi.mul", "multi"},
                                    {"soundidx.mul", "sound.mul", "sound"},   {"skills.idx", "skills.mul", ""},
                                    {"lightidx.mul", "light.mul", ""},        {"anim.idx", "anim.mul", ""}};
    // anim2 to anim5 follow the same index/data pattern as anim.
    for (int n = 2; n <= 5; ++n)
        pairs.push_back({QStringLiteral("anim%1.idx").arg(n), QStringLiteral("anim%1.mul").arg(n), QString()});
    // Statics of facets 0 to 9 are pairs labelled with the map kind.
    for (int n = 0; n <= 9; ++n)
        pairs.push_back({QStringLiteral("staidx%1.mul").arg(n), QStringLiteral("statics%1.mul").arg(n), QStringLiteral("map")});
    return pairs;
}

// The kind a file belongs to for --kinds ("" for none of them).
QString kindOf(const QString &lower)
{
    // Map, statics index, statics data and the map container all count as the map kind, e.g.
    // "staidx2.mul" and "map0legacymul.uop".
    static const QRegularExpression map(QStringLiteral("^(map\\d+\\.mul|staidx\\d+\\.mul|statics\\d+\\.mul|map\\d+legacymul\\.uop)$"));
    if (map.match(lower).hasMatch())
        return QStringLiteral("map");
    // Every cliloc.* file counts as cliloc, whatever its language suffix.
    if (lower.startsWith(QStringLiteral("cliloc.")))
        return QStringLiteral("cliloc");
    static const std::map<QString, QString> byName = {{"artidx.mul", "art"},
                                                      {"art.mul", "art"},
                                                      {"artlegacymul.uop", "art"},
                                                      {"gumpidx.mul", "gump"},
                                                      {"gumpart.mul", "gump"},
                                                      {"gumpartlegacymul.uop", "gump"},
                                                      {"texidx.mul", "texture"},
                                                      {"texmaps.mul", "texture"},
                                                      {"tiledata.mul", "tiledata"},
                                                      {"hues.mul", "hue"},
                                                      {"multi.idx", "multi"},
                                                      {"multi.mul", "multi"},
                                                      {"multicollection.uop", "multi"},
                                                      {"animdata.mul", "animdata"},
                                                      {"soundidx.mul", "sound"},
                                                      {"sound.mul", "sound"},
                                                      {"soundlegacymul.uop", "sound"}};
    // A file found in no table has the empty kind, which --kinds never selects, so such files are
    // diffed only when no kinds are given.
    const auto it = byName.find(lower);
    return it == byName.end() ? QString() : it->second;
}

// Files made of fixed-size records, diffed as changed byte ranges instead of whole files.
bool isRecordFile(const QString &lower)
{
    static const QRegularExpression map(QStringLiteral("^map\\d+\\.mul$"));
    return lower == QLatin1String("tiledata.mul") || lower == QLatin1String("hues.mul") || lower == QLatin1String("animdata.mul") ||
           lower == QLatin1String("radarcol.mul") || map.match(lower).hasMatch();
}

TBytes toBytes(const char *data, qint64 size)
{
    return TBytes(reinterpret_cast<const uint8_t *>(data), reinterpret_cast<const uint8_t *>(data) + size);
}

// The buffer is sized by compressBound, the worst case, then cut down to the length zlib reports;
// any zlib failure becomes an EMulError.
TBytes zlibPack(const char *data, qint64 size, int level)
{
    uLongf n = compressBound(uLong(size));
    TBytes out(n);
    if (compress2(out.data(), &n, reinterpret_cast<const Bytef *>(data), uLong(size), level) != Z_OK)
        throw EMulError(QStringLiteral("zlib could not pack %1 bytes").arg(size));
    out.resize(n);
    return out;
}

std::filesystem::path fsPath(const QString &path)
{
    // Converted through UTF-16 so non-ASCII folder names reach std::filesystem unchanged.
    return std::filesystem::path(path.toStdU16String());
}

// A client file read through a memory map (an empty file maps to nothing).
class TMappedFile
{
public:
    explicit TMappedFile(const QString &path)
        : m_file(path)
    {
        // Open failures are raised with the path and Qt's reason.
        if (!m_file.open(QIODevice::ReadOnly))
            throw EMulError(QStringLiteral("%1: cannot open the file (%2)").arg(path, m_file.errorString()));
        m_size = m_file.size();
        // An empty file is neither mapped nor read, so Data stays null with Size 0.
        if (m_size > 0) {
            m_data = reinterpret_cast<const char *>(m_file.map(0, m_size));
            // When mapping fails, the whole file is read into m_copy, which owns the bytes for as
            // long as the object lives; a short read throws.
            if (!m_data) {
                m_copy = m_file.readAll();
                if (m_copy.size() != m_size)
                    throw EMulError(QStringLiteral("%1: cannot read the file (%2)").arg(path, m_file.errorString()));
                m_data = m_copy.constData();
            }
        }
    }
    const char *Data() const { return m_data; }
    qint64 Size() const { return m_size; }
    QString Name() const { return m_file.fileName(); }

private:
    QFile m_file;
    QByteArray m_copy;
    const char *m_data = nullptr;
    qint64 m_size = 0;
};

// Collects patch operations for one pair of client folders into Payload; each diff method reads
// files under m_original and m_modified and appends ops that name target files by their index in
// Payload.Files.
class TPatchBuilder
{
public:
    TPatchBuilder(const QString &original, const QString &modified)
        : m_original(original)
        , m_modified(modified)
    {
    }

    // Built up by the calls below and moved out by BuildPatchPayload once every file is handled.
    TPayload Payload;

    // The target index of a file (named as the original has it, else as the modified).
    uint32_t Target(const QString &name, bool existsBefore)
    {
        // Each name is added to Payload.Files once; a later call with the same name returns the
        // same index and keeps the first existsBefore.
        const auto it = m_targets.find(name);
        if (it != m_targets.end())
            return it->second;
        TessPatch::TTargetFile f;
        f.Name = name.toStdString();
        f.ExistsBefore = existsBefore;
        Payload.Files.push_back(f);
        m_targets[name] = uint32_t(Payload.Files.size() - 1);
        return uint32_t(Payload.Files.size() - 1);
    }

    // Index records are 12 bytes: lookup, size and extra as little-endian 32-bit values; a lookup
    // below 0 marks an unused entry.
    void Pair(const QString &indexA, const QString &dataA, const QString &indexB, const QString &dataB)
    {
        const TMappedFile ia(QDir(m_original).filePath(indexA)), ib(QDir(m_modified).filePath(indexB));
        const TMappedFile da(QDir(m_original).filePath(dataA)), db(QDir(m_modified).filePath(dataB));
        // Counts round up, so a truncated last record is still read, zero-padded: a 25-byte index
        // gives (25+11)/12 = 3 records.
        const qint64 countA = (ia.Size() + 11) / 12, countB = (ib.Size() + 11) / 12;
        for (qint64 id = 0; id < std::max(countA, countB); ++id) {
            // An id past the end of either index reads as unused, so entries appended or dropped
            // in the modified index become stores or clears.
            const TRecord a = record(ia, id), b = record(ib, id);
            const char *bytesB = entry(db, b, id);
            if (b.Used()) {
                const char *bytesA = entry(da, a, id);
                // An entry equal in size, extra and bytes needs no op; memcmp is reached only when
                // both entries are used.
                if (a.Used() && a.Size == b.Size && a.Extra == b.Extra && std::memcmp(bytesA, bytesB, size_t(b.Size)) == 0)
                    continue;
                TOperation op;
                op.Kind = TOpKind::EntryStore;
                // The op names the original's file names, since the patch is applied to a copy of
                // the original client.
                op.File = Target(dataA, true);
                op.IndexFile = Target(indexA, true);
                op.Id = uint32_t(id);
                op.Extra = b.Extra;
                op.Bytes = toBytes(bytesB, b.Size);
                Payload.Operations.push_back(std::move(op));
            } else if (a.Used()) {
                TOperation op;
                op.Kind = TOpKind::EntryClear;
                op.File = op.IndexFile = Target(indexA, true);
                op.Id = uint32_t(id);
                // The cleared record keeps the modified index's extra; when the modified index is
                // shorter, -1 is written.
                op.Extra = id < countB ? b.Extra : -1;
                Payload.Operations.push_back(std::move(op));
            }
        }
    }

    // Equal 4 KiB blocks are skipped in bulk; a changed run is then grown until RangeGap equal
    // bytes in a row follow its last difference.
    void Ranges(const QString &nameA, const QString &nameB)
    {
        const TMappedFile a(QDir(m_original).filePath(nameA)), b(QDir(m_modified).filePath(nameB));
        // Only the common prefix is compared; any extra length is handled after the loop.
        const qint64 common = std::min(a.Size(), b.Size());
        const char *pa = a.Data(), *pb = b.Data();
        qint64 at = 0;
        while (at < common) {
            // Whole equal blocks are passed over at memcmp speed.
            const qint64 block = std::min<qint64>(4096, common - at);
            if (std::memcmp(pa + at, pb + at, size_t(block)) == 0) {
                at += block;
                continue;
            }
            // The block just compared differs, so this scan stops inside it and cannot run past
            // common.
            while (pa[at] == pb[at])
                ++at;
            const qint64 start = at;
            qint64 end = at + 1;
            // Trace with differences at 100 and 110: the 9 equal bytes between them are under 16,
            // so end becomes 111 and one range of 11 bytes covers 100 to 110.
            for (qint64 equal = 0; at < common && equal < RangeGap; ++at) {
                if (pa[at] == pb[at]) {
                    ++equal;
                } else {
                    equal = 0;
                    end = at + 1;
                }
            }
            // Scanning resumes right after the last differing byte, not after the equal bytes
            // looked ahead at.
            at = end;
            addRange(nameA, start, pb + start, end - start);
        }
        // A longer modified file gets its tail written as ranges from the original's end; a
        // shorter one is cut to the modified size.
        if (b.Size() > a.Size())
            addRange(nameA, a.Size(), pb + a.Size(), b.Size() - a.Size());
        else if (b.Size() < a.Size()) {
            TOperation op;
            op.Kind = TOpKind::Resize;
            op.File = Target(nameA, true);
            op.Offset = uint64_t(b.Size());
            Payload.Operations.push_back(std::move(op));
        }
    }

    // Entries are matched by hash between the two containers; removals go in before stores, and
    // the bytes written are the unpacked entry, repacked as the original entry was.
    void Container(const QString &nameA, const QString &nameB)
    {
        TUopFile a(QDir(m_original).filePath(nameA)), b(QDir(m_modified).filePath(nameB));
        const TMappedFile ma(a.Name()), mb(b.Name());
        // emplace keeps the first entry of a hash, so later duplicates are skipped by the loops
        // below.
        const auto byHash = [](const TUopFile &f) {
            std::unordered_map<quint64, size_t> out;
            for (size_t i = 0; i < f.Entries().size(); ++i)
                out.emplace(f.Entries()[i].Hash, i);
            return out;
        };
        const auto hashesA = byHash(a), hashesB = byHash(b);
        // Removals first: the slots they free take the new entries.
        for (size_t i = 0; i < a.Entries().size(); ++i) {
            const TUopEntry &e = a.Entries()[i];
            // Only the first entry of a hash is handled, and only when its hash is missing from
            // the modified container.
            if (hashesA.at(e.Hash) != i || hashesB.count(e.Hash))
                continue;
            TOperation op;
            op.Kind = TOpKind::UopRemove;
            op.File = Target(nameA, true);
            op.Hash = e.Hash;
            Payload.Operations.push_back(std::move(op));
        }
        // Taken once, so every store of this run carries the same stamp: the current time in
        // milliseconds scaled by 10000, plus a fixed offset.
        const quint64 stamp = quint64(QDateTime::currentMSecsSinceEpoch() * 10000 + 116444736000000000LL);
        for (size_t i = 0; i < b.Entries().size(); ++i) {
            const TUopEntry &eb = b.Entries()[i];
            if (hashesB.at(eb.Hash) != i)
                continue;
            const auto found = hashesA.find(eb.Hash);
            const TUopEntry *ea = found == hashesA.end() ? nullptr : &a.Entries()[found->second];
            // Stored bytes are compared first, which avoids unpacking entries that are equal on
            // disk.
            if (ea && sameStored(ma, *ea, mb, eb))
                continue;
            const QByteArray unpacked = b.ReadEntry(eb);
            // Equal unpacked content counts as unchanged even when the stored bytes differ, e.g.
            // when only the packing differs.
            if (ea && a.ReadEntry(*ea) == unpacked)
                continue;
            TOperation op;
            op.Kind = TOpKind::UopStore;
            op.File = Target(nameA, true);
            op.Hash = eb.Hash;
            // Compression follows the original entry: zlib only when it was packed with method 1,
            // so new entries are stored unpacked.
            op.Compression = ea && ea->Compression == 1 ? 1 : 0;
            op.UnpackedSize = uint32_t(unpacked.size());
            op.Bytes = op.Compression == 1 ? zlibPack(unpacked.constData(), unpacked.size(), UopCompressionLevel)
                                           : toBytes(unpacked.constData(), unpacked.size());
            // The data header as the container provider writes it: its
            // version, its length, and the time stamp of the store.
            TBytes header(12, 0);
            qToLittleEndian<quint16>(3, header.data());
            qToLittleEndian<quint16>(8, header.data() + 2);
            qToLittleEndian<quint64>(stamp, header.data() + 4);
            op.Header = header;
            Payload.Operations.push_back(std::move(op));
        }
    }

    // Whole files: compared byte for byte, replaced, created or removed.
    void Whole(const QString &nameA, const QString &nameB)
    {
        // A file present only in the original is removed.
        if (nameB.isEmpty()) {
            TOperation op;
            op.Kind = TOpKind::RemoveFile;
            op.File = Target(nameA, true);
            Payload.Operations.push_back(std::move(op));
            return;
        }
        const TMappedFile b(QDir(m_modified).filePath(nameB));
        // A file present in both and equal byte for byte needs no op.
        if (!nameA.isEmpty()) {
            const TMappedFile a(QDir(m_original).filePath(nameA));
            if (a.Size() == b.Size() && std::memcmp(a.Data(), b.Data(), size_t(a.Size())) == 0)
                return;
        }
        TOperation op;
        op.Kind = TOpKind::WholeFile;
        // A new file is named as the modified folder has it and marked as not existing before.
        op.File = Target(nameA.isEmpty() ? nameB : nameA, !nameA.isEmpty());
        // Offset holds the unpacked size of the file, while Bytes hold it zlib-packed at the
        // default level.
        op.Offset = uint64_t(b.Size());
        op.Bytes = zlibPack(b.Data(), b.Size(), Z_DEFAULT_COMPRESSION);
        Payload.Operations.push_back(std::move(op));
    }

private:
    // One index record as read from disk; the default, lookup -1, is unused.
    struct TRecord
    {
        qint32 Lookup = -1;
        qint32 Size = 0;
        qint32 Extra = 0;
        bool Used() const { return Lookup >= 0; }
    };

    static TRecord record(const TMappedFile &index, qint64 id)
    {
        const qint64 at = id * 12;
        // Past the end of the index, the default unused record is returned.
        if (at >= index.Size())
            return {};
        // Zero-filled first, so a record cut short by the end of the file reads its missing fields
        // as 0.
        char fields[12] = {};
        std::memcpy(fields, index.Data() + at, size_t(std::min<qint64>(12, index.Size() - at)));
        return {qFromLittleEndian<qint32>(fields), qFromLittleEndian<qint32>(fields + 4), qFromLittleEndian<qint32>(fields + 8)};
    }

    // Returns null for an unused record; for a used one, the pointer is good for Size bytes.
    static const char *entry(const TMappedFile &data, const TRecord &r, qint64 id)
    {
        if (!r.Used())
            return nullptr;
        // The sum is taken in 64 bits, so a lookup near the 32-bit limit plus a size cannot wrap
        // around and pass the check.
        if (r.Size < 0 || qint64(r.Lookup) + r.Size > data.Size())
            throw EMulError(QStringLiteral("%1: entry %2 (0x%3) points outside the file (offset %4, size %5, file size %6)")
                                .arg(data.Name())
                                .arg(id)
                                .arg(id, 0, 16)
                                .arg(r.Lookup)
                                .arg(r.Size)
                                .arg(data.Size()));
        return data.Data() + r.Lookup;
    }

    static bool sameStored(const TMappedFile &ma, const TUopEntry &a, const TMappedFile &mb, const TUopEntry &b)
    {
        // Entries that differ in method, stored size or unpacked size count as different without
        // reading them.
        if (a.Compression != b.Compression || a.StoredSize != b.StoredSize || a.Size != b.Size)
            return false;
        // Stored bytes start after each entry's own header.
        const qint64 at = a.Offset + a.HeaderLength, bt = b.Offset + b.HeaderLength;
        if (at < 0 || bt < 0 || at + a.StoredSize > ma.Size() || bt + b.StoredSize > mb.Size())
            return false; // read through the container, which names what is wrong
        return std::memcmp(ma.Data() + at, mb.Data() + bt, size_t(a.StoredSize)) == 0;
    }

    // Splits a range into ops of at most MostRange bytes: 40 MiB gives ops of 16, 16 and 8 MiB at
    // offsets at, at+16 MiB and at+32 MiB.
    void addRange(const QString &name, qint64 at, const char *bytes, qint64 count)
    {
        for (qint64 done = 0; done < count; done += MostRange) {
            TOperation op;
            op.Kind = TOpKind::Bytes;
            op.File = Target(name, true);
            op.Offset = uint64_t(at + done);
            op.Bytes = toBytes(bytes + done, std::min(MostRange, count - done));
            Payload.Operations.push_back(std::move(op));
        }
    }

    QString m_original;
    QString m_modified;
    // Target name to its index in Payload.Files, the lookup behind Target.
    std::map<QString, uint32_t> m_targets;
};

// The client files of a folder by lower-case name (hidden files left out:
// journals and the like are no part of a client).
std::map<QString, QString> clientFiles(const QString &folder)
{
    // Keys are lower-case, so names match across folders regardless of case; when two names differ
    // only in case, the first listed is kept.
    std::map<QString, QString> out;
    for (const QString &name : QDir(folder).entryList(QDir::Files, QDir::Name))
        out.emplace(name.toLower(), name);
    return out;
}

} // namespace

// Accepts "linux" or "windows" in any case; on false, target is left unchanged.
bool ParsePatchTarget(const QString &text, TPatchTarget &target)
{
    if (text.compare(QLatin1String("linux"), Qt::CaseInsensitive) == 0)
        target = TPatchTarget::Linux;
    else if (text.compare(QLatin1String("windows"), Qt::CaseInsensitive) == 0)
        target = TPatchTarget::Windows;
    else
        return false;
    return true;
}

QByteArray PatchProgramImage(TPatchTarget target)
{
    if (target == TPatchTarget::Linux)
        return SkerrowImage();
    // An empty Windows image means this build lacks the program, which is raised as an error; the
    // Linux image is returned without a check.
    const QByteArray image = SkerrowWindowsImage();
    if (image.isEmpty())
        throw EMulError(QStringLiteral("the Windows patch program is not part of this build (it is built with MinGW-w64; see the README); "
                                       "write a Linux patch program with --target linux"));
    return image;
}

QStringList PatchKinds()
{
    return {QStringLiteral("art"),    QStringLiteral("gump"),  QStringLiteral("texture"),  QStringLiteral("tiledata"),
            QStringLiteral("hue"),    QStringLiteral("multi"), QStringLiteral("animdata"), QStringLiteral("sound"),
            QStringLiteral("cliloc"), QStringLiteral("map")};
}

// Checks the kinds and the folders, diffs the index/data pairs, then every other file by name, and
// records the original folder's state in the payload.
TPayload BuildPatchPayload(const QString &original, const QString &modified, const QStringList &kinds,
                           const std::function<void(int, int)> &progress)
{
    for (const QString &k : kinds)
        if (!PatchKinds().contains(k))
            throw EMulError(QStringLiteral("unknown kind \"%1\" (known: %2)").arg(k, PatchKinds().join(QStringLiteral(", "))));
    for (const QString &folder : {original, modified})
        if (!QFileInfo(folder).isDir())
            throw EMulError(QStringLiteral("\"%1\" is not a directory").arg(folder));
    // Both folders resolving to one canonical path would give an empty patch, so this is rejected.
    if (QFileInfo(original).canonicalFilePath() == QFileInfo(modified).canonicalFilePath())
        throw EMulError(QStringLiteral("\"%1\" and \"%2\" are the same folder").arg(original, modified));

    const std::map<QString, QString> a = clientFiles(original), b = clientFiles(modified);
    // Marks pair files as done even when their kind is not wanted, so they are never diffed again
    // as single files.
    std::map<QString, bool> handled;
    // With no kinds given, every file is wanted.
    const auto wanted = [&](const QString &lower) { return kinds.isEmpty() || kinds.contains(kindOf(lower)); };
    const auto in = [](const std::map<QString, QString> &m, const QString &k) { return m.count(k) > 0; };

    TPatchBuilder builder(original, modified);
    int done = 0;
    // The total is the larger folder's file count; a pair takes one step for two files, so done
    // may stay below count.
    const int count = int(std::max(a.size(), b.size()));
    const auto step = [&] {
        if (progress)
            progress(std::min(++done, count), count);
    };
    for (const TPairName &p : pairNames()) {
        // A pair missing any of its four files is left to the per-file loop below.
        if (!in(a, p.Index) || !in(a, p.Data) || !in(b, p.Index) || !in(b, p.Data))
            continue;
        handled[p.Index] = handled[p.Data] = true;
        if (!wanted(p.Index))
            continue;
        builder.Pair(a.at(p.Index), a.at(p.Data), b.at(p.Index), b.at(p.Data));
        step();
    }
    // The union of lower-case names from both folders, in sorted order, so each file is visited
    // once.
    std::set<QString> names;
    for (const auto &[lower, name] : a)
        names.insert(lower);
    for (const auto &[lower, name] : b)
        names.insert(lower);
    for (const QString &lower : names) {
        if (handled.count(lower) || !wanted(lower))
            continue;
        const QString nameA = in(a, lower) ? a.at(lower) : QString();
        const QString nameB = in(b, lower) ? b.at(lower) : QString();
        // Fixed-record files present in both are diffed by ranges, containers present in both by
        // entries, and the rest as whole files, including files present on one side only.
        if (!nameA.isEmpty() && !nameB.isEmpty() && isRecordFile(lower))
            builder.Ranges(nameA, nameB);
        else if (!nameA.isEmpty() && !nameB.isEmpty() && lower.endsWith(QLatin1String(".uop")))
            builder.Container(nameA, nameB);
        else
            builder.Whole(nameA, nameB);
        step();
    }

    TPayload payload = std::move(builder.Payload);
    try {
        // Patch library errors are rethrown as EMulError, the error type the rest of this code
        // raises.
        TessPatch::RecordStates(payload, fsPath(original));
    } catch (const TessPatch::EPatchError &e) {
        throw EMulError(QString::fromStdString(e.what()));
    }
    return payload;
}

// Layout: program image, then payload, then the image size as a 4-byte little-endian trailer.
void WritePatchFile(const QString &out, const QByteArray &image, const TessPatch::TBytes &storedPayload)
{
    if (image.isEmpty())
        throw EMulError(QStringLiteral("the patch program image is missing from this build"));
    // The trailer is a signed 32-bit value, so an image over 0x7FFFFFFF bytes could not be
    // recorded.
    if (image.size() > 0x7FFFFFFF)
        throw EMulError(QStringLiteral("the patch program image is too large"));
    TSaveFileStream target(out);
    target.writeBytes(image);
    target.writeBuffer(storedPayload.data(), qint64(storedPayload.size()));
    char trailer[4];
    qToLittleEndian<qint32>(qint32(image.size()), trailer);
    target.writeBuffer(trailer, 4);
    // Commit comes after all bytes are written, and only then is the file made executable.
    target.Commit();
    MakePatchProgramExecutable(out);
}

TPatchSummary CreatePatchFile(const QString &original, const QString &modified, const QString &out, const QStringList &kinds,
                              TPatchTarget target, const std::function<void(int, int)> &progress)
{
    // The image first: a build without the Windows program fails before the work.
    const QByteArray image = PatchProgramImage(target);
    // The payload is encoded before anything is written, so an encoding error leaves no output
    // file.
    const TPayload payload = BuildPatchPayload(original, modified, kinds, progress);
    TBytes stored;
    try {
        stored = TessPatch::EncodePayload(payload);
    } catch (const TessPatch::EPatchError &e) {
        throw EMulError(QString::fromStdString(e.what()));
    }
    WritePatchFile(out, image, stored);
    TPatchSummary summary;
    summary.Files = int(payload.Files.size());
    // Only entry-level ops count as entries; byte ranges, resizes and whole-file ops do not.
    for (const TOperation &op : payload.Operations)
        if (op.Kind == TOpKind::EntryStore || op.Kind == TOpKind::EntryClear || op.Kind == TOpKind::UopStore ||
            op.Kind == TOpKind::UopRemove)
            ++summary.Entries;
    // Bytes is the size of the encoded payload, without the program image or the trailer.
    summary.Bytes = qint64(stored.size());
    qCInfo(lcVerdata).noquote() << QStringLiteral("wrote patch %1 from %2 and %3: %4 files, %5 entries, %6 bytes of patch data")
                                       .arg(out, original, modified)
                                       .arg(summary.Files)
                                       .arg(summary.Entries)
                                       .arg(summary.Bytes);
    return summary;
}
