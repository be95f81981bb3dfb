// One patch run of the Windows patch program, shared by its window and its console mode.
#include "USkerrowRun.h"

#include "UWinText.h"

#include <windows.h>

#include <exception>
#include <new>
#include <vector>

TSkerrowRun RunPatchProgram(const std::filesystem::path &program, const std::filesystem::path &directory, const TSkerrowRunOptions &options)
{
    TSkerrowRun run;
    std::error_code error;
    if (!std::filesystem::is_directory(directory, error)) {
        run.Message = "\"" + Utf8FromWide(directory.wstring()) + "\" is not a directory";
        return run;
    }
    try {
        const TessPatch::TProgramPayload where = TessPatch::LocatePayload(program);
        if (where.Kind == TessPatch::TPayloadKind::Verdata) {
            // A verdata payload records nothing of the client it was made
            // for, so there is nothing to check it against.
            if (options.Patch.CheckOnly) {
                run.Message = "--check reports on patches of the second kind only; this program carries a verdata patch";
                return run;
            }
            TessPatch::ApplyVerdataPayload(program, where, directory, options.Verdata);
            run.Result = TSkerrowRun::TResult::Applied;
            run.Message = TessPatch::OutcomeText(TessPatch::TOutcome::Applied);
            return run;
        }
        const TessPatch::TOutcome outcome = TessPatch::ApplyProgram(program, directory, options.Patch);
        switch (outcome) {
        case TessPatch::TOutcome::Applied:
            run.Result = TSkerrowRun::TResult::Applied;
            break;
        case TessPatch::TOutcome::WouldApply:
            run.Result = TSkerrowRun::TResult::WouldApply;
            break;
        case TessPatch::TOutcome::AlreadyApplied:
            run.Result = TSkerrowRun::TResult::AlreadyApplied;
            break;
        }
        run.Message = TessPatch::OutcomeText(outcome);
    } catch (const TessPatch::EPatchNotUndone &e) {
        run.Result = TSkerrowRun::TResult::NotUndone;
        run.Message = e.what();
    } catch (const TessPatch::EPatchError &e) {
        run.Result = TSkerrowRun::TResult::Failed;
        run.Message = e.what();
    } catch (const std::bad_alloc &) {
        run.Result = TSkerrowRun::TResult::Failed;
        run.Message = "not enough memory for the patch";
    } catch (const std::exception &e) {
        // The library raises its own errors; anything else (a file system
        // error of the standard library, say) still leaves the files as the
        // journal left them and is shown, not thrown out of the program.
        run.Result = TSkerrowRun::TResult::Failed;
        run.Message = e.what();
    }
    return run;
}

std::filesystem::path OwnProgramPath()
{
    std::vector<wchar_t> buffer(MAX_PATH);
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, buffer.data(), DWORD(buffer.size()));
        if (length == 0)
            return {};
        if (length < buffer.size())
            return std::filesystem::path(std::wstring(buffer.data(), length));
        buffer.resize(buffer.size() * 2);
    }
}
