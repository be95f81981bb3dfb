// What the apply library's units share: hashing, packing, and the plan of a run.
#pragma once

#include "TessPatch.h"
#include "UPatchFile.h"

#include <gcrypt.h>
#include <memory>

namespace TessPatch {

// Files are hashed and copied in pieces of this size.
constexpr uint64_t HashChunk = uint64_t(1) << 20;

class TSha256
{
public:
    TSha256();
    ~TSha256();
    TSha256(const TSha256 &) = delete;
    TSha256 &operator=(const TSha256 &) = delete;
    void Add(const uint8_t *data, size_t size);
    TDigest Result();

private:
    gcry_md_hd_t m_handle = nullptr;
};

TBytes Deflate(const uint8_t *data, size_t size);
// EPatchError naming `what` unless the stream unpacks to exactly `length` bytes.
TBytes Inflate(const uint8_t *data, size_t size, uint64_t length, const std::string &what);

// One change of a run, in the order the operations give: `Size` bytes
// from `Data` at `Position`, or (Data null, Resize) the file's new length.
struct TPlannedWrite
{
    uint32_t File = 0;
    uint64_t Position = 0;
    const uint8_t *Data = nullptr;
    uint64_t Size = 0;
    bool Resize = false;
};

// A run worked out against the files as they are, before anything is written.
struct TPlan
{
    std::vector<TPlannedWrite> Writes;
    // Bytes the plan made itself (index records, table heads, unpacked files);
    // writes point into them.
    std::vector<std::unique_ptr<TBytes>> Owned;
    // Per target: the path it resolved to, its length before and after, the
    // lowest length it passes through (bytes from there on are the plan's),
    // and whether the run creates or removes it.
    std::vector<std::filesystem::path> Paths;
    std::vector<uint64_t> LengthBefore;
    std::vector<uint64_t> LengthAfter;
    std::vector<uint64_t> LowestLength;
    std::vector<bool> Creates;
    std::vector<bool> Removes;
};

// Works out the writes of every operation against the files in `directory`
// (which are only read). EPatchError naming the file and entry when an
// operation cannot apply there.
TPlan MakePlan(const TPayload &payload, const std::filesystem::path &directory, const std::string &context);

// The SHA-256 of target `file` as the plan leaves it, reading the unchanged
// parts from the file (not written). `progress` is told the bytes hashed.
TDigest HashAfterPlan(const TPlan &plan, uint32_t file, const std::function<void(uint64_t)> &progress = {});

} // namespace TessPatch
