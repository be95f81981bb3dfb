// The multimap file: run-length decoding into and encoding from a 1-bit picture.
#include "UMultiMap.h"

#include "UBinaryIO.h"
#include "UMulError.h"
#include "UStream.h"
#include "UWholeFile.h"

#include <QFile>
#include <QtEndian>
#include <algorithm>
#include <cstring>
#include <vector>

namespace {

constexpr qint64 HeaderSize = 8;
constexpr qint64 ChunkSize = 64 * 1024;
constexpr quint8 SetBit = 0x80;
constexpr quint8 LengthMask = 0x7F;

// Hands out a stream's bytes one at a time from large reads, so that a file
// stream is not asked once per run byte, and can put the stream back right
// after the last byte taken.
class TByteSource
{
public:
    explicit TByteSource(TStream &stream)
        : m_stream(stream)
        , m_start(stream.position())
    {
    }

    int next()
    {
        if (m_pos == m_buffer.size() && !refill())
            return -1;
        return static_cast<quint8>(m_buffer.at(m_pos++));
    }
    qint64 offset() const { return m_start + m_before + m_pos; }
    void finish() { m_stream.seek(offset(), TSeekOrigin::Begin); }

private:
    bool refill()
    {
        m_before += m_buffer.size();
        m_pos = 0;
        m_buffer.resize(ChunkSize);
        const qint64 got = m_stream.read(m_buffer.data(), ChunkSize);
        if (got < 0)
            throw EMulError(QStringLiteral("%1: could not read at offset %2").arg(m_stream.name()).arg(offset()));
        m_buffer.resize(got);
        return got > 0;
    }

    TStream &m_stream;
    qint64 m_start;
    qint64 m_before = 0;
    QByteArray m_buffer;
    qsizetype m_pos = 0;
};

// Reading a file that other programs may keep reading and writing meanwhile.
class TSharedReadStream : public TStream
{
public:
    explicit TSharedReadStream(const QString &path)
        : m_file(path)
    {
        if (!m_file.open(QIODevice::ReadOnly))
            throw EMulError(QStringLiteral("Cannot open file \"%1\": %2").arg(path, m_file.errorString()));
    }

    qint64 read(void *buffer, qint64 count) override { return m_file.read(static_cast<char *>(buffer), count); }
    qint64 write(const void *, qint64) override { return -1; }
    qint64 seek(qint64 offset, TSeekOrigin origin) override
    {
        const qint64 base = origin == TSeekOrigin::Begin ? 0 : origin == TSeekOrigin::Current ? m_file.pos() : m_file.size();
        if (!m_file.seek(base + offset))
            throw EMulError(QStringLiteral("%1: cannot seek to offset %2").arg(name()).arg(base + offset));
        return m_file.pos();
    }
    void setSize(qint64) override { throw EMulError(QStringLiteral("%1: opened for reading only").arg(name())); }
    qint64 size() override { return m_file.size(); }
    QString name() const override { return m_file.fileName(); }

private:
    QFile m_file;
};

// Sets `count` bits of a most-significant-bit-first scan line from bit `x` on.
void setBits(uchar *line, int x, int count)
{
    while (count > 0 && (x & 7) != 0) {
        line[x >> 3] |= uchar(0x80u >> (x & 7));
        ++x;
        --count;
    }
    if (count >= 8) {
        std::fill_n(line + (x >> 3), count >> 3, uchar(0xFF));
        x += count & ~7;
        count &= 7;
    }
    while (count > 0) {
        line[x >> 3] |= uchar(0x80u >> (x & 7));
        ++x;
        --count;
    }
}

bool isPureWhite(QRgb colour)
{
    return (colour & 0x00FFFFFFu) == 0x00FFFFFFu;
}

// Tells, row by row, which pixels of a picture of any format count as set.
// 1-bit pictures are read through their colour table (whichever index is
// white); everything else is converted to 32-bit colour a band of rows at a
// time, which bounds the extra memory for large colour pictures.
class TRowClassifier
{
public:
    explicit TRowClassifier(const QImage &image)
        : m_image(image)
    {
        const QImage::Format format = image.format();
        m_oneBit = format == QImage::Format_Mono || format == QImage::Format_MonoLSB;
        m_lsbFirst = format == QImage::Format_MonoLSB;
        if (m_oneBit) {
            // An index without a colour reads as black, as QImage::pixel has it.
            const QList<QRgb> table = image.colorTable();
            uchar indexSet[2];
            for (int i = 0; i < 2; ++i)
                indexSet[i] = i >= table.size() || !isPureWhite(table.at(i));
            // Each stored byte of the scan line gives the flags of 8 pixels at once.
            for (int b = 0; b < 256; ++b)
                for (int k = 0; k < 8; ++k)
                    m_expand[b][k] = indexSet[(b >> (m_lsbFirst ? k : 7 - k)) & 1];
        }
    }

