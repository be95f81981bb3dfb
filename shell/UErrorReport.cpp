// Turning a caught error into a report: message, class, stack of the throw and the environment.
#include "UErrorReport.h"

#include "UMulError.h"
#include "UStackTrace.h"

#include <QGuiApplication>
#include <QSysInfo>
#include <boost/core/demangle.hpp>
#include <typeinfo>

#ifndef TESS_VERSION
// This version is used when the build supplies none. It also goes into the report text.
#define TESS_VERSION "0.1.0"
#endif

QString EnvironmentDescription()
{
    // An empty platform name is shown as "none".
    return QStringLiteral("Program: Tessarine %1\nQt: %2 (built with %3)\nPlatform: %4, %5 %6, %7\nWindow system: %8")
        .arg(QStringLiteral(TESS_VERSION), QString::fromLatin1(qVersion()), QStringLiteral(QT_VERSION_STR), QSysInfo::prettyProductName(),
             QSysInfo::kernelType(), QSysInfo::kernelVersion(), QSysInfo::currentCpuArchitecture(),
             QGuiApplication::platformName().isEmpty() ? QStringLiteral("none") : QGuiApplication::platformName());
}

TErrorReport MakeErrorReport(std::exception_ptr error, const QString &operation)
{
    TErrorReport report;
    report.Operation = operation;
    report.Environment = EnvironmentDescription();
    const void *thrown = nullptr;
    try {
        // The error is rethrown so its dynamic type selects a branch. EMulError comes first so
        // that its message() is used.
        std::rethrow_exception(error);
    } catch (const EMulError &e) {
        report.Message = e.message();
        report.ErrorClass = QString::fromStdString(boost::core::demangle(typeid(e).name()));
        // dynamic_cast to const void* gives the address of the most-derived thrown object.
        // ThrowStackOf looks up the recorded throw stack by that address.
        thrown = dynamic_cast<const void *>(&e);
    } catch (const std::exception &e) {
        report.Message = QString::fromLocal8Bit(e.what());
        report.ErrorClass = QString::fromStdString(boost::core::demangle(typeid(e).name()));
        thrown = dynamic_cast<const void *>(&e);
    } catch (...) {
        // An error of any other type keeps thrown null and gets generic texts.
        report.Message = QStringLiteral("Unknown error.");
        report.ErrorClass = QStringLiteral("(not derived from std::exception)");
    }
    report.Stack = FormatStack(ThrowStackOf(thrown));
    // When no stack was recorded, a placeholder line is used so the details never end on an empty
    // section.
    if (report.Stack.isEmpty())
        report.Stack = QStringLiteral("(no call stack was recorded for this error)\n");
    return report;
}

QString TErrorReport::Details() const
{
    QString text = QStringLiteral("Error class: %1\n").arg(ErrorClass);
    // The Operation line appears only when the caller named one, for example the event that notify
    // was delivering.
    if (!Operation.isEmpty())
        text += QStringLiteral("Operation: %1\n").arg(Operation);
    text += Environment + QStringLiteral("\n\nCall stack (where the error was raised):\n") + Stack;
    return text;
}

QString TErrorReport::Text() const
{
    // Text is a title and the message placed ahead of Details. Both the clipboard and the saved
    // file use it.
    return QStringLiteral("Tessarine error report\n\nMessage: %1\n").arg(Message) + Details();
}
