// One patch run of the Windows patch program, shared by its window and its console mode.
#pragma once

#include "TessPatch.h"
#include "UVerdataApply.h"

#include <filesystem>
#include <string>

struct TSkerrowRun
{
    enum class TResult {
        Applied,        // every file changed
        WouldApply,     // --check: the client is the original
        AlreadyApplied, // the client already holds the result; nothing written
        Failed,         // refused or failed; nothing was changed
        NotUndone,      // failed and could not be undone; the journal is kept
    };
    TResult Result = TResult::Failed;
    // The outcome or the error, in UTF-8, without the program name.
    std::string Message;

    bool Succeeded() const { return Result != TResult::Failed && Result != TResult::NotUndone; }
    int ExitCode() const { return Succeeded() ? 0 : 2; }
};

// What a run reports as it goes: a patch of the second kind through `Patch`
// (progress, notices, files), a verdata patch through `Verdata` (progress,
// notices, entries).
struct TSkerrowRunOptions
{
    TessPatch::TApplyOptions Patch;
    TessPatch::TVerdataApplyOptions Verdata;
};

// Applies (or with Patch.CheckOnly only checks) the payload carried by the
// patch program file at `program` to the client folder `directory`, of
// either kind. Never throws: every failure comes back as a result with its
// message.
TSkerrowRun RunPatchProgram(const std::filesystem::path &program, const std::filesystem::path &directory,
                            const TSkerrowRunOptions &options);

// The running program's own file (GetModuleFileNameW, any length).
std::filesystem::path OwnProgramPath();
