// Tessarine's entry point: reads the command line and starts the shell.
#include "UApplication.h"
#include "UBrowserWindows.h"
#include "UCompareWindows.h"
#include "UCrashHandler.h"
#include "UData.h"
#include "UDiagnosticsSwitches.h"
#include "ULocalizationWindows.h"
#include "ULog.h"
#include "ULogCategories.h"
#include "UMain.h"
#include "UMapWindows.h"
#include "UMultisWindow.h"
#include "USoundsWindow.h"
#include "USplashScreen.h"
#include "UStartup.h"
#include "UVerdataWindows.h"

#include <memory>
#include <optional>

int main(int argc, char *argv[])
{
    if (const std::optional<int> answered = AnswerHelpOrVersion(argc, argv))
        return *answered;
    InstallCrashHandler();
    const std::unique_ptr<TApplication> app = StartApplication(argc, argv);

    // "--settings FILE" picks another settings file; the diagnostics switches
    // set up the log; every other argument goes to the data module, which
    // looks for -readonly among them.
    QStringList arguments = QCoreApplication::arguments().mid(1);
    const TDiagnosticsSwitches diagnostics = TakeDiagnosticsSwitches(arguments);
    const std::unique_ptr<TLog> log(TLog::Install(diagnostics.Log));
    qCInfo(lcShell).noquote() << "Tessarine" << QCoreApplication::applicationVersion()
                              << "started; log file:" << (log->FilePath().isEmpty() ? QStringLiteral("none") : log->FilePath());
    if (diagnostics.CrashForTest)
        CrashForTest();

    RegisterBrowserWindows();
    RegisterSoundWindows();
    RegisterMultiWindows();
    RegisterMapWindows();
    RegisterVerdataWindows();
    RegisterLocalizationWindows();
    RegisterCompareWindows();

    QString settingsPath;
    const qsizetype settingsAt = arguments.indexOf(QStringLiteral("--settings"));
    if (settingsAt >= 0 && settingsAt + 1 < arguments.size()) {
        settingsPath = arguments.at(settingsAt + 1);
        arguments.remove(settingsAt, 2);
    }

    auto splash = std::make_unique<TfrmSplashScreen>();
    splash->show();
    splash->repaint();
    QCoreApplication::processEvents();

    TdmMain data(TdmMain::SettingsPath(settingsPath), arguments);
    data.CreateForms();
    splash.reset();

    // Without a main window (an error before it was created) there is nothing to run.
    if (!frmMain || TApplication::QuitRequested())
        return 1;
    const int result = app->exec();
    qCInfo(lcShell) << "Tessarine ended with exit code" << result;
    return result;
}
