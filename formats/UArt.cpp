// Art entries: decoding and encoding of land diamonds and run-length statics.
#include "UArt.h"

#include "UEntryBytes.h"
#include "UGraphicHelper.h"
#include "UHue.h"
#include "UMulError.h"
#include "UStream.h"

#include <QtEndian>
#include <algorithm>
#include <cstring>
#include <vector>

namespace {

constexpr int kLandHalf = 22;

// Pixels and first column of land diamond row r.
int landRowLength(int r)
{
    // Lengths run 2, 4, ..., 44, 44, ..., 2; their sum of 1012 pixels at 2 bytes each is
    // LandEntrySize.
    return r < kLandHalf ? 2 * (r + 1) : 2 * (TArt::LandSize - r);
}
int landRowStart(int r)
{
    // Centres each row: row 0 starts at column 21 and covers 21 and 22, rows 21 and 22 start at 0,
    // and row 43 starts at 21 again.
    return r < kLandHalf ? kLandHalf - 1 - r : r - kLandHalf;
}

QString encodeContext(int id)
{
    // Names the entry without a data file, for errors raised while encoding.
    return EntryBytes::TEntryRef{QString(), "art", id}.text();
}

void put16(char *at, quint16 value)
{
    qToLittleEndian<quint16>(value, at);
}

} // namespace

TArt::TArt(TStream *data, const TGenericIndex *index, TArtType artType)
    : TArt(data, index, artType, 0, nullptr, false)
{
}

TArt::TArt(TStream *data, const TGenericIndex *index, TArtType artType, quint32 background, const THue *hue, bool partialHue)
    : ArtType(artType)
{
    // A record without bytes (unused, or past the end of a short index) is an empty picture.
    if (!data || !index || index->Lookup == -1 || index->Size == 0)
        return;
    const EntryBytes::TEntryRef ref{data->name(), "art", index->ID};
    EntryBytes::TScratch scratch;
    decode(EntryBytes::View(*data, *index, ref, scratch.bytes()), ref, background, hue, partialHue);
}

void TArt::decode(QByteArrayView entry, const EntryBytes::TEntryRef &ref, quint32 background, const THue *hue, bool partialHue)
{
    switch (ArtType) {
    case atLand:
        decodeLand(entry, ref, background);
        break;
    case atLandFlat:
        decodeFlatLand(entry, ref);
        break;
    case atStatic:
        decodeStatic(entry, ref, hue, partialHue);
        break;
    }
}

void TArt::decodeLand(QByteArrayView entry, const EntryBytes::TEntryRef &ref, quint32 background)
{
    if (entry.size() < LandEntrySize)
        throw EMulError(
            QStringLiteral("%1: a land picture needs %2 bytes, the entry holds %3").arg(ref.text()).arg(LandEntrySize).arg(entry.size()));
    // The picture starts filled with the background turned into a 15-bit colour, so the four
    // corners outside the diamond keep it; each row then copies its pixels into its centred span.
    Graphic = GraphicHelper::NewGraphic(LandSize, LandSize, RGBToColor15(background), ref);
    uchar *bits = Graphic.bits();
    const qsizetype bytesPerLine = Graphic.bytesPerLine();
    const char *p = entry.constData();
    for (int r = 0; r < LandSize; ++r) {
        const int n = landRowLength(r);
        GraphicHelper::CopyWords(p, n, reinterpret_cast<quint16 *>(bits + r * bytesPerLine) + landRowStart(r));
        // The entry holds the rows back to back with no padding, so p simply advances by the row's
        // bytes.
        p += 2 * n;
    }
}

void TArt::decodeFlatLand(QByteArrayView entry, const EntryBytes::TEntryRef &ref)
{
    if (entry.size() < LandEntrySize)
        throw EMulError(
            QStringLiteral("%1: a land picture needs %2 bytes, the entry holds %3").arg(ref.text()).arg(LandEntrySize).arg(entry.size()));
    Graphic = GraphicHelper::NewGraphic(LandSize, LandSize, 0, ref);
    const char *p = entry.constData();
    auto set = [this](int x, int y, quint16 c) { GraphicHelper::Row(Graphic, y)[x] = c; };
    // Each diamond row becomes an anti-diagonal, drawn twice to close the
    // gaps; later rows overwrite earlier ones.
    for (int k = 0; k < LandSize; ++k) {
        const int n = landRowLength(k);
        for (int j = 0; j < n; ++j, p += 2) {
            const quint16 c = qFromLittleEndian<quint16>(p);
            if (k < kLandHalf) {
                // Upper row k runs up-right from (0, 2k+1). For k = 0, pixel 0 lands at (0,1) and,
                // doubled, at (0,0), and pixel 1 lands at (1,0).
                const int y = 2 * k + 1 - j;
                set(j, y, c);
                if (y > 0)
                    set(j, y - 1, c);
            } else {
                // Lower row k runs up-right from (2k-44, 43); the last row, 43, sets (42,43), then
                // (43,42) and its double (43,43).
                const int x = 2 * k - LandSize + j;
                set(x, LandSize - 1 - j, c);
                if (j > 0)
                    set(x, LandSize - j, c);
            }
        }
    }
}

