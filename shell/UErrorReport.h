// What the error dialog shows and saves: the message, the error's details and the call stack of its throw.
#pragma once

#include <QString>
#include <exception>

struct TErrorReport
{
    QString Message;
    QString ErrorClass;  // the C++ type of the error, demangled
    QString Operation;   // what the program was doing, when known
    QString Stack;       // where the error was thrown, one frame a line
    QString Environment; // program version, Qt version, platform

    // Details as the dialog's expandable part shows them.
    QString Details() const;
    // The whole report for the clipboard or a file.
    QString Text() const;
};

// Builds the report of an error; `operation` names what was running.
TErrorReport MakeErrorReport(std::exception_ptr error, const QString &operation = {});
// Version, Qt version and platform, one item a line.
QString EnvironmentDescription();
