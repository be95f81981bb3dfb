// Hues and hue groups: reading and writing their records.
#include "UHue.h"

#include "UBinaryIO.h"
#include "UMulError.h"
#include "UStream.h"

namespace {

QByteArray storedName(const QByteArray &name)
{
    // Longer names are cut to 20 bytes and shorter ones are padded with NULs, so every written
    // record stays 88 bytes; e.g. a 5-byte name gains 15 NULs.
    QByteArray out = name.left(THue::NameSize);
    out.append(THue::NameSize - out.size(), '\0');
    return out;
}

} // namespace

THue::THue(TStream &stream)
{
    const QByteArray record = stream.readBytes(RecordSize);
    ReadFields(record.constData());
}

void THue::ReadFields(const char *record)
{
    // Fields come in record order: 32 colour words (64 bytes), Info1, Info2 (4 bytes), then 20
    // name bytes, 88 in all.
    TByteReader r(record, RecordSize, QStringLiteral("hue"));
    for (quint16 &c : Colors)
        c = r.u16();
    Info1 = r.u16();
    Info2 = r.u16();
    HueName = r.bytes(NameSize);
}

THue *THue::Clone() const
{
    auto *copy = new THue;
    copy->Colors = Colors;
    copy->Info1 = Info1;
    copy->Info2 = Info2;
    copy->HueName = HueName;
    return copy;
}

void THue::Write(TStream &stream) const
{
    QByteArray out;
    out.reserve(RecordSize);
    // Writes the fields in the order ReadFields reads them, so a written record reads back
    // unchanged.
    TByteWriter w(out);
    for (quint16 c : Colors)
        w.u16(c);
    w.u16(Info1);
    w.u16(Info2);
    w.bytes(storedName(HueName));
    stream.writeBytes(out);
}

// ---- THueGroup

THueGroup::THueGroup()
{
    // Each slot gets a blank hue, so a new group holds no empty slot for Hues to return.
    for (auto &hue : m_hues)
        hue = std::make_unique<THue>();
}

THueGroup::THueGroup(TStream &stream)
{
    const QByteArray record = stream.readBytes(RecordSize);
    // The header is the first 4 bytes, little-endian; hue i then starts at byte 4 + i * 88, e.g.
    // hue 7 at byte 620.
    Header = qFromLittleEndian<quint32>(record.constData());
    for (int i = 0; i < HueCount; ++i) {
        m_hues[size_t(i)] = std::make_unique<THue>();
        m_hues[size_t(i)]->ReadFields(record.constData() + 4 + i * THue::RecordSize);
    }
}

THueGroup::~THueGroup() = default;

THueGroup *THueGroup::Clone() const
{
    auto *copy = new THueGroup;
    copy->Header = Header;
    for (int i = 0; i < HueCount; ++i)
        copy->m_hues[size_t(i)].reset(m_hues[size_t(i)]->Clone());
    return copy;
}

void THueGroup::Write(TStream &stream) const
{
    // Header and then eight 88-byte hues make the 708-byte record the stream constructor reads.
    WriteInt32(stream, qint32(Header));
    for (const auto &hue : m_hues)
        hue->Write(stream);
}

void THueGroup::checkIndex(int index)
{
    if (index < 0 || index >= HueCount)
        throw EMulError(QStringLiteral("hue group: hue index %1 is out of range 0..7").arg(index));
}

THue *THueGroup::Hues(int index) const
{
    checkIndex(index);
    return m_hues[size_t(index)].get();
}

void THueGroup::SetHue(int index, THue *hue)
{
    checkIndex(index);
    m_hues[size_t(index)].reset(hue);
}
