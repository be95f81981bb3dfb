// Gump entries: row tables of colour runs.
#include "UGump.h"

#include "UEntryBytes.h"
#include "UGraphicHelper.h"
#include "UMulError.h"
#include "UStream.h"

#include <QtEndian>
#include <algorithm>
#include <cstring>
#include <vector>

namespace {

QString encodeContext(int id)
{
    return EntryBytes::TEntryRef{QString(), "gump", id}.text();
}

} // namespace

TGumpIndex *TGumpIndex::Clone() const
{
    auto *copy = new TGumpIndex;
    CopyFieldsTo(*copy);
    return copy;
}

TGump::TGump(int height, int width)
{
    Graphic = GraphicHelper::NewGraphic(width, height, 0, EntryBytes::TEntryRef{QString(), "gump", ID});
}

TGump::TGump(TStream &data, const TGenericIndex &index)
{
    if (index.Lookup == -1 || index.Size == 0)
        return;
    const EntryBytes::TEntryRef ref{data.name(), "gump", index.ID};
    const int width = qint16(quint32(index.Extra) >> 16);
    const int height = qint16(quint32(index.Extra) & 0xFFFF);
    if (width < 0 || height < 0)
        throw EMulError(QStringLiteral("%1: the index gives the invalid size %2 x %3").arg(ref.text()).arg(width).arg(height));
    // Every pixel is written once: by its run, or cleared where the row's
    // runs end early, so the picture is not cleared beforehand.
    Graphic = GraphicHelper::NewGraphicUnfilled(width, height, ref);
    if (width == 0 || height == 0)
        return;
    EntryBytes::TScratch scratch;
    decode(EntryBytes::View(data, index, ref, scratch.bytes()), ref);
}

namespace {

// Eight pixels of one colour in two words, stored as one block.
struct TEightPixels
{
    quint64 half[2];
};

} // namespace

void TGump::decode(QByteArrayView entry, const EntryBytes::TEntryRef &ref)
{
    const int width = Graphic.width();
    const int height = Graphic.height();
    const qsizetype size = entry.size();
    const char *data = entry.constData();
    if (4 * qsizetype(height) > size)
        throw EMulError(QStringLiteral("%1: the row table of %2 rows needs %3 bytes, the entry holds %4")
                            .arg(ref.text())
                            .arg(height)
                            .arg(4 * qsizetype(height))
                            .arg(size));

    uchar *const bits = Graphic.bits();
    const qsizetype bytesPerLine = Graphic.bytesPerLine();
    for (int y = 0; y < height; ++y) {
        qsizetype pos = 4 * qsizetype(qFromLittleEndian<quint32>(data + 4 * y));
        if (pos > size)
            throw EMulError(QStringLiteral("%1: row table points past the entry (row %2 at offset %3 of %4)")
                                .arg(ref.text())
                                .arg(y)
                                .arg(pos)
                                .arg(size));
        auto *const row = reinterpret_cast<quint16 *>(bits + y * bytesPerLine);
        // Every run consumes four bytes, so zero counts cannot loop forever;
        // data ending early leaves the rest of the row black.
        int x = 0;
        const char *p = data + pos;
        const char *const last = data + size - 4;
        while (p <= last) {
            const quint16 color = qFromLittleEndian<quint16>(p);
            const int count = qFromLittleEndian<quint16>(p + 2);
            p += 4;
            // Most runs are short: where the row has room, sixteen pixels
            // are stored whatever the count, the next run or the clearing
            // below overwriting the excess. Two fixed stores cost far less
            // than a fill of the exact count, and x then only adds up.
            if (count <= 16 && width - x >= 16) {
                const quint64 four = quint64(color) * 0x0001000100010001ULL;
                const TEightPixels eight{{four, four}};
                std::memcpy(row + x, &eight, sizeof eight);
                std::memcpy(row + x + 8, &eight, sizeof eight);
                x += count;
                continue;
            }
            const int n = std::min(count, width - x);
            std::fill(row + x, row + x + n, color);
            x += n;
            if (x == width)
                break;
        }
        std::fill(row + x, row + width, quint16(0));
    }
}

TGump *TGump::Clone() const
{
    auto *copy = new TGump(0, 0);
    copy->Graphic = Graphic;
    return copy;
}

bool TGump::bufferIsCurrent() const
{
    return m_encodedKey == Graphic.cacheKey();
}

int TGump::GetSize() const
{
    if (!bufferIsCurrent())
        RefreshBuffer();
    return int(m_buffer.size());
}

void TGump::Write(TStream &stream) const
{
    if (!bufferIsCurrent())
        RefreshBuffer();
    stream.writeBytes(m_buffer);
}

void TGump::RefreshBuffer() const
{
    m_encodedKey = -1;
    encodeBuffer();
    m_encodedKey = Graphic.cacheKey();
}

void TGump::encodeBuffer() const
{
    m_buffer.clear();
    const int width = Graphic.width();
    const int height = Graphic.height();
    if (width == 0 && height != 0)
        throw EMulError(QStringLiteral("%1: a gump of width 0 and height %2 cannot be stored").arg(encodeContext(ID)).arg(height));
    if (width > MaxSide || height > MaxSide)
        throw EMulError(QStringLiteral("%1: a gump of %2 x %3 does not fit the signed 16-bit size of its index")
                            .arg(encodeContext(ID))
                            .arg(width)
                            .arg(height));
    if (height == 0)
        return;

    const GraphicHelper::TPixelSource source(Graphic);
    std::vector<quint16> colors(static_cast<size_t>(width), 0);
    // Row table, then per row at most one 4-byte run per pixel.
    const qsizetype rowMax = 4 * qsizetype(width);
    QByteArray out(4 * qsizetype(height) + rowMax, Qt::Uninitialized);
    qsizetype pos = 4 * qsizetype(height);
    for (int y = 0; y < height; ++y) {
        qToLittleEndian<quint32>(quint32(pos / 4), out.data() + 4 * y);
        if (out.size() - pos < rowMax)
            out.resize(std::max(out.size() * 2, pos + rowMax));
        source.row15(y, colors.data());
        char *p = out.data() + pos;
        quint16 current = colors[0];
        int count = 1;
        for (int x = 1; x < width; ++x) {
            const quint16 c = colors[size_t(x)];
            if (c == current) {
                ++count;
                continue;
            }
            qToLittleEndian<quint16>(current, p);
            qToLittleEndian<quint16>(quint16(count), p + 2);
            p += 4;
            current = c;
            count = 1;
        }
        qToLittleEndian<quint16>(current, p);
        qToLittleEndian<quint16>(quint16(count), p + 2);
        pos = (p + 4) - out.data();
    }
    out.resize(pos);
    m_buffer = out;
}
