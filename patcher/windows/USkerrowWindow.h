// The Windows patch program's window: choose the client folder, press Start, watch the progress.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <windows.h>

// Control IDs; a test drives the window through them from another process.
enum : int {
    idcDirectory = 101,
    idcBrowse = 102,
    idcStart = 103,
    idcProgress = 104,
    idcInfo = 105,
};

// The window's class name, for FindWindow.
inline constexpr const wchar_t *SkerrowWindowClass = L"TfrmSkerrowMain";

class TfrmSkerrowMain
{
public:
    // Creates and shows the window with the default directory filled in.
    TfrmSkerrowMain(HINSTANCE instance, const std::filesystem::path &program, int show);
    ~TfrmSkerrowMain();
    TfrmSkerrowMain(const TfrmSkerrowMain &) = delete;
    TfrmSkerrowMain &operator=(const TfrmSkerrowMain &) = delete;

    // Runs the message loop until the window closes; the program's exit code.
    int Run();

    // The directory proposed at start: the client's ExePath from the
    // registry, the newer client's key first; empty when neither is there.
    static std::wstring DefaultDirectory();

private:
    static LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT handle(UINT message, WPARAM wParam, LPARAM lParam);
    void createGui();
    HWND control(const wchar_t *className, const wchar_t *text, DWORD style, int id, int x, int y, int width, int height,
                 DWORD exStyle = 0);
    void btnBrowseClick();
    // The folder chosen in the item-based dialog; empty when cancelled,
    // nothing when the system has no such dialog.
    std::optional<std::wstring> chooseFolderModern(const std::wstring &current);
    void btnStartClick();
    void progress(uint64_t total, uint64_t done);
    // Keeps the window painted during a run while dropping its input.
    void pumpWithoutInput();
    void setInfo(const std::wstring &text);
    void setBusy(bool busy);

    HINSTANCE m_instance;
    std::filesystem::path m_program;
    HWND m_window = nullptr;
    HWND m_edDirectory = nullptr;
    HWND m_btnBrowse = nullptr;
    HWND m_btnStart = nullptr;
    HWND m_pbProgress = nullptr;
    HWND m_lblInfo = nullptr;
    HFONT m_font = nullptr;
    bool m_busy = false;
    int m_lastPosition = -1;
    int m_exitCode = 0;
};
