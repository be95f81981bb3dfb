// Importing folders and lists of pictures: the same entries as single imports, problems found first, all or nothing.
#include "TestFiles.h"
#include "UArt.h"
#include "UArtProvider.h"
#include "UDemoClient.h"
#include "UGump.h"
#include "UGumpProvider.h"
#include "UMassImport.h"
#include "UMulError.h"
#include "URawProvider.h"
#include "UTexmapProvider.h"
#include "UTexture.h"
#include "UUopProviders.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QPainter>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

using namespace TestFiles;
using MassImport::TKind;

namespace {

// Fixed pictures; `seed` varies the drawing so each ID gets its own.
QImage picture(int width, int height, int seed)
{
    // A black picture with an ellipse and a rectangle whose colours depend on seed, so pictures
    // made for different IDs differ.
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::black);
    QPainter painter(&image);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgb(40 + seed * 37 % 200, 90 + seed * 11 % 150, 200 - seed * 7 % 150));
    painter.drawEllipse(QRect(2 + seed % 5, 1, width - 6, height - 3));
    painter.setBrush(QColor::fromRgb(250, 250, 10 + seed * 3 % 200));
    painter.drawRect(width / 3, height / 4, width / 4, height / 3);
    return image;
}

void save(const QImage &image, const QString &path)
{
    // The format by name: some tests give pictures names no reader would guess from.
    ASSERT_TRUE(image.save(path, path.contains(QStringLiteral(".bmp"), Qt::CaseInsensitive) ? "BMP" : "PNG")) << path.toStdString();
}

// Copies every file of a client directory.
void copyClient(const QString &from, const QString &to)
{
    QDir().mkpath(to);
    for (const QString &name : QDir(from).entryList(QDir::Files)) {
        // QFile::copy does not overwrite an existing file, so each target is removed first.
        QFile::remove(to + u'/' + name);
        ASSERT_TRUE(QFile::copy(from + u'/' + name, to + u'/' + name));
    }
}

QMap<QString, QByteArray> hashes(const QString &dir)
{
    QMap<QString, QByteArray> out;
    // Hidden files count too, so a leftover temporary file changes the result as surely as a
    // changed byte.
    for (const QString &name : QDir(dir).entryList(QDir::Files | QDir::Hidden))
        out.insert(name, QCryptographicHash::hash(readAll(dir + u'/' + name), QCryptographicHash::Sha256));
    return out;
}

struct TKindFiles
{
    TKind Kind;
    const char *Data;
    const char *Index;
};
const TKindFiles kArtFiles{TKind::Art, "art.mul", "artidx.mul"};
const TKindFiles kGumpFiles{TKind::Gump, "gumpart.mul", "gumpidx.mul"};
const TKindFiles kTextureFiles{TKind::Texture, "texmaps.mul", "texidx.mul"};

// For a client written with Uop set, the tests below expect the art and gump providers to be
// container-backed. Textures fall through the switch to a texmap provider.
std::unique_ptr<TIndexedMulProvider> open(const QString &dir, const TKindFiles &k, bool readOnly = false)
{
    const QString data = dir + u'/' + QLatin1String(k.Data);
    const QString index = dir + u'/' + QLatin1String(k.Index);
    switch (k.Kind) {
    case TKind::Art:
        return OpenArtFiles(data, index, readOnly);
    case TKind::Gump:
        return OpenGumpFiles(data, index, readOnly);
    case TKind::Texture:
        break;
    }
    return std::make_unique<TTexmapProvider>(data, readOnly, index);
}

// What a single import does: the stored entry with its picture replaced.
void importOne(TIndexedMulProvider &p, TKind kind, int id, const QImage &image)
{
    // Follows the steps of a single import: read the stored entry, replace its picture by kind,
    // and store it back under the same ID.
    std::unique_ptr<TMulBlock> block(p.GetBlock(id));
    block->ClearEvents();
    if (kind == TKind::Art)
        static_cast<TArt &>(*block).Graphic = image;
    else if (kind == TKind::Gump)
        static_cast<TGump &>(*block).Graphic = image;
    else
        static_cast<TTexture &>(*block).Graphic = image;
    p.SetBlock(id, block.get());
}

// Every used entry of a pair: its bytes and Extra, wherever it lies.
QMap<int, QByteArray> entries(const QString &dir, const TKindFiles &k)
{
    QMap<int, QByteArray> out;
    TRawIndexedProvider p(dir + u'/' + QLatin1String(k.Data), true, dir + u'/' + QLatin1String(k.Index));
    for (int id = 0; id < p.IndexCount(); ++id) {
        const TGenericIndex e = p.ReadIndexEntry(id);
        if (e.Lookup == -1)
            continue;
        std::unique_ptr<TMulBlock> b(p.GetBlock(id));
        b->ClearEvents();
        // Each value is the raw entry bytes followed by Extra as four bytes. Two clients compare
        // equal when contents and size fields match, even if entries sit at other offsets in the
        // data file.
        out.insert(id, static_cast<TRawBlock *>(b.get())->Bytes + le32(e.Extra));
    }
    return out;
}

