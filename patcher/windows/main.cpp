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
    TessPatch::TApplyOptions options;
    options.CheckOnly = option == L"--check";
    options.Notice = [&](const std::string &text) { console.Out(text); };
    options.OnFile = [&](const std::string &action, const std::filesystem::path &file) {
        console.Out(action + " " + Utf8FromWide(file.wstring()));
    };
    const TSkerrowRun run = RunPatchProgram(OwnProgramPath(), std::filesystem::path(args[at + 1]), options);
    if (run.Succeeded()) {
        console.Out(run.Message);
        return run.ExitCode();
    }
    console.Err(name + run.Message);
    if (run.Result == TSkerrowRun::TResult::Failed && !options.CheckOnly)
        console.Err(name + TessPatch::NotAppliedText());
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
    LocalFree(argv);

    for (size_t i = 1; i < args.size(); ++i)
        if (args[i] == L"--apply" || args[i] == L"--check")
            return runWithoutWindow(args[i], args, i);

    // The folder chooser is a COM object that wants a single-threaded apartment.
    const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    int code = 0;
    {
        TfrmSkerrowMain window(instance, OwnProgramPath(), show);
        code = window.Run();
    }
    if (SUCCEEDED(com))
        CoUninitialize();
    return code;
}
