// The diagnostics switches of the command line: log file on or off, debug lines on or off.
#pragma once

#include "ULog.h"

#include <QStringList>

struct TDiagnosticsSwitches
{
    TLogOptions Log;
    // Test-only: crash on purpose right after start-up ("--crash-for-test").
    bool CrashForTest = false;
};

// Takes the switches out of `arguments` and returns what they set; later
// switches override earlier ones. Recognised: /LOGFILE and /NOLOGFILE
// (--log-file, --no-log-file; --log-file=PATH also names the file), /DEBUG
// and /NODEBUG (--debug, --no-debug). The slash forms ignore letter case.
TDiagnosticsSwitches TakeDiagnosticsSwitches(QStringList &arguments);
