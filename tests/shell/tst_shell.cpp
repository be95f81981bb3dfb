// Window-level tests of the shell: start-up, options, progress, registry and the main window.
#include "DataFile.h"
#include "ShellFixture.h"
#include "UApplication.h"
#include "UArt.h"
#include "UArtProvider.h"
#include "UData.h"
#include "UErrorDialog.h"
#include "UFormManager.h"
#include "UMain.h"
#include "UMulError.h"
#include "UMulFilesModel.h"
#include "UMulFilesTree.h"
#include "UMulManager.h"
#include "UOptions.h"
#include "UPathEdit.h"
#include "UProgress.h"
#include "USplashScreen.h"
#include "UTileDataProvider.h"
#include "UToolWindow.h"
#include "UWindowing.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollBar>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolBox>
#include <QToolButton>
#include <QTreeWidget>
#include <memory>

using namespace Windowing;

namespace {

// One message box the code under test raised: only its kind and text are kept.
struct TShownMessage
{
    TMessageKind Kind;
    QString Text;
};

// Every message box the code under test raised, answered with `Answer`.
QList<TShownMessage> messages;
// The answer every recorded message box returns. init() resets it to Yes before each test.
TMessageResult answer = TMessageResult::Yes;

// The texts of all recorded messages in the order they were raised, so a whole sequence can be
// compared in one QCOMPARE.
QStringList messageTexts()
{
    QStringList texts;
    for (const TShownMessage &m : std::as_const(messages))
        texts.append(m.Text);
    return texts;
}

// The nine required path keys in the order the Options grid lists them and first start writes
// them. Tests index this list by row.
const QString PathKeys[] = {QStringLiteral("ArtMul"),      QStringLiteral("ArtIdxMul"),  QStringLiteral("GumpArtMul"),
                            QStringLiteral("GumpIdxMul"),  QStringLiteral("TexMapsMul"), QStringLiteral("TexIdxMul"),
                            QStringLiteral("TiledataMul"), QStringLiteral("HuesMul"),    QStringLiteral("RadarColMul")};

// A started editor on a synthetic client: settings file, dmMain, frmMain, loaded providers.
struct TShellRun
{
    // Holds the synthetic client and the settings file. It is removed only after the editor has
    // been torn down.
    QTemporaryDir Dir;
    QString SettingsPath;
    QMap<QString, QString> Paths;
    std::unique_ptr<TdmMain> Data;

    // With start false, the caller can delete a file, cut an index or edit the settings before
    // calling Start.
    explicit TShellRun(const ShellFixture::TClientLayout &layout = {}, bool start = true)
    {
        SettingsPath = Dir.filePath(QStringLiteral("tessarine.dat"));
        Paths = ShellFixture::WriteClient(Dir.path(), layout);
        {
            // Scoped so this TDataFile is gone before TdmMain opens the same file.
            TDataFile settings(SettingsPath);
            ShellFixture::WritePaths(settings, Paths);
        }
        if (start)
            Start();
    }
    void Start()
    {
        // TdmMain reads the settings and start-up switches. CreateForms then builds frmMain and
        // loads the providers, which the node helpers and MulManager checks below depend on.
        Data = std::make_unique<TdmMain>(SettingsPath, QStringList());
        Data->CreateForms();
    }
    // Destroys the editor first, while Dir still holds the files it may have open.
    ~TShellRun() { Data.reset(); }
};

TMulNode *child(TMulNode *node, int row)
{
    // Returns null for a null node or a row past the end. A chained lookup therefore ends as a
    // null node that the caller's QVERIFY catches, rather than an out-of-range access.
    return node && row < int(node->Children.size()) ? node->Children[size_t(row)].get() : nullptr;
}

// The entry node of an ID in the tree layout the loading sequence builds.
TMulNode *artNode(int id)
{
    // Art below 0x4000 is land and the rest static, each split into groups of 0x1000. For example,
    // 0x4005 is static group 0, row 5, and 0x2A is land group 0, row 0x2A.
    TMulNode *category = id < 0x4000 ? frmMain->LandArtNode() : frmMain->StaticArtNode();
    return child(child(category, (id % 0x4000) / 0x1000), id % 0x1000);
}

TMulNode *gumpNode(int id)
{
    // Gumps are grouped by 0x1000 from the root, so 0xBEEF is group 0xB, row 0xEEF.
    return child(child(frmMain->GumpNode(), id / 0x1000), id % 0x1000);
}

TMulNode *tileNode(int id)
{
    TMulNode *category = id < 0x4000 ? frmMain->LandTilesNode() : frmMain->StaticTilesNode();
    // Tile data is grouped by 32 within each category. 0x4010 is static group 0, row 16; land 0x23
    // is group 1, row 3.
    return child(child(category, (id % 0x4000) / 32), id % 32);
}

// Stores a picture of the given size as art `id` through a block from the provider.
void storeArt(int id, int width, int height)
{
    // Any block will do. Block 0x4006 is fetched and relabelled with `id` before the store, so the
    // write lands on `id`.
    TMulBlock *block = MulManager->ArtProvider()->GetBlock(0x4006);
    auto *art = dynamic_cast<TArt *>(block);
    // A failed QVERIFY only returns from this helper; the calling test goes on.
    QVERIFY(art);
    art->ID = id;
    // A 0x0 picture stores an empty entry, which later tests use to turn a used ID unused.
    art->Graphic = QImage(width, height, QImage::Format_RGB555);
    art->Graphic.fill(QColor(200, 40, 40));
    // Changed stores the edit; Finished then hands the block back to the provider it came from.
    art->Changed();
    art->Finished();
}

class TThrowingObject : public QObject
{
public:
    // Throws from inside event delivery, so the exception meets the application's top-level
    // handling rather than any handler in the code under test.
    bool event(QEvent *) override { throw EMulError(QStringLiteral("art entry 0x4005: broken")); }
};

} // namespace

