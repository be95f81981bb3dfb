// Diagnostics: error reports with the stack of the throw, the error dialog, the log, its window, the switches and crash reports.
#include "UApplication.h"
#include "UCreateMap.h"
#include "UDiagnosticsSwitches.h"
#include "UErrorDialog.h"
#include "ULandscape.h"
#include "ULocalization.h"
#include "ULog.h"
#include "ULogCategories.h"
#include "ULogWindow.h"
#include "UMain.h"
#include "UMulError.h"
#include "URawProvider.h"
#include "UStream.h"
#include "UWindowing.h"

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <memory>

namespace {

// Kept out of line so that it shows as a frame of its own.
[[gnu::noinline]] void throwFromKnownFunction()
{
    // The message text is compared word for word in reportNamesTheThrowingFunction, so the two
    // strings must change together.
    throw EMulError(QStringLiteral("art.mul: entry 0x4005: line table points past the entry"));
}

// Catches in a second noinline frame, so a stack taken at the catch would start here rather than
// at the thrower; the test uses this gap to tell the throw's stack from the catch's.
[[gnu::noinline]] TErrorReport catchFarAway()
{
    try {
        throwFromKnownFunction();
    } catch (...) {
        // MakeErrorReport gets the in-flight exception through std::current_exception, and the
        // operation text becomes the report's Operation field.
        return MakeErrorReport(std::current_exception(), QStringLiteral("replacing an art entry"));
    }
    // Reached only if the call above returns, which throwFromKnownFunction never does; the default
    // report satisfies the return type.
    return {};
}

// Every event sent to this object throws std::out_of_range, which lets the tests watch what the
// application does with an exception escaping event dispatch.
class TThrowingObject : public QObject
{
public:
    bool event(QEvent *) override { throw std::out_of_range("gump entry 0x10: index out of range"); }
};

// Returns an empty string when the file cannot be opened, so a missing file fails the comparisons
// instead of throwing.
QString readText(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// A fixed report for the dialog tests; Environment comes from the running process, so the details
// always carry a "Qt: " line.
TErrorReport sampleReport()
{
    TErrorReport report;
    report.Message = QStringLiteral("hues.mul: hue group 12 is cut short");
    report.ErrorClass = QStringLiteral("EMulError");
    report.Operation = QStringLiteral("loading hues");
    report.Stack = QStringLiteral("# 0 TLoader::load() at loader.cpp:12\n");
    report.Environment = EnvironmentDescription();
    return report;
}

} // namespace

class TestDiagnostics : public QObject
{
    Q_OBJECT

private slots:
    // Runs before each test function; test mode points QStandardPaths at test locations, so the
    // logs and settings here stay out of the user's own folders.
    void init() { QStandardPaths::setTestModeEnabled(true); }

    // ---- error reports and the dialog

    void reportNamesTheThrowingFunction()
    {
        // The report is built after the stack has unwound back to catchFarAway, so the stack
        // checks below pass only if the stack was captured at the throw.
        const TErrorReport report = catchFarAway();
        QCOMPARE(report.Message, u"art.mul: entry 0x4005: line table points past the entry"_qs);
        QCOMPARE(report.ErrorClass, u"EMulError"_qs);
        QCOMPARE(report.Operation, u"replacing an art entry"_qs);
        // The stack is the throw's: its first frame is the thrower, not the catch.
        const QString firstFrame = report.Stack.section(u'\n', 0, 0);
        // The first frame must name the throwing function and this source file, so it must carry
        // file and line information.
        QVERIFY2(firstFrame.contains(u"throwFromKnownFunction"_qs), qPrintable(report.Stack));
        QVERIFY2(firstFrame.contains(u"tst_diagnostics.cpp:"_qs), qPrintable(report.Stack));
        // catchFarAway must still appear further down, which shows the frames between throw and
        // catch are kept.
        QVERIFY2(report.Stack.contains(u"catchFarAway"_qs), qPrintable(report.Stack));
        // Environment must hold the program name, the Qt version and the platform, the same lines
        // the dialog's details show.
        for (const QString &item : {u"Program: Tessarine"_qs, u"Qt: "_qs, u"Platform: "_qs})
            QVERIFY2(report.Environment.contains(item), qPrintable(report.Environment));
        // Text() is the whole report as copied or saved, with message, operation and stack.
        const QString text = report.Text();
        QVERIFY(text.contains(u"Message: art.mul: entry 0x4005"_qs));
        QVERIFY(text.contains(u"Operation: replacing an art entry"_qs));
        QVERIFY(text.contains(u"throwFromKnownFunction"_qs));
    }