void TArt::decodeStatic(QByteArrayView entry, const EntryBytes::TEntryRef &ref, const THue *hue, bool partialHue)
{
    const qsizetype size = entry.size();
    const char *data = entry.constData();
    // The 8-byte header is Header, then a signed 16-bit width and height; the line table follows
    // with one 16-bit word per row.
    if (size < 8)
        throw EMulError(QStringLiteral("%1: a static picture needs an 8-byte header, the entry holds %2 bytes").arg(ref.text()).arg(size));
    Header = qFromLittleEndian<quint32>(data);
    const int width = qFromLittleEndian<qint16>(data + 4);
    const int height = qFromLittleEndian<qint16>(data + 6);
    const qsizetype runArea = 8 + 2 * qsizetype(height);
    // Only a positive height needs its line table to lie inside the entry.
    if (height > 0 && runArea > size)
        throw EMulError(QStringLiteral("%1: the line table of %2 rows needs %3 bytes, the entry holds %4")
                            .arg(ref.text())
                            .arg(height)
                            .arg(runArea)
                            .arg(size));
    // Gaps and clipped rows stay black: one fill of the whole picture is
    // cheaper than filling each gap, and runs then only copy.
    Graphic = GraphicHelper::NewGraphic(width, height, 0, ref);
    if (width == 0 || height == 0)
        return;

    uchar *bits = Graphic.bits();
    const qsizetype bytesPerLine = Graphic.bytesPerLine();
    const char *const end = data + size;
    for (int y = 0; y < height; ++y) {
        // Table values count 16-bit words from the end of the table, so a row starts at runArea +
        // 2 * value; a value that points past the entry is refused.
        const qsizetype start = runArea + 2 * qsizetype(qFromLittleEndian<quint16>(data + 8 + 2 * y));
        if (start > size)
            throw EMulError(QStringLiteral("%1: line table points past the entry (row %2 at offset %3 of %4)")
                                .arg(ref.text())
                                .arg(y)
                                .arg(start)
                                .arg(size));
        auto *row = reinterpret_cast<quint16 *>(bits + y * bytesPerLine);
        const char *p = data + start;
        qint64 x = 0; // where the next run starts, may lie past the width
        // Runs reaching past the width are clipped; a short run header or
        // short pixel data ends the row.
        while (end - p >= 4) {
            // Each run is a word gap counted from the end of the previous run, then a word pixel
            // count; the pair 0,0 ends the row.
            const int offset = qFromLittleEndian<quint16>(p);
            const int length = qFromLittleEndian<quint16>(p + 2);
            p += 4;
            if (offset == 0 && length == 0)
                break;
            x += offset;
            // Most runs lie well inside the row and the entry: they are
            // copied in whole 16-byte blocks, reaching past the run, and the
            // 16 bytes after the run are cleared again; the next run, placed
            // further right, writes over what the clearing reaches. Fixed
            // blocks spare the branches of an exact copy, which runs of
            // every length mispredict.
            const qsizetype bytes = 2 * qsizetype(length);
            // With x = 3 and length 5, the 10 bytes round up to one 16-byte copy over pixels 3 to
            // 10, and then pixels 8 to 15 are cleared, so the row must be at least 3 + 5 + 8 = 16
            // wide. The source check keeps the rounded read inside the entry, and only unhued
            // pictures take this path.
            if (!hue && x + length + 8 <= width && end - p >= ((bytes + 15) & ~qsizetype(15))) {
                char *to = reinterpret_cast<char *>(row + x);
                for (qsizetype i = 0; i < bytes; i += 16)
                    std::memcpy(to + i, p + i, 16);
                std::memset(to + bytes, 0, 16);
                p += bytes;
                x += length;
                continue;
            }
            // On this path, available is how much of the run the entry still holds and visible is
            // how much of it fits the row. For example, at x = 30 in a 32-wide row, a 5-pixel run
            // shows 2, yet p still skips all 5.
            const qsizetype available = std::min<qsizetype>(length, (end - p) / 2);
            const qint64 visible = std::clamp<qint64>(width - x, 0, available);
            if (hue) {
                for (qint64 i = 0; i < visible; ++i)
                    row[x + i] = ApplyHue(qFromLittleEndian<quint16>(p + 2 * i), hue, partialHue);
            } else if (visible > 0) {
                GraphicHelper::CopyRunWords(p, visible, row + x);
            }
            p += 2 * available;
            x += length;
            // A truncated run means the data has ended, and once x reaches the width nothing more
            // of the row can show.
            if (available < length || x >= width)
                break;
        }
    }
}

// Starts from a blank art, then takes Header and Graphic; the encoded buffer is not copied, so the
// copy re-encodes on its first GetSize or Write.
TArt *TArt::Clone() const
{
    auto *copy = new TArt(nullptr, nullptr, ArtType);
    copy->Header = Header;
    copy->Graphic = Graphic;
    return copy;
}

bool TArt::bufferIsCurrent() const
{
    // The buffer is stale when the picture, the type or the header has changed since the last
    // encode, since any of them alters the bytes.
    return m_encodedKey == Graphic.cacheKey() && m_encodedType == int(ArtType) && m_encodedHeader == Header;
}

