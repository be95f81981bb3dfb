// TSkerrow: applies the verdata payload of a patch program to a client directory.
#pragma once

#include "TessPatch.h"
#include "UMulError.h"
#include "UVerdata.h"

#include <QString>
#include <array>
#include <functional>
#include <map>
#include <memory>
#include <vector>

class TStream;

// A failed run whose writes could not all be undone: the journal is kept
// and is played back at the next start.
class EPatchNotUndone : public EMulError
{
public:
    using EMulError::EMulError;
};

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

    // Applies the whole payload in header order, all or nothing. A pre-flight
    // pass opens every target file and checks every position before the first
    // write; any problem raises EMulError naming the file and entry, and
    // nothing is written. The writes then go through a journal beside the
    // client files: a failure part-way plays it back, so the files are as
    // before, and EMulError is raised. A journal left by a killed run is
    // played back first (OnNotice tells about it).
    void Apply(TProgressCallback progress = nullptr, void *userData = nullptr);

    // Told for every entry after it was handled: applied or skipped, and the
    // path of its target file (the data file for indexed kinds; empty for a
    // kind the patch program does not know).
    // Called once the whole payload is applied.
    std::function<void(const TVerdataIndex &header, bool applied, const QString &file)> OnEntry;
    // Told when a journal of an interrupted run was played back.
    std::function<void(const QString &text)> OnNotice;

    const QString &Directory() const { return m_directory; }
    // The path a client file name resolves to: the exact name when it
    // exists, else a file of that name in another letter case, else the exact name.
    QString ResolveClientFile(const char *name) const;

    // Highest number of index records a patch may give the index file of
    // `fileId` that now holds `records` records.
    static qint64 RecordLimit(quint8 fileId, qint64 records);

private:
    // One write of the plan: `size` bytes of the payload from sourceOffset,
    // or `bytes` when sourceOffset is -1, at `position` of target slot `target`.
    struct TPlannedWrite
    {
        int target;
        qint64 position;
        qint64 sourceOffset;
        qint64 size;
        QByteArray bytes;
    };
    struct TPlannedEntry
    {
        std::vector<TPlannedWrite> writes;
        bool applied = false;
        QString file;
    };

    int Target(const char *name, const QString &entry);
    void PlanIndexed(const TVerdataIndex &header, const QString &entry, TPlannedEntry &plan);
    void PlanDirect(const TVerdataIndex &header, const QString &entry, TPlannedEntry &plan);
    std::array<qint32, 3> CurrentRecord(int index, qint32 blockId);
    void Execute(const std::vector<TPlannedEntry> &plan, TProgressCallback progress, void *userData, int count);

    TStream *m_source;
    bool m_ownsSource = false;
    qint64 m_payloadBase;
    qint64 m_payloadEnd;
    QString m_directory;
    static constexpr int TargetCount = 19;
    std::array<std::unique_ptr<TStream>, TargetCount> m_targets;
    // Pre-flight state: each target's length before the run and as the
    // writes planned so far leave it, and the index records planned so far.
    std::array<qint64, TargetCount> m_oldLength{};
    std::array<qint64, TargetCount> m_plannedLength{};
    std::map<std::pair<int, qint32>, std::array<qint32, 3>> m_plannedRecords;
};

// Applies the payload of the patch program file at programPath to directory:
// reads the 4-byte trailer (the block start), checks it and runs a TSkerrow
// over the block that lies between it and the trailer. A file without a
// usable trailer raises EMulError naming it.
void ApplyPatchProgram(const QString &programPath, const QString &directory, TSkerrow::TProgressCallback progress, void *userData,
                       const std::function<void(const TVerdataIndex &, bool, const QString &)> &onEntry = {},
                       const std::function<void(const QString &)> &onNotice = {});

// True when the patch program file carries a payload of the second kind
// (false for a verdata payload and for a file whose trailer is unusable:
// ApplyPatchProgram reports those as before).
bool IsSecondKindPatchProgram(const QString &programPath);

// Applies (or with options.CheckOnly only checks) the second-kind payload of
// the patch program file at programPath to directory. A verdata journal left
// by an interrupted run is played back first. Failures raise EMulError
// naming the file (EPatchNotUndone when the run could not be undone).
TessPatch::TOutcome ApplySecondKindProgram(const QString &programPath, const QString &directory, const TessPatch::TApplyOptions &options);

// What the user is told when a run failed and its writes were undone.
inline QString PatchNotAppliedText()
{
    return QStringLiteral("The patch was not applied; nothing was changed.");
}
