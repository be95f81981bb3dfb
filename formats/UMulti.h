// Multis (houses, boats, ...): lists of static components with offsets from a centre, over multi.idx and multi.mul.
#pragma once

#include "UMulProvider.h"

#include <QByteArray>
#include <QString>
#include <optional>
#include <vector>

// One item of a multi. Offsets are from the multi's centre; z is kept at the
// file's 16 bits (a static's own z has only 8).
struct TMultiComponent
{
    static constexpr quint32 VisibleFlag = 1;

    quint16 Tile = 0; // static tile number (art ID minus 0x4000)
    qint16 X = 0;
    qint16 Y = 0;
    qint16 Z = 0;
    quint32 Flags = 0; // 1 = part of what is drawn, 0 = hidden helper
    quint32 Extra = 0; // written only in 16-byte records
    bool Visible() const { return Flags & VisibleFlag; }
    bool operator==(const TMultiComponent &) const = default;
};

// The smallest rectangle of cells that holds every component; empty for a
// multi without components.
struct TMultiBounds
{
    int MinX = 0;
    int MinY = 0;
    int MaxX = -1;
    int MaxY = -1;
    bool IsEmpty() const { return MaxX < MinX; }
    int Width() const { return IsEmpty() ? 0 : MaxX - MinX + 1; }
    int Height() const { return IsEmpty() ? 0 : MaxY - MinY + 1; }
    bool operator==(const TMultiBounds &) const = default;
};
TMultiBounds MultiBounds(const std::vector<TMultiComponent> &components);

// Offsets beyond these are taken as damage rather than design: such
// components are kept and written back, but reported and not drawn.
inline constexpr int MultiOffsetLimit = 512;
inline constexpr int MultiZLimit = 255;
bool MultiComponentPlausible(const TMultiComponent &component);

// The record size of a multi file: 12 bytes in classic clients, 16 in newer
// ones. Decided from the sizes of the used entries; 0 when they cannot tell
// (every size a multiple of 48, or nothing used).
int DetectMultiRecordSize(const std::vector<qint64> &usedSizes);

// One multi entry. Components are decoded from whole records; bytes after
// the last whole record are kept and written back unchanged so that an
// entry read and stored again keeps every byte.
class TMulti : public TMulBlock
{
public:
    // An empty (unused) entry of the given record size.
    explicit TMulti(int recordSize = 12);
    // From an entry's bytes. Warning names `context` when the bytes are not
    // a whole number of records or a component lies absurdly far out.
    TMulti(const QByteArray &entry, int recordSize, const QString &context);

    TMulti *Clone() const override;
    // 0 for an empty entry.
    int GetSize() const override;
    void Write(TStream &stream) const override;
    QByteArray Bytes() const;

    bool IsEmpty() const { return m_empty; }
    int RecordSize() const { return m_recordSize; }
    // Replaces the components; the entry becomes used (and loses any
    // trailing partial record) unless the list is empty, which clears it.
    void SetComponents(std::vector<TMultiComponent> components);
    void Clear();
    TMultiBounds Bounds() const { return MultiBounds(Components); }

    std::vector<TMultiComponent> Components;
    // Bytes after the last whole record, as stored.
    QByteArray Trailing;
    // Empty when the entry read cleanly.
    QString Warning;

private:
    int m_recordSize = 12;
    bool m_empty = true;
};

// What the list of multis shows of one used entry, from the index and one
// pass over the data.
struct TMultiSummary
{
    int ID = 0;
    int Components = 0;
    TMultiBounds Bounds;
    QString Warning;
    // False for an entry that points outside the data file.
    bool Readable = true;
};

// Multi entries over multi.idx and multi.mul. Stores go through the index as
// for every index/data pair and raise the usual change notices.
class TMultiProvider : public TIndexedMulProvider
{
public:
    // stated: the record size the user gave (12 or 16) for a file that
    // cannot tell; fallback: the size the tile data layout implies (wide
    // tile data: 16, classic: 12). The file's own evidence wins over both.
    TMultiProvider(TStream *data, bool readOnly, TStream *index, std::optional<int> stated = {}, int fallback = 12);
    TMultiProvider(const QString &dataPath, bool readOnly, const QString &indexPath, std::optional<int> stated = {}, int fallback = 12);

    using TIndexedMulProvider::GetData;
    TMulBlock *GetData(int id, const TGenericIndex &entry) override;
    // Refuses (EMulError naming file and entry) a multi of the other record
    // size, so a file never holds both.
    void SetData(int id, TGenericIndex &entry, TMulBlock *block) override;

    // Used: inside the index, Lookup not -1 and Size above 0.
    bool Exists(int id) override;
    // The multi with its events bound; the caller releases it.
    TMulti *GetMulti(int id);
    int EntryCount() const { return IndexCount(); }

    // 12 or 16: what every entry is read and written with.
    int RecordSize() const { return m_recordSize; }
    // Whether the file itself decided the record size.
    bool RecordSizeFromFile() const { return m_fromFile; }
    // Set when a stated size disagrees with what the file shows.
    QString LayoutWarning() const { return m_layoutWarning; }

    // Every used entry in ID order; entries that cannot be read carry their
    // message in Warning instead of stopping the list.
    std::vector<TMultiSummary> Summaries();

private:
    void decideRecordSize(std::optional<int> stated, int fallback);

    int m_recordSize = 12;
    bool m_fromFile = false;
    QString m_layoutWarning;
};