int TArt::GetSize() const
{
    if (!bufferIsCurrent())
        RefreshBuffer();
    return int(m_buffer.size());
}

void TArt::Write(TStream &stream) const
{
    if (!bufferIsCurrent())
        RefreshBuffer();
    stream.writeBytes(m_buffer);
}

void TArt::RefreshBuffer() const
{
    // Marking the key invalid first means an encoder that throws leaves the cleared buffer counted
    // as stale, so the next call encodes again.
    m_encodedKey = -1;
    encodeBuffer();
    m_encodedKey = Graphic.cacheKey();
    m_encodedType = int(ArtType);
    m_encodedHeader = Header;
}

void TArt::encodeBuffer() const
{
    m_buffer.clear();
    switch (ArtType) {
    case atLand:
        encodeLand();
        break;
    case atStatic:
        encodeStatic();
        break;
    case atLandFlat:
        break; // display only, never stored
    }
}

void TArt::encodeLand() const
{
    // Any other size yields an empty buffer rather than an error.
    if (Graphic.width() != LandSize || Graphic.height() != LandSize)
        return;
    const GraphicHelper::TPixelSource source(Graphic);
    quint16 colors[LandSize];
    m_buffer.resize(LandEntrySize);
    char *out = m_buffer.data();
    for (int r = 0; r < LandSize; ++r) {
        // Reads each row as 15-bit colours and stores only the diamond's span, in the same layout
        // decodeLand reads.
        source.row15(r, colors);
        const int start = landRowStart(r);
        for (int j = 0; j < landRowLength(r); ++j, out += 2)
            put16(out, colors[start + j]);
    }
}

void TArt::encodeStatic() const
{
    const int width = Graphic.width();
    const int height = Graphic.height();
    if (width == 0 || height == 0)
        return;
    if (width > 0x7FFF || height > 0x7FFF)
        throw EMulError(QStringLiteral("%1: a static picture of %2 x %3 does not fit the signed 16-bit size fields")
                            .arg(encodeContext(ID))
                            .arg(width)
                            .arg(height));

    const GraphicHelper::TPixelSource source(Graphic);
    std::vector<quint32> rgb(size_t(width), 0);
    source.rowRGB(0, rgb.data());
    // The top-left pixel's colour counts as transparent for the whole picture; every pixel of that
    // colour becomes gap.
    const quint32 transparent = rgb[0];

    const qsizetype runArea = 8 + 2 * qsizetype(height);
    // Worst case of one row: a one-pixel run at every other column, plus the terminator.
    const qsizetype rowMax = 6 * (qsizetype(width) / 2 + 1) + 4;
    QByteArray out(runArea + rowMax, Qt::Uninitialized);
    qToLittleEndian<quint32>(Header, out.data());
    put16(out.data() + 4, quint16(width));
    put16(out.data() + 6, quint16(height));
    qsizetype pos = runArea;

    for (int y = 0; y < height; ++y) {
        // Line table values count words from the end of the table, matching how decodeStatic reads
        // them.
        const qsizetype start = (pos - runArea) / 2;
        if (start > 0xFFFF)
            throw EMulError(QStringLiteral("%1: the picture is too large to store: row %2 would start %3 words into the runs, "
                                           "beyond the 65535 the line table can address")
                                .arg(encodeContext(ID))
                                .arg(y)
                                .arg(start));
        put16(out.data() + 8 + 2 * y, quint16(start));
        // Growing before each row guarantees room for that row's worst case, so the pixel loop
        // writes through p without bounds checks; a resize may move the data, which is why p is
        // taken after it.
        if (out.size() - pos < rowMax)
            out.resize(std::max(out.size() * 2, pos + rowMax));
        if (y > 0)
            source.rowRGB(y, rgb.data());

        char *p = out.data() + pos;
        char *lengthAt = nullptr;
        int gap = 0;
        int length = 0;
        for (int x = 0; x < width; ++x) {
            const quint32 c = rgb[size_t(x)];
            if (c != transparent) {
                if (!lengthAt) {
                    put16(p, quint16(gap));
                    lengthAt = p + 2;
                    p += 4;
                    length = 0;
                }
                ++length;
                put16(p, RGBToColor15(c));
                p += 2;
            } else if (lengthAt) {
                put16(lengthAt, quint16(length));
                lengthAt = nullptr;
                // The transparent pixel that ended the run is the first of the next gap. A row T T
                // A B T C, with T transparent, encodes as gap 2 length 2 A B, gap 1 length 1 C,
                // then 0 0.
                gap = 1;
            } else {
                ++gap;
            }
        }
        // A run that reaches the last column still needs its length written.
        if (lengthAt)
            put16(lengthAt, quint16(length));
        put16(p, 0);
        put16(p + 2, 0);
        // pos is kept as an offset, since a later resize may move out's data.
        pos = (p + 4) - out.data();
    }
    // Trims the spare capacity, so the buffer holds exactly the header, the table and the runs.
    out.resize(pos);
    m_buffer = out;
}
