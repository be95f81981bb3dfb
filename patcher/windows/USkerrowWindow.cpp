// The Windows patch program's window and the run behind its Start button.
#include "USkerrowWindow.h"

#include "TessPatch.h"
#include "USkerrowRun.h"
#include "UWinText.h"

#include <commctrl.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <algorithm>
#include <optional>
#include <vector>

namespace {

const wchar_t *const idleText = L"Choose the client directory and press Start.";

// The registry value names a file; its folder is everything up to and
// including the last separator.
std::wstring directoryPart(const std::wstring &path)
{
    // For example, "C:\UO\client.exe" gives "C:\UO\", keeping the separator. A value with no
    // separator gives an empty string, which DefaultDirectory treats as not found.
    const size_t cut = path.find_last_of(L"\\/");
    return cut == std::wstring::npos ? std::wstring() : path.substr(0, cut + 1);
}

// Returns an empty string when the key is missing, the value is not a string type, it is empty, or
// the read fails.
std::wstring readMachineString(const wchar_t *key, const wchar_t *value, REGSAM view)
{
    HKEY handle = nullptr;
    // Opened for reading only: a missing key is never created.
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, key, 0, KEY_READ | view, &handle) != ERROR_SUCCESS)
        return {};
    std::wstring result;
    DWORD type = 0;
    // The first query passes no buffer and only learns the size in bytes.
    DWORD bytes = 0;
    if (RegQueryValueExW(handle, value, nullptr, &type, nullptr, &bytes) == ERROR_SUCCESS && (type == REG_SZ || type == REG_EXPAND_SZ) &&
        bytes > 0) {
        // One extra zeroed character ends a value stored without a terminating NUL. For example,
        // 10 bytes gives 6 wide characters.
        std::vector<wchar_t> buffer(bytes / sizeof(wchar_t) + 1, L'\0');
        if (RegQueryValueExW(handle, value, nullptr, &type, reinterpret_cast<BYTE *>(buffer.data()), &bytes) == ERROR_SUCCESS)
            result.assign(buffer.data()); // stops at the first NUL, stored or added
    }
    RegCloseKey(handle);
    return result;
}

std::wstring windowText(HWND window)
{
    const int length = GetWindowTextLengthW(window);
    // The length may overstate the text, so the buffer takes length plus the terminator and is
    // then cut to the count actually copied.
    std::wstring text(size_t(length) + 1, L'\0');
    text.resize(size_t(GetWindowTextW(window, text.data(), length + 1)));
    return text;
}

bool isInput(UINT message)
{
    // Covers keyboard, client-area mouse and non-client mouse messages: the ones dropped while a
    // run is pumping messages.
    return (message >= WM_KEYFIRST && message <= WM_KEYLAST) || (message >= WM_MOUSEFIRST && message <= WM_MOUSELAST) ||
           (message >= WM_NCMOUSEMOVE && message <= WM_NCXBUTTONDBLCLK);
}

} // namespace

TfrmSkerrowMain::TfrmSkerrowMain(HINSTANCE instance, const std::filesystem::path &program, int show)
    : m_instance(instance)
    , m_program(program)
{
    // The progress bar class must be registered before createGui makes the bar.
    INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_PROGRESS_CLASS | ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&controls);

    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof(metrics);
    // If the metrics cannot be read, m_font stays null and the controls keep the system font.
    if (SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0))
        m_font = CreateFontIndirectW(&metrics.lfMessageFont);

    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.lpfnWndProc = &TfrmSkerrowMain::windowProc;
    windowClass.hInstance = instance;
    windowClass.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512)); // IDC_ARROW
    windowClass.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(1));
    // A system colour index plus one is the way a class background names a system colour brush.
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    windowClass.lpszClassName = SkerrowWindowClass;
    RegisterClassExW(&windowClass);

    // Fixed size: a caption with the system menu and minimise, no sizing
    // border and no maximise; the client area is 299 x 201.
    const DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
    RECT frame{0, 0, 299, 201};
    // Grows the rectangle to the outer size for this style, so that the client area comes out
    // exactly 299 x 201.
    AdjustWindowRectEx(&frame, style, FALSE, 0);
    // `this` travels as the creation parameter. windowProc stores it on WM_NCCREATE, so m_window
    // is set before this call returns.
    m_window = CreateWindowExW(0, SkerrowWindowClass, L"Skerrow", style, 192, 116, frame.right - frame.left, frame.bottom - frame.top,
                               nullptr, nullptr, instance, this);
    // Must follow window creation, because every control is made as a child of m_window.
    createGui();
    // An empty default leaves the field blank, and Start then does nothing until a folder is
    // chosen.
    SetWindowTextW(m_edDirectory, DefaultDirectory().c_str());
    ShowWindow(m_window, show);
    UpdateWindow(m_window);
}

