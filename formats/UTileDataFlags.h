// The flag bits of a tile data record by name: the one table every window
// that shows or edits flags builds its controls from.
#pragma once

#include <QList>
#include <QString>
#include <QtGlobal>

#include <span>

// One flag bit. Key is the name the tile data editor gives its check box
// ("cb" + Key); Caption is the text shown next to it.
struct TTileDataFlagInfo
{
    int Bit;
    const char *Key;
    const char *Caption;

    quint64 Mask() const { return quint64(1) << Bit; }
};

namespace TileDataFlags {

// Every flag bit a record holds, lowest bit first. Flags travel as 64-bit
// values here so that a record layout with more flag bits only extends the
// table.
std::span<const TTileDataFlagInfo> All();

bool IsSet(quint64 flags, int bit);
quint64 With(quint64 flags, int bit, bool set);
// The flags that the checked bits describe, keeping the bits of `flags` that
// the table does not list (none in today's layout).
quint64 FromBits(quint64 flags, const QList<int> &checkedBits);

} // namespace TileDataFlags
