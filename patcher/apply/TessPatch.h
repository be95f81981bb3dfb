// Patches of the second kind: the payload format, applying it to a client folder, and patch program files.
#pragma once

// This library is shared by the Linux patch program, the Windows patch
// program (built with MinGW-w64, without Qt) and Tessarine's patch creation,
// so it uses the standard library, zlib and libgcrypt only.

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace TessPatch {

// A payload of the second kind starts with these eight bytes. A verdata
// payload starts with its entry count instead, which never reads as them
// (it would announce more headers than any patch program holds).
inline constexpr std::array<char, 8> Magic{'T', 'E', 'S', 'S', 'P', 'T', 'C', '2'};
inline constexpr uint32_t FormatVersion = 1;

using TDigest = std::array<uint8_t, 32>;
using TBytes = std::vector<uint8_t>;

// Every failure of this library: the message names the file (and entry).
class EPatchError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// A failed run whose writes could not all be undone: the journal is kept
// and is played back at the next start.
class EPatchNotUndone : public EPatchError
{
public:
    using EPatchError::EPatchError;
};

enum class TOpKind : uint8_t {
    // Index/data pair: the entry `Id` gets `Bytes` and `Extra`, in place when
    // they fit its old place, appended to the data file otherwise. File is the
    // data file, IndexFile the index file.
    EntryStore = 1,
    // Index/data pair: the entry `Id` becomes unused (Lookup -1, Size 0,
    // Extra); File and IndexFile both name the index file. An entry the index
    // does not reach is left alone.
    EntryClear = 2,
    // UOP container `File`: the entry with name hash `Hash` gets the stored
    // `Bytes` (already packed as `Compression` says) behind the data header
    // `Header`, unpacking to `UnpackedSize` bytes; in place when they fit,
    // appended otherwise; a new entry takes the first free slot or a new table.
    UopStore = 3,
    // UOP container `File`: the entry with name hash `Hash` is removed.
    UopRemove = 4,
    // `Bytes` written at `Offset` of `File`.
    Bytes = 5,
    // `File` cut or grown (with zeros) to `Offset` bytes.
    Resize = 6,
    // `File` gets the whole new content: `Bytes` is its zlib stream, `Offset` its length.
    WholeFile = 7,
    // `File` is removed.
    RemoveFile = 8,
};

struct TOperation
{
    TOpKind Kind = TOpKind::Bytes;
    uint32_t File = 0;      // index into TPayload::Files
    uint32_t IndexFile = 0; // EntryStore, EntryClear
    uint32_t Id = 0;        // EntryStore, EntryClear
    int32_t Extra = 0;      // EntryStore, EntryClear
    uint64_t Offset = 0;    // Bytes: position; Resize, WholeFile: length
    uint64_t Hash = 0;      // UopStore, UopRemove
    int16_t Compression = 0;
    uint32_t UnpackedSize = 0;
    TBytes Header; // UopStore: the data header as stored
    TBytes Bytes;
};

// A file the patch changes, named relative to the client folder (UTF-8,
// '/' between folders), with its state before and after.
struct TTargetFile
{
    std::string Name;
    bool ExistsBefore = true;
    uint64_t LengthBefore = 0;
    TDigest Before{};
    bool ExistsAfter = true;
    uint64_t LengthAfter = 0;
    TDigest After{};
};

struct TPayload
{
    std::vector<TTargetFile> Files;
    std::vector<TOperation> Operations;
};

// True when the bytes start with the magic of the second kind.
bool IsPayload(const uint8_t *data, size_t size);
// The payload as stored: magic, version, lengths, zlib-compressed body.
TBytes EncodePayload(const TPayload &payload);
// Reads a stored payload; EPatchError naming `context` when it is damaged
// or names a file outside the client folder.
TPayload DecodePayload(const uint8_t *data, size_t size, const std::string &context);

// SHA-256 (libgcrypt).
TDigest Sha256(const uint8_t *data, size_t size);
TDigest Sha256OfFile(const std::filesystem::path &path);
std::string ToHex(const TDigest &digest);

// Fills in every target's before and after state: the files of `original`
// (only read) are planned against as the apply will do it, and the result
// is hashed without being written. Raises EPatchError when an operation
// does not apply to `original`.
void RecordStates(TPayload &payload, const std::filesystem::path &original);

enum class TOutcome {
    Applied,        // every file changed
    WouldApply,     // --check: the client is the original
    AlreadyApplied, // the client already holds the result; nothing written
};

struct TApplyOptions
{
    // Only report whether the patch would apply; never write.
    bool CheckOnly = false;
    // Work done of total (bytes hashed and written), now and then.
    std::function<void(uint64_t total, uint64_t done)> Progress;
    // Told when the journal of an interrupted run was played back.
    std::function<void(const std::string &text)> Notice;
    // Told for every target file once the run succeeded: "changed",
    // "created" or "removed", and the file's path.
    std::function<void(const std::string &action, const std::filesystem::path &file)> OnFile;
};

// Applies the payload to the client folder, all or nothing: every target's
// length and SHA-256 are checked first (a client that is not the original is
// refused naming the first file that differs, nothing written); the writes
// go through the journal; afterwards every changed file is hashed again and
// the run is undone when one differs from the recorded result. A journal
// left by an interrupted run is played back first (not with CheckOnly).
TOutcome Apply(const TPayload &payload, const std::filesystem::path &directory, const TApplyOptions &options = {});

// The journal beside the client files while a patch of the second kind is applied.
std::string JournalFileName();
// Plays back a journal left by an interrupted run; false when there was none.
// EPatchNotUndone naming the file when it cannot be played back (kept then).
bool RecoverJournal(const std::filesystem::path &directory);

// The messages the programs show.
std::string AlreadyAppliedText(); // "already applied"
std::string NotAppliedText();     // nothing was changed
std::string OutcomeText(TOutcome outcome);

// ---- patch program files: the program image, the payload, then the
// image's length as a little-endian int32 (the payload's offset).

enum class TPayloadKind { None, Verdata, SecondKind };

struct TProgramPayload
{
    TPayloadKind Kind = TPayloadKind::None;
    uint64_t Offset = 0;
    uint64_t Size = 0;
};

// Finds the payload of a patch program file; EPatchError naming the file
// when its trailer is unusable (Kind None: the program carries no patch).
TProgramPayload LocatePayload(const std::filesystem::path &program);
// The payload bytes of a program whose payload is of the second kind.
TBytes ReadSecondKindPayload(const std::filesystem::path &program, const TProgramPayload &where);
// LocatePayload + ReadSecondKindPayload + DecodePayload + Apply.
TOutcome ApplyProgram(const std::filesystem::path &program, const std::filesystem::path &directory, const TApplyOptions &options = {});
// image + payload + trailer, as written to a patch program file.
TBytes ProgramBytes(const TBytes &image, const TBytes &payload);

} // namespace TessPatch
