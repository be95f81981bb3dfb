// Animation data: the frame tables of animated static items.
#pragma once

#include "UMulProvider.h"

#include <QByteArray>
#include <QList>
#include <array>
#include <limits>

// One 68-byte record. Record n belongs to static tile n (art 0x4000 + n).
class TAnimData : public TMulBlock
{
public:
    static constexpr int RecordSize = 68;
    static constexpr int FrameSlots = 64;

    TAnimData() = default;
    // Decodes exactly RecordSize bytes.
    explicit TAnimData(const char *record);

    TAnimData *Clone() const override;
    int GetSize() const override { return RecordSize; }
    void Write(TStream &stream) const override;

    // The first FrameCount offsets (cut at 64 when a file claims more).
    QList<int> UsedFrames() const;
    // Stores the offsets (at most 64, each -128..127; EMulError otherwise) and
    // sets FrameCount to their number. The slots past them are cleared, so a
    // shortened table leaves no stale frames for a client that reads them all.
    void SetFrames(const QList<int> &frames);

    std::array<qint8, FrameSlots> Frames{};
    quint8 Unknown = 0;
    quint8 FrameCount = 0;
    quint8 FrameInterval = 0;
    quint8 StartInterval = 0;
};

// The whole file in memory; records are written back in place, 68 bytes each,
// and the 4-byte header of every 548-byte group is never touched. A file may
// hold any whole number of groups; one cut inside a group does not load.
class TAnimDataProvider : public TMulProvider
{
public:
    static constexpr int RecordsPerGroup = 8;
    static constexpr int GroupSize = 4 + RecordsPerGroup * TAnimData::RecordSize; // 548

    TAnimDataProvider(TStream *data, bool readOnly);
    TAnimDataProvider(const QString &path, bool readOnly);

    qint64 CalculateOffset(int id) override;
    // A new record (the caller owns it); EMulError for an ID outside the file.
    TMulBlock *GetData(int id, qint64 offset) override;
    // Writes the 68 bytes in place. A record past the end of the file is
    // refused with EMulError and nothing changes: growing the file is not a
    // record store's business.
    void SetData(int id, qint64 offset, TMulBlock *block) override;

    int RecordCount() const { return GroupCount() * RecordsPerGroup; }
    int GroupCount() const { return int(m_bytes.size() / GroupSize); }
    quint32 GroupHeader(int group) const;
    // A new copy of the record as loaded (the caller owns it); EMulError
    // outside the file.
    TAnimData *Record(int id) const;
    bool Contains(int id) const { return id >= 0 && id < RecordCount(); }

private:
    void Load();
    void checkId(int id) const;

    QByteArray m_bytes;
};
