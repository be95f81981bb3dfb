// On a fatal signal, the call stack and the last log lines go to the log file before the program ends.
#pragma once

#include <QByteArray>

// Installs handlers for SIGSEGV, SIGBUS, SIGILL, SIGFPE and SIGABRT (on an
// alternate stack, so a stack overflow is reported too). Each writes a
// header, the last log lines and the call stack to the log file (or to
// standard error without one), then ends the program with the same signal.
void InstallCrashHandler();
// The descriptor the handler writes to; -1 for none.
void SetCrashLogFile(int descriptor);
// Keeps a copy of a log line where the handler can reach it without locks
// or allocation.
void RememberCrashLogLine(const QByteArray &line);

// A deliberate null write, for the test that checks the crash report.
[[noreturn]] void CrashForTest();
