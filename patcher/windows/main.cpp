// The Windows patch program: the window, or `--apply DIR` / `--check DIR` without one.
#include "TessPatch.h"
#include "USkerrowConsole.h"
#include "USkerrowRun.h"
#include "USkerrowWindow.h"
#include "UWinText.h"

#include <objbase.h>
#include <shellapi.h>
#include <windows.h>

#include <string>
#include <vector>

namespace {

// Runs a patch without the window. `option` is the flag found at index `at` of `args`, and the
// client directory is the argument right after it. Returns 1 when the flag comes last; otherwise
// returns the run's exit code.
int runWithoutWindow(const std::wstring &option, const std::vector<std::wstring> &args, size_t at)
{
    TSkerrowConsole console;
    const std::string name = "skerrow: ";
    if (at + 1 >= args.size()) {
        console.Err(name + Utf8FromWide(option) + " needs the client directory");
        if (option == L"--apply")
            console.Err(name + TessPatch::NotAppliedText());
        return 1;
    }
    // The same lines as the Linux program prints.
    TSkerrowRunOptions options;
    options.Patch.CheckOnly = option == L"--check";
    // The reference capture of `console` holds because every callback runs inside RunPatchProgram,
    // before `console` goes out of scope.
    options.Patch.Notice = [&](const std::string &text) { console.Out(text); };
    options.Verdata.Notice = options.Patch.Notice;
    options.Patch.OnFile = [&](const std::string &action, const std::filesystem::path &file) {
        console.Out(action + " file=" + Utf8FromWide(file.wstring()));
    };
    // An entry line reads, for example, "skipped kind=3 block=7 file=... (no data)". A skipped
    // entry with no file gets "(unknown kind)" instead.
    options.Verdata.OnEntry = [&](uint8_t fileId, int32_t blockId, bool applied, const std::filesystem::path &file) {
        std::string line =
            std::string(applied ? "applied" : "skipped") + " kind=" + std::to_string(fileId) + " block=" + std::to_string(blockId);
        if (!file.empty())
            line += " file=" + Utf8FromWide(file.wstring());
        if (!applied)
            line += file.empty() ? " (unknown kind)" : " (no data)";
        console.Out(line);
    };
    const TSkerrowRun run = RunPatchProgram(OwnProgramPath(), std::filesystem::path(args[at + 1]), options);
    if (run.Succeeded()) {
        // As the Linux program: an applied patch is told by its file (or entry) lines.
        if (run.Result != TSkerrowRun::TResult::Applied)
            console.Out(run.Message);
        return run.ExitCode();
    }
    console.Err(name + run.Message);
    // The not-applied line follows only a failed apply. A failed check, or any other kind of
    // failure, prints just the message.
    if (run.Result == TSkerrowRun::TResult::Failed && !options.Patch.CheckOnly)
        console.Err(name + TessPatch::NotAppliedText());
    // When nothing has reached the console, the message also goes to a message box.
    if (!console.HasOutput())
        MessageBoxW(nullptr, WideFromUtf8(run.Message).c_str(), L"Skerrow", MB_OK | MB_ICONERROR);
    return run.ExitCode();
}

} // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int show)
{
    int argc = 0;
    LPWSTR *argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    std::vector<std::wstring> args;
    for (int i = 0; argv && i < argc; ++i)
        args.emplace_back(argv[i]);
    // The arguments have been copied into `args`, so the system's array can be freed here.
    LocalFree(argv);

    // Index 0 is the program name. The first `--apply` or `--check` decides the mode, and any
    // arguments after its directory are ignored.
    for (size_t i = 1; i < args.size(); ++i)
        if (args[i] == L"--apply" || args[i] == L"--check")
            return runWithoutWindow(args[i], args, i);

    // The folder chooser is a COM object that wants a single-threaded apartment.
    const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    int code = 0;
    {
        // The window lives in its own block so that it is destroyed before CoUninitialize.
        TfrmSkerrowMain window(instance, OwnProgramPath(), show);
        code = window.Run();
    }
    // CoUninitialize runs only when CoInitializeEx reported success, including the
    // already-initialised result.
    if (SUCCEEDED(com))
        CoUninitialize();
    return code;
}