TfrmSkerrowMain::~TfrmSkerrowMain()
{
    if (m_window)
        DestroyWindow(m_window);
    if (m_font)
        DeleteObject(m_font);
}

std::wstring TfrmSkerrowMain::DefaultDirectory()
{
    // The client is a 32-bit program: its installer wrote the key into the
    // 32-bit view of the registry, which a 64-bit program must ask for; the
    // native view is tried as well for installers that wrote there.
    const wchar_t *const keys[] = {L"SOFTWARE\\Origin Worlds Online\\Ultima Online Third Dawn\\1.0",
                                   L"SOFTWARE\\Origin Worlds Online\\Ultima Online\\1.0"};
    // The Third Dawn key is tried first, each key in the 32-bit view before the 64-bit one. The
    // first non-empty folder wins.
    for (const wchar_t *key : keys)
        for (const REGSAM view : {REGSAM(KEY_WOW64_32KEY), REGSAM(KEY_WOW64_64KEY)}) {
            const std::wstring dir = directoryPart(readMachineString(key, L"ExePath", view));
            if (!dir.empty())
                return dir;
        }
    return {};
}

HWND TfrmSkerrowMain::control(const wchar_t *className, const wchar_t *text, DWORD style, int id, int x, int y, int width, int height,
                              DWORD exStyle)
{
    // Each control gets the message font when there is one; id -1 is used for controls that are
    // never addressed.
    HWND h = CreateWindowExW(exStyle, className, text, WS_CHILD | WS_VISIBLE | style, x, y, width, height, m_window,
                             reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), m_instance, nullptr);
    if (m_font)
        SendMessageW(h, WM_SETFONT, reinterpret_cast<WPARAM>(m_font), FALSE);
    return h;
}

void TfrmSkerrowMain::createGui()
{
    // Group boxes do not pass on their children's notifications, so every
    // control is a child of the window, placed at its group's offset.
    const int tx = 8, ty = 8;   // the Target group
    const int px = 8, py = 112; // the Progress group
    control(L"BUTTON", L"Target", BS_GROUPBOX, -1, tx, ty, 281, 97);
    control(L"STATIC",
            L"Please select the destination directory. Make sure it is a valid Ultima Online directory and that no program accesses "
            L"any files inside.",
            SS_LEFT, -1, tx + 8, ty + 16, 265, 41);
    // A read-only edit control is drawn on the button face colour.
    m_edDirectory =
        control(L"EDIT", L"", ES_READONLY | ES_AUTOHSCROLL | WS_TABSTOP, idcDirectory, tx + 10, ty + 63, 167, 21, WS_EX_CLIENTEDGE);
    m_btnBrowse = control(L"BUTTON", L"...", BS_PUSHBUTTON | WS_TABSTOP, idcBrowse, tx + 176, ty + 62, 24, 23);
    m_btnStart = control(L"BUTTON", L"Start", BS_DEFPUSHBUTTON | WS_TABSTOP, idcStart, tx + 208, ty + 62, 65, 23);
    control(L"BUTTON", L"Progress", BS_GROUPBOX, -1, px, py, 281, 57);
    m_pbProgress = control(PROGRESS_CLASSW, L"", PBS_SMOOTH, idcProgress, px + 8, py + 20, 265, 25);
    // The bar starts at 0 of a 0 to 1 range. progress() switches it to per mille on its first
    // change.
    SendMessageW(m_pbProgress, PBM_SETRANGE32, 0, 1);
    SendMessageW(m_pbProgress, PBM_SETPOS, 0, 0);
    m_lblInfo = control(L"STATIC", idleText, SS_CENTER, idcInfo, 8, 184, 281, 14);
    // Focus on Start, the default button, so that Enter begins the run.
    SetFocus(m_btnStart);
}

LRESULT CALLBACK TfrmSkerrowMain::windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // WM_NCCREATE is the first message that carries the creation parameter. Messages sent before
    // it find no pointer and go to the default procedure.
    if (message == WM_NCCREATE) {
        auto *self = static_cast<TfrmSkerrowMain *>(reinterpret_cast<CREATESTRUCTW *>(lParam)->lpCreateParams);
        self->m_window = window;
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    }
    auto *self = reinterpret_cast<TfrmSkerrowMain *>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (!self)
        return DefWindowProcW(window, message, wParam, lParam);
    return self->handle(message, wParam, lParam);
}