class TestShell : public QObject
{
    Q_OBJECT

private slots:
    // Runs once. Test mode keeps QStandardPaths away from the user's real configuration, and both
    // the message-box route and the error-dialog route are captured into `messages`.
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        // Every message box is recorded instead of shown and gets the current `answer`.
        SetMessageHandler([](TMessageKind kind, const QString &, const QString &text, TMessageButtons) {
            messages.append({kind, text});
            return answer;
        });
        // Errors no handler caught reach the error dialog; here they count as shown messages.
        TfrmError::SetReportHandler([](const TErrorReport &report) {
            messages.append({TMessageKind::Error, report.Message});
            // Continue lets the application keep running after an unhandled error.
            // unhandledErrorIsShownAndRunGoesOn depends on that.
            return TErrorAction::Continue;
        });
    }
    void init()
    {
        // Runs before each test, so counts and the answer start fresh.
        messages.clear();
        answer = TMessageResult::Yes;
    }

    // ---- start-up

    void installDirectory_data()
    {
        // The directory is the text up to and including the last separator. A drive with only a
        // colon gets a backslash added. A bare name, or no path at all, falls back to the default
        // install folder.
        QTest::addColumn<QString>("exePath");
        QTest::addColumn<QString>("directory");
        QTest::newRow("drive path") << QStringLiteral("D:\\Games\\UO\\client.exe") << QStringLiteral("D:\\Games\\UO\\");
        QTest::newRow("drive only") << QStringLiteral("D:client.exe") << QStringLiteral("D:\\");
        QTest::newRow("unix path") << QStringLiteral("/opt/uo/client.exe") << QStringLiteral("/opt/uo/");
        QTest::newRow("file name only") << QStringLiteral("client.exe") << QStringLiteral("C:\\Ultima Online\\");
        QTest::newRow("empty") << QString() << QStringLiteral("C:\\Ultima Online\\");
    }
    void installDirectory()
    {
        QFETCH(QString, exePath);
        QFETCH(QString, directory);
        QCOMPARE(TdmMain::InstallDirectory(exePath), directory);
    }

    void firstStart_data()
    {
        QTest::addColumn<QString>("registryLine");
        QTest::addColumn<QString>("directory"); // relative to the Wine prefix when it starts with "/"
        // The registry's C: path becomes <prefix>/drive_c/UO/. The leading "/" marks it for
        // completion with the prefix at run time.
        QTest::newRow("registry value") << QStringLiteral("\"ExePath\"=\"C:\\\\UO\\\\client.exe\"") << QStringLiteral("/drive_c/UO/");
        QTest::newRow("no registry value") << QString() << QStringLiteral("C:\\Ultima Online\\");
    }
    void firstStart()
    {
        QFETCH(QString, registryLine);
        QFETCH(QString, directory);
        QTemporaryDir prefix;
        QFile reg(prefix.filePath(QStringLiteral("system.reg")));
        QVERIFY(reg.open(QIODevice::WriteOnly));
        // The key section is always written and only the value line varies. The empty row
        // therefore tests a key that has no ExePath.
        reg.write("WINE REGISTRY Version 2\n\n[Software\\\\Origin Worlds Online\\\\Ultima Online\\\\1.0] 1600000000\n");
        reg.write(registryLine.toUtf8() + "\n");
        reg.close();
        // Points the registry reader at this prefix. It is unset at the end of the test.
        qputenv("WINEPREFIX", prefix.path().toLocal8Bit());
        if (directory.startsWith(u'/'))
            directory.prepend(prefix.path());

        QTemporaryDir dir;
        const QString settingsPath = dir.filePath(QStringLiteral("tessarine.dat"));
        {
            // A settings file without any path makes TdmMain create it, write all nine defaults
            // and show exactly one information message naming the folder.
            TdmMain data(settingsPath, {});
            QVERIFY(QFile::exists(settingsPath));
            QCOMPARE(messages.size(), 1);
            QCOMPARE(messages[0].Kind, TMessageKind::Information);
            QCOMPARE(messages[0].Text, QStringLiteral("No paths are currently configured.\r\n"
                                                      "I'm assuming your Ultime Online installation resides in\r\n"
                                                      "\r\n") +
                                           directory +
                                           QStringLiteral("\r\n\r\nTo change the path settings, look under "
                                                          "File --> Settings."));
            const QList<TDataFile::Record> records = data.DataFile->Records();
            const QStringList fileNames{QStringLiteral("Art.mul"),      QStringLiteral("ArtIdx.mul"),  QStringLiteral("GumpArt.mul"),
                                        QStringLiteral("GumpIdx.mul"),  QStringLiteral("TexMaps.mul"), QStringLiteral("TexIdx.mul"),
                                        QStringLiteral("Tiledata.mul"), QStringLiteral("Hues.mul"),    QStringLiteral("RadarCol.mul")};
            // Exactly nine records, in PathKeys order. Each is the folder plus the file name in
            // the stated letter case.
            QCOMPARE(records.size(), 9);
            for (int i = 0; i < 9; ++i) {
                QCOMPARE(records[i].section, QStringLiteral("Paths"));
                QCOMPARE(records[i].name, PathKeys[i]);
                QCOMPARE(data.DataFile->ReadString(QStringLiteral("Paths"), PathKeys[i]), directory + fileNames[i]);
            }
        }
        // Once any path exists the registry is not asked again and nothing is shown.
        messages.clear();
        {
            TDataFile settings(settingsPath);
            // Deleting one key leaves eight. Because a path still exists, the next start must
            // neither ask the registry nor restore ArtMul.
            settings.DeleteKey(QStringLiteral("Paths"), QStringLiteral("ArtMul"));
        }
        TdmMain again(settingsPath, {});
        QVERIFY(messages.isEmpty());
        QCOMPARE(again.DataFile->Records().size(), 8);
        // The deleted key reads back empty, showing that no default was written again.
        QCOMPARE(again.DataFile->ReadString(QStringLiteral("Paths"), QStringLiteral("ArtMul")), QString());
        qunsetenv("WINEPREFIX");
    }

    void readOnlySwitch_data()
    {
        // Only one dash followed by exactly "readonly", in any letter case and at any argument
        // position, sets read-only. Slash, double dash, no dash and a suffix do not.
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("readOnly");
        QTest::newRow("none") << QStringList() << false;
        QTest::newRow("lower") << QStringList{QStringLiteral("-readonly")} << true;
        QTest::newRow("mixed") << QStringList{QStringLiteral("x"), QStringLiteral("-ReadOnly")} << true;
        QTest::newRow("upper") << QStringList{QStringLiteral("-READONLY")} << true;
        QTest::newRow("slash") << QStringList{QStringLiteral("/readonly")} << false;
        QTest::newRow("bare") << QStringList{QStringLiteral("readonly")} << false;
        QTest::newRow("double dash") << QStringList{QStringLiteral("--readonly")} << false;
        QTest::newRow("suffix") << QStringList{QStringLiteral("-readonly2")} << false;
    }
    void readOnlySwitch()
    {
        QFETCH(QStringList, arguments);
        QFETCH(bool, readOnly);
        QTemporaryDir dir;
        const QString settingsPath = dir.filePath(QStringLiteral("t.dat"));
        // A temporary TDataFile writes one Paths record, so start-up skips the first-start
        // defaults and their message.
        TDataFile(settingsPath).WriteString(QStringLiteral("Paths"), QStringLiteral("ArtMul"), QString());
        TdmMain data(settingsPath, arguments);
        QCOMPARE(data.ReadOnly, readOnly);
    }

    void readOnlyReachesProviders()
    {
        TShellRun run;
        QCOMPARE(MulManager->ArtProvider()->ReadOnly(), false);
        // Built without starting, then started by hand with -readonly. The checks that follow read
        // the providers of the run started last.
        TShellRun readOnlyRun({}, false);
        readOnlyRun.Data = std::make_unique<TdmMain>(readOnlyRun.SettingsPath, QStringList{QStringLiteral("-readonly")});
        readOnlyRun.Data->CreateForms();
        QVERIFY(MulManager->ArtProvider()->ReadOnly());
        QVERIFY(MulManager->TileDataProvider()->ReadOnly());
    }

    void settingsPath()
    {
        // With true, the settings sit beside the program under its base name, with any extension
        // replaced by .dat.
        QCOMPARE(TdmMain::SettingsPathFor(QStringLiteral("/opt/tess/tessarine"), true), QStringLiteral("/opt/tess/tessarine.dat"));
        QCOMPARE(TdmMain::SettingsPathFor(QStringLiteral("/opt/tess/X.exe"), true), QStringLiteral("/opt/tess/X.dat"));
        // With false, the file goes to the application config location.
        const QString fallback = TdmMain::SettingsPathFor(QStringLiteral("/usr/bin/tessarine"), false);
        QCOMPARE(fallback,
                 QDir(QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation)).filePath(QStringLiteral("tessarine.dat")));
        // An explicit settings path is taken as given.
        QCOMPARE(TdmMain::SettingsPath(QStringLiteral("/tmp/other.dat")), QStringLiteral("/tmp/other.dat"));
    }

    void brokenSettingsFileStopsStartUp()
    {
        QTemporaryDir dir;
        const QString settingsPath = dir.filePath(QStringLiteral("t.dat"));
        QFile file(settingsPath);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // 100 filler bytes that do not form a valid settings file.
        file.write(QByteArray(100, '\x07'));
        file.close();
        // -readonly is passed so the test can show that argument handling never ran after the
        // format error.
        TdmMain data(settingsPath, {QStringLiteral("-readonly")});
        QCOMPARE(messageTexts(), QStringList{QStringLiteral("Invalid file format.")});
        QCOMPARE(messages[0].Kind, TMessageKind::Error);
        // The rest of the start-up handler did not run: no switch, no windows.
        QVERIFY(!data.ReadOnly);
        // CreateForms after a failed start builds no main window and raises no further message.
        data.CreateForms();
        QVERIFY(!frmMain);
        QCOMPARE(messages.size(), 1);
    }

    void unhandledErrorIsShownAndRunGoesOn()
    {
        TThrowingObject thrower;
        QEvent event(QEvent::User);
        // sendEvent returns false because the exception was caught during delivery and reported as
        // an error message instead of escaping.
        QCOMPARE(QCoreApplication::sendEvent(&thrower, &event), false);
        QCOMPARE(messageTexts(), QStringList{QStringLiteral("art entry 0x4005: broken")});
        QCOMPARE(messages[0].Kind, TMessageKind::Error);
        // The application still delivers events afterwards.
        bool ran = false;
        QTimer::singleShot(0, this, [&ran] { ran = true; });
        // QTRY_VERIFY spins the event loop until the timer fires or the wait times out.
        QTRY_VERIFY(ran);
    }

    void splashScreen()
    {
        TfrmSplashScreen splash;
        QCOMPARE(splash.size(), QSize(384, 256));
        QCOMPARE(splash.lblStatus->pos(), QPoint(8, 232));
        QCOMPARE(splash.lblStatus->text(), QStringLiteral("Initializing ..."));
        QVERIFY(splash.lblStatus->font().bold());
        // Constructing the splash sets the global frmSplashScreen to it.
        QCOMPARE(frmSplashScreen, &splash);
        // The picture is drawn, not blank.
        const QImage picture = TfrmSplashScreen::Picture().toImage();
        // A centre pixel compared with a corner pixel: equal colours would mean a blank fill.
        QVERIFY(picture.pixelColor(192, 130) != picture.pixelColor(0, 250));
    }

    // ---- form registry and progress window

    void formRegistry()
    {
        QStringList log;
        QWidget a, b;
        // Each listener logs "<name>+<object>" or "<name>-<object>", so the call order of all
        // handlers shows up in one list.
        struct TListener
        {
            QStringList *Log;
            QString Name;
            void registered(QWidget *w) { Log->append(Name + QStringLiteral("+") + w->objectName()); }
            void unregistered(QWidget *w) { Log->append(Name + QStringLiteral("-") + w->objectName()); }
        } first{&log, QStringLiteral("1")}, second{&log, QStringLiteral("2")};
        a.setObjectName(QStringLiteral("a"));
        b.setObjectName(QStringLiteral("b"));
        TFormManager manager;
        manager.OnFormRegistered.RegisterEvent(TFormEvent(&first, &TListener::registered));
        manager.OnFormRegistered.RegisterEvent(TFormEvent(&second, &TListener::registered));
        // Registering again keeps one copy and moves it to the end.
        manager.OnFormRegistered.RegisterEvent(TFormEvent(&first, &TListener::registered));
        manager.OnFormUnregistered.RegisterEvent(TFormEvent(&first, &TListener::unregistered));
        // Three registrations leave two handlers, because the duplicate replaced the first copy.
        QCOMPARE(manager.OnFormRegistered.count(), 2);
        manager.RegisterForm(&a);
        manager.RegisterForm(&b);
        QCOMPARE(manager.Forms, (QList<QWidget *>{&a, &b}));
        manager.UnregisterForm(&a);
        manager.UnregisterForm(&a); // not registered any more: still reported
        QCOMPARE(manager.Forms, QList<QWidget *>{&b});
        // Handlers run in list order: second, then the moved first. That gives "2+a" before "1+a".
        // Only first listens for unregistering, so both UnregisterForm calls log "1-a".
        QCOMPARE(log, (QStringList{QStringLiteral("2+a"), QStringLiteral("1+a"), QStringLiteral("2+b"), QStringLiteral("1+b"),
                                   QStringLiteral("1-a"), QStringLiteral("1-a")}));
        // Unregistering matches on object and method, so only second's handler goes.
        manager.OnFormRegistered.UnregisterEvent(TFormEvent(&second, &TListener::registered));
        QCOMPARE(manager.OnFormRegistered.count(), 1);
        // The global FormManager exists even though this test started no editor.
        QVERIFY(FormManager);
    }

    void progressReEnablesWhatItDisabled()
    {
        QWidget enabled, disabledBefore, hidden;
        enabled.show();
        disabledBefore.show();
        disabledBefore.setEnabled(false);
        // A top-level window owned by `enabled` must be disabled and re-enabled along with it.
        auto *childWindow = new QWidget(&enabled, Qt::Window);
        childWindow->show();
        {
            TfrmProgress progress(&enabled);
            QCOMPARE(progress.windowTitle(), QStringLiteral("Please wait ..."));
            QCOMPARE(progress.size(), QSize(265, 57));
            // BeginModal shows the progress window enabled and disables the other windows.
            progress.BeginModal();
            QVERIFY(progress.IsModal());
            QVERIFY(progress.isVisible());
            QVERIFY(progress.isEnabled());
            QVERIFY(!enabled.isEnabled());
            QVERIFY(!childWindow->isEnabled());
            QVERIFY(!disabledBefore.isEnabled());
            // `hidden` is enabled during the modal phase. EndModal must leave it enabled.
            hidden.setEnabled(true);
            progress.EndModal();
            QVERIFY(!progress.isVisible());
            QVERIFY(!progress.IsModal());
        }
        // After the progress window is gone, the windows it disabled are enabled again, while the
        // one already disabled before stays disabled.
        QVERIFY(enabled.isEnabled());
        QVERIFY(childWindow->isEnabled());
        QVERIFY(!disabledBefore.isEnabled());
        QVERIFY(hidden.isEnabled());
    }

    // ---- options dialog

    void optionsDialog()
    {
        QTemporaryDir dir;
        TDataFile settings(dir.filePath(QStringLiteral("t.dat")));
        settings.WriteString(QStringLiteral("Paths"), QStringLiteral("HuesMul"), QStringLiteral("/x/Hues.mul"));
        settings.WriteString(QStringLiteral("frmMain"), QStringLiteral("Left"), QStringLiteral("1"));
        TfrmOptions options(&settings);
        QCOMPARE(options.windowTitle(), QStringLiteral("Options"));
        QTableWidget *grid = options.vleGeneralPaths;
        // Fourteen rows: the nine required files first, then the optional ones, including
        // animdata.mul, soundidx.mul and the multi pair.
        QCOMPARE(grid->rowCount(), 14);
        QCOMPARE(grid->horizontalHeaderItem(0)->text(), QStringLiteral("File"));
        QCOMPARE(grid->horizontalHeaderItem(1)->text(), QStringLiteral("Path"));
        QCOMPARE(grid->item(0, 0)->text(), QStringLiteral("art.mul"));
        QCOMPARE(grid->item(8, 0)->text(), QStringLiteral("radarcol.mul"));
        QCOMPARE(grid->item(9, 0)->text(), QStringLiteral("animdata.mul"));
        QCOMPARE(grid->item(11, 0)->text(), QStringLiteral("soundidx.mul"));
        QCOMPARE(grid->item(12, 0)->text(), QStringLiteral("multi.mul"));
        QCOMPARE(grid->item(13, 0)->text(), QStringLiteral("multi.idx"));
        // Edits show the stored value; a key with no record is empty.
        QCOMPARE(options.PathEdit(QStringLiteral("HuesMul"))->text(), QStringLiteral("/x/Hues.mul"));
        QCOMPARE(options.PathEdit(QStringLiteral("ArtMul"))->text(), QString());

        // Tree: "General" is shown expanded; its child selects the paths page.
        options.show();
        QTreeWidgetItem *general = options.tvOptions->topLevelItem(0);
        QVERIFY(general->isExpanded());
        // Both the child item and its parent select the same paths page.
        options.tvOptions->setCurrentItem(general->child(0));
        QCOMPARE(options.nbOptions->currentWidget(), options.nbpGeneralPaths);
        options.tvOptions->setCurrentItem(general);
        QCOMPARE(options.nbOptions->currentWidget(), options.nbpGeneralPaths);

        // Ellipsis: an open dialog limited to the row's file name.
        QStringList asked;
        const auto previous =
            SetFileDialogHandler([&asked](TFileDialogKind kind, const QString &title, const QString &filter, const QString &initial) {
                asked << QString::number(int(kind)) << title << filter << initial;
                return QStringLiteral("/picked/tiledata.mul");
            });
        options.findChild<QToolButton *>(QStringLiteral("btnEllipsisTiledataMul"))->click();
        // The previous handler is restored right after the click so other tests get the normal
        // dialog.
        SetFileDialogHandler(previous);
        // The initial value is empty because no TiledataMul path is stored. The filter lists only
        // that row's file name.
        QCOMPARE(asked, (QStringList{QString::number(int(TFileDialogKind::Open)), QStringLiteral("Select tiledata.mul"),
                                     QStringLiteral("tiledata.mul (tiledata.mul)"), QString()}));
        QCOMPARE(options.PathEdit(QStringLiteral("TiledataMul"))->text(), QStringLiteral("/picked/tiledata.mul"));

        // Cancel writes nothing but keeps the edit for the next time.
        const qint64 before = QFileInfo(settings.path()).size();
        // Cancel is checked through the file size, since any written record would grow the file.
        options.findChild<QPushButton *>(QStringLiteral("btnCancel"))->click();
        QCOMPARE(options.result(), int(QDialog::Rejected));
        QCOMPARE(QFileInfo(settings.path()).size(), before);
        QCOMPARE(options.PathEdit(QStringLiteral("TiledataMul"))->text(), QStringLiteral("/picked/tiledata.mul"));

        // OK writes all nine, in row order, at the end of the file; the
        // optional files the user left alone gain no record.
        options.findChild<QPushButton *>(QStringLiteral("btnOk"))->click();
        QCOMPARE(options.result(), int(QDialog::Accepted));
        const QList<TDataFile::Record> records = settings.Records();
        // One frmMain record plus nine path records. The HuesMul record that came first is written
        // again at the end in row order rather than kept in its place.
        QCOMPARE(records.size(), 10);
        QCOMPARE(records[0].section, QStringLiteral("frmMain"));
        for (int i = 0; i < 9; ++i)
            QCOMPARE(records[i + 1].name, PathKeys[i]);
        QCOMPARE(settings.ReadString(QStringLiteral("Paths"), QStringLiteral("TiledataMul")), QStringLiteral("/picked/tiledata.mul"));
        // A value the user left alone is written back unchanged.
        QCOMPARE(settings.ReadString(QStringLiteral("Paths"), QStringLiteral("HuesMul")), QStringLiteral("/x/Hues.mul"));
    }

    // Optional files: a settings file without their records is completed
    // from the art file's folder (any letter case); an existing record, even
    // an empty one, is the user's and stays; the Options dialog writes one
    // only when it was changed.
    void optionalFilesFoundBesideTheClient()
    {
        QTemporaryDir dir;
        const QString client = dir.filePath(QStringLiteral("client"));
        QDir().mkpath(client);
        // Mixed letter cases show that the search ignores case. There is no sound.mul in the
        // folder.
        for (const char *name : {"ANIMDATA.MUL", "SoundIdx.mul", "Multi.IDX", "multi.mul"})
            QFile(client + u'/' + QLatin1String(name)).open(QIODevice::WriteOnly);
        const QString settingsPath = dir.filePath(QStringLiteral("t.dat"));
        {
            TDataFile settings(settingsPath);
            settings.WriteString(QStringLiteral("Paths"), QStringLiteral("ArtMul"), client + QStringLiteral("/art.mul"));
            // An empty SoundIdxMul record counts as the user's choice and blocks the search, even
            // though SoundIdx.mul exists.
            settings.WriteString(QStringLiteral("Paths"), QStringLiteral("SoundIdxMul"), QString());
        }
        {
            TdmMain data(settingsPath, {});
            QCOMPARE(data.DataFile->ReadString(QStringLiteral("Paths"), QStringLiteral("AnimDataMul")),
                     client + QStringLiteral("/ANIMDATA.MUL"));
            // No sound file exists, so SoundMul gets no record and the default comes back.
            QCOMPARE(data.DataFile->ReadString(QStringLiteral("Paths"), QStringLiteral("SoundMul"), QStringLiteral("none")),
                     QStringLiteral("none"));
            QCOMPARE(data.DataFile->ReadString(QStringLiteral("Paths"), QStringLiteral("SoundIdxMul"), QStringLiteral("none")), QString());

            QCOMPARE(data.DataFile->ReadString(QStringLiteral("Paths"), QStringLiteral("MultiIdxMul")),
                     client + QStringLiteral("/Multi.IDX"));
            QCOMPARE(data.DataFile->ReadString(QStringLiteral("Paths"), QStringLiteral("MultiMul")), client + QStringLiteral("/multi.mul"));

            TfrmOptions options(data.DataFile);
            QCOMPARE(options.PathEdit(QStringLiteral("AnimDataMul"))->text(), client + QStringLiteral("/ANIMDATA.MUL"));
            options.PathEdit(QStringLiteral("SoundMul"))->setText(QStringLiteral("/y/sound.mul"));
            // The multi record size is written only once it is stated.
            QCOMPARE(options.cbMultiLayout->currentData().toString(), QString());
            // StatedMultiLayout stays empty until a size is picked in the dialog.
            QVERIFY(!StatedMultiLayout(data.DataFile));
            // Picking "16" and pressing OK writes both the edited SoundMul and the layout.
            options.cbMultiLayout->setCurrentIndex(options.cbMultiLayout->findData(QStringLiteral("16")));
            options.findChild<QPushButton *>(QStringLiteral("btnOk"))->click();
            QCOMPARE(data.DataFile->ReadString(QStringLiteral("Paths"), QStringLiteral("SoundMul")), QStringLiteral("/y/sound.mul"));
            QCOMPARE(StatedMultiLayout(data.DataFile), std::optional<int>(16));
        }
    }

    void optionsDialogElidesLongPaths()
    {
        QTemporaryDir dir;
        TDataFile settings(dir.filePath(QStringLiteral("t.dat")));
        const QString longPath =
            QStringLiteral("/home/player/games/ultima online/client installations/") + QString(80, u'x') + QStringLiteral("/Art.mul");
        settings.WriteString(QStringLiteral("Paths"), QStringLiteral("ArtMul"), longPath);
        TfrmOptions options(&settings);
        options.show();
        QVERIFY(QTest::qWaitForWindowExposed(&options));
        QTableWidget *grid = options.vleGeneralPaths;
        // Every ellipsis button lies inside the visible part of the grid once its
        // row is scrolled to; no horizontal scrolling.
        QVERIFY(!grid->horizontalScrollBar()->isVisible());
        // Each row is scrolled into view first; its button must then lie wholly inside the
        // viewport.
        for (int row = 0; row < int(std::size(PathKeys)); ++row) {
            const QString &key = PathKeys[row];
            grid->scrollTo(grid->model()->index(row, 1));
            auto *button = options.findChild<QToolButton *>(QStringLiteral("btnEllipsis") + key);
            const QRect onViewport(button->mapTo(grid->viewport(), QPoint(0, 0)), button->size());
            QVERIFY2(grid->viewport()->rect().contains(onViewport), qPrintable(key));
        }
        // The whole path stays the value and the tooltip; only the display is shortened, in the middle.
        auto *edit = qobject_cast<TPathEdit *>(options.PathEdit(QStringLiteral("ArtMul")));
        QVERIFY(edit);
        QCOMPARE(edit->text(), longPath);
        QCOMPARE(edit->toolTip(), longPath);
        // DisplayedText is the shortened form, while text() and the tooltip keep the full path.
        const QString shown = edit->DisplayedText();
        // The ellipsis character marks the cut, and both ends of the path are kept.
        QVERIFY2(shown.contains(QChar(0x2026)), qPrintable(shown));
        QVERIFY(shown.startsWith(QStringLiteral("/home/")));
        QVERIFY(shown.endsWith(QStringLiteral("Art.mul")));
        // A short path needs no eliding, and the tooltip follows the new text.
        edit->setText(QStringLiteral("/short/Art.mul"));
        QCOMPARE(edit->toolTip(), QStringLiteral("/short/Art.mul"));
        QCOMPARE(edit->DisplayedText(), QStringLiteral("/short/Art.mul"));
    }

    void optionsOkReloadsProviders()
    {
        TShellRun run;
        QVERIFY(MulManager->TexmapProvider());
        // The edited texture path is written and the reload then misses the file.
        QTimer::singleShot(0, frmOptions, [] {
            // The Options dialog runs modally from mniSettings. These edits are therefore queued
            // on a zero timer that fires inside its event loop, before trigger() returns.
            frmOptions->PathEdit(QStringLiteral("TexMapsMul"))->setText(QStringLiteral("/nonexistent/TexMaps.mul"));
            frmOptions->findChild<QPushButton *>(QStringLiteral("btnOk"))->click();
        });
        frmMain->findChild<QAction *>(QStringLiteral("mniSettings"))->trigger();
        // Only the texture pair fails on reload; the other providers are built again.
        QCOMPARE(messageTexts(), QStringList{QStringLiteral("Either TexMaps.mul or TexIdx.mul could not be found. "
                                                            "Please check your settings!")});
        QVERIFY(!MulManager->TexmapProvider());
        QVERIFY(MulManager->ArtProvider());
        const QList<TDataFile::Record> records = run.Data->DataFile->Records();
        // RadarColMul as the last record shows that OK rewrote every path record at the end of the
        // file.
        QCOMPARE(records.last().name, QStringLiteral("RadarColMul"));
        QCOMPARE(run.Data->DataFile->ReadString(QStringLiteral("Paths"), QStringLiteral("TexMapsMul")),
                 QStringLiteral("/nonexistent/TexMaps.mul"));
    }

    // ---- main window: tree

    void entryCaptions()
    {
        TShellRun run;
        // Any message would mean the synthetic files failed to load. Their texts are joined into
        // the failure output.
        QVERIFY2(messages.isEmpty(), qPrintable(messageTexts().join(u'|')));
        QCOMPARE(frmMain->windowTitle(), QStringLiteral("UO Tessarine"));
        // Group counts: 0x4000 land art / 0x1000 = 4, 0x10000 gumps / 0x1000 = 16, 0x4000 land
        // tiles / 32 = 512. Textures are a flat list of 4096.
        QCOMPARE(frmMain->LandArtNode()->Children.size(), size_t(4));
        QCOMPARE(frmMain->GumpNode()->Children.size(), size_t(16));
        QCOMPARE(frmMain->TexturesNode()->Children.size(), size_t(4096));
        QCOMPARE(frmMain->LandTilesNode()->Children.size(), size_t(512));
        // Group captions give the four-digit hex range within the category, so static art group 0
        // reads "0000 - 0FFF", not 4000.
        QCOMPARE(child(frmMain->StaticArtNode(), 0)->Info.Caption, QStringLiteral("0000 - 0FFF"));
        QCOMPARE(child(frmMain->GumpNode(), 15)->Info.Caption, QStringLiteral("F000 - FFFF"));
        QCOMPARE(child(frmMain->LandTilesNode(), 1)->Info.Caption, QStringLiteral("0020 - 003F"));

        struct TRow
        {
            TMulNode *Node;
            QString Caption;
            int Type;
            int ID;
        };
        // Captions are "$" plus the ID within its category in hex, with "(unused)" for an index
        // record of lookup -1. Static 0x4005 shows "$5", and 0x7FFF shows "$3FFF (unused)". Tile
        // captions add the stored name with its blanks trimmed, so "  lamp post" becomes "(lamp
        // post)" and a nameless tile shows "()".
        const TRow rows[] = {
            {artNode(0), QStringLiteral("$0"), 1, 0},
            {artNode(2), QStringLiteral("$2 (unused)"), 1, 2},
            {artNode(0x4005), QStringLiteral("$5"), 1, 0x4005},
            {artNode(0x7FFF), QStringLiteral("$3FFF (unused)"), 1, 0x7FFF},
            {gumpNode(0x10), QStringLiteral("$10"), 2, 0x10},
            {gumpNode(0xFFFF), QStringLiteral("$FFFF (unused)"), 2, 0xFFFF},
            {child(frmMain->TexturesNode(), 2), QStringLiteral("$2"), 3, 2},
            {child(frmMain->TexturesNode(), 3), QStringLiteral("$3 (unused)"), 3, 3},
            {tileNode(3), QStringLiteral("$3 (grass)"), 4, 3},
            {tileNode(0x4010), QStringLiteral("$10 (lamp post)"), 4, 0x4010},
            {tileNode(0x4011), QStringLiteral("$11 ()"), 4, 0x4011},
        };
        for (const TRow &row : rows) {
            QVERIFY(row.Node);
            QCOMPARE(row.Node->Info.Caption, row.Caption);
            // Node types here are 1 art, 2 gump, 3 texture, 4 tile data.
            QCOMPARE(int(row.Node->Info.NodeType), row.Type);
            QCOMPARE(row.Node->Info.ID, row.ID);
        }
        // What the view shows is the node's caption.
        const QModelIndex index = frmMain->vstMuls->Model()->IndexOf(artNode(0x4005));
        QCOMPARE(index.data().toString(), QStringLiteral("$5"));
        // After loading, the status label and the progress bar are left cleared.
        QCOMPARE(frmMain->lblStatus->text(), QString());
        QCOMPARE(frmMain->pbProgress->value(), 0);
    }

    void shortIndexListsOnlyWhatItHolds()
    {
        ShellFixture::TClientLayout layout;
        layout.UsedArt = {0, 1, 0x4005, 0x4010};
        // Built without starting so the indexes can be cut first.
        TShellRun run(layout, false);
        // The art index ends at 0x4010, the gump index at 0x10, the texture index at 2.
        const struct
        {
            const char16_t *Key;
            int Records;
        } cuts[] = {{u"ArtIdxMul", 0x4011}, {u"GumpIdxMul", 0x11}, {u"TexIdxMul", 3}};
        for (const auto &cut : cuts)
            QVERIFY(QFile::resize(run.Paths.value(QString::fromUtf16(cut.Key)), qint64(cut.Records) * 12));
        // Static because only a capture-less lambda converts to the QtMessageHandler function
        // pointer.
        static QStringList logged;
        logged.clear();
        const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &text) {
            // Keeps the last ", "-separated part of each "loaded ..." line, such as "4 of 32768
            // entries used".
            if (text.startsWith(QStringLiteral("loaded ")))
                logged << text.section(QStringLiteral(", "), -1);
        });
        // Enables the shell's info category only for start-up, then clears the rules and restores
        // the previous handler.
        QLoggingCategory::setFilterRules(QStringLiteral("tess.shell.info=true"));
        run.Start();
        QLoggingCategory::setFilterRules(QString());
        qInstallMessageHandler(previous);

        const struct
        {
            TMulNode *Node;
            const char *Caption;
        } rows[] = {
            {artNode(0x4005), "$5"},
            {artNode(0x4010), "$10"},
            {artNode(0x4011), "$11 (unused)"},
            {artNode(0x7FFF), "$3FFF (unused)"},
            {gumpNode(0x10), "$10"},
            {gumpNode(0x11), "$11 (unused)"},
            {child(frmMain->TexturesNode(), 2), "$2"},
            {child(frmMain->TexturesNode(), 3), "$3 (unused)"},
        };
        for (const auto &row : rows) {
            QVERIFY(row.Node);
            QCOMPARE(row.Node->Info.Caption, QString::fromLatin1(row.Caption));
        }
        // Counts cover the full ID range, not the cut index: 4 of 32768 art, 2 of 65536 gumps, 1
        // of 4096 textures.
        QCOMPARE(logged.mid(0, 3), (QStringList{QStringLiteral("4 of 32768 entries used"), QStringLiteral("2 of 65536 entries used"),
                                                QStringLiteral("1 of 4096 entries used")}));
        // A store past the end of the index that leaves the entry empty keeps it unused.
        storeArt(0x4020, 0, 0);
        // The caption shows the full ID in hex here, like every caption after a store.
        QCOMPARE(artNode(0x4020)->Info.Caption, QStringLiteral("$4020 (unused)"));
    }

    void captionsFollowStores()
    {
        TShellRun run;
        // The stored 0x4006 block, relabelled 0x4005, updates only the 0x4005 node. Its caption
        // then shows the full ID, while 0x4006 keeps its original "$6 (unused)".
        storeArt(0x4005, 3, 5);
        QCOMPARE(artNode(0x4005)->Info.Caption, QStringLiteral("$4005"));
        QCOMPARE(artNode(0x4006)->Info.Caption, QStringLiteral("$6 (unused)"));
        storeArt(0x4006, 2, 2);
        QCOMPARE(artNode(0x4006)->Info.Caption, QStringLiteral("$4006"));
        // Storing an empty picture makes the entry unused again.
        storeArt(0x4006, 0, 0);
        QCOMPARE(artNode(0x4006)->Info.Caption, QStringLiteral("$4006 (unused)"));

        TMulBlock *block = MulManager->TileDataProvider()->GetBlock(0x4010);
        // The trailing blank is trimmed in the caption, giving "(street lamp)".
        dynamic_cast<TTileData *>(block)->TileName = QByteArray("street lamp ");
        block->Changed();
        block->Finished();
        QCOMPARE(tileNode(0x4010)->Info.Caption, QStringLiteral("$10 (street lamp)"));
        // No message was raised, so every store succeeded.
        QVERIFY(messages.isEmpty());
    }

    void popupVisibility_data()
    {
        QTest::addColumn<QString>("node");
        QTest::addColumn<bool>("defragment");
        QTest::addColumn<bool>("copy");
        // Defragment applies only to the Art, Gump and Textures file nodes, and the copy-ID items
        // only to entry nodes. The disabled No Actions item shows when neither applies.
        QTest::newRow("nothing") << QString() << false << false;
        QTest::newRow("Mul Files") << QStringLiteral("mulfiles") << false << false;
        QTest::newRow("Art") << QStringLiteral("art") << true << false;
        QTest::newRow("Land Art") << QStringLiteral("landart") << false << false;
        QTest::newRow("art group") << QStringLiteral("artgroup") << false << false;
        QTest::newRow("art entry") << QStringLiteral("artentry") << false << true;
        QTest::newRow("Gump") << QStringLiteral("gump") << true << false;
        QTest::newRow("gump entry") << QStringLiteral("gumpentry") << false << true;
        QTest::newRow("Textures") << QStringLiteral("textures") << true << false;
        QTest::newRow("texture entry") << QStringLiteral("textureentry") << false << true;
        QTest::newRow("TileData") << QStringLiteral("tiledata") << false << false;
        QTest::newRow("Static Tiles") << QStringLiteral("statictiles") << false << false;
        QTest::newRow("tile entry") << QStringLiteral("tileentry") << false << true;
    }
    void popupVisibility()
    {
        QFETCH(QString, node);
        QFETCH(bool, defragment);
        QFETCH(bool, copy);
        TShellRun run;
        const QMap<QString, TMulNode *> nodes{
            {QStringLiteral("mulfiles"), frmMain->MulFilesNode()},
            {QStringLiteral("art"), frmMain->ArtNode()},
            {QStringLiteral("landart"), frmMain->LandArtNode()},
            {QStringLiteral("artgroup"), child(frmMain->LandArtNode(), 1)},
            {QStringLiteral("artentry"), artNode(0x4005)},
            {QStringLiteral("gump"), frmMain->GumpNode()},
            {QStringLiteral("gumpentry"), gumpNode(3)},
            {QStringLiteral("textures"), frmMain->TexturesNode()},
            {QStringLiteral("textureentry"), child(frmMain->TexturesNode(), 7)},
            {QStringLiteral("tiledata"), frmMain->TileDataNode()},
            {QStringLiteral("statictiles"), frmMain->StaticTilesNode()},
            {QStringLiteral("tileentry"), tileNode(0x4010)},
        };
        // The empty key of the "nothing" row is not in the map, so value() yields nullptr and the
        // selection is cleared.
        frmMain->vstMuls->SelectNode(nodes.value(node));
        // Calls the popup handler directly. It sets item visibility without opening the menu.
        frmMain->pmMulFilesPopup();
        QCOMPARE(frmMain->tbiDefragment->isVisible(), defragment);
        QCOMPARE(frmMain->tbiCopyIDHex->isVisible(), copy);
        QCOMPARE(frmMain->tbiCopyIDDec->isVisible(), copy);
        QCOMPARE(frmMain->tbiNoActions->isVisible(), !defragment && !copy);
        QVERIFY(!frmMain->tbiNoActions->isEnabled());
    }

    void rightClickKeepsSelection()
    {
        TShellRun run;
        TMulFilesTree *tree = frmMain->vstMuls;
        tree->SelectNode(frmMain->TileDataNode());
        const QRect other = tree->visualRect(tree->Model()->IndexOf(frmMain->ArtNode()));
        QVERIFY(other.isValid());
        // A right-click on another node opens the popup but must not move the selection.
        QTest::mouseClick(tree->viewport(), Qt::RightButton, {}, other.center());
        QCOMPARE(tree->FirstSelectedNode(), frmMain->TileDataNode());
        // Closes the popup the click opened.
        frmMain->pmMulFiles->close();
    }

    void copyId_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("id");
        QTest::addColumn<QString>("hex");
        QTest::addColumn<QString>("dec");
        // Hex copies give the full ID after "$" in upper-case digits, unlike the category-relative
        // captions; decimal is the plain number.
        QTest::newRow("static art") << 1 << 0x4005 << QStringLiteral("$4005") << QStringLiteral("16389");
        QTest::newRow("land art") << 1 << 0x2A << QStringLiteral("$2A") << QStringLiteral("42");
        QTest::newRow("gump") << 2 << 0xBEEF << QStringLiteral("$BEEF") << QStringLiteral("48879");
        QTest::newRow("static tile") << 4 << 0x4010 << QStringLiteral("$4010") << QStringLiteral("16400");
    }
    void copyId()
    {
        QFETCH(int, kind);
        QFETCH(int, id);
        QFETCH(QString, hex);
        QFETCH(QString, dec);
        TShellRun run;
        frmMain->vstMuls->SelectNode(kind == 1 ? artNode(id) : kind == 2 ? gumpNode(id) : tileNode(id));
        frmMain->tbiCopyIDHex->trigger();
        QCOMPARE(ClipboardText(), hex);
        frmMain->tbiCopyIDDec->trigger();
        QCOMPARE(ClipboardText(), dec);
    }

    void selectionInterface()
    {
        TShellRun run;
        TMulFilesTree *tree = frmMain->vstMuls;
        // The factory is found from the viewport and is the tree itself.
        ITileFactory *factory = TileFactoryOf(tree->viewport());
        QCOMPARE(factory, static_cast<ITileFactory *>(tree));

        TSelectedItem item;
        tree->SelectNode(nullptr);
        // With no selection: type 0, block -1 and an empty item.
        QCOMPARE(factory->GetSelectedType(), 0);
        QCOMPARE(factory->GetSelectedBlock(), -1);
        factory->GetSelectedItem(item);
        QVERIFY(!item.Index && !item.Block);

        tree->SelectNode(frmMain->ArtNode());
        // A category node also has type 0, but block 0 rather than -1.
        QCOMPARE(factory->GetSelectedType(), 0);
        QCOMPARE(factory->GetSelectedBlock(), 0);

        tree->SelectNode(artNode(0x4006));
        QCOMPARE(factory->GetSelectedType(), 1);
        QCOMPARE(factory->GetSelectedBlock(), 0x4006);
        factory->GetSelectedItem(item);
        QCOMPARE(item.ID, 0x4006);
        // An unused art entry still yields both its index record, with lookup -1, and a block.
        QVERIFY(item.Index && item.Block);
        QCOMPARE(item.Index->Lookup, -1);
        QCOMPARE(item.Block->ID, 0x4006);
        // Release gives the index and block back. Each GetSelectedItem that fills them is paired
        // with one Release.
        item.Release();

        tree->SelectNode(tileNode(0x4010));
        QCOMPARE(factory->GetSelectedType(), 4);
        factory->GetSelectedItem(item);
        QCOMPARE(item.ID, 0x4010);
        // Tile data has no index record, only a block of the static tile type.
        QVERIFY(!item.Index);
        QVERIFY(dynamic_cast<TStaticTileData *>(item.Block));
        item.Release();
    }

    void doubleClickOpensEditorOnBlock()
    {
        TShellRun run;
        int openedId = -1;
        // Editors are registered per node type, here type 4, tile data. The editor must call
        // Finished on the block it receives.
        TfrmMain::RegisterEntryEditor(4, [&openedId](TfrmMain *owner, TMulBlock *block) {
            QCOMPARE(owner, frmMain);
            openedId = block->ID;
            block->Finished();
        });
        frmMain->vstMuls->SelectNode(tileNode(0x4010));
        frmMain->vstMulsDblClick();
        // An empty function unregisters the editor so later tests open none.
        TfrmMain::RegisterEntryEditor(4, {});
        QCOMPARE(openedId, 0x4010);
    }

    // ---- loading sequence

    void missingFileSetWarnsOthersLoad_data()
    {
        QTest::addColumn<QString>("removed");
        QTest::addColumn<QString>("warning");
        QTest::newRow("art data") << QStringLiteral("ArtMul")
                                  << QStringLiteral("Either Art.mul or ArtIdx.mul could not be found. "
                                                    "Please check your settings!");
        QTest::newRow("gump index") << QStringLiteral("GumpIdxMul")
                                    << QStringLiteral("Either GumpArt.mul or GumpIdx.mul could not be found. "
                                                      "Please check your settings!");
        QTest::newRow("tile data") << QStringLiteral("TiledataMul")
                                   << QStringLiteral("Tiledata.mul could not be found. Please check your settings!");
        QTest::newRow("radar colours") << QStringLiteral("RadarColMul")
                                       << QStringLiteral("RadarCol.mul could not be found. Please check your settings!");
    }
    void missingFileSetWarnsOthersLoad()
    {
        QFETCH(QString, removed);
        QFETCH(QString, warning);
        // Built without starting so one file can be deleted first.
        TShellRun run({}, false);
        QVERIFY(QFile::remove(run.Paths.value(removed)));
        run.Start();
        QCOMPARE(messageTexts(), QStringList{warning});
        QCOMPARE(messages[0].Kind, TMessageKind::Warning);
        // Only the set with a missing file lacks its provider, and the others load. Missing
        // Art.mul also leaves LandArt empty, and missing Tiledata.mul leaves the static tiles
        // empty.
        QCOMPARE(MulManager->ArtProvider() != nullptr, !removed.startsWith(QStringLiteral("Art")));
        QCOMPARE(MulManager->GumpProvider() != nullptr, !removed.startsWith(QStringLiteral("Gump")));
        QCOMPARE(MulManager->TileDataProvider() != nullptr, removed != QStringLiteral("TiledataMul"));
        QCOMPARE(MulManager->RadarProvider() != nullptr, removed != QStringLiteral("RadarColMul"));
        QVERIFY(MulManager->TexmapProvider());
        QVERIFY(MulManager->HueProvider());
        QCOMPARE(frmMain->LandArtNode()->Children.empty(), removed == QStringLiteral("ArtMul"));
        QCOMPARE(frmMain->StaticTilesNode()->Children.empty(), removed == QStringLiteral("TiledataMul"));
        QCOMPARE(frmMain->TexturesNode()->Children.size(), size_t(4096));
    }

    void openErrorEndsLoading()
    {
        // An empty index path passes the file check; opening it fails.
        TShellRun run({}, false);
        TDataFile(run.SettingsPath).WriteString(QStringLiteral("Paths"), QStringLiteral("GumpIdxMul"), QString());
        run.Start();
        // The open failure raises one error and ends the sequence. Art, loaded before gumps,
        // stays; tile data, which comes later, is never created; the main window still exists.
        QCOMPARE(messages.size(), 1);
        QCOMPARE(messages[0].Kind, TMessageKind::Error);
        QVERIFY(MulManager->ArtProvider());
        QVERIFY(!MulManager->GumpProvider());
        QVERIFY(!MulManager->TileDataProvider());
        QVERIFY(frmMain);
    }

    void reloadWithFailedSetLeavesInertNodes()
    {
        TShellRun run;
        // A block taken before the reload and held across it.
        TMulBlock *held = MulManager->ArtProvider()->GetBlock(0x4006);
        QVERIFY(QFile::remove(run.Paths.value(QStringLiteral("ArtIdxMul"))));
        // With the art index gone, the reload leaves no art provider and raises one warning.
        frmMain->LoadProviders();
        QCOMPARE(messages.size(), 1);
        QVERIFY(!MulManager->ArtProvider());
        // The old nodes stay listed but never reach the absent provider.
        TMulNode *node = artNode(0x4005);
        QVERIFY(node);
        // The old node keeps its caption from before the reload.
        QCOMPARE(node->Info.Caption, QStringLiteral("$5"));
        frmMain->vstMuls->SelectNode(node);
        // Type 0 marks the node as inert: no block or index is handed out.
        QCOMPARE(frmMain->vstMuls->GetSelectedType(), 0);
        TSelectedItem item;
        frmMain->vstMuls->GetSelectedItem(item);
        QVERIFY(!item.Block && !item.Index);
        bool opened = false;
        TfrmMain::RegisterEntryEditor(1, [&opened](TfrmMain *, TMulBlock *block) {
            opened = true;
            block->Finished();
        });
        frmMain->vstMulsDblClick();
        TfrmMain::RegisterEntryEditor(1, {});
        // The double-click never reaches the editor.
        QVERIFY(!opened);
        frmMain->tbiCopyIDHex->trigger();
        // Copying the ID needs only the node, so it still works.
        QCOMPARE(ClipboardText(), QStringLiteral("$4005"));
        // A block handed out before the reload can still be stored (refused) and released.
        bool refused = false;
        try {
            // Changed on the orphaned block throws EMulError, yet Finished still releases it.
            held->Changed();
        } catch (const EMulError &) {
            refused = true;
        }
        QVERIFY(refused);
        held->Finished();
    }

    void statusTextsAndSplash()
    {
        TShellRun run({}, false);
        // The loading sequence reports to this splash through the global frmSplashScreen.
        TfrmSplashScreen splash;
        QStringList seen;
        // Each step shows its text on the splash before the step's work.
        run.Data = std::make_unique<TdmMain>(run.SettingsPath, QStringList());
        // A zero-interval timer samples the label whenever CreateForms lets events run, and
        // records each new text once.
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (seen.isEmpty() || seen.last() != splash.lblStatus->text())
                seen.append(splash.lblStatus->text());
        });
        poll.start(0);
        run.Data->CreateForms();
        poll.stop();
        // Step order: art, gumps, textures, tile data, hues, radar colours, then animdata, sound
        // and multi, ending on "Initializing ..." again.
        QCOMPARE(seen, (QStringList{QStringLiteral("Initializing ..."), QStringLiteral("Loading Art.mul ..."),
                                    QStringLiteral("Loading GumpArt.mul ..."), QStringLiteral("Loading TexMaps.mul ..."),
                                    QStringLiteral("Loading Tiledata.mul ..."), QStringLiteral("Loading Hue.mul ..."),
                                    QStringLiteral("Loading RadarCol.mul ..."), QStringLiteral("Loading AnimData.mul ..."),
                                    QStringLiteral("Loading Sound.mul ..."), QStringLiteral("Loading Multi.mul ..."),
                                    QStringLiteral("Initializing ...")}));
        // After loading, the main window's own status label is left empty.
        QCOMPARE(frmMain->lblStatus->text(), QString());
    }

    void defragment()
    {
        TShellRun run;
        // Defragment needs one of the file nodes selected; Art is used.
        frmMain->vstMuls->SelectNode(frmMain->ArtNode());
        // Answering No first shows only the confirmation and does nothing.
        answer = TMessageResult::No;
        frmMain->tbiDefragment->trigger();
        QCOMPARE(messageTexts(), QStringList{QStringLiteral("The defragmentation process will process the whole\r\n"
                                                            "file in memory so expect the memory usage to be as\r\n"
                                                            "high as the target file size.\r\n\r\n"
                                                            "Do you want to continue?")});
        QCOMPARE(messages[0].Kind, TMessageKind::Confirmation);
        messages.clear();
        answer = TMessageResult::Yes;
        // Leave a gap for the defragmentation to close.
        storeArt(0, 0, 0);
        // Size before: entry 0 still occupies its 2024 bytes in the data file.
        const qint64 before = QFileInfo(run.Paths.value(QStringLiteral("ArtMul"))).size();
        frmMain->tbiDefragment->trigger();
        // Two messages: the confirmation, then the completion notice.
        QCOMPARE(messages.size(), 2);
        QCOMPARE(messages[1].Text, QStringLiteral("The defragmentation has finished."));
        // The file shrinks because the emptied entry 0 leaves bytes to drop.
        QVERIFY(QFileInfo(run.Paths.value(QStringLiteral("ArtMul"))).size() < before);
        QCOMPARE(frmMain->lblStatus->text(), QString());
        QCOMPARE(frmMain->pbProgress->value(), 0);
        // The bar is reset to 0 but keeps a non-empty range.
        QVERIFY(frmMain->pbProgress->maximum() > frmMain->pbProgress->minimum());
    }

    // ---- main window: menus and layout

    void menusAndNavigator()
    {
        TShellRun run;
        const QStringList present{QStringLiteral("mniSettings"), QStringLiteral("mniExit"), QStringLiteral("mniNavigator"),
                                  QStringLiteral("mniMulFiles"), QStringLiteral("mniAbout")};
        for (const QString &name : present)
            QVERIFY2(frmMain->findChild<QAction *>(name) && frmMain->findChild<QAction *>(name)->isEnabled(), qPrintable(name));
        // Windows of other subsystems: present, inert until they register.
        for (const QString &name :
             {QStringLiteral("VerdataEditor"), QStringLiteral("MapEditor"), QStringLiteral("ArtBrowser"), QStringLiteral("AddWearable")}) {
            QAction *item = frmMain->findChild<QAction *>(QStringLiteral("mni") + name);
            QToolButton *button = frmMain->findChild<QToolButton *>(QStringLiteral("btnNav") + name);
            QVERIFY2(item && button, qPrintable(name));
            QVERIFY(!item->isEnabled());
            QVERIFY(!button->isEnabled());
        }
        // Three navigator pages: "Editors" first and "Wizards" last.
        QCOMPARE(frmMain->obNavigator->count(), 3);
        QCOMPARE(frmMain->obNavigator->itemText(0), QStringLiteral("Editors"));
        QCOMPARE(frmMain->obNavigator->itemText(2), QStringLiteral("Wizards"));

        // A registered command is enabled on the next main window and both ways open it.
        int opened = 0;
        // This command is registered after the first main window exists. The following checks look
        // at the windows created afterwards.
        TfrmMain::RegisterWindowCommand(TWindowCommand::GumpBrowser, [&opened](TfrmMain *owner) {
            ++opened;
            auto *window = new QWidget;
            window->setWindowTitle(QStringLiteral("Gumps %1").arg(opened));
            owner->AddChildWindow(window);
        });
        // A second run builds a new frmMain that enables the registered command.
        TShellRun second;
        QVERIFY(frmMain->findChild<QAction *>(QStringLiteral("mniGumpBrowser"))->isEnabled());
        // Registering on an existing window enables its button at once, and an empty function
        // disables it again.
        TfrmMain::RegisterWindowCommand(TWindowCommand::TextureBrowser, [](TfrmMain *) {});
        QVERIFY(frmMain->findChild<QToolButton *>(QStringLiteral("btnNavTextureBrowser"))->isEnabled());
        TfrmMain::RegisterWindowCommand(TWindowCommand::TextureBrowser, {});
        QVERIFY(!frmMain->findChild<QAction *>(QStringLiteral("mniTextureBrowser"))->isEnabled());
        QAction *item = frmMain->findChild<QAction *>(QStringLiteral("mniGumpBrowser"));
        QVERIFY(item->isEnabled());
        item->trigger();
        frmMain->findChild<QToolButton *>(QStringLiteral("btnNavGumpBrowser"))->click();
        TfrmMain::RegisterWindowCommand(TWindowCommand::GumpBrowser, {});
        // The menu item and the navigator button each opened one window.
        QCOMPARE(opened, 2);
        QCOMPARE(frmMain->mdiClient->subWindowList().size(), 2);

        // The Window menu lists the children below Cascade, Tile and Log.
        auto *windowMenu = frmMain->findChild<QMenu *>(QStringLiteral("tbmWindow"));
        // Emitting aboutToShow makes the menu rebuild its list without opening it.
        emit windowMenu->aboutToShow();
        QStringList entries;
        for (QAction *action : windowMenu->actions())
            entries << action->text();
        // The empty texts are separators.
        QCOMPARE(entries, (QStringList{QStringLiteral("&Cascade"), QStringLiteral("&Tile"), QString(), QStringLiteral("&Log"), QString(),
                                       QStringLiteral("Gumps 1"), QStringLiteral("Gumps 2")}));
        // A maximised child puts its buttons on the menu bar.
        frmMain->mdiClient->subWindowList().constFirst()->showMaximized();
        QTRY_VERIFY(frmMain->menuBar()->cornerWidget(Qt::TopRightCorner));

        frmMain->findChild<QAction *>(QStringLiteral("mniAbout"))->trigger();
        // About shows one information message.
        QCOMPARE(messages.size(), 1);
        QCOMPARE(messages[0].Kind, TMessageKind::Information);
        // Closing the frame closes its children first.
        QVERIFY(frmMain->close());
        // The children close along with the frame, leaving the area empty.
        QTRY_COMPARE(frmMain->mdiClient->subWindowList().size(), 0);
    }

    void childWindowsOpenInsideTheAreaAndCascade()
    {
        TShellRun run;
        frmMain->resize(1400, 870);
        // Lets the resize take effect so the area has its final size before it is measured.
        QCoreApplication::processEvents();
        const QRect area(QPoint(0, 0), frmMain->mdiClient->viewport()->size());
        QList<QMdiSubWindow *> children;
        for (int i = 0; i < 3; ++i)
            children << frmMain->AddChildWindow(new QWidget, {}, QSize(640, 480));
        // One larger than the area, one that cannot shrink.
        children << frmMain->AddChildWindow(new QWidget, {}, area.size() + QSize(300, 200));
        auto *fixed = new QWidget;
        fixed->setFixedSize(300, 200);
        children << frmMain->AddChildWindow(fixed);
        for (QMdiSubWindow *child : std::as_const(children))
            QVERIFY2(area.contains(child->geometry()), qPrintable(QStringLiteral("%1,%2 %3x%4 in %5x%6")
                                                                      .arg(child->x())
                                                                      .arg(child->y())
                                                                      .arg(child->width())
                                                                      .arg(child->height())
                                                                      .arg(area.width())
                                                                      .arg(area.height())));
        // Successive windows cascade by an equal step in x and y.
        const QPoint step = children[1]->pos() - children[0]->pos();
        QVERIFY(step.x() > 0 && step.x() == step.y());
        QCOMPARE(children[2]->pos() - children[1]->pos(), step);
        // The oversized window is cut to exactly the area, so it sits at the origin. The
        // fixed-size window then cascades one step on from it.
        QCOMPARE(children[3]->size(), area.size());
        QCOMPARE(children[4]->pos(), children[3]->pos() + step);

        // A window that closes itself takes its frame along.
        QPointer<QMdiSubWindow> frame = children[0];
        // Closing only the inner widget must also remove its subwindow frame.
        frame->widget()->close();
        QTRY_VERIFY(frame.isNull());
        // Four of the five windows remain.
        QCOMPARE(frmMain->mdiClient->subWindowList().size(), 4);
    }

    void childWindowKeys()
    {
        TShellRun run;
        // Key events go to the focus widget, so the frame must be active first.
        QVERIFY(QTest::qWaitForWindowActive(frmMain));
        QList<QMdiSubWindow *> children;
        for (int i = 0; i < 3; ++i) {
            auto *edit = new QLineEdit;
            edit->setObjectName(QStringLiteral("child%1").arg(i));
            children << frmMain->AddChildWindow(edit, {}, QSize(200, 100));
        }
        QMdiArea *area = frmMain->mdiClient;
        area->setActiveSubWindow(children[0]);
        // Sends the key to whatever widget has focus, as typing would.
        const auto press = [](QKeyCombination key) { QTest::keyClick(QApplication::focusWidget(), key.key(), key.keyboardModifiers()); };
        // Ctrl+Tab moves to the next child and gives its widget focus.
        press(Qt::CTRL | Qt::Key_Tab);
        QCOMPARE(area->activeSubWindow(), children[1]);
        QCOMPARE(QApplication::focusWidget(), children[1]->widget());
        press(Qt::CTRL | Qt::Key_Tab);
        QCOMPARE(area->activeSubWindow(), children[2]);
        // X11 reports Shift+Tab as Backtab; either way it goes back.
        press(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab);
        QCOMPARE(area->activeSubWindow(), children[1]);
        press(Qt::CTRL | Qt::SHIFT | Qt::Key_Tab);
        QCOMPARE(area->activeSubWindow(), children[0]);
        QPointer<QMdiSubWindow> closed = children[0];
        // Ctrl+F4 closes the active child.
        press(Qt::CTRL | Qt::Key_F4);
        QTRY_VERIFY(closed.isNull());
        QCOMPARE(area->subWindowList().size(), 2);
        // From the frame's own controls too.
        frmMain->vstMuls->setFocus();
        press(Qt::CTRL | Qt::Key_F4);
        QTRY_COMPARE(area->subWindowList().size(), 1);
    }

    void fileDialogsStartInTheClientOrTheLastFolder()
    {
        TShellRun run;
        QStringList started;
        // This local `answer`, not the message answer, is what each faked dialog returns. An empty
        // one leaves the remembered folder as it was.
        QString answer;
        const TFileDialogHandler previous =
            SetFileDialogHandler([&](TFileDialogKind, const QString &, const QString &, const QString &initial) {
                started << initial;
                return answer;
            });
        // Restores the previous dialog handler however the test ends.
        auto restore = qScopeGuard([previous] { SetFileDialogHandler(previous); });
        const QDir client(run.Dir.path());
        QTemporaryDir other;
        const QDir elsewhere(other.path());

        // Never used: the client's folder, with the name the dialog proposes.
        OpenFileName(nullptr, u"t"_qs, u"f"_qs, u"*.mul"_qs, TFileFolder::Verdata);
        // The initial value is the client's folder joined with the proposed name.
        QCOMPARE(started.takeLast(), client.filePath(u"*.mul"_qs));
        SaveFileName(nullptr, u"t"_qs, u"f"_qs, {}, TFileFolder::Pictures);
        // With no proposed name, the initial value is the folder itself.
        QCOMPARE(QDir(started.takeLast()), client);
        // The folder of a chosen file is where that kind starts next, also in a later run.
        answer = elsewhere.filePath(u"patch.mul"_qs);
        QCOMPARE(OpenFileName(nullptr, u"t"_qs, u"f"_qs, u"*.mul"_qs, TFileFolder::Verdata), answer);
        started.clear();
        answer.clear();
        OpenFileName(nullptr, u"t"_qs, u"f"_qs, u"*.mul"_qs, TFileFolder::Verdata);
        QCOMPARE(started.takeLast(), elsewhere.filePath(u"*.mul"_qs));
        // Remembered folders are stored in section "Folders" under the kind's name.
        QCOMPARE(run.Data->DataFile->ReadString(u"Folders"_qs, u"Verdata"_qs), elsewhere.path());
        OpenFileName(nullptr, u"t"_qs, u"f"_qs, u"*.bmp"_qs, TFileFolder::Pictures);
        // Each kind keeps its own folder, so Pictures still starts in the client's.
        QCOMPARE(started.takeLast(), client.filePath(u"*.bmp"_qs));
        // A chosen folder counts as it is.
        answer = elsewhere.path();
        // FolderName stores the chosen folder itself for Maps, not its parent.
        FolderName(nullptr, u"t"_qs, {}, TFileFolder::Maps);
        answer.clear();
        OpenFileName(nullptr, u"t"_qs, u"f"_qs, u"map0.mul"_qs, TFileFolder::Maps);
        QCOMPARE(started.takeLast(), elsewhere.filePath(u"map0.mul"_qs));
        // A full path stays; without a kind nothing changes.
        const QString full = elsewhere.filePath(u"sub/verdata.mul"_qs);
        OpenFileName(nullptr, u"t"_qs, u"f"_qs, full, TFileFolder::Verdata);
        // A proposed name that is already a full path is passed on unchanged.
        QCOMPARE(started.takeLast(), full);
        OpenFileName(nullptr, u"t"_qs, u"f"_qs, u"*.mul"_qs);
        // Without a kind, the proposed name is used as given.
        QCOMPARE(started.takeLast(), u"*.mul"_qs);
        // A remembered folder that is gone falls back to the client's.
        run.Data->DataFile->WriteString(u"Folders"_qs, u"Verdata"_qs, elsewhere.filePath(u"gone"_qs));
        OpenFileName(nullptr, u"t"_qs, u"f"_qs, u"*.mul"_qs, TFileFolder::Verdata);
        // The stored folder no longer exists, so it is ignored.
        QCOMPARE(started.takeLast(), client.filePath(u"*.mul"_qs));
    }

    void layoutRoundTrip()
    {
        TShellRun run;
        const QString section = QStringLiteral("frmMain");
        TDataFile *settings = run.Data->DataFile;
        // Defaults on a fresh settings file.
        QCOMPARE(frmMain->twNavigator->CurrentDock(), frmMain->TBDock4);
        // On a fresh settings file the Navigator is docked in TBDock4 and MulFiles in TBDock2.
        QCOMPARE(frmMain->twMulFiles->CurrentDock(), frmMain->TBDock2);

        frmMain->setGeometry(120, 90, 700, 500);
        // A null dock makes the Navigator float.
        frmMain->twNavigator->SetCurrentDock(nullptr);
        frmMain->twNavigator->SetFloatingPosition(QPoint(333, 222));
        frmMain->twMulFiles->SetCurrentDock(frmMain->TBDock4);
        frmMain->mniNavigator->trigger(); // hides the Navigator and writes the flag at once
        QCOMPARE(settings->ReadBool(section, QStringLiteral("Navigator.Visible"), true), false);
        // Closing the frame writes its geometry and dock state.
        QVERIFY(frmMain->close());

        QCOMPARE(settings->ReadInteger(section, QStringLiteral("Left"), -1), 120);
        QCOMPARE(settings->ReadInteger(section, QStringLiteral("Width"), -1), 700);
        QCOMPARE(settings->ReadInteger(section, QStringLiteral("State"), -1), 0);
        // A floating window stores an empty dock name. The "?" default shows that the key itself
        // was written.
        QCOMPARE(settings->ReadString(section, QStringLiteral("Navigator.Dock"), QStringLiteral("?")), QString());
        QCOMPARE(settings->ReadString(section, QStringLiteral("MulFiles.Dock")), QStringLiteral("TBDock4"));
        QCOMPARE(settings->ReadPoint(section, QStringLiteral("Navigator.FloatingPos"), QPoint()), QPoint(333, 222));

        // A new main window built on the same settings restores all of it.
        TfrmMain restored(settings);
        QCOMPARE(restored.geometry(), QRect(120, 90, 700, 500));
        QVERIFY(restored.twNavigator->isFloating());
        QCOMPARE(restored.twNavigator->FloatingPosition(), QPoint(333, 222));
        QVERIFY(!restored.mniNavigator->isChecked());
        // A window stored hidden comes back hidden, with its menu item unchecked.
        QVERIFY(restored.twNavigator->isHidden());
        QCOMPARE(restored.twMulFiles->CurrentDock(), restored.TBDock4);
        QVERIFY(restored.mniMulFiles->isChecked());

        // A floating Navigator shown again appears at its stored position.
        restored.show();
        // Showing it again puts the floating Navigator at its stored 333,222.
        restored.mniNavigator->trigger();
        QVERIFY(restored.twNavigator->isVisible());
        QCOMPARE(restored.twNavigator->pos(), QPoint(333, 222));
    }

    void dockRowsAndPositions_data()
    {
        QTest::addColumn<QString>("dock");
        QTest::newRow("left") << QStringLiteral("TBDock4");
        QTest::newRow("right") << QStringLiteral("TBDock2");
    }
    void dockRowsAndPositions()
    {
        QFETCH(QString, dock);
        TShellRun run;
        TDock *target = frmMain->findChild<TDock *>(dock);
        QVERIFY(target);
        TToolWindow *navigator = frmMain->twNavigator;
        TToolWindow *files = frmMain->twMulFiles;
        navigator->SetCurrentDock(target);
        files->SetCurrentDock(target);
        files->SetDockRow(1);
        navigator->SetDockRow(0);
        QCOMPARE(navigator->CurrentDock(), target);
        QCOMPARE(files->CurrentDock(), target);
        // The dock lays out the rows only after events run, so this waits until the two windows
        // sit side by side.
        QTRY_VERIFY(files->geometry().x() != navigator->geometry().x());
        QCOMPARE(navigator->DockRow(), 0);
        QCOMPARE(files->DockRow(), 1);
        // Row 0 is the line along the frame's edge.
        const bool navigatorOutside = navigator->geometry().x() < files->geometry().x();
        // Row 0 is the outermost: leftmost in the left dock and rightmost in the right one.
        QCOMPARE(navigatorOutside, dock == QStringLiteral("TBDock4"));
        // One row: the position along the dock orders the windows.
        files->SetDockRow(0);
        // A large position puts files after the navigator in the same row, and so below it.
        files->SetDockPos(1000);
        QTRY_VERIFY(files->geometry().y() > navigator->geometry().y());
        QCOMPARE(files->DockRow(), 0);
        QCOMPARE(navigator->DockPos(), 0);
        QVERIFY(files->DockPos() > 0);
        // A dock the tool window may not use is refused.
        navigator->SetCurrentDock(frmMain->TBDock3);
        // The dock stays unchanged.
        QCOMPARE(navigator->CurrentDock(), target);
    }
};

int main(int argc, char *argv[])
{
    // The tests run under the editor's own application class. Its event handling is what
    // unhandledErrorIsShownAndRunGoesOn exercises.
    TApplication app(argc, argv);
    TestShell test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_shell.moc"