struct MassImportTest : ::testing::Test
{
    static QTemporaryDir *demo;
    static QTemporaryDir *uopDemo;
    QTemporaryDir work;

    // Both demo clients are written once for the whole suite. Each test copies them into its own
    // work directory, so changing files never touches the shared ones.
    static void SetUpTestSuite()
    {
        demo = new QTemporaryDir;
        WriteDemoClient(demo->path());
        uopDemo = new QTemporaryDir;
        TDemoClientOptions uop;
        uop.Uop = true;
        WriteDemoClient(uopDemo->path(), uop);
    }
    // Deleting the QTemporaryDir objects removes both directories.
    static void TearDownTestSuite()
    {
        delete demo;
        delete uopDemo;
    }
    QString client(const QString &name, bool uop = false)
    {
        const QString dir = work.filePath(name);
        copyClient((uop ? uopDemo : demo)->path(), dir);
        return dir;
    }
};
QTemporaryDir *MassImportTest::demo = nullptr;
QTemporaryDir *MassImportTest::uopDemo = nullptr;

} // namespace

TEST_F(MassImportTest, FolderAndListGiveTheEntriesOfSingleImports)
{
    struct TPic
    {
        int Id;
        const char *FileName; // in the folder
        int Width;
        int Height;
    };
    struct TCase
    {
        const char *What;
        TKindFiles Files;
        bool Uop;
        QList<TPic> Pics;
    };
    // Replacing used entries and adding new ones, past the index end too.
    const QList<TPic> art = {{3, "3.png", 44, 44},
                             {0x4000, "art-0x4000.png", 30, 50},
                             {0x4002, "0x4002.bmp", 64, 20},
                             {0x7001, "ART-0X7001.PNG", 44, 90},
                             {0x13FFF, "81919.png", 12, 12}};
    const TCase cases[] = {
        {"art", kArtFiles, false, art},
        {"gumps", kGumpFiles, false, {{0, "gump-0x0000.png", 100, 60}, {5, "0x5.bmp", 33, 17}, {0x900, "2304.png", 7, 70}}},
        {"textures", kTextureFiles, false, {{1, "texture-0x0001.png", 64, 64}, {0x800, "0x800.png", 128, 128}}},
        {"art in a container", kArtFiles, true, art},
        {"gumps in a container", kGumpFiles, true, {{0, "gump-0x0000.png", 100, 60}, {0x9000, "0x9000.png", 40, 40}}},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.What);
        const QString name = QString::fromLatin1(c.What).replace(u' ', u'_');
        const QString folder = work.filePath(name + QStringLiteral("-pictures"));
        // The subfolder is neither an item nor in Skipped, so the folder plan does not look inside
        // it.
        QDir().mkpath(folder + QStringLiteral("/sub dir"));
        QByteArray list = "# pictures for the shard\n\n";
        for (int i = 0; i < c.Pics.size(); ++i) {
            const TPic &p = c.Pics[i];
            save(picture(p.Width, p.Height, i + p.Id), folder + u'/' + QLatin1String(p.FileName));
            // The list names the same files from another folder, with a comment behind.
            list += QByteArray::number(p.Id, 16).prepend("0x") + "  ../" + name.toUtf8() + "-pictures/" + p.FileName + "  # no. " +
                    QByteArray::number(i) + "\n";
        }
        writeAll(folder + QStringLiteral("/notes.txt"), "not a picture");
        QDir().mkpath(work.filePath(QStringLiteral("lists")));
        writeAll(work.filePath(QStringLiteral("lists/") + name + QStringLiteral(".txt")), list);

        const QString byFolder = client(name + QStringLiteral("-folder"), c.Uop);
        const QString byList = client(name + QStringLiteral("-list"), c.Uop);
        // Three copies of the same client: one per folder import, one per list import and one for
        // picture-by-picture imports.
        const QString single = client(name + QStringLiteral("-single"), c.Uop);
        {
            auto p = open(byFolder, c.Files);
            MassImport::TPlan plan = MassImport::PlanFolder(folder, c.Files.Kind);
            EXPECT_EQ(plan.Skipped, QStringList{QStringLiteral("notes.txt")});
            ASSERT_EQ(plan.Items.size(), c.Pics.size());
            // Check fills in each item's Problem, and Import runs only when none is set.
            MassImport::Check(plan, *p);
            ASSERT_FALSE(plan.HasProblems()) << plan.FirstProblem().toStdString();
            EXPECT_EQ(MassImport::Import(plan, *p).Imported, c.Pics.size());
        }
        {
            auto p = open(byList, c.Files);
            MassImport::TPlan plan =
                MassImport::PlanList(work.filePath(QStringLiteral("lists/") + name + QStringLiteral(".txt")), c.Files.Kind);
            MassImport::Check(plan, *p);
            ASSERT_FALSE(plan.HasProblems()) << plan.FirstProblem().toStdString();
            EXPECT_EQ(plan.Items.first().Line, 3);
            EXPECT_EQ(MassImport::Import(plan, *p).Imported, c.Pics.size());
        }
        {
            auto p = open(single, c.Files);
            for (const TPic &pic : c.Pics)
                importOne(*p, c.Files.Kind, pic.Id, QImage(folder + u'/' + QLatin1String(pic.FileName)));
        }
        if (!c.Uop) {
            // For a plain file pair, the raw entries of all three clients must agree byte for
            // byte.
            const auto expected = entries(single, c.Files);
            EXPECT_EQ(entries(byFolder, c.Files), expected);
            EXPECT_EQ(entries(byList, c.Files), expected);
            continue;
        }
        // A container: compare what the providers read back, entry by entry.
        auto expected = open(single, c.Files, true);
        for (const QString &dir : {byFolder, byList}) {
            auto p = open(dir, c.Files, true);
            ASSERT_TRUE(MassImport::IsContainer(*p));
            // Existence must agree for every ID in the art range. Pictures are compared only for
            // the imported IDs and for every 97th existing ID as a sample.
            for (int id = 0; id < 0x14000; ++id) {
                ASSERT_EQ(p->Exists(id), expected->Exists(id)) << id;
                if (!p->Exists(id) ||
                    (id % 97 != 0 && !std::any_of(c.Pics.begin(), c.Pics.end(), [&](const TPic &x) { return x.Id == id; })))
                    continue;
                std::unique_ptr<TMulBlock> a(p->GetBlock(id)), b(expected->GetBlock(id));
                a->ClearEvents();
                b->ClearEvents();
                EXPECT_EQ(*PictureExport::GraphicOf(a.get()), *PictureExport::GraphicOf(b.get())) << id;
            }
        }
        // No copy is left beside the container.
        EXPECT_TRUE(QDir(byFolder).entryList({QStringLiteral("*import-tmp*")}, QDir::Files | QDir::Hidden).isEmpty());
    }
}

