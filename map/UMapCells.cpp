// Streaming the land cells of a rectangle as JSON.
#include "UMapCells.h"

#include "UMap.h"
#include "UMulError.h"
#include "UStream.h"

#include <QByteArray>
#include <QtEndian>
#include <algorithm>
#include <charconv>
#include <cstring>

namespace {

// The buffer is handed to the sink once it holds this many bytes after a row.
constexpr qsizetype FlushAt = 64 * 1024;

// A fixed buffer filled through a cursor; handed to the sink when a row no
// longer fits.
class TJsonBuffer
{
public:
    // The buffer is sized at FlushAt plus one row. It is checked only after whole rows, so it
    // holds fewer than FlushAt bytes when a row starts and can never overrun.
    TJsonBuffer(const std::function<void(const char *, qsizetype)> &sink, qsizetype rowBytes)
        : m_sink(sink)
        , m_bytes(FlushAt + rowBytes, Qt::Uninitialized)
        , m_at(m_bytes.data())
    {
    }
    // Copies a string literal without its terminating zero.
    template <qsizetype N> void text(const char (&t)[N])
    {
        std::memcpy(m_at, t, N - 1);
        m_at += N - 1;
    }
    // 12 bytes are room for any int with its sign.
    void number(int v) { m_at = std::to_chars(m_at, m_at + 12, v).ptr; }
    void flushIfFull()
    {
        if (m_at - m_bytes.constData() >= FlushAt)
            flush();
    }
    // An empty buffer is not handed to the sink. The cursor always goes back to the start.
    void flush()
    {
        if (m_at != m_bytes.constData())
            m_sink(m_bytes.constData(), m_at - m_bytes.constData());
        m_at = m_bytes.data();
    }

private:
    // This is a reference, so the sink must outlive the buffer. Here it is the caller's argument.
    const std::function<void(const char *, qsizetype)> &m_sink;
    QByteArray m_bytes;
    char *m_at;
};

// The longest text of one cell: {"x":-32768,"y":-32768,"tile":65535,"z":-128} and a comma.
constexpr qsizetype MaxCellBytes = 64;

} // namespace

// Swapped corners are put in order first, so the rectangle always holds at least one cell.
void WriteMapCellsJson(TStream &map, int blockWidth, int blockHeight, int x1, int y1, int x2, int y2,
                       const std::function<void(const char *data, qsizetype size)> &sink)
{
    if (x1 > x2)
        std::swap(x1, x2);
    if (y1 > y2)
        std::swap(y1, y2);
    if (x1 < 0 || y1 < 0 || x2 >= blockWidth * 8 || y2 >= blockHeight * 8)
        throw EMulError(QStringLiteral("%1: the rectangle (%2, %3)-(%4, %5) lies outside the map of %6 x %7 cells")
                            .arg(map.name())
                            .arg(x1)
                            .arg(y1)
                            .arg(x2)
                            .arg(y2)
                            .arg(blockWidth * 8)
                            .arg(blockHeight * 8));
    // The band holds one block row for the rectangle's block columns, side by side.
    const int bx1 = x1 / 8, bx2 = x2 / 8;
    const qsizetype bandBlocks = bx2 - bx1 + 1;
    QByteArray band(bandBlocks * TMapBlock::BlockSize, Qt::Uninitialized);

    // The 8 spare bytes cover the brackets. For example, x1 = 0 and x2 = 9 give 10 × 64 + 8 = 648
    // bytes of row room.
    TJsonBuffer out(sink, qsizetype(x2 - x1 + 1) * MaxCellBytes + 8);
    out.text("[");
    bool first = true;
    for (int by = y1 / 8; by <= y2 / 8; ++by) {
        // Blocks are stored column by column: one read per block of the band.
        for (int bx = bx1; bx <= bx2; ++bx) {
            // Blocks are stored column-major. With blockHeight = 512, block (2, 5) is number 1029
            // and starts at byte 201684.
            map.seek((qint64(bx) * blockHeight + by) * TMapBlock::BlockSize, TSeekOrigin::Begin);
            map.readBuffer(band.data() + qsizetype(bx - bx1) * TMapBlock::BlockSize, TMapBlock::BlockSize);
        }
        // The rows of this band are clipped to y1..y2.
        for (int y = std::max(y1, by * 8); y <= std::min(y2, by * 8 + 7); ++y) {
            for (int x = x1; x <= x2; ++x) {
                // Picks the slot for x's block in the band, skips its 4-byte header and steps 3
                // bytes per cell.
                const char *cell = band.constData() + qsizetype(x / 8 - bx1) * TMapBlock::BlockSize + 4 + 3 * ((y % 8) * 8 + x % 8);
                if (first)
                    out.text("{\"x\":");
                else
                    out.text(",{\"x\":");
                first = false;
                out.number(x);
                out.text(",\"y\":");
                out.number(y);
                out.text(",\"tile\":");
                out.number(qFromLittleEndian<quint16>(cell));
                out.text(",\"z\":");
                out.number(qint8(cell[2]));
                out.text("}");
            }
            out.flushIfFull();
        }
    }
    // The closing bracket fits because of the spare bytes given when the buffer was made.
    out.text("]");
    out.flush();
}
