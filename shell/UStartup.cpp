// Start-up before the windows: the switches that need no display, and a clear word when there is none.
#include "UStartup.h"

#include "UApplication.h"

#include <QByteArray>
#include <QList>
#include <QMessageLogger>
#include <QString>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace {

// Printed on standard output by AnswerHelpOrVersion.
const char *const HelpText = "Usage: tessarine [options]\n"
                             "Tessarine, the editor for the data files of the Ultima Online game client.\n"
                             "\n"
                             "Options:\n"
                             "  --settings FILE              use FILE as the settings file\n"
                             "  -readonly                    open every client file for reading only\n"
                             "  --log-file[=PATH], /LOGFILE  write the log file (to PATH)\n"
                             "  --no-log-file, /NOLOGFILE    write no log file\n"
                             "  --debug, /DEBUG              add the debug lines to the log\n"
                             "  --no-debug, /NODEBUG         leave the debug lines out\n"
                             "  -h, --help                   print this help and end\n"
                             "  --version                    print the version and end\n"
                             "\n"
                             "Tessarine needs a graphical session; tessarine-cli runs the same operations without one.\n";

// Messages of the platform layer while the application object is made. They
// are held back: when the display cannot be reached they would only repeat
// the one line the user gets, and otherwise they are passed on afterwards.
struct THeldMessage
{
    QtMsgType Type;
    QByteArray Category;
    QString Text;
};

// The handler that was installed before StartApplication; it is restored after the application
// object exists and receives the held messages then.
QtMessageHandler handlerBeforeStart = nullptr;
QList<THeldMessage> held;

void passOn(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    // With no earlier handler the message is formatted with qFormatLogMessage and written to
    // standard error.
    if (handlerBeforeStart)
        handlerBeforeStart(type, context, text);
    else
        std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, text)));
}

void startupMessage(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    // Platform messages are those whose category starts with "qt.qpa".
    const bool platform = context.category && std::strncmp(context.category, "qt.qpa", 6) == 0;
    // A fatal message about the platform plugin means no display: with QT_QPA_PLATFORM set to,
    // say, "wayland" the line names that platform; otherwise it reports DISPLAY as unset, or names
    // the DISPLAY value that cannot be opened.
    if (type == QtFatalMsg && text.contains(QStringLiteral("platform plugin"))) {
        const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
        const QByteArray display = qgetenv("DISPLAY");
        QString line;
        if (!platform.isEmpty() && !platform.startsWith("xcb"))
            line = QStringLiteral("cannot start the display platform \"%1\"").arg(QString::fromLocal8Bit(platform));
        else if (display.isEmpty())
            line = QStringLiteral("cannot connect to the X display: DISPLAY is not set");
        else
            line = QStringLiteral("cannot connect to the X display: \"%1\" cannot be opened").arg(QString::fromLocal8Bit(display));
        // Exits with code 1 after flushing, without letting Qt abort and without atexit handlers.
        std::fprintf(stderr, "%s; Tessarine needs a graphical session\n", qPrintable(line));
        std::fflush(stderr);
        // Before Qt aborts: the crash handler has nothing to report here.
        std::_Exit(1);
    }
    // Non-fatal platform messages are held; every other message goes on at once.
    if (platform && type != QtFatalMsg) {
        held.append({type, QByteArray(context.category), text});
        return;
    }
    passOn(type, context, text);
}

} // namespace

std::optional<int> AnswerHelpOrVersion(int argc, char **argv)
{
    // Arguments are checked in order from argv[1] and the first match wins: "--version --help"
    // prints the version.
    for (int i = 1; i < argc; ++i) {
        const char *a = argv[i];
        if (std::strcmp(a, "--help") == 0 || std::strcmp(a, "-h") == 0) {
            std::fputs(HelpText, stdout);
            return 0;
        }
        if (std::strcmp(a, "--version") == 0) {
#ifdef TESS_VERSION
            // The version text is fixed at build time by TESS_VERSION.
            std::fputs("Tessarine " TESS_VERSION "\n", stdout);
#else
            std::fputs("Tessarine\n", stdout);
#endif
            return 0;
        }
    }
    return std::nullopt;
}

std::unique_ptr<TApplication> StartApplication(int &argc, char **argv)
{
    // The holding handler is active only while the application object is constructed.
    handlerBeforeStart = qInstallMessageHandler(startupMessage);
    auto app = std::make_unique<TApplication>(argc, argv);
    qInstallMessageHandler(handlerBeforeStart);
    // held is emptied before the replay, so the list is not read while logging might touch it.
    const QList<THeldMessage> messages = std::exchange(held, {});
    for (const THeldMessage &m : messages) {
        // The replay keeps each message's category, so category filtering applies as usual; file,
        // line and function are not kept.
        const QMessageLogger logger(nullptr, 0, nullptr, m.Category.constData());
        switch (m.Type) {
        case QtDebugMsg:
            logger.debug("%s", qPrintable(m.Text));
            break;
        case QtInfoMsg:
            logger.info("%s", qPrintable(m.Text));
            break;
        case QtWarningMsg:
        // Held messages are never fatal, since startupMessage passes fatal ones on at once; this
        // case only completes the switch.
        case QtFatalMsg:
            logger.warning("%s", qPrintable(m.Text));
            break;
        case QtCriticalMsg:
            logger.critical("%s", qPrintable(m.Text));
            break;
        }
    }
    return app;
}
