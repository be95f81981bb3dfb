// Drives the Windows patch program's window from another process under Wine:
// reports the proposed folder, presses Start, reports the message box and
// closes it. Prints one "key: value" line per step (UTF-8); exit status 0
// when every step happened within the time limit (argument 1, seconds).
#include <windows.h>

#include <cstdlib>
#include <string>

namespace {

const int idcDirectory = 101;
const int idcStart = 103;

ULONGLONG deadline = 0;

void say(const std::wstring &key, const std::wstring &value)
{
    const std::wstring line = key + L": " + value + L"\n";
    const int n = WideCharToMultiByte(CP_UTF8, 0, line.data(), int(line.size()), nullptr, 0, nullptr, nullptr);
    std::string utf8(size_t(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, line.data(), int(line.size()), utf8.data(), n, nullptr, nullptr);
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), utf8.data(), DWORD(utf8.size()), &written, nullptr);
}

[[noreturn]] void fail(const std::wstring &step)
{
    say(L"timeout", step);
    ExitProcess(3);
}

void pause()
{
    if (GetTickCount64() > deadline)
        fail(L"time limit");
    Sleep(100);
}

std::wstring text(HWND window)
{
    wchar_t buffer[1024] = {};
    // WM_GETTEXT works across processes where GetWindowText does not.
    SendMessageTimeoutW(window, WM_GETTEXT, 1024, reinterpret_cast<LPARAM>(buffer), SMTO_ABORTIFHUNG, 5000, nullptr);
    return buffer;
}

struct TBoxSearch
{
    HWND owner;
    HWND found;
};

BOOL CALLBACK findBox(HWND window, LPARAM data)
{
    auto *search = reinterpret_cast<TBoxSearch *>(data);
    wchar_t className[64] = {};
    GetClassNameW(window, className, 64);
    if (std::wstring(className) == L"#32770" && GetWindow(window, GW_OWNER) == search->owner && IsWindowVisible(window)) {
        search->found = window;
        return FALSE;
    }
    return TRUE;
}

} // namespace

int wmain(int argc, wchar_t **argv)
{
    deadline = GetTickCount64() + ULONGLONG(argc > 1 ? _wtoi(argv[1]) : 60) * 1000;

    HWND window = nullptr;
    while (!(window = FindWindowW(L"TfrmSkerrowMain", L"Skerrow")) || !IsWindowVisible(window))
        pause();
    say(L"directory", text(GetDlgItem(window, idcDirectory)));

    // Posted, not sent: the click runs the patch and then a modal message
    // box on the program's own thread.
    PostMessageW(window, WM_COMMAND, MAKEWPARAM(idcStart, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(window, idcStart)));

    TBoxSearch search{window, nullptr};
    for (;;) {
        search.found = nullptr;
        EnumWindows(findBox, reinterpret_cast<LPARAM>(&search));
        if (search.found)
            break;
        pause();
    }
    say(L"caption", text(search.found));
    say(L"message", text(GetDlgItem(search.found, 0xFFFF)));
    PostMessageW(search.found, WM_COMMAND, IDOK, 0);

    while (IsWindow(window))
        pause();
    say(L"closed", L"yes");
    return 0;
}
