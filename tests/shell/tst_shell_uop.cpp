// The editor's loading sequence on a client that keeps art and gumps in UOP containers.
#include "DataFile.h"
#include "ShellFixture.h"
#include "UApplication.h"
#include "UData.h"
#include "UGump.h"
#include "UMain.h"
#include "UMulFilesModel.h"
#include "UMulFilesTree.h"
#include "UMulManager.h"
#include "UOptions.h"
#include "UUopPairs.h"
#include "UUopProviders.h"
#include "UWindowing.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

using namespace Windowing;

namespace {

// This collects the text of every message the handler set in initTestCase receives. Tests compare
// and clear it, so its contents carry across test functions.
QStringList messages;

// The captions of every entry node under a category, in tree order.
QStringList captions(TMulNode *category)
{
    // The walk goes exactly two levels, group then entry, so entries placed directly on the
    // category or deeper down are not listed.
    QStringList out;
    for (const auto &group : category->Children)
        for (const auto &entry : group->Children)
            out << entry->Info.Caption;
    return out;
}

// ArtLoaded and GumpsLoaded say a provider exists; UopArt and UopGumps say it is the container
// kind. A client loaded from pairs gives true for the first and false for the second.
struct TLoaded
{
    bool ArtLoaded = false, GumpsLoaded = false; // providers loaded
    bool UopArt = false, UopGumps = false;       // over containers
    QStringList LandArt, StaticArt, Gumps;
};

// Starts the editor on the client of `dir` with the given paths and takes what the tree lists.
TLoaded start(const QTemporaryDir &dir, const QMap<QString, QString> &paths)
{
    // The settings file is written in its own scope, ending that object before TdmMain reads the
    // file.
    const QString settingsPath = dir.filePath(QStringLiteral("tessarine.dat"));
    {
        TDataFile settings(settingsPath);
        ShellFixture::WritePaths(settings, paths);
    }
    // data is destroyed when start returns, so every value the tests need is copied into loaded
    // before that.
    auto data = std::make_unique<TdmMain>(settingsPath, QStringList());
    data->CreateForms();
    TLoaded loaded;
    loaded.ArtLoaded = MulManager->ArtProvider() != nullptr;
    loaded.GumpsLoaded = MulManager->GumpProvider() != nullptr;
    loaded.UopArt = dynamic_cast<TUopArtProvider *>(MulManager->ArtProvider()) != nullptr;
    loaded.UopGumps = dynamic_cast<TUopGumpProvider *>(MulManager->GumpProvider()) != nullptr;
    loaded.LandArt = captions(frmMain->LandArtNode());
    loaded.StaticArt = captions(frmMain->StaticArtNode());
    loaded.Gumps = captions(frmMain->GumpNode());
    return loaded;
}

} // namespace

