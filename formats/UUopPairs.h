// Converting between UOP containers and index/data pairs (art, gumps) or map files.
#pragma once

#include <QHash>
#include <QString>

class TUopFile;

enum class TUopKind { Art, Gump, Map };

// The entry name of classic number `number`: build/artlegacymul/%08u.tga,
// build/gumpartlegacymul/%08u.tga or build/map%ulegacymul/%08u.dat.
QByteArray UopEntryName(TUopKind kind, int number, int facet = 0);
// UopHash(UopEntryName(kind, number, facet)) without building the name as a
// string: listing a container's 0x14000 art IDs hashes every one of them.
quint64 UopEntryHash(TUopKind kind, int number, int facet = 0);
// The kind (and map facet) a container's file name says, e.g.
// gumpartLegacyMUL.uop or map3LegacyMUL.uop; false when it says none.
bool UopKindFromFileName(const QString &path, TUopKind &kind, int &facet);
// Names of every entry number of the three kinds the client uses, by hash.
const QHash<quint64, QByteArray> &KnownUopNames();
// The kind (and map facet) the entries of a container say by their names:
// every entry whose hash is a known name must be of the same kind and facet,
// and at least one must be known. False when they do not decide (no entry
// named, or names of several kinds).
bool UopKindFromEntries(const TUopFile &uop, TUopKind &kind, int &facet);

// One more than the highest number a container of `kind` names: its art
// IDs, gump IDs or map parts.
int UopNumberLimit(TUopKind kind);

// A map file is cut into entries of 4,096 blocks.
constexpr qint64 UopMapChunkSize = 4096 * 196;

// Writes the entries of `uopPath` as an index/data pair (art, gumps) or a
// map file (`indexPath` ignored), entries in number order without gaps, as
// Defragment leaves a pair. The index holds max(`count`, highest number + 1)
// records; unused ones are all 0xFF bytes. Art Extra is 0 (the container
// does not hold it); a gump's Extra is its width and height, the first 8
// bytes of its entry. Returns the number of entries. EMulError naming the
// file and the entry, and nothing written, for an entry whose name is not
// one of the kind's, a map with a missing part or a `count` above
// UopNumberLimit.
int UnpackUop(const QString &uopPath, const QString &indexPath, const QString &dataPath, TUopKind kind, int facet, int count);
// Writes a container of the used entries of a pair (in ID order) or of a
// map file cut into parts (`indexPath` unused). Returns the number of
// entries. EMulError, and nothing written, for an empty map file, one whose
// length is no whole number of 196-byte blocks, or one of more parts than
// the map's names reach.
int PackUop(const QString &indexPath, const QString &dataPath, const QString &uopPath, TUopKind kind, int facet);
