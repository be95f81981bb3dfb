// Sounds: a 32-byte name header and 16-bit mono PCM at 22,050 Hz per entry.
#pragma once

#include "UMulProvider.h"

#include <QByteArray>
#include <QString>

class TSound : public TMulBlock
{
public:
    static constexpr int HeaderSize = 32;
    static constexpr int SampleRate = 22050;

    // An empty entry (stored as unused).
    TSound() = default;
    // From an entry's bytes: EMulError naming `context` when they are shorter
    // than the name header.
    TSound(const QByteArray &entry, const QString &context);

    TSound *Clone() const override;
    // 0 for an empty entry, else the header and the samples.
    int GetSize() const override;
    void Write(TStream &stream) const override;

    bool IsEmpty() const { return m_empty; }
    // The name up to its first NUL byte, one byte a character.
    QString NameText() const;
    // At most 32 Latin-1 characters (EMulError otherwise), NUL-padded; the
    // bytes after the name are cleared.
    void SetNameText(const QString &name);
    // Sets the samples (16-bit little-endian) and makes the entry used.
    void SetSamples(const QByteArray &samples);
    // Makes the entry empty.
    void Clear();

    int SampleCount() const { return int(Samples.size() / 2); }
    double Seconds() const { return double(SampleCount()) / SampleRate; }

    // The 32 header bytes as stored (NULs and what follows them kept).
    QByteArray Name = QByteArray(HeaderSize, '\0');
    // The PCM bytes exactly as stored, an odd trailing byte included.
    QByteArray Samples;

private:
    bool m_empty = true;
};

// Sound entries over soundidx.mul and sound.mul; stores go through the index
// as for every index/data pair (in place when they fit, else appended).
class TSoundProvider : public TIndexedMulProvider
{
public:
    using TIndexedMulProvider::GetData;
    using TIndexedMulProvider::TIndexedMulProvider;
    TMulBlock *GetData(int id, const TGenericIndex &entry) override;

    // Number of index records (used or not).
    int EntryCount() const { return IndexCount(); }
};