LRESULT TfrmSkerrowMain::handle(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_COMMAND:
        // Clicks are ignored during a run. Disabled buttons send none, but Enter can still deliver
        // IDOK through IsDialogMessageW.
        if (HIWORD(wParam) == BN_CLICKED && !m_busy) {
            if (LOWORD(wParam) == idcBrowse)
                btnBrowseClick();
            else if (LOWORD(wParam) == idcStart || LOWORD(wParam) == IDOK)
                btnStartClick();
            return 0;
        }
        break;
    case DM_GETDEFID:
        // Tells IsDialogMessageW that Start is the default button, so Enter reports it.
        return MAKELRESULT(idcStart, DC_HASDEFID);
    case WM_CLOSE:
        // There is no cancel during a run: it ends all or nothing.
        if (m_busy)
            return 0;
        DestroyWindow(m_window);
        return 0;
    case WM_DESTROY:
        // Cleared so that the destructor does not destroy the window a second time, and Run stops
        // handing messages to IsDialogMessageW.
        m_window = nullptr;
        PostQuitMessage(m_exitCode);
        return 0;
    default:
        break;
    }
    return DefWindowProcW(m_window, message, wParam, lParam);
}

int TfrmSkerrowMain::Run()
{
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        // Tab between the controls and Enter for Start, as in a dialog.
        if (m_window && IsDialogMessageW(m_window, &message))
            continue;
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    // Holds the code that WM_DESTROY passed to PostQuitMessage.
    return int(message.wParam);
}

void TfrmSkerrowMain::btnBrowseClick()
{
    const std::wstring current = windowText(m_edDirectory);
    // nullopt means the item-based dialog could not be set up. An empty string means it was
    // cancelled or gave no file system path, and the field is then kept as it was.
    if (const std::optional<std::wstring> chosen = chooseFolderModern(current)) {
        if (!chosen->empty())
            SetWindowTextW(m_edDirectory, chosen->c_str());
        return;
    }
    // Systems without the item-based dialog get the older folder browser.
    BROWSEINFOW info{};
    info.hwndOwner = m_window;
    info.ulFlags = BIF_RETURNONLYFSDIRS | BIF_NEWDIALOGSTYLE;
    // A lambda with no captures converts to the plain callback pointer. It preselects the folder
    // passed in lParam, which is `current` and outlives the modal dialog.
    info.lpfn = [](HWND dialog, UINT message, LPARAM, LPARAM data) -> int {
        if (message == BFFM_INITIALIZED && data)
            SendMessageW(dialog, BFFM_SETSELECTIONW, TRUE, data);
        return 0;
    };
    info.lParam = reinterpret_cast<LPARAM>(current.c_str());
    PIDLIST_ABSOLUTE item = SHBrowseForFolderW(&info);
    if (!item)
        return;
    // 32768 wide characters is the longest extended-length path.
    std::vector<wchar_t> path(32768, L'\0');
    if (SHGetPathFromIDListEx(item, path.data(), DWORD(path.size()), GPFIDL_DEFAULT))
        SetWindowTextW(m_edDirectory, path.data());
    CoTaskMemFree(item);
}

std::optional<std::wstring> TfrmSkerrowMain::chooseFolderModern(const std::wstring &current)
{
    IFileOpenDialog *dialog = nullptr;
    if (FAILED(
            CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER, IID_IFileOpenDialog, reinterpret_cast<void **>(&dialog))))
        return std::nullopt;
    FILEOPENDIALOGOPTIONS options = 0;
    // The dialog's default options are kept and only the folder-picking flags are added.
    dialog->GetOptions(&options);
    if (FAILED(dialog->SetOptions(options | FOS_PICKFOLDERS | FOS_FORCEFILESYSTEM | FOS_PATHMUSTEXIST))) {
        dialog->Release();
        return std::nullopt;
    }
    IShellItem *start = nullptr;
    if (!current.empty() &&
        SUCCEEDED(SHCreateItemFromParsingName(current.c_str(), nullptr, IID_IShellItem, reinterpret_cast<void **>(&start)))) {
        dialog->SetFolder(start);
        start->Release();
    }
    std::wstring result;
    // Show also fails when the user cancels; result then stays empty.
    if (SUCCEEDED(dialog->Show(m_window))) {
        IShellItem *chosen = nullptr;
        if (SUCCEEDED(dialog->GetResult(&chosen))) {
            PWSTR path = nullptr;
            if (SUCCEEDED(chosen->GetDisplayName(SIGDN_FILESYSPATH, &path))) {
                result = path;
                CoTaskMemFree(path);
            }
            chosen->Release();
        }
    }
    dialog->Release();
    return result;
}

