// Importing many art, gump or texture pictures at once: from a folder or a list file, all or nothing.
#include "UMassImport.h"

#include "UArt.h"
#include "UArtProvider.h"
#include "UEntryTransaction.h"
#include "UGump.h"
#include "UMulError.h"
#include "UTexture.h"
#include "UUopProviders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QRegularExpression>
#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <unistd.h>

namespace MassImport {

namespace {

QString hexId(int id)
{
    // Uppercase hexadecimal with a "0x" prefix, e.g. 255 gives "0xFF".
    return QStringLiteral("0x") + QString::number(id, 16).toUpper();
}

// The label a problem of one item starts with: its file, and the list line.
QString itemLabel(const TItem &item)
{
    // Only items with a line number above 0 show it, giving the list line (counted from 1) the
    // item came from.
    if (item.Line > 0)
        return QStringLiteral("\"%1\" (line %2)").arg(item.Name).arg(item.Line);
    return QStringLiteral("\"%1\"").arg(item.Name);
}

// Decimal, 0x or $ hexadecimal, as the command line takes numbers; -1 otherwise.
qint64 parseId(const QString &text)
{
    // Text that does not start with a digit, "0x" or "$", or has characters left over, gives -1;
    // e.g. "0x1A" gives 26, "$ff" 255 and "12a" -1.
    bool ok = false;
    qint64 v = -1;
    if (text.startsWith(QStringLiteral("0x"), Qt::CaseInsensitive))
        v = text.mid(2).toLongLong(&ok, 16);
    else if (text.startsWith(u'$'))
        v = text.mid(1).toLongLong(&ok, 16);
    else if (!text.isEmpty() && text.at(0).isDigit())
        v = text.toLongLong(&ok, 10);
    return ok && v >= 0 ? v : -1;
}

void sortItems(TPlan &plan)
{
    // The sort is stable, so items with the same ID keep their input order and Check calls the
    // earlier one the first.
    std::stable_sort(plan.Items.begin(), plan.Items.end(), [](const TItem &a, const TItem &b) { return a.Id < b.Id; });
}

QImage readPicture(const QString &path, QString &why)
{
    QImageReader reader(path);
    QImage image = reader.read();
    if (image.isNull())
        why = reader.errorString();
    return image;
}

// The block a single import would store for `id` with `image`: the stored
// entry with its picture replaced (an art static keeps its header), or a new
// one when the stored entry is unused or cannot be read.
std::unique_ptr<TMulBlock> blockFor(TIndexedMulProvider &provider, TKind kind, int id, const QImage &image)
{
    std::unique_ptr<TMulBlock> block;
    try {
        // A stored entry that fails to read is replaced by a blank record with Lookup -1, so the
        // import still builds a fresh block for that ID.
        block.reset(provider.GetData(id, provider.ReadIndexEntry(id)));
    } catch (const EMulError &) {
        TGenericIndex none;
        none.Lookup = -1;
        block.reset(provider.GetData(id, none));
    }
    // The cast needs `kind` to match the type of block this provider returns.
    switch (kind) {
    case TKind::Art:
        static_cast<TArt &>(*block).Graphic = image;
        break;
    case TKind::Gump:
        static_cast<TGump &>(*block).Graphic = image;
        break;
    case TKind::Texture:
        static_cast<TTexture &>(*block).Graphic = image;
        break;
    }
    return block;
}

// A container cannot take many entries in one safe write, so the import
// goes into a complete copy beside it, which replaces it only when every
// entry is in and the copy is on disk: a failure or a kill leaves the old file.
void importIntoContainer(const QString &path, TKind kind, std::vector<std::pair<int, std::unique_ptr<TMulBlock>>> &blocks)
{
    const QFileInfo info(path);
    // The copy sits in the same folder under a hidden name, e.g. "art.uop" gets
    // ".art.uop.import-tmp", so the final rename stays on one file system.
    const QString temp = info.absoluteDir().filePath(QStringLiteral(".%1.import-tmp").arg(info.fileName()));
    // A copy left over from an earlier run is removed first, since QFile::copy does not overwrite
    // an existing file.
    QFile::remove(temp);
    if (!QFile::copy(path, temp)) {
        QFile::remove(temp);
        throw EMulError(QStringLiteral("%1: cannot copy the container for the import; nothing was changed").arg(path));
    }
    try {
        // The copy may keep a read-only mode from the original; owner write permission lets the
        // provider open it for writing.
        QFile::setPermissions(temp, QFile::permissions(temp) | QFile::WriteOwner);
        {
            // The provider lives only inside this scope, so it is gone before the file is synced
            // and renamed.
            std::unique_ptr<TIndexedMulProvider> copy;
            if (kind == TKind::Art)
                copy = std::make_unique<TUopArtProvider>(temp, false);
            else
                copy = std::make_unique<TUopGumpProvider>(temp, false);
            // Blocks are stored in plan order, which is ID order.
            for (auto &[id, block] : blocks)
                copy->SetBlock(id, block.get());
        }
        QFile synced(temp);
        // fsync puts the copy's data on disk before the rename, so the replaced file cannot turn
        // out shorter after a crash.
        if (!synced.open(QIODevice::ReadWrite) || ::fsync(synced.handle()) != 0)
            throw EMulError(QStringLiteral("%1: cannot write the imported container to disk; nothing was changed").arg(path));
        synced.close();
        // rename replaces the original in one step; when it fails, the original is left as it was.
        if (std::rename(QFile::encodeName(temp).constData(), QFile::encodeName(path).constData()) != 0)
            throw EMulError(QStringLiteral("%1: cannot replace the container by its imported copy; nothing was changed").arg(path));
    } catch (...) {
        // Any failure, including one from the provider, removes the copy and passes the error on.
        QFile::remove(temp);
        throw;
    }
}

QString containerPath(const TIndexedMulProvider &provider)
{
    // Only these two provider types count as containers; any other gives an empty path, and Import
    // then writes through the entry transaction.
    if (const auto *art = dynamic_cast<const TUopArtProvider *>(&provider))
        return art->ContainerPath();
    if (const auto *gump = dynamic_cast<const TUopGumpProvider *>(&provider))
        return gump->ContainerPath();
    return {};
}

} // namespace

bool TPlan::HasProblems() const
{
    // Problems of the plan itself, such as bad list lines, count as well as any item's problem.
    return !Problems.isEmpty() || std::any_of(Items.begin(), Items.end(), [](const TItem &i) { return !i.Problem.isEmpty(); });
}

QString TPlan::FirstProblem() const
{
    // Problems of the plan come first; otherwise the first item with a problem is named with its
    // label.
    if (!Problems.isEmpty())
        return Problems.first();
    for (const TItem &i : Items)
        if (!i.Problem.isEmpty())
            return QStringLiteral("%1: %2").arg(itemLabel(i), i.Problem);
    return {};
}

int IdFromFileName(const QString &fileName, TKind kind)
{
    // An optional letters-and-dash prefix, then a decimal or 0x hexadecimal number, then .png or
    // .bmp, in any case; e.g. "0x1F4.png" gives 500 and "12.BMP" gives 12.
    static const QRegularExpression pattern(QStringLiteral("^(?:([a-z]+)-)?(0x[0-9a-f]+|[0-9]+)\\.(?:png|bmp)$"),
                                            QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = pattern.match(fileName);
    if (!m.hasMatch())
        return -1;
    // A prefix must equal the kind's name, so pictures of another kind in the same folder are not
    // taken.
    if (m.capturedLength(1) > 0 && m.captured(1).compare(PictureExport::KindName(kind), Qt::CaseInsensitive) != 0)
        return -1;
    const qint64 id = parseId(m.captured(2));
    // IDs above 0x7FFFFFFF are refused, since they do not fit an int.
    return id >= 0 && id <= 0x7FFFFFFF ? int(id) : -1;
}

TPlan PlanFolder(const QString &folder, TKind kind, int from, int to)
{
    const QDir dir(folder);
    if (!dir.exists())
        throw EMulError(QStringLiteral("Cannot read folder \"%1\": it does not exist").arg(QDir::toNativeSeparators(folder)));
    TPlan plan;
    plan.Kind = kind;
    for (const QString &name : dir.entryList(QDir::Files, QDir::Name)) {
        const int id = IdFromFileName(name, kind);
        if (id < 0) {
            // Names that do not match are listed as skipped; matching IDs outside from..to (both
            // ends included) are dropped without a note.
            plan.Skipped << name;
            continue;
        }
        if (id < from || id > to)
            continue;
        TItem item;
        item.Id = id;
        item.Path = dir.filePath(name);
        item.Name = name;
        plan.Items << item;
    }
    sortItems(plan);
    return plan;
}

TPlan PlanList(const QString &listPath, TKind kind)
{
    QFile file(listPath);
    if (!file.open(QIODevice::ReadOnly))
        throw EMulError(QStringLiteral("Cannot read list \"%1\": %2").arg(QDir::toNativeSeparators(listPath), file.errorString()));
    const QDir base = QFileInfo(listPath).absoluteDir();
    // A "#" starts a comment only at the start of a line or after whitespace, so "pic#1.png" keeps
    // its "#".
    static const QRegularExpression comment(QStringLiteral("(^|\\s)#"));
    TPlan plan;
    plan.Kind = kind;
    int lineNumber = 0;
    while (!file.atEnd()) {
        ++lineNumber;
        QString line = QString::fromUtf8(file.readLine());
        const QRegularExpressionMatch c = comment.match(line);
        if (c.hasMatch())
            line.truncate(c.capturedStart());
        line = line.trimmed();
        if (line.isEmpty())
            continue;
        // The first whitespace ends the ID, and the rest may hold spaces; e.g. "0x10 my pic.png"
        // gives ID 16 and picture "my pic.png".
        const qsizetype gap = line.indexOf(QRegularExpression(QStringLiteral("\\s")));
        const QString idText = gap < 0 ? line : line.left(gap);
        const QString picture = gap < 0 ? QString() : line.mid(gap).trimmed();
        const qint64 id = parseId(idText);
        // A bad line becomes a problem of the plan, not an item, and reading goes on, so every bad
        // line is reported.
        if (id < 0 || id > 0x7FFFFFFF || picture.isEmpty()) {
            plan.Problems << QStringLiteral("%1 (line %2): expected \"ID PICTURE\", not \"%3\"")
                                 .arg(QDir::toNativeSeparators(listPath))
                                 .arg(lineNumber)
                                 .arg(line);
            continue;
        }
        TItem item;
        item.Id = int(id);
        item.Name = picture;
        // Relative picture paths are taken from the list's folder, not the working folder.
        item.Path = QDir::isAbsolutePath(picture) ? picture : base.filePath(picture);
        item.Line = lineNumber;
        plan.Items << item;
    }
    sortItems(plan);
    return plan;
}

QString SizeProblem(TKind kind, int id, const QSize &size)
{
    // Land art (IDs below StaticBase) has one fixed square size; only static art may vary.
    if (kind == TKind::Art && id < TArt::StaticBase && size != QSize(TArt::LandSize, TArt::LandSize))
        return QStringLiteral("Land art must be 44x44 in size!");
    if (kind == TKind::Texture && size != QSize(64, 64) && size != QSize(128, 128))
        return QStringLiteral("Textures must either be 128x128 or 64x64 in size!");
    // Static art and gumps store their size in 16 bits.
    if (size.width() > 0x7FFF || size.height() > 0x7FFF)
        return QStringLiteral("%1x%2 is larger than an entry can hold").arg(size.width()).arg(size.height());
    return {};
}

void Check(TPlan &plan, TIndexedMulProvider &provider)
{
    const int limit = IdLimit(provider);
    // first maps each ID to its earliest item, which the stable sort puts first.
    std::map<int, int> first; // ID -> index of its first item
    for (int i = 0; i < plan.Items.size(); ++i) {
        TItem &item = plan.Items[i];
        // Problems are cleared first, so Check can run again on the same plan.
        item.Problem.clear();
        if (item.Id >= limit) {
            item.Problem = QStringLiteral("ID %1 is outside the file's range (0 to %2)").arg(hexId(item.Id), hexId(limit - 1));
            continue;
        }
        // Replaces tells whether the ID already holds an entry that the import overwrites.
        item.Replaces = provider.Exists(item.Id);
        const auto [at, isNew] = first.emplace(item.Id, i);
        if (!isNew) {
            const QString other = plan.Items[at->second].Name;
            item.Problem = QStringLiteral("two pictures for ID %1: \"%2\" and \"%3\"").arg(hexId(item.Id), other, item.Name);
            // Both items of a duplicate get the problem; the first keeps its own problem if it
            // already has one, e.g. when a third picture for the ID comes along.
            if (plan.Items[at->second].Problem.isEmpty())
                plan.Items[at->second].Problem = item.Problem;
            continue;
        }
        QImageReader reader(item.Path);
        // QImageReader reads only the header here, so the check stays quick; the pixels are read
        // at import.
        item.Size = reader.size();
        if (!reader.canRead() || !item.Size.isValid()) {
            item.Problem = QStringLiteral("Cannot read picture \"%1\": %2")
                               .arg(QDir::toNativeSeparators(item.Path),
                                    QFileInfo::exists(item.Path) ? reader.errorString() : QStringLiteral("the file does not exist"));
            continue;
        }
        // An empty result means the item has no problem.
        item.Problem = SizeProblem(plan.Kind, item.Id, item.Size);
    }
}

TResult Import(const TPlan &plan, TIndexedMulProvider &provider, const TProgress &progress, bool write)
{
    // Import needs a plan that Check has passed; any problem stops it before anything is read or
    // written.
    if (plan.HasProblems())
        throw EMulError(plan.FirstProblem());
    // With `write` false the whole import still runs, reading and encoding every picture, but
    // nothing is stored.
    if (write && provider.ReadOnly())
        throw EMulError(QStringLiteral("%1: the file is open read-only; nothing was changed").arg(provider.Index()->name()));
    TResult result;
    const QString container = containerPath(provider);
    TEntryTransaction transaction(provider);
    std::vector<std::pair<int, std::unique_ptr<TMulBlock>>> blocks;
    const int total = int(plan.Items.size());
    for (int i = 0; i < total; ++i) {
        const TItem &item = plan.Items[i];
        QString why;
        // The full read can still fail after Check passed the header alone.
        const QImage image = readPicture(item.Path, why);
        if (image.isNull())
            throw EMulError(QStringLiteral("%1: Cannot read picture \"%2\": %3; nothing was imported")
                                .arg(itemLabel(item), QDir::toNativeSeparators(item.Path), why));
        // The header may have promised another size than the pixels hold.
        const QString problem = SizeProblem(plan.Kind, item.Id, image.size());
        if (!problem.isEmpty())
            throw EMulError(QStringLiteral("%1: %2; nothing was imported").arg(itemLabel(item), problem));
        std::unique_ptr<TMulBlock> block = blockFor(provider, plan.Kind, item.Id, image);
        // Encoding is where a picture the format cannot hold fails.
        TMemoryStream bytes;
        try {
            // Encoding into memory brings out any picture the format cannot hold before any file
            // is changed, and gives the bytes the transaction stores.
            block->Write(bytes);
        } catch (const EMulError &e) {
            throw EMulError(QStringLiteral("%1: %2; nothing was imported").arg(itemLabel(item), e.message()));
        }
        if (container.isEmpty()) {
            // The provider works out Extra from the block, with the stored Extra as its fallback;
            // for gumps it is the packed picture size.
            const qint32 extra = provider.GetExtra(item.Id, block.get(), provider.ReadIndexEntry(item.Id).Extra);
            transaction.Put(item.Id, bytes.bytes(), extra);
        } else {
            blocks.emplace_back(item.Id, std::move(block));
        }
        // `progress` gets (done, total); returning false stops the import here, before Commit or
        // the container copy.
        if (progress && !progress(i + 1, total)) {
            result.Cancelled = true;
            return result;
        }
    }
    // Container files get their entries through the copy; other files commit the transaction; with
    // `write` false neither happens.
    if (write && container.isEmpty())
        transaction.Commit();
    else if (write)
        importIntoContainer(container, plan.Kind, blocks);
    // Every item of the plan counts as imported.
    result.Imported = total;
    return result;
}

bool IsContainer(const TIndexedMulProvider &provider)
{
    return !containerPath(provider).isEmpty();
}

int IdLimit(TIndexedMulProvider &provider)
{
    // EntryLimit is 64-bit; the limit is capped at the largest int so IDs stay ints.
    return int(std::min<qint64>(provider.EntryLimit(), 0x7FFFFFFF));
}

QList<int> FreeIds(TIndexedMulProvider &provider, int from, int count)
{
    QList<int> out;
    const int limit = IdLimit(provider);
    // Records past the end of a short index read as used but are free.
    const int indexed = provider.IndexCount();
    // A negative `from` starts at 0; e.g. from 10 and count 3, with 12 index records where 10 is
    // used and 11 is free, gives 11, 12 and 13.
    for (int id = std::max(from, 0); id < limit && out.size() < count; ++id)
        if (id >= indexed || !provider.Exists(id))
            out << id;
    return out;
}

} // namespace MassImport
