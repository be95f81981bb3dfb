// Tessarine's entry point: reads the command line and starts the shell.
#include "UApplication.h"
#include "UBrowserWindows.h"
#include "UData.h"
#include "ULocalizationWindows.h"
#include "UMain.h"
#include "UMapWindows.h"
#include "USplashScreen.h"
#include "UVerdataWindows.h"

#include <memory>

int main(int argc, char *argv[])
{
    TApplication app(argc, argv);
    RegisterBrowserWindows();
    RegisterMapWindows();
    RegisterVerdataWindows();
    RegisterLocalizationWindows();

    // "--settings FILE" picks another settings file; every other argument
    // goes to the data module, which looks for -readonly among them.
    QStringList arguments = QCoreApplication::arguments().mid(1);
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
    if (!frmMain)
        return 1;
    return app.exec();
}
