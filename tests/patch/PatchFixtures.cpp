// Client folders for the patch tests.
#include "PatchFixtures.h"

#include "TestFiles.h"
#include "UClientCompare.h"
#include "URawProvider.h"
#include "UUopProviders.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace PatchFixtures {

// The path is built from the UTF-16 form of the QString, so folder names outside ASCII reach
// std::filesystem unchanged.
std::filesystem::path fsPath(const QString &path)
{
    return std::filesystem::path(path.toStdU16String());
}

QMap<QString, QByteArray> snapshot(const QString &dir)
{
    QMap<QString, QByteArray> files;
    // Only regular files, hidden ones included, are listed and keyed by bare name, so files in
    // subfolders are left out. Two snapshots compare equal exactly when they hold the same names
    // with the same bytes.
    for (const QString &name : QDir(dir).entryList(QDir::Files | QDir::Hidden))
        files.insert(name, TestFiles::readAll(QDir(dir).filePath(name)));
    return files;
}

void copyFolder(const QString &from, const QString &to)
{
    // mkpath also creates missing parents. QFile::copy does not overwrite, so a name already
    // present in `to` fails the assertion. A fatal assertion here returns only from copyFolder,
    // and the calling test goes on.
    QDir().mkpath(to);
    for (const QString &name : QDir(from).entryList(QDir::Files | QDir::Hidden))
        ASSERT_TRUE(QFile::copy(QDir(from).filePath(name), QDir(to).filePath(name))) << name.toStdString();
}

void storeEntry(const QString &index, const QString &data, int id, const QByteArray &bytes, qint32 extra)
{
    TRawIndexedProvider p(data, false, index);
    // The override is set before SetBlock so that the record written for `id` carries `extra`.
    p.ExtraOverride = extra;
    TRawBlock block(bytes);
    p.SetBlock(id, &block);
}

void clearEntry(const QString &index, const QString &data, int id)
{
    TRawIndexedProvider p(data, false, index);
    // A default-constructed, empty block is what SetBlock receives for a clear.
    TRawBlock block;
    p.SetBlock(id, &block);
}

void storeContainerEntry(const QString &container, bool gump, int id, const QByteArray &bytes, qint32 extra)
{
    TUopIndexStore store(container, gump ? TUopKind::Gump : TUopKind::Art, false);
    // The provider reads and writes through the store's data and index views, so containers go
    // through the same SetBlock path as plain index/data pairs. Locals are destroyed in reverse
    // order, so `store` outlives the provider.
    TRawIndexedProvider p(store.DataView(), false, store.IndexView());
    p.ExtraOverride = extra;
    TRawBlock block(bytes);
    p.SetBlock(id, &block);
}

void clearContainerEntry(const QString &container, bool gump, int id)
{
    TUopIndexStore store(container, gump ? TUopKind::Gump : TUopKind::Art, false);
    TRawIndexedProvider p(store.DataView(), false, store.IndexView());
    TRawBlock block;
    p.SetBlock(id, &block);
}

void patchBytes(const QString &path, qint64 offset, const QByteArray &bytes)
{
    QByteArray all = TestFiles::readAll(path);
    // The file is padded with zero bytes when the write runs past its end. For example, a 100-byte
    // file with offset 95 and 10 bytes is grown to 105, and bytes 95 to 104 are replaced. An
    // offset equal to the size appends.
    if (all.size() < offset + bytes.size())
        all.resize(offset + bytes.size(), '\0');
    all.replace(offset, bytes.size(), bytes);
    TestFiles::writeAll(path, all);
}

QByteArray pattern(int n, int seed)
{
    QByteArray b(n, '\0');
    for (int i = 0; i < n; ++i)
        b[i] = char((seed * 31 + i * 7) & 0xFF);
    return b;
}

QString remainingDifferences(const QString &a, const QString &b)
{
    const ClientCompare::TResult r = ClientCompare::Compare(a, b);
    QStringList out;
    // Only kinds that have a difference are listed, and every problem follows them, so an empty
    // string means the comparison found nothing.
    for (const ClientCompare::TKindDiff &k : r.Kinds)
        if (!k.IsEmpty())
            out << QStringLiteral("%1: %2 changed, %3 added, %4 removed, %5 map blocks, %6 statics blocks")
                       .arg(k.Key)
                       .arg(k.Changed.size())
                       .arg(k.Added.size())
                       .arg(k.Removed.size())
                       .arg(k.MapBlocks.size())
                       .arg(k.StaticsBlocks.size());
    for (const ClientCompare::TProblem &p : r.Problems)
        out << QStringLiteral("problem %1 %2: %3").arg(p.Key, p.File, p.Message);
    return out.join(QStringLiteral("; "));
}

} // namespace PatchFixtures
