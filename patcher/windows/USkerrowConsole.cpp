// Where the Windows patch program's console mode writes its lines.
#include "USkerrowConsole.h"

#include "UWinText.h"

namespace {

HANDLE usable(DWORD which)
{
    const HANDLE h = GetStdHandle(which);
    if (h == nullptr || h == INVALID_HANDLE_VALUE || GetFileType(h) == FILE_TYPE_UNKNOWN)
        return nullptr;
    return h;
}

} // namespace

TSkerrowConsole::TSkerrowConsole()
    : m_out(usable(STD_OUTPUT_HANDLE))
    , m_err(usable(STD_ERROR_HANDLE))
{
    // A window program started from a console gets no standard handles;
    // its text belongs in that console all the same.
    if (!m_out && !m_err && AttachConsole(ATTACH_PARENT_PROCESS)) {
        m_console =
            CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
        if (m_console == INVALID_HANDLE_VALUE)
            m_console = nullptr;
        else {
            m_out = m_err = m_console;
            // The shell printed its prompt before we wrote; start on a line of our own.
            write(m_console, std::string());
        }
    }
}

TSkerrowConsole::~TSkerrowConsole()
{
    if (m_console) {
        CloseHandle(m_console);
        FreeConsole();
    }
}

void TSkerrowConsole::write(HANDLE handle, const std::string &line)
{
    if (!handle)
        return;
    DWORD written = 0;
    if (GetFileType(handle) == FILE_TYPE_CHAR) {
        DWORD mode = 0;
        if (GetConsoleMode(handle, &mode)) {
            const std::wstring wide = WideFromUtf8(line) + L"\r\n";
            WriteConsoleW(handle, wide.data(), DWORD(wide.size()), &written, nullptr);
            return;
        }
    }
    const std::string bytes = line + "\n";
    WriteFile(handle, bytes.data(), DWORD(bytes.size()), &written, nullptr);
}

void TSkerrowConsole::Out(const std::string &line)
{
    write(m_out, line);
}

void TSkerrowConsole::Err(const std::string &line)
{
    write(m_err ? m_err : m_out, line);
}
