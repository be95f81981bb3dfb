// Gump entries: row tables of colour runs.
#include "UGump.h"

#include "UEntryBytes.h"
#include "UGraphicHelper.h"
#include "UMulError.h"
#include "UStream.h"

#include <QtEndian>
#ifdef __SSE2__
#include <emmintrin.h>
#endif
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

#ifdef __SSE2__
// Decodes runs four at a time (sixteen bytes) while each of the four holds
// at most fifteen pixels; stores sixteen pixels per run wherever it ends.
// Returns the row's x after the runs taken (at least `width` once the row is
// full) and leaves `p` after them. The caller guarantees the row has room
// for 64 pixels past `width`.
int fourRunsAtATime(const char *&p, const char *end, quint16 *row, int width)
{
    // The count halves of two runs: any count of sixteen or more shows here.
    constexpr quint64 longCounts = 0xFFF0000000000000ULL | 0x00000000FFF00000ULL;
    qsizetype x = 0;
    while (end - p >= 16) {
        quint64 a, b;
        std::memcpy(&a, p, 8);
        std::memcpy(&b, p + 8, 8);
        if ((a | b) & longCounts)
            break;
        const __m128i runs = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
        // Colour k of the four in every lane: words 0, 2, 4 and 6 spread.
        const __m128i low = _mm_shufflelo_epi16(runs, 0x00), second = _mm_shufflelo_epi16(runs, 0xAA);
        const __m128i third = _mm_shufflehi_epi16(runs, 0x00), fourth = _mm_shufflehi_epi16(runs, 0xAA);
        const __m128i c0 = _mm_unpacklo_epi64(low, low), c1 = _mm_unpacklo_epi64(second, second);
        const __m128i c2 = _mm_unpackhi_epi64(third, third), c3 = _mm_unpackhi_epi64(fourth, fourth);
        // Each start from x directly, so that only one addition a block
        // waits for the one before.
        const qsizetype n0 = qsizetype((a >> 16) & 0xFFFF), n01 = n0 + qsizetype(a >> 48);
        const qsizetype n2 = qsizetype((b >> 16) & 0xFFFF), n23 = n2 + qsizetype(b >> 48);
        const qsizetype x1 = x + n0, x2 = x + n01, x3 = x + (n01 + n2), x4 = x + (n01 + n23);
        const auto store = [row](qsizetype at, __m128i color) { _mm_storeu_si128(reinterpret_cast<__m128i *>(row + at), color); };
        store(x, c0);
        store(x + 8, c0);
        store(x1, c1);
        store(x1 + 8, c1);
        store(x2, c2);
        store(x2 + 8, c2);
        store(x3, c3);
        store(x3 + 8, c3);
        p += 16;
        x = x4;
        if (x >= width)
            break;
    }
    return int(x);
}
#endif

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
    const char *const end = data + size;
    for (int y = 0; y < height; ++y) {
        qsizetype pos = 4 * qsizetype(qFromLittleEndian<quint32>(data + 4 * y));
        if (pos > size)
            throw EMulError(QStringLiteral("%1: row table points past the entry (row %2 at offset %3 of %4)")
                                .arg(ref.text())
                                .arg(y)
                                .arg(pos)
                                .arg(size));
        auto *const row = reinterpret_cast<quint16 *>(bits + y * bytesPerLine);
        int x = 0;
        const char *p = data + pos;
#ifdef __SSE2__
        // Pixels from the row's start to the end of the picture's memory.
        // Stores may run past the row's end into the rows below, which are
        // decoded later and overwrite them; a row with room for the excess
        // of four runs takes them four at a time without a check between.
        const qsizetype room = (height - y) * (bytesPerLine / 2);
        if (room >= qsizetype(width) + 64)
            x = fourRunsAtATime(p, end, row, width);
#endif
        // Every run consumes four bytes, so zero counts cannot loop forever;
        // data ending early leaves the rest of the row black.
        const char *const last = end - 4;
        while (x < width && p <= last) {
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
        }
        if (x < width)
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