    // Fills set[0 .. width-1]; `set` must have room for width rounded up to 8.
    void classify(int y, uchar *set)
    {
        const int width = m_image.width();
        if (m_oneBit) {
            const uchar *line = m_image.constScanLine(y);
            for (int i = 0; i < (width + 7) / 8; ++i)
                std::memcpy(set + 8 * i, m_expand[line[i]], 8);
            return;
        }
        if (m_band.isNull() || y < m_bandStart || y >= m_bandStart + m_band.height()) {
            m_bandStart = y;
            m_band = m_image.copy(0, y, width, std::min(BandRows, m_image.height() - y)).convertToFormat(QImage::Format_ARGB32);
            if (m_band.isNull())
                throw EMulError(QStringLiteral("the %1 x %2 picture could not be converted for writing (out of memory)")
                                    .arg(width)
                                    .arg(m_image.height()));
        }
        const auto *line = reinterpret_cast<const QRgb *>(m_band.constScanLine(y - m_bandStart));
        for (int x = 0; x < width; ++x)
            set[x] = !isPureWhite(line[x]);
    }

private:
    static constexpr int BandRows = 64;

    const QImage &m_image;
    bool m_oneBit = false;
    bool m_lsbFirst = false;
    uchar m_expand[256][8] = {};
    QImage m_band;
    int m_bandStart = 0;
};

} // namespace

TMultiMap::TMultiMap(TMulProgressEvent progress)
    : m_progress(std::move(progress))
{
}

TMultiMap::TMultiMap(TStream &stream, TMulProgressEvent progress)
    : m_progress(std::move(progress))
{
    const QString name = stream.name();
    const qint64 available = stream.size() - stream.position();
    if (available < HeaderSize)
        throw EMulError(QStringLiteral("%1: %2 bytes are too few for a multimap file, whose width and height alone take %3; "
                                       "the file is malformed")
                            .arg(name)
                            .arg(std::max<qint64>(available, 0))
                            .arg(HeaderSize));
    char header[HeaderSize];
    stream.readBuffer(header, HeaderSize);
    const qint32 width = qFromLittleEndian<qint32>(header);
    const qint32 height = qFromLittleEndian<qint32>(header + 4);
    if (width < 0 || height < 0)
        throw EMulError(QStringLiteral("%1: the picture size %2 x %3 is negative; the file is malformed").arg(name).arg(width).arg(height));

    // Every run byte covers at most 127 pixels, so the bytes present bound
    // the picture a file can describe; checking this first keeps a corrupt
    // size from allocating memory the file could never fill.
    const qint64 runBytes = available - HeaderSize;
    const qint64 pixels = qint64(width) * height;
    if (pixels > MaxRun * runBytes)
        throw EMulError(QStringLiteral("%1: a %2 x %3 picture needs at least %4 run bytes, but only %5 follow its size; "
                                       "the file is malformed or truncated")
                            .arg(name)
                            .arg(width)
                            .arg(height)
                            .arg((pixels + MaxRun - 1) / MaxRun)
                            .arg(runBytes));

    report(height, 0);
    if (pixels == 0) {
        // Nothing to cover: no run byte is needed, and none is read.
        report(0, 0);
        return;
    }
    m_bitmap = createPicture(width, height);
    if (m_bitmap.isNull())
        throw EMulError(QStringLiteral("%1: a %2 x %3 picture does not fit in memory").arg(name).arg(width).arg(height));

    TByteSource source(stream);
    try {
        uchar *line = m_bitmap.bits();
        const qsizetype bytesPerLine = m_bitmap.bytesPerLine();
        int x = 0;
        int y = 0;
        while (y < height) {
            const int run = source.next();
            if (run < 0)
                throw EMulError(QStringLiteral("%1: the run bytes end at offset %2, after %3 of %4 rows; the file is truncated")
                                    .arg(name)
                                    .arg(source.offset())
                                    .arg(y)
                                    .arg(height));
            int length = run & LengthMask;
            const bool set = (run & SetBit) != 0;
            while (length > 0) {
                const int n = std::min(length, width - x);
                if (set)
                    setBits(line, x, n);
                x += n;
                length -= n;
                if (x == width) {
                    x = 0;
                    ++y;
                    report(height, y);
                    // A run longer than the pixels left ends the picture.
                    if (y == height)
                        break;
                    line += bytesPerLine;
                }
            }
        }
    } catch (...) {
        m_bitmap = QImage();
        report(0, 0);
        throw;
    }
    source.finish();
    report(0, 0);
}

