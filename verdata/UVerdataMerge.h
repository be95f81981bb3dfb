// Joining several verdata files into one.
#pragma once

#include "UPatchProgram.h"

#include <QStringList>

struct TVerdataMergeOptions
{
    // Keep only the entry read last for each (FileID, BlockID).
    bool OverwriteDuplicates = true;
    // Order the result by FileID, then BlockID.
    bool SortEntries = true;
};

struct TVerdataMergeProgress
{
    TVerdataProgress Overall; // (sources + 2, steps done)
    TVerdataProgress Current; // (entries of the current file, entries done)
};

// Merges the verdata files `sources`, top to bottom, into `target` and
// returns the number of entries written. Every kind is kept, known or not.
// A later entry beats an earlier one with the same FileID and BlockID (a
// later file beats an earlier one) and takes the place of the last one
// appended. A source that cannot be read or is not a well-formed verdata
// file raises EMulError naming it, and the target is left as it was. The
// sources stay open for reading, closed to writers, until the end.
int MergeVerdata(const QStringList &sources, const QString &target, const TVerdataMergeOptions &options = {},
                 const TVerdataMergeProgress &progress = {});