    void unhandledErrorReachesTheDialogAndRunGoesOn()
    {
        QList<TErrorReport> shown;
        // SetReportHandler returns the handler it replaces so it can be put back; this one records
        // each report and answers Continue, as a user pressing Continue would.
        auto previous = TfrmError::SetReportHandler([&shown](const TErrorReport &report) {
            shown.append(report);
            return TErrorAction::Continue;
        });
        TThrowingObject thrower;
        thrower.setObjectName(u"thrower"_qs);
        QEvent event(QEvent::User);
        // sendEvent returns false because the exception thrown in event() is caught during
        // dispatch instead of propagating out of sendEvent.
        QCOMPARE(QCoreApplication::sendEvent(&thrower, &event), false);
        // Restored before the assertions, because a failing QCOMPARE returns early and would
        // otherwise leave the test handler installed for later tests.
        TfrmError::SetReportHandler(previous);

        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].Message, u"gump entry 0x10: index out of range"_qs);
        // The class is given in its readable standard name, not as the exception's message.
        QCOMPARE(shown[0].ErrorClass, u"std::out_of_range"_qs);
        // For dispatch errors, Operation describes the event: it must name the event type and the
        // receiver's objectName in quotes.
        QVERIFY2(shown[0].Operation.contains(u"User"_qs) && shown[0].Operation.contains(u"\"thrower\""_qs), qPrintable(shown[0].Operation));
        // Even here the first frame is the event() override that threw, not Qt's dispatch code.
        QVERIFY2(shown[0].Stack.section(u'\n', 0, 0).contains(u"TThrowingObject::event"_qs), qPrintable(shown[0].Stack));
        // Answering Continue must not ask the application to quit.
        QVERIFY(!TApplication::QuitRequested());
        bool ran = false;
        // A zero-delay timer that fires shows the event loop still dispatches after the error;
        // QTRY_VERIFY spins the loop until it does or times out.
        QTimer::singleShot(0, this, [&ran] { ran = true; });
        QTRY_VERIFY(ran);
    }

    void repeatedErrorsDoNotStackDialogs()
    {
        // An error raised while the dialog of another is open (a failing
        // timer) is logged but opens no second dialog.
        int shown = 0;
        // The handler raises a second error while it runs, as a failing timer would while the
        // dialog is open; that nested error must be logged without calling the handler again.
        auto previous = TfrmError::SetReportHandler([&shown](const TErrorReport &) {
            ++shown;
            TThrowingObject again;
            QEvent event(QEvent::User);
            QCoreApplication::sendEvent(&again, &event);
            return TErrorAction::Continue;
        });
        TThrowingObject thrower;
        QEvent event(QEvent::User);
        // Two separate errors, each sent after the previous handler call has returned, so each
        // gets its own call; if nested errors also reached the handler, the count would pass 2 or
        // recurse without end.
        QCoreApplication::sendEvent(&thrower, &event);
        QCoreApplication::sendEvent(&thrower, &event);
        TfrmError::SetReportHandler(previous);
        QCOMPARE(shown, 2);
    }

    void scriptedRunsGetTheErrorAsAMessage()
    {
        QStringList texts;
        // No report handler is installed here, so the error must arrive through the message box
        // handler as a single Error message holding only the exception text.
        auto previous = Windowing::SetMessageHandler(
            [&texts](Windowing::TMessageKind kind, const QString &, const QString &text, Windowing::TMessageButtons) {
                // The kind is stored as its integer so each call can be compared as one string.
                texts.append(QString::number(int(kind)) + u' ' + text);
                return Windowing::TMessageResult::Ok;
            });
        TThrowingObject thrower;
        QEvent event(QEvent::User);
        QCoreApplication::sendEvent(&thrower, &event);
        Windowing::SetMessageHandler(previous);
        // Exactly one message: the kind number, a space and the text, with no stack or operation
        // attached.
        QCOMPARE(texts, QStringList{QString::number(int(Windowing::TMessageKind::Error)) + u" gump entry 0x10: index out of range"_qs});
    }

    void dialogShowsCopiesAndSaves()
    {
        const TErrorReport report = sampleReport();
        TfrmError dialog(report);
        dialog.show();
        QCOMPARE(dialog.lblMessage->text(), report.Message);
        // The details memo starts hidden and only the Details button shows it.
        QVERIFY(!dialog.memDetails->isVisible());
        QTest::mouseClick(dialog.btnDetails, Qt::LeftButton);
        QVERIFY(dialog.memDetails->isVisible());
        // The details must carry the class, the operation, the environment and the stack from the
        // report.
        const QString details = dialog.memDetails->toPlainText();
        for (const QString &item :
             {u"Error class: EMulError"_qs, u"Operation: loading hues"_qs, u"Qt: "_qs, u"TLoader::load() at loader.cpp:12"_qs})
            QVERIFY2(details.contains(item), qPrintable(details));
        // Button texts are compared exactly, including the ellipsis character on Save.
        QCOMPARE(dialog.btnCopy->text(), u"Copy to clipboard"_qs);
        QCOMPARE(dialog.btnSave->text(), u"Save report…"_qs);

        QTest::mouseClick(dialog.btnCopy, Qt::LeftButton);
        // Copy puts the report's full Text() on the clipboard, read back through Windowing's
        // clipboard accessor.
        QCOMPARE(Windowing::ClipboardText(), report.Text());

        QTemporaryDir dir;
        const QString path = dir.filePath(u"report.txt"_qs);
        // The file dialog is replaced, so Save gets the temporary path for a Save request and an
        // empty string for any other kind.
        auto previous =
            Windowing::SetFileDialogHandler([&path](Windowing::TFileDialogKind kind, const QString &, const QString &, const QString &) {
                return kind == Windowing::TFileDialogKind::Save ? path : QString();
            });
        QTest::mouseClick(dialog.btnSave, Qt::LeftButton);
        Windowing::SetFileDialogHandler(previous);
        // If nothing was written, readText gives an empty string and this comparison fails.
        QCOMPARE(readText(path), report.Text());
    }

    void dialogButtonsTellContinueFromQuit()
    {
        for (const bool quit : {false, true}) {
            TfrmError dialog(sampleReport());
            // The click is queued on a zero-delay timer because exec() blocks in its own event
            // loop; the timer fires inside that loop and ends the dialog.
            QTimer::singleShot(0, &dialog, [&dialog, quit] { (quit ? dialog.btnQuit : dialog.btnContinue)->click(); });
            dialog.exec();
            // Action() reports which of the two buttons ended exec().
            QCOMPARE(dialog.Action(), quit ? TErrorAction::Quit : TErrorAction::Continue);
        }
    }

    // ---- switches

    void switches_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("logFile");
        QTest::addColumn<bool>("debug");
        QTest::addColumn<QStringList>("rest");
        // Arguments that are not diagnostics switches stay in the list in their order; with no
        // switches the log file is on and debug is off.
        QTest::newRow("none") << QStringList{u"-readonly"_qs} << true << false << QStringList{u"-readonly"_qs};
        QTest::newRow("slash") << QStringList{u"/NOLOGFILE"_qs, u"/DEBUG"_qs} << false << true << QStringList{};
        // Slash forms match in any case, and other arguments such as "x" are left in place.
        QTest::newRow("slash any case") << QStringList{u"/nologfile"_qs, u"/Debug"_qs, u"x"_qs} << false << true << QStringList{u"x"_qs};
        QTest::newRow("dashes") << QStringList{u"--no-log-file"_qs, u"--debug"_qs} << false << true << QStringList{};
        // When a switch is given more than once, the last one wins: here the log file ends on and
        // debug ends off.
        QTest::newRow("later wins") << QStringList{u"--no-log-file"_qs, u"/LOGFILE"_qs, u"--debug"_qs, u"/NODEBUG"_qs} << true << false
                                    << QStringList{};
        QTest::newRow("on again") << QStringList{u"/NOLOGFILE"_qs, u"--log-file"_qs, u"/NODEBUG"_qs, u"--debug"_qs} << true << true
                                  << QStringList{};
        // Double-dash forms match only in lower case, so "--DEBUG" changes nothing and stays in
        // the arguments.
        QTest::newRow("dash forms keep case") << QStringList{u"--DEBUG"_qs} << true << false << QStringList{u"--DEBUG"_qs};
    }
    void switches()
    {
        QFETCH(QStringList, arguments);
        QFETCH(bool, logFile);
        QFETCH(bool, debug);
        QFETCH(QStringList, rest);
        // TakeDiagnosticsSwitches removes the switches it recognises from the list it is given, so
        // arguments is then compared with what should remain.
        const TDiagnosticsSwitches switches = TakeDiagnosticsSwitches(arguments);
        QCOMPARE(switches.Log.LogFile, logFile);
        QCOMPARE(switches.Log.Debug, debug);
        QCOMPARE(arguments, rest);
        // CrashForTest stays off unless it is asked for by name.
        QVERIFY(!switches.CrashForTest);

        // "--log-file=PATH" also sets the path; both switches are taken out, so the list ends
        // empty.
        QStringList named{u"--log-file=/tmp/x.log"_qs, u"--crash-for-test"_qs};
        const TDiagnosticsSwitches withPath = TakeDiagnosticsSwitches(named);
        QCOMPARE(withPath.Log.LogFilePath, u"/tmp/x.log"_qs);
        QVERIFY(withPath.CrashForTest);
        QVERIFY(named.isEmpty());
    }

    // ---- the log

    void logFilePlace()
    {
        // With true as the second argument, the log sits next to the program under its name with
        // ".log" added.
        QCOMPARE(TLog::LogFilePathFor(u"/opt/tess/tessarine"_qs, true), u"/opt/tess/tessarine.log"_qs);
        const QString fallback = TLog::LogFilePathFor(u"/usr/bin/tessarine"_qs, false);
        QVERIFY(fallback.endsWith(u"/tessarine.log"_qs));
        // With false it falls back to the app config folder, which init() put in test mode.
        QCOMPARE(QFileInfo(fallback).absolutePath(), QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation));
    }

    void logFileWithLevels_data()
    {
        QTest::addColumn<bool>("logFile");
        QTest::addColumn<bool>("debug");
        QTest::newRow("file") << true << false;
        QTest::newRow("file, debug") << true << true;
        QTest::newRow("no file") << false << false;
    }
    void logFileWithLevels()
    {
        QFETCH(bool, logFile);
        QFETCH(bool, debug);
        QTemporaryDir dir;
        TLogOptions options;
        options.LogFile = logFile;
        options.Debug = debug;
        // The logs folder does not exist yet; with no log file, the test expects it to stay absent
        // or empty.
        options.LogFilePath = dir.filePath(u"logs/tessarine.log"_qs);
        options.Echo = false;
        {
            // The unique_ptr deletes the log at the closing brace, before the file is read or
            // checked below.
            const std::unique_ptr<TLog> log(TLog::Install(options));
            qCInfo(lcMap) << "generated map0.mul";
            // A debug line is kept only when Debug is set.
            qCDebug(lcCore) << "read 12 bytes";
            qCWarning(lcVerdata) << "verdata.mul: entry 3 skipped";
            // FilePath is empty exactly when no file is kept.
            QCOMPARE(log->FilePath().isEmpty(), !logFile);
            // LastLines comes from memory, even without a file; with Debug off the last two lines
            // are the info and the warning, with it on the debug line and the warning, so last[1]
            // is the warning either way.
            const QStringList last = log->LastLines(2);
            QCOMPARE(last.size(), 2);
            QVERIFY(last[1].contains(u"WARN  tess.verdata: verdata.mul: entry 3 skipped"_qs));
        }
        QCOMPARE(QFile::exists(options.LogFilePath), logFile);
        if (!logFile) {
            QVERIFY(!QFileInfo::exists(dir.filePath(u"logs"_qs)) || QDir(dir.filePath(u"logs"_qs)).isEmpty());
            return;
        }
        const QString text = readText(options.LogFilePath);
        QVERIFY2(text.contains(u"INFO  tess.map: generated map0.mul"_qs), qPrintable(text));
        QCOMPARE(text.contains(u"tess.core: read 12 bytes"_qs), debug);
        // One line per kept message: 2 without Debug (info and warning), 3 with it.
        QCOMPARE(text.count(u'\n'), debug ? 3 : 2);
    }

    void dataLibraryStepsLogOneLineEach()
    {
        QTemporaryDir dir;
        TLogOptions options;
        options.LogFile = false;
        options.Echo = false;
        // No file is kept; only the in-memory lines are checked.
        const std::unique_ptr<TLog> log(TLog::Install(options));

        // A store through an index/data pair, then its defragmentation.
        const QString index = dir.filePath(u"soundidx.mul"_qs);
        const QString data = dir.filePath(u"sound.mul"_qs);
        {
            QFile i(index), d(data);
            QVERIFY(i.open(QIODevice::WriteOnly) && d.open(QIODevice::WriteOnly));
            // Four 12-byte index records of all 0xFF bytes next to an empty data file, so every
            // field reads as -1, the lookup the art fixtures use for an absent entry.
            i.write(QByteArray(4 * 12, '\xFF'));
        }
        {
            TRawIndexedProvider provider(data, false, index);
            TRawBlock block(QByteArray("abcdef"));
            // Storing entry 2 puts its 6 bytes at offset 0 of the empty data file and logs one
            // line; Defragment logs a second.
            provider.SetBlock(2, &block);
            provider.Defragment({});
        }
        TCreateMapOptions map;
        map.Directory = dir.path();
        map.Width = 8;
        map.Height = 16;
        map.Suffix = 4;
        // An 8 x 16 map with suffix 4 is written as map4.mul with its statics files; the log must
        // report 128 cells as 2 blocks.
        GenerateMap(map);
        // A map edit saved through the landscape, and a localization file written whole.
        {
            TFileStream mapFile(dir.filePath(u"map4.mul"_qs), TFileStream::Mode::ReadWriteShared);
            TFileStream index(dir.filePath(u"staidx4.mul"_qs), TFileStream::Mode::ReadWriteShared);
            TFileStream statics(dir.filePath(u"statics4.mul"_qs), TFileStream::Mode::ReadWriteShared);
            const std::unique_ptr<TLandscapeTiles> tiles = MakeProviderTiles(nullptr, nullptr);
            TLandscape landscape(&mapFile, 1, 2, tiles.get(), &index, &statics);
            // Changing one cell's height before Save is expected to save one map block and no
            // statics blocks, as the fourth line below checks.
            landscape.GetMapCell(3, 9)->SetZ(12);
            landscape.Save();
        }
        // Even an empty localization file logs one "wrote" line.
        saveLocalizationFile(dir.filePath(u"cliloc.enu"_qs), {});

        // Each of the five steps above must leave exactly one line, so the last five lines come in
        // that order.
        const QStringList lines = log->LastLines(5);
        QCOMPARE(lines.size(), 5);
        QVERIFY2(lines[0].contains(u"INFO  tess.core: "_qs + data + u": stored entry 2 (0x2): 6 bytes at offset 0"_qs),
                 qPrintable(lines[0]));
        QVERIFY2(lines[1].contains(u"tess.core: "_qs + data + u": defragmented: 1 entries"_qs), qPrintable(lines[1]));
        QVERIFY2(lines[2].contains(u"tess.map: generated "_qs) && lines[2].contains(u"map4.mul"_qs) &&
                     lines[2].contains(u"8 x 16 cells, 2 blocks, flat"_qs),
                 qPrintable(lines[2]));
        QVERIFY2(lines[3].contains(u"tess.map: saved 1 map blocks to "_qs + dir.filePath(u"map4.mul"_qs) + u" and 0 statics blocks"_qs),
                 qPrintable(lines[3]));
        QVERIFY2(lines[4].contains(u"tess.core: wrote "_qs + dir.filePath(u"cliloc.enu"_qs)), qPrintable(lines[4]));
    }

    void logRotates()
    {
        QTemporaryDir dir;
        TLogOptions options;
        options.LogFilePath = dir.filePath(u"tessarine.log"_qs);
        // Forty info lines together pass 1000 bytes, so the file must rotate at least once.
        options.RotateAt = 1000;
        options.Echo = false;
        {
            const std::unique_ptr<TLog> log(TLog::Install(options));
            for (int i = 0; i < 40; ++i)
                qCInfo(lcShell) << "line" << i;
        }
        // The rotated file gets ".1" added; the current file stays under the limit and holds the
        // newest line.
        QVERIFY(QFile::exists(options.LogFilePath + u".1"_qs));
        QVERIFY(QFileInfo(options.LogFilePath).size() < 1000);
        // The rotated file is at least RotateAt bytes long, so rotation happens only once the file
        // has reached the limit.
        QVERIFY(QFileInfo(options.LogFilePath + u".1"_qs).size() >= 1000);
        QVERIFY(readText(options.LogFilePath).contains(u"line 39"_qs));
    }

    void logWindowFiltersAndFollows()
    {
        TLogOptions options;
        options.LogFile = false;
        options.Echo = false;
        // These two lines are logged before the window exists; the window must still show them
        // from the log's memory.
        const std::unique_ptr<TLog> log(TLog::Install(options));
        qCInfo(lcMap) << "saved map0.mul";
        qCWarning(lcFormats) << "art.mul: entry 0x10 is empty";

        TfrmMain main(nullptr);
        // Triggering the menu action a second time must reuse the open log window rather than add
        // a second subwindow.
        main.findChild<QAction *>(u"mniLog"_qs)->trigger();
        main.findChild<QAction *>(u"mniLog"_qs)->trigger();
        QCOMPARE(main.mdiClient->subWindowList().size(), 1);
        auto *window = qobject_cast<TfrmLog *>(main.mdiClient->subWindowList()[0]->widget());
        QVERIFY(window);
        QCOMPARE(window->windowTitle(), u"Log"_qs);
        QString text = window->memLog->toPlainText();
        QVERIFY(text.contains(u"tess.map: saved map0.mul"_qs));
        QVERIFY(text.contains(u"tess.formats: art.mul: entry 0x10 is empty"_qs));

        // The level combo's indices follow TLogLevel, so choosing Warning hides the Info line
        // already shown.
        window->cbLevel->setCurrentIndex(int(TLogLevel::Warning));
        text = window->memLog->toPlainText();
        QVERIFY(!text.contains(u"saved map0.mul"_qs));
        QVERIFY(text.contains(u"entry 0x10 is empty"_qs));

        // Lines logged while the window is open appear at once and follow the current filter;
        // Critical shows with the ERROR label.
        qCInfo(lcMap) << "loaded staidx0.mul";
        qCCritical(lcVerdata) << "verdata.mul: cannot be written";
        text = window->memLog->toPlainText();
        QVERIFY(!text.contains(u"loaded staidx0.mul"_qs));
        QVERIFY(text.contains(u"ERROR tess.verdata: verdata.mul: cannot be written"_qs));
    }

    // ---- crashes

    void crashLeavesTheStackInTheLog()
    {
        QTemporaryDir dir;
        const QString logPath = dir.filePath(u"crash.log"_qs);
        QProcess program;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // The offscreen platform lets the child start without a display.
        environment.insert(u"QT_QPA_PLATFORM"_qs, u"offscreen"_qs);
        program.setProcessEnvironment(environment);
        // TESS_APP holds the program's path; the CrashForTest switch makes it crash on purpose,
        // and the report goes to the log path given.
        program.start(QStringLiteral(TESS_APP), {u"--crash-for-test"_qs, u"--log-file="_qs + logPath});
        QVERIFY(program.waitForFinished(60000));
        // Writing the crash report must not turn the crash into a normal exit.
        QCOMPARE(program.exitStatus(), QProcess::CrashExit);
        const QString text = readText(logPath);
        // The report names the signal that ended the program.
        QVERIFY2(text.contains(u"Tessarine crashed: SIGSEGV"_qs), qPrintable(text));
        // The last log lines and a stack that names where it happened.
        QVERIFY2(text.section(u"Last log lines:"_qs, 1).contains(u"started; log file:"_qs), qPrintable(text));
        // The stack after "Call stack:" must name the crashing function.
        QVERIFY2(text.section(u"Call stack:"_qs, 1).contains(u"CrashForTest"_qs), qPrintable(text));
        // The end marker shows the report was written through to its end.
        QVERIFY2(text.contains(u"end of crash report"_qs), qPrintable(text));
    }

    // ---- start-up without a display

    void withoutADisplay_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("out");
        QTest::addColumn<QString>("err");
        QTest::newRow("help") << QStringList{u"--help"_qs} << 0 << u"Usage: tessarine [options]"_qs << QString();
        // "-h" is recognised among other arguments, and the usage it prints lists "--settings".
        QTest::newRow("help among other switches") << QStringList{u"-readonly"_qs, u"-h"_qs} << 0 << u"--settings FILE"_qs << QString();
        QTest::newRow("version") << QStringList{u"--version"_qs} << 0 << u"Tessarine "_qs << QString();
        // A normal start without a display must exit with code 1 and exactly one line on stderr.
        QTest::newRow("normal start") << QStringList{u"-readonly"_qs} << 1 << QString()
                                      << u"cannot connect to the X display: DISPLAY is not set; Tessarine needs a graphical session\n"_qs;
    }

    void withoutADisplay()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        QFETCH(QString, out);
        QFETCH(QString, err);
        QTemporaryDir dir;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // Each variable a display could be found through is removed, so the child has none.
        for (const QString &name : {u"DISPLAY"_qs, u"WAYLAND_DISPLAY"_qs, u"QT_QPA_PLATFORM"_qs, u"XDG_SESSION_TYPE"_qs})
            environment.remove(name);
        // HOME points at the temporary folder, so anything the child writes under it stays there.
        environment.insert(u"HOME"_qs, dir.path());
        QProcess program;
        program.setProcessEnvironment(environment);
        program.start(QStringLiteral(TESS_APP),
                      arguments + QStringList{u"--no-log-file"_qs, u"--settings"_qs, dir.filePath(u"settings.dat"_qs)});
        QVERIFY(program.waitForFinished(60000));
        const QString stdOut = QString::fromLocal8Bit(program.readAllStandardOutput());
        const QString stdErr = QString::fromLocal8Bit(program.readAllStandardError());
        // Even the failing start ends as a normal exit with a code, not as a crash.
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), exitCode);
        // An empty expected output means nothing at all may be printed on stdout.
        if (out.isEmpty())
            QCOMPARE(stdOut, QString());
        else
            QVERIFY2(stdOut.contains(out), qPrintable(stdOut));
        // One line of our own, none of the platform layer's and no crash report.
        QCOMPARE(stdErr, err);
        QVERIFY(!QFileInfo::exists(dir.filePath(u"settings.dat"_qs)));
    }
};

int main(int argc, char *argv[])
{
    // The tests use widgets, the event loop and the application's error handling, so TApplication
    // must exist before they run.
    TApplication app(argc, argv);
    TestDiagnostics test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_diagnostics.moc"
