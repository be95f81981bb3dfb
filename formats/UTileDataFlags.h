// The flag bits of a tile data record by name: the one table every window
// that shows or edits flags builds its controls from, and where the names
// TileDataFlagName gives come from.
#pragma once

#include "UTiledata.h"

#include <QList>
#include <QString>
#include <QtGlobal>

#include <span>

// One flag bit. Key is the name the tile data editor gives its check box
// ("cb" + Key, unique); Caption is the text shown next to it, the same as
// TileDataFlagName(Bit).
struct TTileDataFlagInfo
{
    int Bit;
    const char *Key;
    const char *Caption;

    quint64 Mask() const { return quint64(1) << Bit; }
};

namespace TileDataFlags {

// The flag bits a record of `layout` holds, lowest bit first: the 32 classic
// bits, or all 64 for the wide layout (the classic ones first).
std::span<const TTileDataFlagInfo> ForLayout(TTileDataLayout layout);

bool IsSet(quint64 flags, int bit);
quint64 With(quint64 flags, int bit, bool set);
// The flags that the checked bits describe among the bits of `layout`,
// keeping the bits of `flags` that the layout does not hold.
quint64 FromBits(quint64 flags, const QList<int> &checkedBits, TTileDataLayout layout);

} // namespace TileDataFlags
