// Application-wide display of errors no handler caught.
#include "UApplication.h"

#include "UErrorDialog.h"
#include "ULogCategories.h"

#include <QMetaEnum>
#include <QScopeGuard>

namespace {
bool quitRequested = false;

QString describeEvent(QObject *receiver, QEvent *event)
{
    const char *type = QMetaEnum::fromType<QEvent::Type>().valueToKey(event->type());
    QString text = QStringLiteral("handling %1 event for %2")
                       .arg(type ? QString::fromLatin1(type) : QString::number(int(event->type())),
                            QString::fromLatin1(receiver->metaObject()->className()));
    if (!receiver->objectName().isEmpty())
        text += QStringLiteral(" \"%1\"").arg(receiver->objectName());
    return text;
}
} // namespace

TApplication::TApplication(int &argc, char **argv)
    : QApplication(argc, argv)
{
    // No display name: the window system would append it to every window
    // title that does not end in it, and the frame's title, which names a
    // maximised child, would show the program twice.
    setApplicationName(QStringLiteral("Tessarine"));
#ifdef TESS_VERSION
    setApplicationVersion(QStringLiteral(TESS_VERSION));
#endif
}

bool TApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        ShowCurrentException(describeEvent(receiver, event));
        return false;
    }
}

void TApplication::ShowException(std::exception_ptr error, const QString &operation)
{
    const TErrorReport report = MakeErrorReport(error, operation);
    qCCritical(lcShell).noquote() << report.ErrorClass << "-" << report.Message
                                  << (operation.isEmpty() ? QString() : QStringLiteral("(%1)").arg(operation)) << "\n"
                                  << report.Stack.trimmed();
    // An error that repeats (a timer whose handler keeps failing) would stack
    // one dialog on the other; while one is open the others are only logged.
    static bool showing = false;
    if (showing)
        return;
    showing = true;
    const auto done = qScopeGuard([] { showing = false; });
    const TErrorAction action = TfrmError::ShowReport(QApplication::activeWindow(), report);
    if (action == TErrorAction::Quit) {
        quitRequested = true;
        QCoreApplication::exit(1);
    }
}

void TApplication::ShowCurrentException(const QString &operation)
{
    ShowException(std::current_exception(), operation);
}

bool TApplication::QuitRequested()
{
    return quitRequested;
}