TEST_F(MassImportTest, CheckNamesEveryProblemAndSkipsNamesWithoutAnId)
{
    struct TCase
    {
        const char *What;
        TKindFiles Files;
        const char *FileName;
        QByteArray Bytes; // empty: a picture of the size below
        QSize Size;
        const char *Problem;
    };
    const QByteArray notAPicture = "this is text";
    // Art IDs below 0x4000 must be 44 x 44; textures may only be 64 or 128 square. The art range
    // ends at 0x13FFF and the texture range at 0xFFF, so 4096 is just past it.
    const TCase cases[] = {
        {"land art of the wrong size", kArtFiles, "0x10.png", {}, {44, 43}, "Land art must be 44x44 in size!"},
        {"texture of the wrong size", kTextureFiles, "0x10.png", {}, {64, 128}, "Textures must either be 128x128 or 64x64 in size!"},
        {"unreadable file", kGumpFiles, "0x10.png", notAPicture, {}, "Cannot read picture"},
        {"art ID outside the file", kArtFiles, "0x14000.png", {}, {20, 20}, "ID 0x14000 is outside the file's range (0 to 0x13FFF)"},
        {"texture ID outside the file", kTextureFiles, "4096.png", {}, {64, 64}, "outside the file's range (0 to 0xFFF)"},
    };
    const QString dir = client(QStringLiteral("checked"));
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.What);
        QTemporaryDir folder;
        if (c.Bytes.isEmpty())
            save(picture(c.Size.width(), c.Size.height(), 1), folder.filePath(QLatin1String(c.FileName)));
        else
            writeAll(folder.filePath(QLatin1String(c.FileName)), c.Bytes);
        // A good one beside it.
        save(picture(64, 64, 2), folder.filePath(c.Files.Kind == TKind::Art ? QStringLiteral("0x4020.png") : QStringLiteral("0x20.png")));
        auto p = open(dir, c.Files);
        MassImport::TPlan plan = MassImport::PlanFolder(folder.path(), c.Files.Kind);
        MassImport::Check(plan, *p);
        ASSERT_EQ(plan.Items.size(), 2);
        // The order of items is not fixed, so the bad one is found by its name.
        const bool badFirst = plan.Items[0].Name == QLatin1String(c.FileName);
        const MassImport::TItem &badItem = plan.Items[badFirst ? 0 : 1];
        EXPECT_TRUE(plan.Items[badFirst ? 1 : 0].Problem.isEmpty());
        EXPECT_TRUE(badItem.Problem.contains(QLatin1String(c.Problem))) << badItem.Problem.toStdString();
        EXPECT_TRUE(plan.FirstProblem().contains(QLatin1String(c.FileName)));
        // One item with a problem is enough for Import to refuse the whole plan.
        EXPECT_THROW(MassImport::Import(plan, *p), EMulError);
    }

    // Two pictures for one ID: both are marked. Other kinds' names and names
    // without an ID are skipped, not problems.
    QTemporaryDir folder;
    // "16389.bmp" is ID 0x4005 in decimal, so it clashes with "art-0x4005.png". The other names
    // have another kind's prefix, no ID, or an extension the plan does not take.
    for (const char *n : {"art-0x4005.png", "16389.bmp", "gump-0x4006.png", "reagent.png", "0x4007.jpg", "0x4008.png.bak"})
        save(picture(20, 20, 3), folder.filePath(QLatin1String(n)));
    auto p = open(dir, kArtFiles);
    MassImport::TPlan plan = MassImport::PlanFolder(folder.path(), TKind::Art);
    EXPECT_EQ(plan.Skipped, (QStringList{QStringLiteral("0x4007.jpg"), QStringLiteral("0x4008.png.bak"), QStringLiteral("gump-0x4006.png"),
                                         QStringLiteral("reagent.png")}));
    MassImport::Check(plan, *p);
    ASSERT_EQ(plan.Items.size(), 2);
    for (const MassImport::TItem &item : plan.Items)
        EXPECT_TRUE(item.Problem.contains(QStringLiteral("two pictures for ID 0x4005"))) << item.Problem.toStdString();

    // A list: a line without an ID or picture, a missing file.
    writeAll(folder.filePath(QStringLiteral("list.txt")), "0x4009 missing.png\nreagent.png\n0x400A\n# 0x400B x.png\n");
    plan = MassImport::PlanList(folder.filePath(QStringLiteral("list.txt")), TKind::Art);
    ASSERT_EQ(plan.Problems.size(), 2);
    EXPECT_TRUE(plan.Problems[0].contains(QStringLiteral("(line 2): expected \"ID PICTURE\", not \"reagent.png\"")))
        << plan.Problems[0].toStdString();
    EXPECT_TRUE(plan.Problems[1].contains(QStringLiteral("(line 3)")));
    MassImport::Check(plan, *p);
    // Lines with problems are not items; only the line with the missing file is.
    ASSERT_EQ(plan.Items.size(), 1);
    EXPECT_TRUE(plan.Items[0].Problem.contains(QStringLiteral("the file does not exist")));
    // A missing list or folder is an error straight away, not a problem entry.
    EXPECT_THROW(MassImport::PlanList(folder.filePath(QStringLiteral("none.txt")), TKind::Art), EMulError);
    EXPECT_THROW(MassImport::PlanFolder(folder.filePath(QStringLiteral("none")), TKind::Art), EMulError);
}

