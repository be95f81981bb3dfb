// Demo clients for comparison tests, and edits of known kind made through the data library.
#include "CompareFixture.h"
#include "TestFiles.h"
#include "UDemoClient.h"
#include "UEntryBytes.h"
#include "UEntryTransaction.h"
#include "UMulProvider.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <memory>

using namespace TestFiles;
using namespace ClientCompare;

namespace CompareFixture {

// The five indexed kinds, each with the name it is reported by.
const TIndexedCase kIndexedCases[5] = {
    {TKind::Art, "art"}, {TKind::Gump, "gump"}, {TKind::Texture, "texture"}, {TKind::Sound, "sound"}, {TKind::Multi, "multi"},
};

namespace {

// A pair of `count` entries, entry i of (i % 5 + 1) records of `recordSize` bytes; every third unused.
void writePair(const QString &dir, const char *data, const char *index, int count, int recordSize, int salt)
{
    QByteArray bytes, records;
    for (int i = 0; i < count; ++i) {
        // Ids 2, 5, 8 and so on get unused records (offset and size -1).
        if (i % 3 == 2) {
            records += indexRecord(-1, -1, 0);
            continue;
        }
        QByteArray entry;
        // Entry i is (i % 5 + 1) × recordSize bytes of a pattern that depends on i, on r and on
        // salt. Id 4 therefore gets 5 × recordSize bytes, and the two pairs differ through their
        // salts.
        for (int r = 0; r < (i % 5 + 1) * recordSize; ++r)
            entry += char((i * 31 + r * 7 + salt) & 0xFF);
        // The extra field is i × 3, so it differs between entries; records point into the data in
        // id order.
        records += indexRecord(qint32(bytes.size()), qint32(entry.size()), i * 3);
        bytes += entry;
    }
    writeAll(dir + u'/' + QLatin1String(data), bytes);
    writeAll(dir + u'/' + QLatin1String(index), records);
}

QTemporaryDir &tempRoot()
{
    // A function-local static, made on first use and removed at program exit; both demo clients
    // live under it.
    static QTemporaryDir root;
    return root;
}

} // namespace

const QString &DemoClient()
{
    // Built once, on first call. Every caller shares this folder, so a change made in it is seen
    // by every later caller.
    static const QString dir = [] {
        const QString d = tempRoot().filePath(QStringLiteral("demo"));
        WriteDemoClient(d);
        // Two groups of animation data with counting bytes.
        QByteArray anim(2 * 548, '\0');
        for (int i = 0; i < anim.size(); ++i)
            anim[i] = char(i * 13 & 0xFF);
        writeAll(d + QStringLiteral("/animdata.mul"), anim);
        // 12 sound entries of 64-byte records and 12 multi entries of 12-byte records. The
        // different salts make their bytes differ.
        writePair(d, "sound.mul", "soundidx.mul", 12, 2 * 16 + 32, 1);
        writePair(d, "multi.mul", "multi.idx", 12, 12, 2);
        return d;
    }();
    return dir;
}

const QString &UopDemoClient()
{
    // Built once, like DemoClient, with the Uop option set.
    static const QString dir = [] {
        const QString d = tempRoot().filePath(QStringLiteral("demo-uop"));
        TDemoClientOptions options;
        options.Uop = true;
        WriteDemoClient(d, options);
        return d;
    }();
    return dir;
}

void CopyClient(const QString &from, const QString &to)
{
    // Only files directly under `from` are copied, not subfolders.
    QDir().mkpath(to);
    for (const QString &name : QDir(from).entryList(QDir::Files)) {
        // QFile::copy does not overwrite an existing file, so the old one is removed first. An
        // ASSERT failure in this helper only returns from the helper, not from the calling test.
        QFile::remove(to + u'/' + name);
        ASSERT_TRUE(QFile::copy(from + u'/' + name, to + u'/' + name));
    }
}

// A SHA-256 of every top-level file (hidden ones included), keyed by file name, for comparing
// folders before and after an edit.
QMap<QString, QByteArray> Hashes(const QString &dir)
{
    QMap<QString, QByteArray> out;
    for (const QString &name : QDir(dir).entryList(QDir::Files | QDir::Hidden))
        out.insert(name, QCryptographicHash::hash(readAll(dir + u'/' + name), QCryptographicHash::Sha256));
    return out;
}

namespace {

std::unique_ptr<TIndexedMulProvider> open(const QString &dir, TKind kind, bool readOnly)
{
    return OpenEntries(FindClientFiles(dir), kind, readOnly);
}

} // namespace

QByteArray EntryBytes(const QString &dir, TKind kind, int id, qint32 *extra)
{
    // Opened read-only; the provider is released when the function returns.
    auto p = open(dir, kind, true);
    const TGenericIndex record = p->ReadIndexEntry(id);
    // extra is reported even for an unused entry.
    if (extra)
        *extra = record.Extra;
    // Unused entries (negative offset or no size) yield empty bytes without reading the data file.
    if (record.Lookup < 0 || record.Size <= 0)
        return {};
    return EntryBytes::Read(*p->Data(), record, {p->Data()->name(), "entry", id});
}

bool EntryUsed(const QString &dir, TKind kind, int id)
{
    auto p = open(dir, kind, true);
    // Ids at or past the index's count are treated as unused rather than read.
    if (id >= p->IndexCount())
        return false;
    const TGenericIndex record = p->ReadIndexEntry(id);
    return record.Lookup >= 0 && record.Size > 0;
}

void EditInPlace(const QString &dir, TKind kind, int id)
{
    qint64 pos = 0;
    QString data;
    {
        auto p = open(dir, kind, true);
        const TGenericIndex record = p->ReadIndexEntry(id);
        ASSERT_GT(record.Size, 0);
        // The middle byte of the entry: offset 300 and size 64 give 332. The index is left as it
        // was.
        pos = record.Lookup + record.Size / 2;
        data = p->Data()->name();
    }
    FlipByte(data, pos);
}

void Store(const QString &dir, TKind kind, int id, const QByteArray &bytes, qint32 extra)
{
    auto p = open(dir, kind, false);
    // The Put has to be committed in a transaction to reach the files.
    TEntryTransaction t(*p);
    t.Put(id, bytes, extra);
    t.Commit();
}

void MakeUnused(const QString &dir, TKind kind, int id)
{
    // Storing empty bytes with extra 0 marks the id unused.
    Store(dir, kind, id, {}, 0);
}

void MoveUnchanged(const QString &dir, TKind kind, int id)
{
    qint32 extra = 0;
    // Rewrites a used entry with its own bytes and extra, so its content stays the same while it
    // goes through a transaction.
    const QByteArray bytes = EntryBytes(dir, kind, id, &extra);
    ASSERT_FALSE(bytes.isEmpty());
    Store(dir, kind, id, bytes, extra);
}

void Defragment(const QString &dir, TKind kind)
{
    open(dir, kind, false)->Defragment();
}

QList<int> UsedIds(const QString &dir, TKind kind, int from, int count)
{
    auto p = open(dir, kind, true);
    QList<int> out;
    // Scans upward from `from` and stops after `count` used ids or at the end of the index.
    for (int id = from; id < p->IndexCount() && out.size() < count; ++id) {
        const TGenericIndex r = p->ReadIndexEntry(id);
        if (r.Lookup >= 0 && r.Size > 0)
            out << id;
    }
    return out;
}

int FirstUnused(const QString &dir, TKind kind, int from)
{
    auto p = open(dir, kind, true);
    for (int id = from; id < p->IndexCount(); ++id) {
        const TGenericIndex r = p->ReadIndexEntry(id);
        if (r.Lookup < 0 || r.Size <= 0)
            return id;
    }
    // -1 means every id from `from` to the end is used.
    return -1;
}

void FlipByte(const QString &path, qint64 pos)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.seek(pos));
    char c = 0;
    ASSERT_EQ(f.read(&c, 1), 1);
    // XOR with a non-zero mask always changes the byte, and flipping it twice restores it.
    c = char(c ^ 0x5A);
    ASSERT_TRUE(f.seek(pos));
    ASSERT_EQ(f.write(&c, 1), 1);
}

const TKindDiff &DiffOf(const TResult &result, const QString &key)
{
    static const TKindDiff none;
    const TKindDiff *d = result.Find(key);
    // A missing kind is a non-fatal failure; the static empty diff lets callers keep going.
    EXPECT_NE(d, nullptr) << "not compared: " << key.toStdString();
    return d ? *d : none;
}

} // namespace CompareFixture
