// The stored form of a second-kind payload, SHA-256, and patch program files.
#include "TessPatch.h"
#include "UPatchBytes.h"
#include "UPatchFile.h"
#include "UPatchInternal.h"

#include <algorithm>
#include <gcrypt.h>
#include <limits>
#include <set>
#include <zlib.h>

namespace TessPatch {

namespace {

// magic, version, body length, stored (compressed) body length
constexpr size_t StoredHeaderSize = 8 + 4 + 8 + 8;
// deflate never packs more tightly than about 1:1032.
constexpr uint64_t MostInflation = 1040;

// Sets libgcrypt up once per process: the static lambda runs on the first call only, and its
// result is kept. A failed start therefore makes this and every later call throw.
// INITIALIZATION_FINISHED has to be sent before any digest is computed, and secure memory is
// switched off first because nothing hashed here is secret.
void initGcrypt()
{
    static const bool ready = [] {
        if (!gcry_check_version(nullptr))
            return false;
        gcry_control(GCRYCTL_DISABLE_SECMEM, 0);
        gcry_control(GCRYCTL_INITIALIZATION_FINISHED, 0);
        return true;
    }();
    if (!ready)
        throw EPatchError("the SHA-256 library (libgcrypt) cannot be started");
}

// Packs the whole input into one zlib stream. Input is fed in pieces no larger than uInt can
// count, so inputs beyond that limit still work. Z_FINISH is given only with the last piece.
TBytes deflateAll(const uint8_t *data, size_t size)
{
    z_stream z{};
    if (deflateInit(&z, Z_DEFAULT_COMPRESSION) != Z_OK)
        throw EPatchError("zlib cannot be started");
    // deflateBound is given the size clamped to what uLong holds. The extra 64 bytes are slack,
    // and if the buffer still fills, the loop doubles it.
    TBytes out(deflateBound(&z, uLong(std::min<size_t>(size, std::numeric_limits<uLong>::max()))) + 64);
    size_t done = 0;
    z.next_out = out.data();
    z.avail_out = uInt(std::min<size_t>(out.size(), std::numeric_limits<uInt>::max()));
    int rc = Z_OK;
    // Each pass re-points next_in at the first byte deflate has not yet consumed. Z_BUF_ERROR only
    // means no progress was possible on that pass, so the loop grows the output and tries again.
    while (rc != Z_STREAM_END) {
        const size_t chunk = std::min<size_t>(size - done, std::numeric_limits<uInt>::max());
        z.next_in = const_cast<uint8_t *>(data + done);
        z.avail_in = uInt(chunk);
        const bool last = done + chunk == size;
        // When the buffer doubles, next_out moves to the same offset in the reallocated vector,
        // because the old pointer dangles after resize.
        if (z.avail_out == 0) {
            const size_t used = out.size();
            out.resize(out.size() * 2);
            z.next_out = out.data() + used;
            z.avail_out = uInt(std::min<size_t>(out.size() - used, std::numeric_limits<uInt>::max()));
        }
        rc = deflate(&z, last ? Z_FINISH : Z_NO_FLUSH);
        if (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR) {
            deflateEnd(&z);
            throw EPatchError("zlib failed while packing the patch data");
        }
        // Counts only the bytes deflate actually consumed; the rest of the piece is offered again
        // on the next pass.
        done += chunk - z.avail_in;
    }
    // Trims the spare capacity so that the result holds exactly the packed bytes.
    out.resize(size_t(z.next_out - out.data()));
    deflateEnd(&z);
    return out;
}

} // namespace

TBytes Deflate(const uint8_t *data, size_t size)
{
    return deflateAll(data, size);
}

TBytes Inflate(const uint8_t *data, size_t size, uint64_t length, const std::string &what)
{
    // Rejects an impossible ratio before allocating anything. For example, 10 packed bytes
    // claiming 100000 gives 100000/1040 = 96, which exceeds 10 + 64 = 74, so it throws.
    if (length / MostInflation > size + 64)
        throw EPatchError(what + ": " + std::to_string(size) + " packed bytes cannot unpack to " + std::to_string(length));
    TBytes out;
    try {
        // One byte to spare: a stream that ends exactly at the length ends
        // with Z_STREAM_END instead of running out of room.
        out.resize(size_t(length) + 1);
    } catch (const std::bad_alloc &) {
        throw EPatchError(what + ": not enough memory for " + std::to_string(length) + " bytes");
    }
    z_stream z{};
    if (inflateInit(&z) != Z_OK)
        throw EPatchError("zlib cannot be started");
    size_t in = 0, produced = 0;
    int rc = Z_OK;
    // inflate is called in uInt-sized windows over input and output. Z_BUF_ERROR ends the loop
    // only once the input is used up or the output is full; otherwise it just means another window
    // is needed.
    while (rc == Z_OK) {
        z.next_in = const_cast<uint8_t *>(data + in);
        z.avail_in = uInt(std::min<size_t>(size - in, std::numeric_limits<uInt>::max()));
        z.next_out = out.data() + produced;
        z.avail_out = uInt(std::min<size_t>(out.size() - produced, std::numeric_limits<uInt>::max()));
        const uInt inBefore = z.avail_in, outBefore = z.avail_out;
        rc = inflate(&z, Z_NO_FLUSH);
        in += inBefore - z.avail_in;
        produced += outBefore - z.avail_out;
        if (rc == Z_BUF_ERROR && (in == size || produced == out.size()))
            break;
        if (rc == Z_BUF_ERROR)
            rc = Z_OK;
    }
    inflateEnd(&z);
    // All three conditions are required: the stream must end, it must yield exactly `length`
    // bytes, and it must consume every packed byte. A stream longer than `length` fills the spare
    // byte, so produced becomes length + 1 and the check fails.
    if (rc != Z_STREAM_END || produced != length || in != size)
        throw EPatchError(what + ": the zlib stream does not unpack to its " + std::to_string(length) + " bytes");
    out.resize(size_t(length));
    return out;
}

bool IsPayload(const uint8_t *data, size_t size)
{
    // Checks only that the buffer begins with Magic. Version and lengths are checked later by
    // DecodePayload.
    return size >= Magic.size() && std::equal(Magic.begin(), Magic.end(), reinterpret_cast<const char *>(data));
}

// Writes the body field by field in exactly the order DecodePayload reads it back. Any field added
// or moved here must change there as well.
TBytes EncodePayload(const TPayload &payload)
{
    TBytes body;
    PutLe(body, payload.Files.size(), 4);
    for (const TTargetFile &f : payload.Files) {
        PutLe(body, f.Name.size(), 2);
        PutBytes(body, reinterpret_cast<const uint8_t *>(f.Name.data()), f.Name.size());
        // Flag byte: bit 1 means the file exists before, bit 2 means after. So a file present only
        // after the run is stored as 2, and one present on both sides as 3.
        PutLe(body, (f.ExistsBefore ? 1u : 0u) | (f.ExistsAfter ? 2u : 0u), 1);
        PutLe(body, f.LengthBefore, 8);
        PutBytes(body, f.Before.data(), f.Before.size());
        PutLe(body, f.LengthAfter, 8);
        PutBytes(body, f.After.data(), f.After.size());
    }
    PutLe(body, payload.Operations.size(), 4);
    for (const TOperation &op : payload.Operations) {
        PutLe(body, uint8_t(op.Kind), 1);
        PutLe(body, op.File, 4);
        // Each kind stores only the fields it uses. RemoveFile carries nothing beyond kind and
        // file.
        switch (op.Kind) {
        case TOpKind::EntryStore:
            PutLe(body, op.IndexFile, 4);
            PutLe(body, op.Id, 4);
            PutLe(body, uint32_t(op.Extra), 4);
            PutLe(body, op.Bytes.size(), 4);
            PutBytes(body, op.Bytes.data(), op.Bytes.size());
            break;
        case TOpKind::EntryClear:
            PutLe(body, op.IndexFile, 4);
            PutLe(body, op.Id, 4);
            PutLe(body, uint32_t(op.Extra), 4);
            break;
        case TOpKind::UopStore:
            PutLe(body, op.Hash, 8);
            PutLe(body, uint16_t(op.Compression), 2);
            PutLe(body, op.UnpackedSize, 4);
            PutLe(body, op.Header.size(), 2);
            PutBytes(body, op.Header.data(), op.Header.size());
            PutLe(body, op.Bytes.size(), 4);
            PutBytes(body, op.Bytes.data(), op.Bytes.size());
            break;
        case TOpKind::UopRemove:
            PutLe(body, op.Hash, 8);
            break;
        case TOpKind::Bytes:
            PutLe(body, op.Offset, 8);
            PutLe(body, op.Bytes.size(), 4);
            PutBytes(body, op.Bytes.data(), op.Bytes.size());
            break;
        case TOpKind::Resize:
            PutLe(body, op.Offset, 8);
            break;
        case TOpKind::WholeFile:
            PutLe(body, op.Offset, 8);
            PutLe(body, op.Bytes.size(), 8);
            PutBytes(body, op.Bytes.data(), op.Bytes.size());
            break;
        case TOpKind::RemoveFile:
            break;
        }
    }
    // Only the body is deflated. The header after the magic holds the version, the unpacked body
    // length and the packed length, which DecodePayload checks against the bytes that remain.
    const TBytes packed = deflateAll(body.data(), body.size());
    TBytes out(Magic.begin(), Magic.end());
    PutLe(out, FormatVersion, 4);
    PutLe(out, body.size(), 8);
    PutLe(out, packed.size(), 8);
    PutBytes(out, packed.data(), packed.size());
    return out;
}

namespace {

// A name the payload may carry: relative, inside the client folder, and
// the same on Windows and Linux.
bool acceptableName(const std::string &name)
{
    // Absolute names and names ending in '/' are refused before the parts are split.
    if (name.empty() || name.front() == '/' || name.back() == '/')
        return false;
    // The journal's own name is reserved, so a payload can never write or remove the undo journal
    // of its run.
    if (name == JournalFileName())
        return false;
    size_t start = 0;
    // Walks the '/'-separated parts; `start <= size` lets the final part be seen. For "a/b": part
    // "a" ends at 1, start becomes 2, find gives npos clamped to 3, part "b" is taken, and start 4
    // ends the loop. An empty part catches "a//b".
    while (start <= name.size()) {
        const size_t slash = std::min(name.find('/', start), name.size());
        const std::string part = name.substr(start, slash - start);
        if (part.empty() || part == "." || part == "..")
            return false;
        start = slash + 1;
    }
    // Backslash and colon would act as separators or drive and stream markers on Windows, and
    // control characters are refused outright.
    for (char c : name)
        if (c == '\\' || c == ':' || static_cast<unsigned char>(c) < 0x20)
            return false;
    return true;
}

// Folds ASCII letters only, so duplicate detection treats ART.MUL and art.mul as the same file,
// matching the case-insensitive lookup of ResolveInFolder.
std::string lowered(std::string s)
{
    for (char &c : s)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return s;
}

} // namespace

TPayload DecodePayload(const uint8_t *data, size_t size, const std::string &context)
{
    TByteCursor head(data, size, context);
    if (!IsPayload(data, size))
        head.Fail("it does not start with the patch magic");
    head.Take(Magic.size(), "the magic");
    const uint64_t version = head.Le(4, "the format version");
    if (version != FormatVersion)
        throw EPatchError(context + ": the patch data has format version " + std::to_string(version) + "; this program reads version " +
                          std::to_string(FormatVersion));
    const uint64_t bodyLength = head.Le(8, "the data length");
    const uint64_t packedLength = head.Le(8, "the packed length");
    // The stated packed length must match the remainder exactly, so trailing bytes after the
    // packed body are refused.
    if (packedLength != head.Left())
        head.Fail("the packed data holds " + std::to_string(head.Left()) + " bytes, not the " + std::to_string(packedLength) + " stated");
    // Inflate also enforces that the body unpacks to exactly bodyLength bytes.
    const TBytes body = Inflate(head.Take(packedLength, "the packed data"), size_t(packedLength), bodyLength, context + ": the patch data");

    TPayload payload;
    TByteCursor in(body.data(), body.size(), context);
    const uint64_t fileCount = in.Le(4, "the file count");
    // Each file takes at least 83 bytes: the count cannot outgrow the data.
    if (fileCount > in.Left() / 83)
        in.Fail(std::to_string(fileCount) + " files do not fit");
    std::set<std::string> names;
    for (uint64_t i = 0; i < fileCount; ++i) {
        TTargetFile f;
        const uint64_t nameLength = in.Le(2, "a file name's length");
        const uint8_t *name = in.Take(nameLength, "a file name");
        f.Name.assign(reinterpret_cast<const char *>(name), size_t(nameLength));
        if (!acceptableName(f.Name))
            in.Fail("the file name \"" + f.Name + "\" does not lie inside the client folder");
        // Duplicates are compared after lowering, so two names differing only in letter case fail
        // here.
        if (!names.insert(lowered(f.Name)).second)
            in.Fail("the file \"" + f.Name + "\" is named twice");
        const uint64_t flags = in.Le(1, "a file's flags");
        f.ExistsBefore = (flags & 1) != 0;
        f.ExistsAfter = (flags & 2) != 0;
        f.LengthBefore = in.Le(8, "a file's length");
        std::copy_n(in.Take(32, "a file's SHA-256"), 32, f.Before.begin());
        f.LengthAfter = in.Le(8, "a file's length");
        std::copy_n(in.Take(32, "a file's SHA-256"), 32, f.After.begin());
        // A file absent on both sides has nothing to patch and is refused.
        if (!f.ExistsBefore && !f.ExistsAfter)
            in.Fail("the file \"" + f.Name + "\" neither exists before nor after");
        payload.Files.push_back(std::move(f));
    }

    const uint64_t opCount = in.Le(4, "the operation count");
    // Each operation takes at least 5 bytes (kind plus file index). With 100 bytes left, at most
    // 20 operations are accepted, which keeps the reserve below bounded by the data.
    if (opCount > in.Left() / 5)
        in.Fail(std::to_string(opCount) + " operations do not fit");
    payload.Operations.reserve(size_t(opCount));
    // What each file's operations are: entries/ranges, or one whole-file operation.
    std::vector<int> wholeOps(payload.Files.size(), 0), otherOps(payload.Files.size(), 0);
    // Every file reference, including an entry's index file, must index into Files; otherwise
    // decoding stops with an error.
    const auto fileIndex = [&](uint64_t v) {
        if (v >= payload.Files.size())
            in.Fail("an operation names file " + std::to_string(v) + " of " + std::to_string(payload.Files.size()));
        return uint32_t(v);
    };
    for (uint64_t i = 0; i < opCount; ++i) {
        TOperation op;
        const uint64_t kind = in.Le(1, "an operation's kind");
        // Kinds outside 1..8 are refused before the value is cast to TOpKind.
        if (kind < 1 || kind > 8)
            in.Fail("unknown operation kind " + std::to_string(kind));
        op.Kind = TOpKind(kind);
        op.File = fileIndex(in.Le(4, "an operation's file"));
        switch (op.Kind) {
        case TOpKind::EntryStore:
        case TOpKind::EntryClear:
            op.IndexFile = fileIndex(in.Le(4, "an entry's index file"));
            op.Id = uint32_t(in.Le(4, "an entry's ID"));
            // Extra travels as an unsigned 32-bit value and is reinterpreted as signed here,
            // matching the uint32_t cast in EncodePayload.
            op.Extra = int32_t(uint32_t(in.Le(4, "an entry's Extra")));
            if (op.Kind == TOpKind::EntryStore) {
                const uint64_t n = in.Le(4, "an entry's length");
                const uint8_t *p = in.Take(n, "an entry's bytes");
                op.Bytes.assign(p, p + n);
            }
            // Only EntryStore must keep index and data apart; EntryClear may name one file as
            // both.
            if (op.Kind == TOpKind::EntryStore && op.IndexFile == op.File)
                in.Fail("an entry operation names one file as index and data");
            // The index file counts as changed, so an index file cannot also be replaced or
            // removed whole.
            ++otherOps[op.IndexFile];
            break;
        case TOpKind::UopStore: {
            op.Hash = in.Le(8, "an entry's hash");
            op.Compression = int16_t(uint16_t(in.Le(2, "an entry's compression")));
            op.UnpackedSize = uint32_t(in.Le(4, "an entry's unpacked length"));
            const uint64_t h = in.Le(2, "a data header's length");
            const uint8_t *hp = in.Take(h, "a data header");
            op.Header.assign(hp, hp + h);
            const uint64_t n = in.Le(4, "an entry's length");
            const uint8_t *p = in.Take(n, "an entry's bytes");
            op.Bytes.assign(p, p + n);
            break;
        }
        case TOpKind::UopRemove:
            op.Hash = in.Le(8, "an entry's hash");
            break;
        case TOpKind::Bytes: {
            op.Offset = in.Le(8, "a range's offset");
            const uint64_t n = in.Le(4, "a range's length");
            const uint8_t *p = in.Take(n, "a range's bytes");
            op.Bytes.assign(p, p + n);
            // Offsets above 2^48 are refused, which keeps offset plus a 32-bit length far from
            // overflowing 64 bits.
            if (op.Offset > (uint64_t(1) << 48))
                in.Fail("a range lies at offset " + std::to_string(op.Offset));
            break;
        }
        case TOpKind::Resize:
            op.Offset = in.Le(8, "a file's new length");
            if (op.Offset > (uint64_t(1) << 48))
                in.Fail("a file is to grow to " + std::to_string(op.Offset) + " bytes");
            break;
        case TOpKind::WholeFile: {
            op.Offset = in.Le(8, "a file's new length");
            const uint64_t n = in.Le(8, "a file's packed length");
            const uint8_t *p = in.Take(n, "a file's packed content");
            op.Bytes.assign(p, p + n);
            break;
        }
        case TOpKind::RemoveFile:
            break;
        }
        // WholeFile and RemoveFile count as whole-file operations; every other kind counts against
        // the data file.
        if (op.Kind == TOpKind::WholeFile || op.Kind == TOpKind::RemoveFile)
            ++wholeOps[op.File];
        else
            ++otherOps[op.File];
        payload.Operations.push_back(std::move(op));
    }
    // The body must end exactly after the last operation.
    if (in.Left() != 0)
        in.Fail(std::to_string(in.Left()) + " bytes follow the last operation");
    for (size_t i = 0; i < payload.Files.size(); ++i) {
        const TTargetFile &f = payload.Files[i];
        const bool whole = wholeOps[i] > 0;
        // A file may have at most one whole-file operation, and never one mixed with range or
        // entry changes.
        if (wholeOps[i] > 1 || (whole && otherOps[i] > 0))
            in.Fail("\"" + f.Name + "\" is replaced as a whole and changed otherwise as well");
        // A file that does not exist before can only come into being through a whole-file
        // operation.
        if (!f.ExistsBefore && !whole)
            in.Fail("\"" + f.Name + "\" does not exist before and is not written whole");
    }
    // RemoveFile needs a file that exists before and not after; every other kind needs the file to
    // exist after the run.
    for (const TOperation &op : payload.Operations)
        if (op.Kind == TOpKind::RemoveFile ? payload.Files[op.File].ExistsAfter || !payload.Files[op.File].ExistsBefore
                                           : !payload.Files[op.File].ExistsAfter)
            in.Fail("the operations on \"" + payload.Files[op.File].Name + "\" do not match its state after");
    return payload;
}

// ---- SHA-256

TDigest Sha256(const uint8_t *data, size_t size)
{
    // One-shot digest of a buffer in memory.
    initGcrypt();
    TDigest d{};
    gcry_md_hash_buffer(GCRY_MD_SHA256, d.data(), data, size);
    return d;
}

TSha256::TSha256()
{
    initGcrypt();
    // The handle stays open until the destructor; Add feeds it incrementally.
    if (gcry_md_open(&m_handle, GCRY_MD_SHA256, 0) != 0)
        throw EPatchError("the SHA-256 library (libgcrypt) cannot be started");
}

TSha256::~TSha256()
{
    gcry_md_close(m_handle);
}

void TSha256::Add(const uint8_t *data, size_t size)
{
    gcry_md_write(m_handle, data, size);
}

TDigest TSha256::Result()
{
    TDigest d{};
    // gcry_md_read finishes the digest, so Result is taken once, after the last Add.
    std::copy_n(gcry_md_read(m_handle, GCRY_MD_SHA256), d.size(), d.begin());
    return d;
}

TDigest Sha256OfFile(const std::filesystem::path &path)
{
    TPatchFile file(path, TPatchFile::TMode::Read);
    const uint64_t size = file.Size();
    TSha256 sha;
    // The buffer holds at most HashChunk bytes. An empty file gets an empty buffer, skips the
    // loop, and yields the SHA-256 of no bytes.
    TBytes buffer(size_t(std::min<uint64_t>(size, HashChunk)));
    for (uint64_t at = 0; at < size;) {
        const size_t n = size_t(std::min<uint64_t>(buffer.size(), size - at));
        file.ReadAt(at, buffer.data(), n);
        sha.Add(buffer.data(), n);
        at += n;
    }
    return sha.Result();
}

std::string ToHex(const TDigest &digest)
{
    // Two lowercase digits per byte, high nibble first.
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (uint8_t b : digest) {
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

// ---- patch program files

TProgramPayload LocatePayload(const std::filesystem::path &program)
{
    TPatchFile file(program, TPatchFile::TMode::Read);
    const uint64_t size = file.Size();
    const std::string name = PathText(program);
    // The last four bytes are the little-endian offset where the payload starts, written by
    // ProgramBytes as the image size.
    if (size < 4)
        throw EPatchError(name + ": no patch data found (the file is too short for its trailer)");
    uint8_t trailer[4];
    file.ReadAt(size - 4, trailer, 4);
    // Read as signed 32-bit. ProgramBytes refuses images over 0x7FFFFFFF, so a genuine trailer is
    // always positive.
    const int64_t start = int32_t(uint32_t(GetLe(trailer, 4)));
    // Offset 0 would put the payload over the program itself: that is the
    // patch program as built, with nothing appended.
    if (start == 0)
        throw EPatchError(name + ": no patch data found (the program carries no patch)");
    // An offset past the trailer start is refused. For example, a 1000-byte file with trailer
    // offset 600 gives payload bytes 600..995, a Size of 396.
    if (start < 0 || uint64_t(start) > size - 4)
        throw EPatchError(name + ": no patch data found (the trailer names offset " + std::to_string(start) + " of a " +
                          std::to_string(size) + "-byte file)");
    TProgramPayload where;
    where.Offset = uint64_t(start);
    where.Size = size - 4 - where.Offset;
    // The magic buffer stays zeroed when the payload is too short to hold it.
    uint8_t magic[Magic.size()] = {};
    if (where.Size >= Magic.size())
        file.ReadAt(where.Offset, magic, Magic.size());
    where.Kind = IsPayload(magic, where.Size >= Magic.size() ? Magic.size() : 0) ? TPayloadKind::SecondKind : TPayloadKind::Verdata;
    return where;
}

TBytes ReadSecondKindPayload(const std::filesystem::path &program, const TProgramPayload &where)
{
    TPatchFile file(program, TPatchFile::TMode::Read);
    // Guards the conversion to size_t where size_t is narrower than 64 bits.
    if (where.Size > std::numeric_limits<size_t>::max())
        throw EPatchError(PathText(program) + ": the patch data is too large");
    return file.ReadAt(where.Offset, size_t(where.Size));
}

// Locates, reads and decodes the appended payload, naming the program in every error, then passes
// it to Apply.
TOutcome ApplyProgram(const std::filesystem::path &program, const std::filesystem::path &directory, const TApplyOptions &options)
{
    const TProgramPayload where = LocatePayload(program);
    if (where.Kind != TPayloadKind::SecondKind)
        throw EPatchError(PathText(program) + ": the program carries a verdata patch, which this program does not apply");
    const TBytes bytes = ReadSecondKindPayload(program, where);
    const TPayload payload = DecodePayload(bytes.data(), bytes.size(), PathText(program));
    return Apply(payload, directory, options);
}

TBytes ProgramBytes(const TBytes &image, const TBytes &payload)
{
    // An empty image is refused; it would also write a trailer of 0, which LocatePayload reads as
    // carrying no patch.
    if (image.empty())
        throw EPatchError("the patch program image is missing from this build");
    if (image.size() > 0x7FFFFFFF)
        throw EPatchError("the patch program image is too large");
    TBytes out;
    out.reserve(image.size() + payload.size() + 4);
    PutBytes(out, image.data(), image.size());
    PutBytes(out, payload.data(), payload.size());
    // The image size written last is the trailer LocatePayload reads to find the payload's start.
    PutLe(out, image.size(), 4);
    return out;
}

} // namespace TessPatch
