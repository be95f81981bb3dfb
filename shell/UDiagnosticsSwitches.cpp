// Parsing the diagnostics switches.
#include "UDiagnosticsSwitches.h"

TDiagnosticsSwitches TakeDiagnosticsSwitches(QStringList &arguments)
{
    TDiagnosticsSwitches switches;
    const QString logFileWithPath = QStringLiteral("--log-file=");
    // i moves on only when an argument stays, because removeAt shifts the next argument into
    // position i.
    for (qsizetype i = 0; i < arguments.size();) {
        const QString &a = arguments.at(i);
        // Only the slash forms ignore letter case. The double-dash forms must match exactly.
        const auto slash = [&a](const char *name) { return a.compare(QLatin1String(name), Qt::CaseInsensitive) == 0; };
        bool taken = true;
        if (slash("/LOGFILE") || a == QStringLiteral("--log-file")) {
            switches.Log.LogFile = true;
        } else if (a.startsWith(logFileWithPath) && a.size() > logFileWithPath.size()) {
            switches.Log.LogFile = true;
            switches.Log.LogFilePath = a.mid(logFileWithPath.size());
        } else if (slash("/NOLOGFILE") || a == QStringLiteral("--no-log-file")) {
            switches.Log.LogFile = false;
        } else if (slash("/DEBUG") || a == QStringLiteral("--debug")) {
            switches.Log.Debug = true;
        } else if (slash("/NODEBUG") || a == QStringLiteral("--no-debug")) {
            switches.Log.Debug = false;
        } else if (a == QStringLiteral("--crash-for-test")) {
            switches.CrashForTest = true;
        } else {
            taken = false;
        }
        // Each switch assigns its fields in turn, so a later switch overrides an earlier one. For
        // example, "/DEBUG --no-debug" ends with Debug false.
        if (taken)
            arguments.removeAt(i);
        else
            ++i;
    }
    return switches;
}
