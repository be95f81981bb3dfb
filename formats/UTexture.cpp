// Texture entries: raw square pictures.
#include "UTexture.h"

#include "UEntryBytes.h"
#include "UGraphicHelper.h"
#include "UMulError.h"
#include "UStream.h"

#include <QtEndian>
#include <vector>

TTexture::TTexture(qint32 extra)
    : Extra(extra)
{
    // Extra -1 gives a 0 x 0 picture, 0 gives 64 x 64, and any other value gives 128 x 128.
    const int side = SideForExtra(extra);
    Graphic = GraphicHelper::NewGraphic(side, side, 0, EntryBytes::TEntryRef{QString(), "texture", 0});
}

TTexture::TTexture(TStream &data, const TGenericIndex &index)
    : Extra(index.Extra)
{
    // Extra is forced to -1 so that a record with Size 0 also reads as unused, whatever Extra the
    // index held.
    if (index.Lookup == -1 || index.Size == 0) {
        Extra = -1;
        return;
    }
    const EntryBytes::TEntryRef ref{data.name(), "texture", index.ID};
    if (Extra == -1)
        throw EMulError(
            QStringLiteral("%1: the entry holds %2 bytes, but its index gives no picture size (Extra -1)").arg(ref.text()).arg(index.Size));
    const int side = SideForExtra(Extra);
    // At two bytes a pixel this is 8192 bytes for 64 x 64 and 32768 for 128 x 128; a longer entry
    // is accepted, but only these bytes become pixels.
    const qsizetype bytes = qsizetype(side) * side * 2;
    // Reading on into the next entry would show (and save back) foreign pixels.
    if (index.Size < bytes)
        throw EMulError(QStringLiteral("%1: a %2 x %2 texture needs %3 bytes, the entry holds %4")
                            .arg(ref.text())
                            .arg(side)
                            .arg(bytes)
                            .arg(index.Size));
    EntryBytes::TScratch scratch;
    EntryBytes::ReadInto(data, index, ref, scratch.bytes());
    const QByteArray &entry = scratch.bytes();
    Graphic = GraphicHelper::NewGraphic(side, side, 0, ref);
    // Row y starts 2 * y * side bytes into the entry, e.g. byte 384 for row 3 of a 64-wide
    // texture.
    for (int y = 0; y < side; ++y)
        GraphicHelper::CopyWords(entry.constData() + 2 * qsizetype(y) * side, side, GraphicHelper::Row(Graphic, y));
}

TTexture *TTexture::Clone() const
{
    // QImage shares its pixels until one of the two copies is written to; the clone's buffer
    // starts empty with key -1, so it encodes on its first GetSize or Write.
    auto *copy = new TTexture(-1);
    copy->Extra = Extra;
    copy->Graphic = Graphic;
    return copy;
}

bool TTexture::bufferIsCurrent() const
{
    return m_encodedKey == Graphic.cacheKey();
}

int TTexture::GetSize() const
{
    if (!bufferIsCurrent())
        RefreshBuffer();
    return int(m_buffer.size());
}

void TTexture::Write(TStream &stream) const
{
    if (!bufferIsCurrent())
        RefreshBuffer();
    stream.writeBytes(m_buffer);
}

int TTexture::EncodedSide() const
{
    switch (m_buffer.size()) {
    case 64 * 64 * 2:
        return 64;
    case 128 * 128 * 2:
        return 128;
    default:
        return 0;
    }
}

void TTexture::RefreshBuffer() const
{
    // The key is cleared before encoding so that, if encoding throws, the half-built buffer is not
    // taken as current.
    m_encodedKey = -1;
    encodeBuffer();
    m_encodedKey = Graphic.cacheKey();
}

void TTexture::encodeBuffer() const
{
    m_buffer.clear();
    const int width = Graphic.width();
    const int height = Graphic.height();
    if (width <= 0 || height <= 0)
        return;
    // Any side under 128 selects 64, so a 100 x 200 picture is cropped to its top-left 64 x 64 and
    // a 200 x 150 picture to 128 x 128.
    const int side = (width < 128 || height < 128) ? 64 : 128;
    const GraphicHelper::TPixelSource source(Graphic);
    std::vector<quint16> colors(static_cast<size_t>(width), 0);
    m_buffer.resize(qsizetype(side) * side * 2);
    char *out = m_buffer.data();
    // A smaller picture gains black to the right and below.
    for (int y = 0; y < side; ++y) {
        // Rows past the picture's height are not read; the condition below writes black for them.
        if (y < height)
            source.row15(y, colors.data());
        for (int x = 0; x < side; ++x, out += 2)
            qToLittleEndian<quint16>(y < height && x < width ? colors[size_t(x)] : quint16(0), out);
    }
}
