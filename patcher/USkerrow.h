// TSkerrow: applies the verdata payload of a patch program to a client directory.
#pragma once

#include "UVerdata.h"

#include <QString>
#include <array>
#include <functional>
#include <memory>

class TStream;

// Writes every entry of a verdata block into the client files of one
// directory. The source stream is not owned; the target files are opened
// on first use, kept open for the run and closed when the patcher goes.
class TSkerrow
{
public:
    using TProgressCallback = void (*)(void *userData, int count, int done);

    // The payload starts at the source's current position and ends at
    // payloadEnd (-1: the end of the source). A patch program passes the
    // position of its 4-byte trailer, so the trailer never counts as data.
    TSkerrow(TStream *source, const QString &directory, qint64 payloadEnd = -1);
    ~TSkerrow();
    TSkerrow(const TSkerrow &) = delete;
    TSkerrow &operator=(const TSkerrow &) = delete;

    // Applies the whole payload in header order. A damaged header table is
    // refused before any target file is opened; an open or write error
    // raises EMulError naming the file and ends the run at that entry.
    void Apply(TProgressCallback progress = nullptr, void *userData = nullptr);
    // The indexed update of one entry: data first (in place when it fits,
    // appended otherwise), then the 12-byte index record.
    void PatchIndexed(const TVerdataIndex &header, TStream &index, TStream &data);

    // Told for every entry after it was handled: applied or skipped, and the
    // path of its target file (the data file for indexed kinds; empty for a
    // kind the patch program does not know).
    std::function<void(const TVerdataIndex &header, bool applied, const QString &file)> OnEntry;

    const QString &Directory() const { return m_directory; }
    // The path a client file name resolves to: the exact name when it
    // exists, else a file of that name in another letter case, else the exact name.
    QString ResolveClientFile(const char *name) const;

private:
    TStream &Target(const char *name);
    void PatchDirect(const TVerdataIndex &header, TStream &target);

    TStream *m_source;
    bool m_ownsSource = false;
    qint64 m_payloadBase;
    qint64 m_payloadEnd;
    QString m_directory;
    static constexpr int TargetCount = 19;
    std::array<std::unique_ptr<TStream>, TargetCount> m_targets;
};

// Applies the payload of the patch program file at programPath to directory:
// reads the 4-byte trailer (the block start), checks it and runs a TSkerrow
// over the block that lies between it and the trailer. A file without a
// usable trailer raises EMulError naming it.
void ApplyPatchProgram(const QString &programPath, const QString &directory, TSkerrow::TProgressCallback progress, void *userData,
                       const std::function<void(const TVerdataIndex &, bool, const QString &)> &onEntry = {});
