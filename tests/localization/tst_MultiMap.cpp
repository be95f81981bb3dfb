// Multimap files: run bytes from and to pictures, progress, and malformed files.
#include "TestFiles.h"
#include "UMulError.h"
#include "UMultiMap.h"
#include "UStream.h"

#include <QBuffer>
#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <utility>
#include <vector>

using namespace TestFiles;

namespace {

// A picture drawn as text: '#' set (black), '.' clear (white).
QImage picture(const QStringList &rows)
{
    // Starts from TMultiMap's own empty picture and sets pixel index 1 for '#' and 0 for '.'. The
    // width comes from the first row, so the list must not be empty and every row must be as long
    // as the first.
    QImage image = TMultiMap::createPicture(int(rows.first().size()), int(rows.size()));
    for (int y = 0; y < rows.size(); ++y)
        for (int x = 0; x < rows[y].size(); ++x)
            image.setPixel(x, y, rows[y][x] == u'#' ? 1 : 0);
    return image;
}

// Alpha is masked off and only pure white, RGB 0xFFFFFF, reads back as '.'. Every other colour,
// however light, gives '#'.
QStringList rowsOf(const QImage &image)
{
    QStringList rows;
    for (int y = 0; y < image.height(); ++y) {
        QString row;
        for (int x = 0; x < image.width(); ++x)
            row += (image.pixel(x, y) & 0xFFFFFF) == 0xFFFFFF ? u'.' : u'#';
        rows << row;
    }
    return rows;
}

// Puts the picture into a fresh TMultiMap with setBitmap, writes it to a memory stream and returns
// the whole file: the 8-byte size header followed by the run bytes.
QByteArray encode(const QImage &image)
{
    TMultiMap map;
    map.setBitmap(image);
    TMemoryStream out;
    map.write(out);
    return out.bytes();
}

// Builds a file by hand: width and height as little-endian 32-bit values, then the run bytes
// unchanged. The first encoding case shows the layout, where width 3 is 03000000.
QByteArray fileBytes(qint32 width, qint32 height, const QByteArray &runs)
{
    return le32(width) + le32(height) + runs;
}

// A deterministic picture with runs of every length, rows not a multiple of
// 8 wide, and runs that cross row ends.
QImage pattern(int width, int height)
{
    QImage image = TMultiMap::createPicture(width, height);
    // A fixed seed gives the same picture on every run, so a failure repeats.
    quint32 state = 12345;
    int left = 0;
    uint colour = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            if (left == 0) {
                state = state * 1103515245u + 12345u;
                // Each run is 1 to 300 pixels long, so many runs exceed 127 and must be split over
                // several run bytes. The colour flips at each new run and starts with 1 ('#').
                left = 1 + int((state >> 16) % 300);
                colour ^= 1;
            }
            --left;
            image.setPixel(x, y, colour);
        }
    return image;
}

// Returns the message of the EMulError that f throws, and other exceptions propagate. When nothing
// is thrown, the test is marked failed and an empty string comes back, which the callers' own
// checks also reject.
template <typename F> QString errorOf(F f)
{
    try {
        f();
    } catch (const EMulError &e) {
        return e.message();
    }
    ADD_FAILURE() << "no EMulError was raised";
    return {};
}

using Calls = std::vector<std::pair<int, int>>;

// Keeps each (max, position) pair passed to the progress callback, in call order, so a test can
// compare the whole sequence.
struct Recorder
{
    Calls calls;
    void progress(int max, int position) { calls.emplace_back(max, position); }
};

} // namespace