void TfrmSkerrowMain::setInfo(const std::wstring &text)
{
    SetWindowTextW(m_lblInfo, text.c_str());
}

void TfrmSkerrowMain::setBusy(bool busy)
{
    m_busy = busy;
    EnableWindow(m_btnBrowse, !busy);
    EnableWindow(m_btnStart, !busy);
    if (!busy)
        SetFocus(m_btnStart);
}

void TfrmSkerrowMain::pumpWithoutInput()
{
    // The run stays on this thread, as it always did; handling paint and
    // system messages meanwhile keeps Windows from calling the window hung.
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message == WM_QUIT) {
            // The quit request is posted again so that Run's GetMessageW loop still sees it once
            // the run is over.
            PostQuitMessage(int(message.wParam));
            return;
        }
        // Keys and clicks are dropped rather than queued, so they cannot act on the window after
        // the run ends.
        if (isInput(message.message))
            continue;
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

void TfrmSkerrowMain::progress(uint64_t total, uint64_t done)
{
    // Per mille, so that byte counts of any size fit the bar's int range.
    const int position = total == 0 ? 1000 : int(std::min<uint64_t>(done, total) * 1000 / total);
    // The redraw happens only when the per mille value changes, so frequent small steps cost
    // little; the message pump still runs on every call.
    if (position != m_lastPosition) {
        m_lastPosition = position;
        SendMessageW(m_pbProgress, PBM_SETRANGE32, 0, 1000);
        SendMessageW(m_pbProgress, PBM_SETPOS, WPARAM(position), 0);
        setInfo(L"Applying the patch: " + std::to_wstring(position / 10) + L" %");
        UpdateWindow(m_window);
    }
    pumpWithoutInput();
}

void TfrmSkerrowMain::btnStartClick()
{
    const std::wstring dir = windowText(m_edDirectory);
    const DWORD attributes = dir.empty() ? INVALID_FILE_ATTRIBUTES : GetFileAttributesW(dir.c_str());
    // An empty field or a path that is not an existing directory makes Start do nothing, silently.
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY))
        return;
    setBusy(true);
    // -1 forces the first progress call to redraw, even at 0.
    m_lastPosition = -1;
    SendMessageW(m_pbProgress, PBM_SETPOS, 0, 0);
    setInfo(L"Checking the client files...");
    UpdateWindow(m_window);

    TSkerrowRunOptions options;
    options.Patch.Progress = [this](uint64_t total, uint64_t done) { progress(total, done); };
    // Both payload kinds report into the same bar and the same message box.
    options.Verdata.Progress = options.Patch.Progress;
    options.Patch.Notice = [this](const std::string &text) {
        MessageBoxW(m_window, WideFromUtf8(text).c_str(), L"Skerrow", MB_OK | MB_ICONINFORMATION);
    };
    options.Verdata.Notice = options.Patch.Notice;
    // The run blocks this thread. The window stays responsive only through the pumping inside
    // progress().
    const TSkerrowRun run = RunPatchProgram(m_program, std::filesystem::path(dir), options);

    switch (run.Result) {
    case TSkerrowRun::TResult::Applied:
    case TSkerrowRun::TResult::WouldApply:
        SendMessageW(m_pbProgress, PBM_SETPOS, 1000, 0);
        setInfo(L"The patch has been applied.");
        MessageBoxW(m_window, L"The patch has been applied.", L"Success", MB_OK | MB_ICONINFORMATION);
        break;
    case TSkerrowRun::TResult::AlreadyApplied:
        setInfo(WideFromUtf8(run.Message));
        MessageBoxW(m_window, WideFromUtf8(run.Message).c_str(), L"Skerrow", MB_OK | MB_ICONINFORMATION);
        break;
    // The window stays open with its controls enabled again, so another run can be started.
    case TSkerrowRun::TResult::Failed:
        // Every write was undone: the user can fix the cause (close the
        // client, say) and start again.
        setInfo(WideFromUtf8(TessPatch::NotAppliedText()));
        MessageBoxW(m_window, WideFromUtf8(run.Message + "\n\n" + TessPatch::NotAppliedText()).c_str(), L"Error", MB_OK | MB_ICONERROR);
        setBusy(false);
        return;
    case TSkerrowRun::TResult::NotUndone:
        setInfo(L"The patch could not be undone.");
        MessageBoxW(m_window, WideFromUtf8(run.Message).c_str(), L"Error", MB_OK | MB_ICONERROR);
        setBusy(false);
        return;
    }
    // m_busy is cleared before DestroyWindow. WM_DESTROY then posts the quit with m_exitCode, so a
    // successful run closes the program.
    m_busy = false;
    DestroyWindow(m_window);
}
