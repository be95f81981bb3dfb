// Sound entries and their provider.
#include "USound.h"

#include "UMulError.h"
#include "UStream.h"

// The first 32 bytes become Name and the rest Samples, so a 100-byte entry gives a 32-byte header
// and 68 sample bytes; an entry of exactly 32 bytes gives a used sound with no samples.
TSound::TSound(const QByteArray &entry, const QString &context)
{
    if (entry.size() < HeaderSize)
        throw EMulError(QStringLiteral("%1: the entry holds %2 bytes, fewer than its %3-byte name header")
                            .arg(context)
                            .arg(entry.size())
                            .arg(HeaderSize));
    Name = entry.left(HeaderSize);
    Samples = entry.mid(HeaderSize);
    m_empty = false;
}

TSound *TSound::Clone() const
{
    auto *copy = new TSound;
    copy->ID = ID;
    copy->Name = Name;
    copy->Samples = Samples;
    copy->m_empty = m_empty;
    return copy;
}

int TSound::GetSize() const
{
    // This matches what Write emits: 32 header bytes plus the samples, e.g. 100 for 68 sample
    // bytes.
    return m_empty ? 0 : int(HeaderSize + Samples.size());
}

void TSound::Write(TStream &stream) const
{
    if (m_empty)
        return;
    // Name is public and may have been given any length; cutting it to 32 bytes and NUL-padding
    // keeps the written size equal to GetSize.
    QByteArray header = Name.left(HeaderSize);
    header.append(HeaderSize - header.size(), '\0');
    stream.writeBytes(header);
    stream.writeBytes(Samples);
}

QString TSound::NameText() const
{
    const qsizetype nul = Name.indexOf('\0');
    return QString::fromLatin1(nul < 0 ? Name : Name.left(nul));
}

void TSound::SetNameText(const QString &name)
{
    const QByteArray bytes = name.toLatin1();
    // toLatin1 substitutes characters it cannot encode, so decoding the bytes back and comparing
    // them with the name catches a name that would not survive the round trip.
    if (bytes.size() > HeaderSize || QString::fromLatin1(bytes) != name)
        throw EMulError(
            QStringLiteral("sound %1: the name \"%2\" does not fit the %3-byte Latin-1 header").arg(ID).arg(name).arg(HeaderSize));
    Name = bytes;
    Name.append(HeaderSize - Name.size(), '\0');
}

void TSound::SetSamples(const QByteArray &samples)
{
    Samples = samples;
    m_empty = false;
}

void TSound::Clear()
{
    Name = QByteArray(HeaderSize, '\0');
    Samples.clear();
    m_empty = true;
}

TMulBlock *TSoundProvider::GetData(int id, const TGenericIndex &entry)
{
    TSound *sound = nullptr;
    // An unused index record (Lookup -1) yields an empty sound; otherwise the error context names
    // the file and the ID in decimal and lower-case hex, e.g. "sound 26 (0x1a)".
    if (entry.Lookup == -1)
        sound = new TSound;
    else
        sound = new TSound(ReadEntryBytes(id, entry), QStringLiteral("%1: sound %2 (0x%3)").arg(m_data->name()).arg(id).arg(id, 0, 16));
    sound->ID = id;
    return sound;
}
