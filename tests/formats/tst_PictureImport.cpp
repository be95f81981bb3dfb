// Reading imported picture files: BMPs whose pixel data is cut short are refused.
#include "TestFiles.h"
#include "UMulError.h"
#include "UPictureImport.h"

#include <QBuffer>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace TestFiles;

namespace {

// Encodes the image into memory in the given format. A failed save is reported as a test failure,
// not thrown.
QByteArray saved(const QImage &image, const char *format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(image.save(&buffer, format));
    return bytes;
}

// The gradient is drawn in RGB32. The requested format only applies in the final conversion, which
// reduces colours for the indexed and mono cases.
QImage filled(int w, int h, QImage::Format format)
{
    QImage img(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.setPixel(x, y, qRgb(x * 20, y * 30, 200));
    return img.convertToFormat(format);
}

// A 32-bit BMP with a BITMAPINFOHEADER; `height` negative stores the rows top-down.
QByteArray bmp32(int width, int height)
{
    const int rows = std::abs(height);
    QByteArray pixels(width * rows * 4, '\x40');
    QByteArray out = "BM" + le32(qint32(54 + pixels.size())) + le32(0) + le32(54);
    out += le32(40) + le32(width) + le32(height) + le16(1) + le16(32) + le32(0) + le32(qint32(pixels.size())) + le32(0) + le32(0) +
           le32(0) + le32(0);
    return out + pixels;
}

// An 8-bit run-length BMP of 4 x 2 pixels: its header states the size of the runs.
QByteArray bmpRle8()
{
    const QByteArray runs = QByteArray::fromHex("0401"
                                                "0000"
                                                "0402"
                                                "0001");
    const QByteArray palette = QByteArray::fromHex("000000ff"
                                                   "ff000000"
                                                   "00ff0000");
    // The three 4-byte palette entries follow the 54 header bytes, so the runs start at byte 66.
    const int offset = 54 + int(palette.size());
    QByteArray out = "BM" + le32(qint32(offset + runs.size())) + le32(0) + le32(offset);
    // Info header fields: width 4, height 2, one plane, 8 bits per pixel, compression 1, image
    // size equal to the run bytes, and three colours used.
    out += le32(40) + le32(4) + le32(2) + le16(1) + le16(8) + le32(1) + le32(qint32(runs.size())) + le32(0) + le32(0) + le32(3) + le32(0);
    return out + palette + runs;
}

} // namespace

// Every complete BMP must load. The same bytes with the last one dropped must throw EMulError
// whose message names the path and contains "shorter".
TEST(PictureImport, ABmpCutShortIsRefusedNamingTheFile)
{
    struct Case
    {
        const char *name;
        QByteArray whole;
    };
    const Case cases[] = {
        {"24-bit, rows padded", saved(filled(5, 3, QImage::Format_RGB888), "BMP")},
        {"8-bit with a palette", saved(filled(7, 4, QImage::Format_Indexed8), "BMP")},
        {"1-bit", saved(filled(9, 2, QImage::Format_Mono), "BMP")},
        {"32-bit bottom-up", bmp32(3, 2)},
        {"32-bit top-down", bmp32(3, -2)},
        {"run-length", bmpRle8()},
    };
    // Holds the files written below; the directory is removed when it goes out of scope.
    QTemporaryDir dir;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A .png name on BMP bytes is checked too: Qt reads the content.
        for (const char *name : {"picture.bmp", "picture.png"}) {
            SCOPED_TRACE(name);
            const QString path = dir.filePath(QString::fromLatin1(name));
            writeAll(path, c.whole);
            EXPECT_FALSE(PictureImport::ReadPicture(path).isNull());
            // Rewrites the file one byte short of its full length.
            writeAll(path, c.whole.left(c.whole.size() - 1));
            try {
                PictureImport::ReadPicture(path);
                ADD_FAILURE() << "a cut BMP was read";
            } catch (const EMulError &e) {
                EXPECT_TRUE(e.message().contains(path)) << e.message().toStdString();
                EXPECT_TRUE(e.message().contains(QStringLiteral("shorter"))) << e.message().toStdString();
            }
        }
    }
    // Other formats and unreadable files pass through Qt's own verdict.
    const QString png = dir.filePath(QStringLiteral("p.png"));
    writeAll(png, saved(filled(4, 4, QImage::Format_RGB32), "PNG"));
    EXPECT_EQ(PictureImport::ReadPicture(png).size(), QSize(4, 4));
    // Text that no image reader accepts must also throw EMulError, as must a path with no file.
    writeAll(png, "not a picture");
    EXPECT_THROW(PictureImport::ReadPicture(png), EMulError);
    EXPECT_THROW(PictureImport::ReadPicture(dir.filePath(QStringLiteral("missing.bmp"))), EMulError);
    // A buffer holding only the two signature bytes yields no shortfall message.
    EXPECT_TRUE(PictureImport::BmpShortfall(QByteArray("BM"), 2).isEmpty());
}
