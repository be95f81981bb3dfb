// Rewriting a statics file without gaps.
#pragma once

#include "UMapProgress.h"

#include <QtGlobal>

class TStream;

struct TStaticsDefragResult
{
    qint64 SizeBefore = 0;
    qint64 SizeAfter = 0;
};

// Copies every used run of the statics file, in index order, to the start
// of the file, points the index at the new places and cuts the file to the
// packed length. A run shared by several entries is stored once per entry.
// Everything is checked before the first write (a run outside the statics
// file raises EMulError naming both files), and a failure while writing
// restores both files to what they were. The index is best a
// TBufferedReader. Progress reports come every 100 index entries.
TStaticsDefragResult DefragmentStatics(TStream &index, TStream &statics, const TMapProgress &progress = {});