TEST(MultiMap, EncodesKnownPictures)
{
    struct Case
    {
        const char *name;
        QStringList rows;
        QByteArray expected;
    };
    // Each run byte holds the colour in its top bit (0x80 for black) and the length in its low
    // seven bits, and runs carry on across row ends. For 200 black pixels, FF is 127 black and C9
    // is 0x80 + 73, giving 127 + 73 = 200. For 300 black pixels, FF FF AE gives 127 + 127 + 46.
    const Case cases[] = {
        {"all white 3x2",
         {QStringLiteral("..."), QStringLiteral("...")},
         QByteArray::fromHex("03000000"
                             "02000000"
                             "06")},
        {"200 black in one row", {QString(200, u'#')}, fileBytes(200, 1, QByteArray::fromHex("FFC9"))},
        {"checkerboard 2x2", {QStringLiteral("#."), QStringLiteral(".#")}, fileBytes(2, 2, QByteArray::fromHex("810281"))},
        {"run across the row end", {QStringLiteral("..##"), QStringLiteral("##..")}, fileBytes(4, 2, QByteArray::fromHex("028402"))},
        {"exactly 127 then 1", {QString(128, u'.')}, fileBytes(128, 1, QByteArray::fromHex("7F01"))},
        {"long runs span rows",
         {QString(100, u'#'), QString(100, u'#'), QString(100, u'#')},
         fileBytes(100, 3, QByteArray::fromHex("FFFFAE"))},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(encode(picture(c.rows)), c.expected);
    }
    // A null picture encodes as a 0 x 0 header with no run bytes.
    EXPECT_EQ(encode(QImage()), fileBytes(0, 0, {}));
}

TEST(MultiMap, DecodesKnownRunBytes)
{
    struct Case
    {
        const char *name;
        QByteArray file;
        QStringList rows;
        qint64 endPosition; // where the stream is left: right after the last run used
    };
    // In the first case, 00 and 80 are white and black runs of length 0, then 86 makes all 6
    // pixels black, so the stream stops at 8 + 3 = 11. In the second, 02 gives two white pixels
    // and 7F asks for 127 where only 4 remain, so decoding ends at 10 and leaves FF FF unread. In
    // the last case, 03 90 01 is 3 white, 16 black and 1 white, making the row of 20.
    const Case cases[] = {
        {"zero-length runs are skipped",
         fileBytes(3, 2, QByteArray::fromHex("008086")),
         {QStringLiteral("###"), QStringLiteral("###")},
         11},
        {"a run longer than the rest ends the picture",
         fileBytes(3, 2, QByteArray::fromHex("027FFFFF")),
         {QStringLiteral("..."), QStringLiteral("...")},
         10},
        {"runs continue into the next row",
         fileBytes(4, 2, QByteArray::fromHex("028402")),
         {QStringLiteral("..##"), QStringLiteral("##..")},
         11},
        {"a full-byte run inside a wide row",
         fileBytes(20, 1,
                   QByteArray::fromHex("0390"
                                       "01")),
         {QStringLiteral("...################.")},
         11},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TMemoryStream stream(c.file);
        const TMultiMap map(stream);
        ASSERT_EQ(map.bitmap().format(), QImage::Format_Mono);
        EXPECT_EQ(rowsOf(map.bitmap()), c.rows);
        // Decoding reads only as many run bytes as the pixels need, so the position shows exactly
        // where the picture's data ended.
        EXPECT_EQ(stream.position(), c.endPosition);
    }
}

TEST(MultiMap, RoundTripsByteForByteAndPixelForPixel)
{
    // 301 is not a multiple of 8, so in a 1-bit picture each row ends partway through a byte, and
    // 37 rows give many runs that cross row ends.
    const QImage original = pattern(301, 37);
    const QByteArray bytes = encode(original);
    TMemoryStream in(bytes);
    const TMultiMap map(in);
    EXPECT_EQ(rowsOf(map.bitmap()), rowsOf(original));
    // Encoding the decoded picture must give the same bytes, so the encoder and decoder split long
    // runs the same way.
    EXPECT_EQ(encode(map.bitmap()), bytes);
    // Runs never exceed 127 pixels and zero-length runs are never written.
    for (qsizetype i = 8; i < bytes.size(); ++i)
        ASSERT_NE(bytes[i] & 0x7F, 0) << "at offset " << i;

    // Saving to disk must write exactly the encoded bytes, and loading that file must give back
    // the original pixels.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Multimap.rle"));
    map.saveToFile(path);
    EXPECT_EQ(readAll(path), bytes);
    EXPECT_EQ(rowsOf(TMultiMap::loadFromFile(path).bitmap()), rowsOf(original));
}

