// Rewriting a UOP container without the gaps that stores leave behind.
#pragma once

#include "UMulEvent.h"

#include <QString>

class TStream;

struct TUopDefragResult
{
    int Entries = 0;
    qint64 SizeBefore = 0;
    qint64 SizeAfter = 0;
};

// Writes the container read from `source` packed into `target`: its 40
// header bytes (the first block table right behind them), then each block
// table of the chain followed by the data headers and stored bytes of its
// used slots, in slot order. Every entry keeps its slot, its record (only the
// offset changes), its data header and its stored bytes (compressed ones stay
// compressed); unused slots become zero records and each table's used count
// is the number of its used slots. Bytes that no record reaches are left out.
// A malformed container raises EMulError before the first byte is written.
TUopDefragResult WriteUopPacked(TStream &source, TStream &target, const TMulProgressEvent &progress = {});

// Replaces the container at `path`, read through `source` (the caller's own
// handle on it, which may hold the file's share lock), by its packed copy.
// The copy is written next to the file and swapped in only when complete: a
// failure, or a process killed half-way, leaves the old file as it was.
TUopDefragResult DefragmentUopFile(TStream &source, const QString &path, const TMulProgressEvent &progress = {});
