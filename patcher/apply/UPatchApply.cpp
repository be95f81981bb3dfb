// Applying a second-kind payload to a client folder: check, journal, write, verify.
#include "UPatchInternal.h"
#include "UPatchJournal.h"

#include <algorithm>
#include <exception>
#include <map>

namespace TessPatch {

namespace {

// The relative name a journal record carries: the file as found on disk.
std::string relativeName(const std::filesystem::path &directory, const std::filesystem::path &path)
{
    // Makes the name relative to the client folder in generic form, so folders are separated by
    // '/' on both platforms; e.g. folder "/c" and path "/c/Data/map0.mul" give "Data/map0.mul".
    // The path comes from the plan, so its casing is the one found on disk.
    return PathText(path.lexically_relative(directory).generic_u8string());
}

// One running count for the whole run: hashing before, writing, and hashing after all add to Done.
// Total grows as each phase becomes known, and the reported done is clamped to Total.
struct TProgress
{
    const TApplyOptions &Options;
    uint64_t Total = 0;
    uint64_t Done = 0;
    void Add(uint64_t n)
    {
        Done += n;
        if (Options.Progress)
            Options.Progress(Total, std::min(Done, Total));
    }
};

// Reads in pieces of at most HashChunk bytes, reporting each piece to the progress. A length of 0
// gives an empty buffer and no reads, so the result is the digest of no bytes.
TDigest hashFile(const std::filesystem::path &path, uint64_t length, TProgress &progress)
{
    TPatchFile file(path, TPatchFile::TMode::Read);
    TSha256 sha;
    TBytes buffer(size_t(std::min<uint64_t>(length, HashChunk)));
    for (uint64_t at = 0; at < length;) {
        const size_t n = size_t(std::min<uint64_t>(buffer.size(), length - at));
        file.ReadAt(at, buffer.data(), n);
        sha.Add(buffer.data(), n);
        at += n;
        progress.Add(n);
    }
    return sha.Result();
}

// The regions of [0, old length) the plan changes, merged.
std::vector<std::pair<uint64_t, uint64_t>> changedRegions(const TPlan &plan, uint32_t file)
{
    // Collects the old bytes the run destroys. A removal covers the whole old file, and a cut
    // below the old length covers [LowestLength, old). Each ordinary write starting inside the old
    // length is clipped at it. Bytes past the old length need no copy, because restoring the old
    // length drops them. E.g. old 100, writes (90, size 20) and (50, size 5) give (50,55) and
    // (90,100).
    const uint64_t old = plan.LengthBefore[file];
    std::vector<std::pair<uint64_t, uint64_t>> regions;
    if (plan.Removes[file] || plan.LowestLength[file] < old)
        regions.emplace_back(plan.Removes[file] ? 0 : plan.LowestLength[file], old);
    for (const TPlannedWrite &w : plan.Writes)
        if (w.File == file && !w.Resize && w.Size > 0 && w.Position < old)
            regions.emplace_back(w.Position, std::min(old, w.Position + w.Size));
    // After sorting, touching or overlapping ranges are joined, e.g. (10,20) and (20,30) become
    // (10,30), so no old byte is journaled twice.
    std::sort(regions.begin(), regions.end());
    std::vector<std::pair<uint64_t, uint64_t>> merged;
    for (const auto &r : regions) {
        if (!merged.empty() && r.first <= merged.back().second)
            merged.back().second = std::max(merged.back().second, r.second);
        else
            merged.push_back(r);
    }
    return merged;
}

} // namespace

std::string AlreadyAppliedText()
{
    return "already applied";
}

std::string NotAppliedText()
{
    return "The patch was not applied; nothing was changed.";
}

std::string OutcomeText(TOutcome outcome)
{
    switch (outcome) {
    case TOutcome::Applied:
        return "The patch has been applied.";
    case TOutcome::WouldApply:
        return "The patch applies to this client.";
    case TOutcome::AlreadyApplied:
        return AlreadyAppliedText();
    }
    // Reached only for a value outside the enumerators.
    return {};
}

TOutcome Apply(const TPayload &payload, const std::filesystem::path &directory, const TApplyOptions &options)
{
    const std::string folder = PathText(directory);
    std::error_code ec;
    if (!std::filesystem::is_directory(directory, ec))
        throw EPatchError("\"" + folder + "\" is not a directory");
    // A check never writes, so it cannot play a journal back; it refuses instead while one is
    // there.
    if (options.CheckOnly) {
        if (FileExists(TPatchRunJournal::PathIn(directory)))
            throw EPatchError(PathText(TPatchRunJournal::PathIn(directory)) +
                              ": an interrupted patch run left its journal; start the patch program to restore the client first");
    } else if (TPatchRunJournal::Recover(directory) && options.Notice) {
        options.Notice("A patch run was interrupted before; the client files in " + folder + " were restored to what they were before it.");
    }
    // A verdata run's journal is played back by the program that wrote it.
    if (FileExists(directory / ".skerrow-journal"))
        throw EPatchError(
            PathText(directory / ".skerrow-journal") +
            ": an interrupted verdata patch run left its journal; start that patch program again to restore the client first");

    // Total starts as the current lengths (hashed to check the before state) plus the lengths
    // after (hashed to verify). A length that cannot be read adds 0 here; the loop below raises
    // for it.
    TProgress progress{options};
    std::vector<std::filesystem::path> paths;
    std::vector<bool> present;
    for (const TTargetFile &f : payload.Files) {
        paths.push_back(ResolveInFolder(directory, f.Name));
        present.push_back(FileExists(paths.back()));
        const uint64_t length = present.back() ? std::filesystem::file_size(paths.back(), ec) : 0;
        progress.Total += ec ? 0 : length;
        progress.Total += f.ExistsAfter ? f.LengthAfter : 0;
    }

    // Every target as the original has it, or every target as the patch
    // leaves it; the first file that is neither decides the refusal.
    bool allBefore = true, allAfter = true;
    for (size_t i = 0; i < payload.Files.size(); ++i) {
        const TTargetFile &f = payload.Files[i];
        const uint64_t length = present[i] ? std::filesystem::file_size(paths[i], ec) : 0;
        if (ec)
            throw EPatchError(PathText(paths[i]) + ": cannot read the file's length (" + ec.message() + ")");
        // Presence must match, and the length must match only when the file is there. A file
        // absent now and absent in the original counts as "before" without any hashing.
        const bool lengthBefore = present[i] == f.ExistsBefore && (!present[i] || length == f.LengthBefore);
        const bool lengthAfter = present[i] == f.ExistsAfter && (!present[i] || length == f.LengthAfter);
        bool before = lengthBefore, after = lengthAfter;
        // Hashing is skipped when neither length fits, since the file then cannot be in either
        // state.
        if (present[i] && (lengthBefore || lengthAfter)) {
            const TDigest digest = hashFile(paths[i], length, progress);
            before = lengthBefore && digest == f.Before;
            after = lengthAfter && digest == f.After;
        }
        // The reason is told against the original: first presence, then length, then content.
        if (!before && !after) {
            std::string why;
            if (present[i] != f.ExistsBefore)
                why = present[i] ? "is there, but the original client does not have it" : "is missing";
            else if (!lengthBefore)
                why = "holds " + std::to_string(length) + " bytes, the original " + std::to_string(f.LengthBefore);
            else
                why = "differs from the original (its SHA-256 is not the recorded one)";
            throw EPatchError(PathText(paths[i]) + " " + why + "; this patch is for another version of the client");
        }
        allBefore = allBefore && before;
        allAfter = allAfter && after;
    }
    // Each file passed as "before" or "after", but not all as "before". If all are "after",
    // nothing is written. Otherwise the first file not in its original state is named.
    // Sha256OfFile hashes it again outside the progress count.
    if (!allBefore) {
        if (allAfter)
            return TOutcome::AlreadyApplied;
        // Some files hold the result and some the original: no run of this
        // patch leaves that, so the client is not the one the patch is for.
        for (size_t i = 0; i < payload.Files.size(); ++i)
            if (present[i] != payload.Files[i].ExistsBefore || (present[i] && Sha256OfFile(paths[i]) != payload.Files[i].Before))
                throw EPatchError(PathText(paths[i]) + " differs from the original; this patch is for another version of the client");
    }
    // The check ends here, after the state check and before any plan or journal.
    if (options.CheckOnly)
        return TOutcome::WouldApply;

    // The planned write sizes join Total, so the bar also covers the writing phase.
    const TPlan plan = MakePlan(payload, directory, folder);
    for (const TPlannedWrite &w : plan.Writes)
        progress.Total += w.Size;

    TPatchRunJournal journal(directory);
    std::vector<std::unique_ptr<TPatchFile>> files(payload.Files.size());
    try {
        // Every old byte the run replaces is on disk before the first write.
        for (uint32_t i = 0; i < payload.Files.size(); ++i) {
            const std::string name = relativeName(directory, plan.Paths[i]);
            if (plan.Creates[i]) {
                journal.RecordCreated(name);
                continue;
            }
            journal.RecordLength(name, plan.LengthBefore[i]);
            const auto regions = changedRegions(plan, i);
            if (regions.empty())
                continue;
            TPatchFile old(plan.Paths[i], TPatchFile::TMode::Read);
            TBytes buffer;
            for (const auto &[from, to] : regions)
                for (uint64_t at = from; at < to; at += HashChunk) {
                    buffer.resize(size_t(std::min<uint64_t>(HashChunk, to - at)));
                    old.ReadAt(at, buffer.data(), buffer.size());
                    journal.RecordBytes(name, at, buffer.data(), buffer.size());
                }
        }
        // The journal is on disk before the first file is touched; a crash in the writes can then
        // still be played back.
        journal.Sync();

        // Files only to be removed are not opened. Create mode keeps any content already there.
        for (uint32_t i = 0; i < payload.Files.size(); ++i)
            if (!plan.Removes[i] || plan.Creates[i])
                files[i] =
                    std::make_unique<TPatchFile>(plan.Paths[i], plan.Creates[i] ? TPatchFile::TMode::Create : TPatchFile::TMode::ReadWrite);
        // Writes go in plan order. For a resize, Position is the new length. Each write adds its
        // size to the progress, even when nothing is written.
        for (const TPlannedWrite &w : plan.Writes) {
            if (w.Resize)
                files[w.File]->Resize(w.Position);
            else if (w.Size > 0)
                files[w.File]->WriteAt(w.Position, w.Data, size_t(w.Size));
            progress.Add(w.Size);
        }
        // A removed file's handle is closed before removing the file. Every other file is set to
        // its recorded length, if the writes left another one.
        for (uint32_t i = 0; i < payload.Files.size(); ++i) {
            if (plan.Removes[i]) {
                files[i].reset();
                RemoveFile(plan.Paths[i]);
            } else if (files[i]->Size() != plan.LengthAfter[i]) {
                files[i]->Resize(plan.LengthAfter[i]);
            }
        }
        // Everything is synced and closed before hashing, so the check reads what is on disk.
        for (auto &f : files)
            if (f)
                f->Sync();
        files.clear();

        // What is on disk now must be what the patch was made to leave.
        for (uint32_t i = 0; i < payload.Files.size(); ++i) {
            const TTargetFile &f = payload.Files[i];
            if (!f.ExistsAfter) {
                if (FileExists(plan.Paths[i]))
                    throw EPatchError(PathText(plan.Paths[i]) + ": the file was to be removed but is still there");
                continue;
            }
            const uint64_t length = std::filesystem::file_size(plan.Paths[i], ec);
            if (ec || length != f.LengthAfter || hashFile(plan.Paths[i], length, progress) != f.After)
                throw EPatchError(PathText(plan.Paths[i]) +
                                  ": after applying, the file differs from the result recorded in the patch; every change was undone");
        }
    } catch (...) {
        // The failure is captured before the handles are released, then handed to the journal's
        // playback.
        const std::exception_ptr failure = std::current_exception();
        // The files are closed first: playing back opens them anew.
        files.clear();
        journal.RollbackAfter(failure);
    }
    // Reached only when the run succeeded; the journal is no longer needed.
    journal.Commit();
    // Done is forced to Total, so the last report reads as complete even where the estimate was
    // off.
    progress.Done = progress.Total;
    progress.Add(0);
    // Reported only after the commit, with the path as resolved on disk.
    if (options.OnFile)
        for (uint32_t i = 0; i < payload.Files.size(); ++i)
            options.OnFile(plan.Creates[i] ? "created" : plan.Removes[i] ? "removed" : "changed", plan.Paths[i]);
    return TOutcome::Applied;
}

} // namespace TessPatch