class TestShellUop : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Test mode sends QStandardPaths lookups to test locations, keeping the user's own
        // settings out of the runs.
        QStandardPaths::setTestModeEnabled(true);
        // Every message is recorded and answered Yes, so a question never waits for input.
        SetMessageHandler([](TMessageKind, const QString &, const QString &text, TMessageButtons) {
            messages.append(text);
            return TMessageResult::Yes;
        });
    }

    void containersStandInForMissingPairs()
    {
        // One client keeps the pair files and the other has them replaced by containers, so the
        // two trees can be compared entry by entry.
        QTemporaryDir pairDir, uopDir;
        const QMap<QString, QString> pairPaths = ShellFixture::WriteClient(pairDir.path());
        const TLoaded fromPairs = start(pairDir, pairPaths);
        // messages is not cleared before the container run or the Options dialog. It must stay
        // empty through all of them for the single-warning comparison at the end to hold.
        QVERIFY(messages.isEmpty());
        QVERIFY(fromPairs.ArtLoaded && fromPairs.GumpsLoaded && !fromPairs.UopArt && !fromPairs.UopGumps);
        QVERIFY(!fromPairs.Gumps.isEmpty());

        // The same client with art and gumps packed into containers and the pairs gone.
        const QMap<QString, QString> paths = ShellFixture::WriteClient(uopDir.path());
        // Packing reads the pair named in paths. The pairs are then removed while paths still
        // names them, so the editor must turn to the containers in the same folder.
        PackUop(paths[QStringLiteral("ArtIdxMul")], paths[QStringLiteral("ArtMul")], uopDir.filePath(QStringLiteral("artLegacyMUL.uop")),
                TUopKind::Art, 0);
        PackUop(paths[QStringLiteral("GumpIdxMul")], paths[QStringLiteral("GumpArtMul")],
                uopDir.filePath(QStringLiteral("gumpartLegacyMUL.uop")), TUopKind::Gump, 0);
        for (const char *key : {"ArtMul", "ArtIdxMul", "GumpArtMul", "GumpIdxMul"})
            QVERIFY(QFile::remove(paths[QString::fromLatin1(key)]));
        const TLoaded fromContainers = start(uopDir, paths);
        QCOMPARE(messages, QStringList());
        QVERIFY(fromContainers.UopArt && fromContainers.UopGumps);
        QCOMPARE(fromContainers.LandArt, fromPairs.LandArt);
        QCOMPARE(fromContainers.StaticArt, fromPairs.StaticArt);
        QCOMPARE(fromContainers.Gumps, fromPairs.Gumps);

        // The Options dialog says which files are in use, and follows the paths as they are edited.
        {
            TDataFile settings(uopDir.filePath(QStringLiteral("tessarine.dat")));
            // The dialog reads the saved settings of the container client, so the note first names
            // both containers.
            TfrmOptions options(&settings);
            auto *note = options.findChild<QLabel *>(QStringLiteral("lblClientFormat"));
            QVERIFY(note);
            QCOMPARE(note->text(), QStringLiteral("Art: artLegacyMUL.uop (UOP container); Gumps: gumpartLegacyMUL.uop (UOP container)"));
            // Pointing both art fields at the pair in the other client, which still exists,
            // switches the art part of the note to that pair, starting with the data file's name
            // followed by " and ".
            options.PathEdit(QStringLiteral("ArtMul"))->setText(pairPaths[QStringLiteral("ArtMul")]);
            options.PathEdit(QStringLiteral("ArtIdxMul"))->setText(pairPaths[QStringLiteral("ArtIdxMul")]);
            QVERIFY2(note->text().startsWith(QStringLiteral("Art: ") + QFileInfo(pairPaths[QStringLiteral("ArtMul")]).fileName() +
                                             QStringLiteral(" and ")),
                     qPrintable(note->text()));
        }

        // Neither pair nor container: the usual warning.
        QVERIFY(QFile::remove(uopDir.filePath(QStringLiteral("artLegacyMUL.uop"))));
        // With the art container removed as well, only the art provider fails to load; the gumps
        // still come from their container.
        const TLoaded noArt = start(uopDir, paths);
        QCOMPARE(messages, QStringList{QStringLiteral("Either Art.mul or ArtIdx.mul could not be found. Please check your settings!")});
        QVERIFY(!noArt.ArtLoaded && noArt.UopGumps);
    }
    void defragmentPacksTheContainer()
    {
        QTemporaryDir dir;
        const QMap<QString, QString> paths = ShellFixture::WriteClient(dir.path());
        const QString uop = dir.filePath(QStringLiteral("gumpartLegacyMUL.uop"));
        // Only the gumps are packed, so only the gump container is involved in the defragmentation
        // below.
        PackUop(paths[QStringLiteral("GumpIdxMul")], paths[QStringLiteral("GumpArtMul")], uop, TUopKind::Gump, 0);
        for (const char *key : {"GumpArtMul", "GumpIdxMul"})
            QVERIFY(QFile::remove(paths[QString::fromLatin1(key)]));
        const QString settingsPath = dir.filePath(QStringLiteral("tessarine.dat"));
        {
            TDataFile settings(settingsPath);
            ShellFixture::WritePaths(settings, paths);
        }
        auto data = std::make_unique<TdmMain>(settingsPath, QStringList());
        data->CreateForms();
        TGumpProvider *gumps = MulManager->GumpProvider();
        QVERIFY(dynamic_cast<TUopGumpProvider *>(gumps));
        const QStringList listed = captions(frmMain->GumpNode());
        QVERIFY(!listed.isEmpty());

        // A picture bigger than the stored one leaves a gap behind.
        int id = 0;
        // The loop finds the lowest gump ID that exists, the entry whose picture is replaced.
        while (!gumps->Exists(id))
            ++id;
        // The test takes 64 by 48 pixels to be bigger than the stored picture, so SetBlock cannot
        // reuse the old place.
        QImage big(64, 48, QImage::Format_RGB32);
        big.fill(qRgb(16, 200, 96));
        TGump gump(0, 0);
        gump.ID = id;
        gump.Graphic = big;
        gumps->SetBlock(id, &gump);
        const qint64 before = QFileInfo(uop).size();

        messages.clear();
        // Defragment acts on the selected node, so the gump category is selected before the action
        // is triggered.
        frmMain->vstMuls->SelectNode(frmMain->GumpNode());
        frmMain->tbiDefragment->trigger();
        // There are two messages: the handler answers Yes to the first, and the second reports the
        // end.
        QCOMPARE(messages.size(), 2);
        QCOMPARE(messages[1], QStringLiteral("The defragmentation has finished."));
        // A smaller file shows the gap was removed. The same captions and the same picture size
        // read back show no entry was lost or changed.
        QVERIFY(QFileInfo(uop).size() < before);
        QCOMPARE(captions(frmMain->GumpNode()), listed);
        // The returned block is held in a unique_ptr, so it is deleted after the comparison.
        std::unique_ptr<TMulBlock> back(gumps->GetBlock(id));
        QCOMPARE(static_cast<TGump *>(back.get())->Graphic.size(), big.size());
        messages.clear();
    }
    void firstStartFindsTheContainers()
    {
        // The registry names the client; the folder holds containers only.
        QTemporaryDir prefix;
        // This writes a Wine registry whose ExePath points at C:\UO, the folder created as
        // drive_c/UO under the prefix below.
        QFile reg(prefix.filePath(QStringLiteral("system.reg")));
        QVERIFY(reg.open(QIODevice::WriteOnly));
        reg.write("WINE REGISTRY Version 2\n\n[Software\\\\Origin Worlds Online\\\\Ultima Online\\\\1.0] 1600000000\n"
                  "\"ExePath\"=\"C:\\\\UO\\\\client.exe\"\n");
        reg.close();
        const QString client = prefix.filePath(QStringLiteral("drive_c/UO"));
        QVERIFY(QDir().mkpath(client));
        const QMap<QString, QString> paths = ShellFixture::WriteClient(client);
        PackUop(paths[QStringLiteral("ArtIdxMul")], paths[QStringLiteral("ArtMul")], client + QStringLiteral("/artLegacyMUL.uop"),
                TUopKind::Art, 0);
        PackUop(paths[QStringLiteral("GumpIdxMul")], paths[QStringLiteral("GumpArtMul")], client + QStringLiteral("/gumpartLegacyMUL.uop"),
                TUopKind::Gump, 0);
        for (const char *key : {"ArtMul", "ArtIdxMul", "GumpArtMul", "GumpIdxMul"})
            QVERIFY(QFile::remove(paths[QString::fromLatin1(key)]));
        // Setting WINEPREFIX lets the first start look into this prefix; it is unset at the end so
        // later tests do not see it.
        qputenv("WINEPREFIX", prefix.path().toLocal8Bit());

        QTemporaryDir settingsDir;
        messages.clear();
        {
            // settingsDir holds no settings file, so this is a first start. One message reports
            // that no paths are set, and the containers must still be found.
            TdmMain data(settingsDir.filePath(QStringLiteral("tessarine.dat")), QStringList());
            data.CreateForms();
            QCOMPARE(messages.size(), 1);
            QVERIFY2(messages[0].startsWith(QStringLiteral("No paths are currently configured.")), qPrintable(messages[0]));
            QVERIFY(dynamic_cast<TUopArtProvider *>(MulManager->ArtProvider()));
            QVERIFY(dynamic_cast<TUopGumpProvider *>(MulManager->GumpProvider()));
            QVERIFY(!captions(frmMain->StaticArtNode()).isEmpty());
        }
        qunsetenv("WINEPREFIX");
        // Clearing here leaves messages empty for any test that runs after.
        messages.clear();
    }
};

int main(int argc, char *argv[])
{
    TApplication app(argc, argv);
    TestShellUop test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_shell_uop.moc"