TMultiMap TMultiMap::loadFromFile(const QString &path, TMulProgressEvent progress)
{
    TSharedReadStream stream(path);
    return TMultiMap(stream, std::move(progress));
}

void TMultiMap::write(TStream &stream) const
{
    report(0, 0);
    const int width = m_bitmap.width();
    const int height = m_bitmap.height();
    QByteArray out;
    out.reserve(ChunkSize + width / MaxRun + 2);
    TByteWriter w(out);
    w.i32(width);
    w.i32(height);
    if (width > 0 && height > 0) {
        TRowClassifier rows(m_bitmap);
        std::vector<uchar> set(static_cast<size_t>(width) + 8);
        // The colour of pixel (0, 0) starts; `count` is then never 0 again
        // until the end, so no zero-length run is ever written.
        bool current = false;
        int count = 0;
        const auto emitRun = [&] { w.u8(quint8(count | (current ? SetBit : 0))); };
        for (int y = 0; y < height; ++y) {
            const uchar *row = set.data();
            rows.classify(y, set.data());
            if (y == 0)
                current = row[0] != 0;
            // Whole stretches of one colour at a time: a colour change ends
            // the pending run, and a run that reaches 127 pixels is written.
            for (int x = 0; x < width;) {
                const uchar value = row[x];
                int end = x + 1;
                while (end < width && row[end] == value)
                    ++end;
                if ((value != 0) != current) {
                    emitRun();
                    current = value != 0;
                    count = 0;
                }
                for (int left = end - x; left > 0;) {
                    if (count == MaxRun) {
                        emitRun();
                        count = 0;
                    }
                    const int take = std::min(left, MaxRun - count);
                    count += take;
                    left -= take;
                }
                x = end;
            }
            report(height, y);
            if (out.size() >= ChunkSize) {
                stream.writeBytes(out);
                out.resize(0);
            }
        }
        if (count > 0)
            emitRun();
    }
    stream.writeBytes(out);
    report(0, 0);
}

void TMultiMap::saveToFile(const QString &path) const
{
    TMemoryStream memory;
    write(memory);
    writeWholeFile(path, memory.bytes());
}

QImage TMultiMap::createPicture(int width, int height)
{
    if (width <= 0 || height <= 0)
        return QImage();
    QImage picture(width, height, QImage::Format_Mono);
    if (picture.isNull())
        return picture;
    picture.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
    picture.fill(0);
    return picture;
}

void TMultiMap::report(int max, int position) const
{
    if (m_progress)
        m_progress(max, position);
}
