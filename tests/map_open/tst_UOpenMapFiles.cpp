// The file rules of opening a map: implied names, facet numbers and the size check.
#include "UOpenMapFiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

void writeFile(const QString &path, qint64 size)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write(QByteArray(size, '\0'));
}

struct TImpliedCase
{
    const char *Name;
    QStringList Files; // written into the folder; the first is the map file chosen
    QString Statics;   // expected, empty for no implication
    QString StaIdx;
};

} // namespace

TEST(OpenMapFiles, ImpliedByMapFile)
{
    const TImpliedCase cases[] = {
        {"lower case", {"map2.mul", "statics2.mul", "staidx2.mul"}, "statics2.mul", "staidx2.mul"},
        // Without regard to case: never the map file itself.
        {"capital map", {"Map0.mul", "statics0.mul", "staidx0.mul"}, "statics0.mul", "staidx0.mul"},
        {"folder spelling", {"MAP1.MUL", "Statics1.mul", "StaIdx1.mul"}, "Statics1.mul", "StaIdx1.mul"},
        {"index missing", {"map3.mul", "statics3.mul"}, "", ""},
        {"statics missing", {"map4.mul", "staidx4.mul"}, "", ""},
        {"no map in name", {"facet.mul", "statics.mul", "staidx.mul"}, "", ""},
        {"every map replaced", {"mapmap.mul", "staticsstatics.mul", "staidxstaidx.mul"}, "staticsstatics.mul", "staidxstaidx.mul"},
    };
    for (const TImpliedCase &c : cases) {
        SCOPED_TRACE(c.Name);
        QTemporaryDir root;
        // The folder's own "map" must stay: only the file name is rewritten.
        const QDir dir(root.filePath(QStringLiteral("maps")));
        ASSERT_TRUE(QDir().mkpath(dir.path()));
        for (const QString &f : c.Files)
            writeFile(dir.filePath(f), 1);
        const std::optional<TFacetFiles> implied = ImpliedByMapFile(dir.filePath(c.Files.first()));
        if (c.Statics.isEmpty()) {
            EXPECT_FALSE(implied.has_value());
            continue;
        }
        ASSERT_TRUE(implied.has_value());
        EXPECT_EQ(implied->Map, dir.filePath(c.Files.first()));
        EXPECT_EQ(implied->Statics, dir.filePath(c.Statics));
        EXPECT_EQ(implied->StaIdx, dir.filePath(c.StaIdx));
    }
}

TEST(OpenMapFiles, ImpliedByStaticsFile)
{
    QTemporaryDir root;
    const QDir dir(root.filePath(QStringLiteral("statics")));
    ASSERT_TRUE(QDir().mkpath(dir.path()));
    writeFile(dir.filePath(QStringLiteral("Statics2.mul")), 1);
    writeFile(dir.filePath(QStringLiteral("staidx2.mul")), 1);
    writeFile(dir.filePath(QStringLiteral("statics5.mul")), 1);
    EXPECT_EQ(ImpliedByStaticsFile(dir.filePath(QStringLiteral("Statics2.mul"))), dir.filePath(QStringLiteral("staidx2.mul")));
    EXPECT_FALSE(ImpliedByStaticsFile(dir.filePath(QStringLiteral("statics5.mul"))).has_value());
}

TEST(OpenMapFiles, FacetNumberOfFile)
{
    const std::pair<QString, int> cases[] = {
        {"/c/map0.mul", 0}, {"/c/Map2.MUL", 2}, {"/c/map5.mul", 5}, {"/c/map.mul", -1}, {"/c/map1x.mul", -1}, {"/c/map4", 4},
    };
    for (const auto &[path, facet] : cases) {
        SCOPED_TRACE(path.toStdString());
        EXPECT_EQ(FacetNumberOfFile(path), facet);
    }
}

TEST(OpenMapFiles, CheckFacetFiles)
{
    struct TCase
    {
        const char *Name;
        qint64 MapSize, StaticsSize, IndexSize; // -1: file missing
        TFacetFilesCheck Expected;
    };
    // 2 x 3 blocks: 6 * 196 map bytes, 6 * 12 index bytes.
    const TCase cases[] = {
        {"fits", 1176, 0, 72, TFacetFilesCheck::Ok},
        {"statics length is free", 1176, 7, 72, TFacetFilesCheck::Ok},
        {"map one byte too long", 1177, 0, 72, TFacetFilesCheck::Mismatch},
        {"index one byte short", 1176, 0, 71, TFacetFilesCheck::Mismatch},
        {"statics missing", 1176, -1, 72, TFacetFilesCheck::Missing},
        {"map missing", -1, 0, 72, TFacetFilesCheck::Missing},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        QTemporaryDir dir;
        const TFacetFiles files{dir.filePath(QStringLiteral("map0.mul")), dir.filePath(QStringLiteral("statics0.mul")),
                                dir.filePath(QStringLiteral("staidx0.mul"))};
        if (c.MapSize >= 0)
            writeFile(files.Map, c.MapSize);
        if (c.StaticsSize >= 0)
            writeFile(files.Statics, c.StaticsSize);
        if (c.IndexSize >= 0)
            writeFile(files.StaIdx, c.IndexSize);
        EXPECT_EQ(CheckFacetFiles(files, 2, 3), c.Expected);
    }
    EXPECT_EQ(CheckFacetFiles({}, 1, 1), TFacetFilesCheck::Missing);
}