TEST_F(MassImportTest, ABadPictureFoundWhileImportingLeavesEveryFileAsBefore)
{
    // The third picture's header is sound (so the check passes) but its
    // pixels are cut off: found only when it is decoded.
    QTemporaryDir folder;
    for (int i = 0; i < 5; ++i)
        save(picture(40 + i, 30, i), folder.filePath(QStringLiteral("0x%1.png").arg(0x4000 + i * 3, 0, 16)));
    const QString bad = folder.filePath(QStringLiteral("0x4006.png"));
    const QByteArray whole = readAll(bad);
    // Dropping the last 40 bytes keeps the header, so the size check still passes.
    const QByteArray cut = whole.left(whole.size() - 40);
    writeAll(bad, cut);
    for (bool uop : {false, true}) {
        SCOPED_TRACE(uop ? "container" : "pair");
        const QString dir = client(uop ? QStringLiteral("bad-uop") : QStringLiteral("bad"), uop);
        const auto before = hashes(dir);
        auto p = open(dir, kArtFiles);
        MassImport::TPlan plan = MassImport::PlanFolder(folder.path(), TKind::Art);
        MassImport::Check(plan, *p);
        ASSERT_FALSE(plan.HasProblems()) << plan.FirstProblem().toStdString();
        try {
            MassImport::Import(plan, *p);
            ADD_FAILURE() << "the import went through";
        } catch (const EMulError &e) {
            EXPECT_TRUE(e.message().contains(QStringLiteral("0x4006.png"))) << e.message().toStdString();
        }
        // Both the file pair and the container must be unchanged, down to every file's hash and
        // the set of names.
        EXPECT_EQ(hashes(dir), before);

        // Cancelling half-way writes nothing either.
        writeAll(bad, whole);
        MassImport::Check(plan, *p);
        // The callback returns false once three pictures are done, which cancels the import. No
        // entry is kept and no file is written.
        const MassImport::TResult r = MassImport::Import(plan, *p, [](int done, int) { return done < 3; });
        EXPECT_TRUE(r.Cancelled);
        EXPECT_EQ(r.Imported, 0);
        EXPECT_EQ(hashes(dir), before);
        // The picture is cut again so the container run of the loop meets the same bad file.
        writeAll(bad, cut);
    }
}