TEST(MultiMap, AnyPictureFormatCountsEveryNotPureWhitePixelAsSet)
{
    const QImage reference = pattern(45, 9);
    const QByteArray expected = encode(reference);

    // The same picture in other formats, and with the two colour-table
    // entries swapped, as a 1-bit BMP reads back.
    QImage swapped = reference.convertToFormat(QImage::Format_Mono);
    // invertPixels flips every index, and the new table maps index 0 to black and 1 to white. The
    // picture looks the same while every stored bit is the opposite, so the encoder must judge by
    // colour, not by index.
    swapped.invertPixels();
    swapped.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
    const std::pair<const char *, QImage> variants[] = {
        {"swapped colour table", swapped},
        {"MonoLSB", reference.convertToFormat(QImage::Format_MonoLSB)},
        {"Indexed8", reference.convertToFormat(QImage::Format_Indexed8)},
        {"RGB32", reference.convertToFormat(QImage::Format_RGB32)},
        {"RGB16", reference.convertToFormat(QImage::Format_RGB16)},
        {"ARGB32 premultiplied", reference.convertToFormat(QImage::Format_ARGB32_Premultiplied)},
        {"Grayscale8", reference.convertToFormat(QImage::Format_Grayscale8)},
    };
    for (const auto &[name, image] : variants) {
        SCOPED_TRACE(name);
        EXPECT_EQ(encode(image), expected);
    }

    // A 1-bit BMP written from a decoded picture reads back with the same runs.
    QBuffer bmp;
    bmp.open(QIODevice::ReadWrite);
    // The format and colour table of the picture read back are whatever the BMP reader chooses,
    // yet its runs must still match.
    ASSERT_TRUE(reference.save(&bmp, "BMP"));
    EXPECT_EQ(encode(QImage::fromData(bmp.data(), "BMP")), expected);

    // Colours: only exactly white is clear, whatever the alpha.
    QImage colour(6, 1, QImage::Format_ARGB32);
    const QRgb pixels[] = {qRgb(255, 255, 255),     qRgb(254, 255, 255), qRgb(255, 0, 0),
                           qRgba(255, 255, 255, 0), qRgb(0, 0, 0),       qRgb(255, 255, 254)};
    for (int x = 0; x < 6; ++x)
        colour.setPixel(x, 0, pixels[x]);
    // Pixels 0 and 3 are pure white (pixel 3 with alpha 0) and count as clear. The near-whites,
    // red and black are set, so the runs are 1 white (01), 2 black (82), 1 white (01), 2 black
    // (82).
    EXPECT_EQ(encode(colour), fileBytes(6, 1,
                                        QByteArray::fromHex("0182"
                                                            "0182")));
}

TEST(MultiMap, ReportsProgressOncePerRow)
{
    Recorder recorder;
    const QByteArray bytes = fileBytes(2, 3, QByteArray::fromHex("06"));
    TMemoryStream in(bytes);
    TMultiMap map(in, TMulProgressEvent(&recorder, &Recorder::progress));
    // Reading reports max = height with positions 0 to 3 (one per row, then the end), then (0, 0)
    // to reset. The single byte 06 covers all 2 x 3 pixels.
    EXPECT_EQ(recorder.calls, (Calls{{3, 0}, {3, 1}, {3, 2}, {3, 3}, {0, 0}}));

    recorder.calls.clear();
    TMemoryStream out;
    map.write(out);
    // Writing resets first with (0, 0), reports rows 0 to 2 with no final (3, 3), then resets
    // again. The bytes written equal those that were read.
    EXPECT_EQ(recorder.calls, (Calls{{0, 0}, {3, 0}, {3, 1}, {3, 2}, {0, 0}}));
    EXPECT_EQ(out.bytes(), bytes);
}

