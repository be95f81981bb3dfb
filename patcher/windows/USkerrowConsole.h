// Where the Windows patch program's console mode writes its lines.
#pragma once

#include <string>
#include <windows.h>

// Lines go to the standard handles when the program was started with them
// (redirected to a file or a pipe: UTF-8 bytes, as the Linux program writes),
// else to the console the program was started from (attached, as wide text).
// A program started without either (from a shortcut, say) has nowhere to
// print; it then shows its last error in a message box so it is not lost.
class TSkerrowConsole
{
public:
    TSkerrowConsole();
    ~TSkerrowConsole();
    TSkerrowConsole(const TSkerrowConsole &) = delete;
    TSkerrowConsole &operator=(const TSkerrowConsole &) = delete;

    void Out(const std::string &line);
    void Err(const std::string &line);
    bool HasOutput() const { return m_out != nullptr || m_err != nullptr; }

private:
    static void write(HANDLE handle, const std::string &line);

    HANDLE m_out = nullptr;
    HANDLE m_err = nullptr;
    HANDLE m_console = nullptr;
};