TEST_F(MassImportTest, ExportedPicturesImportBackAsTheSameEntries)
{
    for (const TKindFiles &k : {kArtFiles, kGumpFiles, kTextureFiles}) {
        SCOPED_TRACE(PictureExport::KindName(k.Kind).toStdString());
        const QString source = client(QStringLiteral("source-") + PictureExport::KindName(k.Kind));
        QTemporaryDir folder;
        {
            auto p = open(source, k, true);
            PictureExport::TExporter exporter(*p, k.Kind);
            // All used IDs are exported, and more than ten must come out for the comparison to
            // mean anything.
            ASSERT_GT(exporter.Export(exporter.UsedIds(0, 0x7FFFFFFF), folder.path(), QStringLiteral("png")), 10);
        }
        // A fresh copy with every entry of the kind cleared.
        const QString target = client(QStringLiteral("target-") + PictureExport::KindName(k.Kind));
        writeAll(target + u'/' + QLatin1String(k.Data), QByteArray());
        // An index of the same length filled with 0xFF bytes, so every record reads lookup -1,
        // while the data file is empty.
        writeAll(target + u'/' + QLatin1String(k.Index), QByteArray(readAll(source + u'/' + QLatin1String(k.Index)).size(), '\xFF'));
        {
            auto p = open(target, k);
            MassImport::TPlan plan = MassImport::PlanFolder(folder.path(), k.Kind);
            MassImport::Check(plan, *p);
            ASSERT_FALSE(plan.HasProblems()) << plan.FirstProblem().toStdString();
            EXPECT_TRUE(plan.Skipped.isEmpty());
            MassImport::Import(plan, *p);
        }
        // Every exported picture must import back as the same bytes and Extra the source had.
        EXPECT_EQ(entries(target, k), entries(source, k));
    }
}

TEST_F(MassImportTest, FreeIdsAreTheLowestUnusedInTheFilesRange)
{
    const QString dir = client(QStringLiteral("free"));
    auto art = open(dir, kArtFiles, true);
    const QList<int> free = MassImport::FreeIds(*art, 0x4000, 5);
    ASSERT_EQ(free.size(), 5);
    // Every ID from 0x4000 up to the last free one is either used or in the list, so the free IDs
    // are the lowest ones with none skipped.
    for (int id = 0x4000; id <= free.last(); ++id)
        EXPECT_EQ(art->Exists(id), !free.contains(id)) << id;
    // The list stops at the file's last ID: only two are left from 0x13FFE.
    EXPECT_EQ(MassImport::FreeIds(*art, 0x13FFE, 10), (QList<int>{0x13FFE, 0x13FFF}));

    auto textures = open(dir, kTextureFiles, true);
    EXPECT_EQ(MassImport::FreeIds(*textures, 0xFFF, 3), QList<int>{0xFFF});
    // A start past the texture range finds nothing.
    EXPECT_TRUE(MassImport::FreeIds(*textures, 0x1000, 3).isEmpty());

    // A short index: the records it does not hold are free, not used.
    const QString index = dir + QStringLiteral("/texidx.mul");
    QFile file(index);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    // Cut to 0x10 records of 12 bytes, so IDs from 0x10 on lie past the index.
    ASSERT_TRUE(file.resize(0x10 * 12));
    file.close();
    auto shortIndex = open(dir, kTextureFiles, true);
    ASSERT_EQ(shortIndex->IndexCount(), 0x10);
    EXPECT_EQ(MassImport::FreeIds(*shortIndex, 0x10, 3), (QList<int>{0x10, 0x11, 0x12}));
}