TEST(MultiMap, EmptyPicturesNeedNoRunBytes)
{
    // With either size zero there are no pixels, so the run bytes "zz" are never read and the
    // stream stays at 8, just past the header.
    for (const auto &[width, height] : {std::pair{0, 0}, std::pair{5, 0}, std::pair{0, 4}}) {
        SCOPED_TRACE(testing::Message() << width << " x " << height);
        TMemoryStream in(fileBytes(width, height, "zz"));
        const TMultiMap map(in);
        EXPECT_TRUE(map.bitmap().isNull());
        EXPECT_EQ(in.position(), 8);
    }
    EXPECT_TRUE(TMultiMap().bitmap().isNull());
}

TEST(MultiMap, MalformedFilesAreRefusedWithoutAllocatingTheirSize)
{
    struct Case
    {
        const char *name;
        QByteArray file;
        const char *says;
    };
    // 'no size' holds only five bytes, too few for the 8-byte header. For 255 x 1, one run byte
    // covers at most 127 pixels, so the size is refused before any pixel is read; the
    // 0x7FFFFFFF-square case is refused the same way rather than allocated. '7F 7F 00' covers 254
    // pixels, which is two full 100-pixel rows and 54 of the third, hence 'after 2 of 3 rows'.
    const Case cases[] = {
        {"no size", QByteArray::fromHex("0300000002"), "too few"},
        {"negative width", fileBytes(-1, 2, QByteArray::fromHex("06")), "negative"},
        {"negative height", fileBytes(2, -100000, QByteArray::fromHex("06")), "negative"},
        {"size the file cannot hold", fileBytes(0x7FFFFFFF, 0x7FFFFFFF, QByteArray(16, '\x7F')), "needs at least"},
        {"one run byte short of the bound", fileBytes(255, 1, QByteArray::fromHex("7F")), "needs at least"},
        {"runs end early", fileBytes(100, 3, QByteArray::fromHex("7F7F00")), "after 2 of 3 rows"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Recorder recorder;
        TMemoryStream in(c.file);
        const QString message = errorOf([&] { TMultiMap map(in, TMulProgressEvent(&recorder, &Recorder::progress)); });
        EXPECT_TRUE(message.contains(QString::fromLatin1(c.says))) << message.toStdString();
        // The message must begin with the stream's name, which the test expects to be 'memory:'
        // for a memory stream.
        EXPECT_TRUE(message.startsWith(QStringLiteral("memory:"))) << message.toStdString();
        // A progress bar that was started is put back.
        if (!recorder.calls.empty()) {
            EXPECT_EQ(recorder.calls.back(), std::make_pair(0, 0));
        }
    }

    QTemporaryDir dir;
    // Loading a file that does not exist raises an EMulError whose message names the path.
    EXPECT_TRUE(errorOf([&] { TMultiMap::loadFromFile(dir.filePath(QStringLiteral("none.rle"))); }).contains(QStringLiteral("none.rle")));
}

TEST(MultiMap, FailedSaveLeavesNothingBehind)
{
    QTemporaryDir dir;
    TMultiMap map;
    map.setBitmap(pattern(10, 10));
    // The folder 'missing' does not exist, so the save must raise an error.
    EXPECT_FALSE(errorOf([&] { map.saveToFile(dir.filePath(QStringLiteral("missing/Multimap.rle"))); }).isEmpty());

    // The target is a directory: nothing may be replaced or left beside it.
    const QString target = dir.filePath(QStringLiteral("Multimap.rle"));
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("Multimap.rle")));
    EXPECT_FALSE(errorOf([&] { map.saveToFile(target); }).isEmpty());
    // Only the directory itself may remain, with no temporary or partial file beside it.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{QStringLiteral("Multimap.rle")});
}
