// Applying a verdata payload without Qt: the Windows patch program's reading of the first kind of patch.
#pragma once

#include "TessPatch.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

namespace TessPatch {

struct TVerdataApplyOptions
{
    // Entries done of the entry count, after each entry.
    std::function<void(uint64_t count, uint64_t done)> Progress;
    // Told when the journal of an interrupted run was played back.
    std::function<void(const std::string &text)> Notice;
    // Told for every entry once the whole payload was applied: its kind and
    // block, whether it was written, and its target file (the data file for
    // indexed kinds; empty for a kind the patch program does not know).
    std::function<void(uint8_t fileId, int32_t blockId, bool applied, const std::filesystem::path &file)> OnEntry;
};

// Writes every entry of the verdata payload of the patch program `program`
// (found by LocatePayload) into the client files of `directory`, as the Linux
// patch program does, byte for byte: indexed kinds in place when the new data
// fits the old slot, appended otherwise; map cells, tile data and animdata
// records at their positions. All or nothing: every header, file and position
// is checked before the first write (EPatchError naming the file and entry,
// nothing written); the writes go through the run journal, and a failure
// part-way plays it back (EPatchNotUndone when that fails too).
void ApplyVerdataPayload(const std::filesystem::path &program, const TProgramPayload &where, const std::filesystem::path &directory,
                         const TVerdataApplyOptions &options = {});

} // namespace TessPatch
