// Colour conversion and hue application.
#include "UGraphicHelper.h"
#include "UHue.h"
#include "UMulError.h"

#include <gtest/gtest.h>

// Color15ToRGB moves each 5-bit channel up by three bits and leaves the low three bits zero, so
// 0x1F becomes 0xF8. Red (bits 10-14) lands in the lowest byte and blue (bits 0-4) in the third.
// Bit 15 is ignored: 0x8000 gives 0, and 0xFC00 gives the same as 0x7C00. For 0x0421 each channel
// is 1, so each byte is 8.
TEST(GraphicHelper, Color15ToRGB)
{
    struct Case
    {
        quint16 in;
        quint32 out;
    };
    const Case cases[] = {
        {0x7FFF, 0x00F8F8F8}, {0x7C00, 0x000000F8}, {0x03E0, 0x0000F800}, {0x001F, 0x00F80000},
        {0x8000, 0},          {0xFC00, 0x000000F8}, {0x0421, 0x00080808},
    };
    for (const Case &c : cases) {
        // Tags any failure with the input value, so a failing row of the table can be told apart.
        SCOPED_TRACE(c.in);
        EXPECT_EQ(Color15ToRGB(c.in), c.out);
    }
}

// RGBToColor15 keeps the top five bits of each byte. 0xFF >> 3 is 31, while 0x07 has none of them
// and so gives 0. The top byte is dropped, as 0xFF000000 gives 0 and 0xAB0000F8 gives the same as
// 0x000000F8. Red comes from the lowest byte, as in Color15ToRGB.
TEST(GraphicHelper, RGBToColor15)
{
    struct Case
    {
        quint32 in;
        quint16 out;
    };
    const Case cases[] = {
        {0x00FFFFFF, 0x7FFF}, {0x00070707, 0},      {0x000000FF, 0x7C00}, {0x00FF0000, 0x001F},
        {0xFF000000, 0},      {0xAB0000F8, 0x7C00}, {0x00080808, 0x0421},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(RGBToColor15(c.in), c.out);
    }
}

TEST(GraphicHelper, RoundTripClearsBit15Only)
{
    // Covers all 65536 inputs: going to RGB and back must return the value with only bit 15
    // cleared. ASSERT stops at the first mismatch rather than reporting thousands.
    for (quint32 c = 0; c <= 0xFFFF; ++c)
        ASSERT_EQ(RGBToColor15(Color15ToRGB(quint16(c))), c & 0x7FFF) << c;
}

TEST(GraphicHelper, ApplyHue)
{
    // Every hue colour has bit 15 set and the value i + 100, so a result shows which table index
    // was chosen.
    THue hue;
    for (int i = 0; i < 32; ++i)
        hue.Colors[size_t(i)] = quint16(0x8000 | (i + 100));
    struct Case
    {
        quint16 pixel;
        const THue *hue;
        bool partial;
        quint16 out;
    };
    // Traced: 0x8000 has all channels zero, so it takes index 0. 0x4210 is red = green = blue =
    // 16, a grey, so partial mode still maps it. 0x4211 has blue 17, so partial mode leaves it,
    // while full mode takes index 16 from red (0x4211 >> 10 = 16). 0x7C00 has red 31, the last
    // entry.
    const Case cases[] = {
        {0x1234, nullptr, false, 0x1234},                                            // no hue
        {0x0000, &hue, false, 0x0000},                                               // transparent black stays
        {0x8000, &hue, false, hue.Colors[0]},  {0x4210, &hue, true, hue.Colors[16]}, // grey with partial
        {0x4211, &hue, true, 0x4211},                                                // not grey: unchanged
        {0x4211, &hue, false, hue.Colors[16]},                                       // red channel picks
        {0x7C00, &hue, false, hue.Colors[31]},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.pixel);
        EXPECT_EQ(ApplyHue(c.pixel, c.hue, c.partial), c.out);
    }
}

TEST(GraphicHelper, PixelSourceReadsAnyFormatAsRGB)
{
    // A native 15-bit picture keeps bit 15 in its words; 0xFC00 must still read as plain red 0xF8
    // in the low byte.
    QImage native(2, 1, QImage::Format_RGB555);
    reinterpret_cast<quint16 *>(native.scanLine(0))[0] = 0xFC00;
    reinterpret_cast<quint16 *>(native.scanLine(0))[1] = 0x001F;
    QImage argb(2, 1, QImage::Format_ARGB32);
    argb.setPixel(0, 0, qRgba(255, 0, 0, 255));
    argb.setPixel(1, 0, qRgba(0, 0, 255, 255));
    // The test expects the indexed conversion to hold both pure colours exactly in the palette, so
    // the row read must match the ARGB source.
    QImage indexed = argb.convertToFormat(QImage::Format_Indexed8);

    EXPECT_EQ(GraphicHelper::TPixelSource(native).rgb(0, 0), 0x0000F8u);
    EXPECT_EQ(GraphicHelper::TPixelSource(native).rgb(1, 0), 0xF80000u);
    // 8-bit sources keep their full 0xFF channels, unlike the 15-bit source above, which gives
    // 0xF8. Red is in the low byte in both cases.
    for (const QImage &img : {argb, indexed}) {
        quint32 row[2];
        GraphicHelper::TPixelSource(img).rowRGB(0, row);
        EXPECT_EQ(row[0], 0x0000FFu);
        EXPECT_EQ(row[1], 0xFF0000u);
    }
}

TEST(GraphicHelper, NewGraphicRefusesAbsurdSizes)
{
    // The file name, kind word and entry number only feed the error text: 26 is printed both in
    // decimal and as 0x1A.
    const EntryBytes::TEntryRef x{QStringLiteral("gumpart.mul"), "gump", 26};
    try {
        GraphicHelper::NewGraphic(-1, 5, 0, x);
        ADD_FAILURE() << "no error";
    } catch (const EMulError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("gumpart.mul: gump entry 26 (0x1A): invalid picture size -1 x 5"));
    }
    // A 0x7FFF square is refused as well, although both sides are positive.
    EXPECT_THROW(GraphicHelper::NewGraphic(0x7FFF, 0x7FFF, 0, x), EMulError);
    const QImage img = GraphicHelper::NewGraphic(3, 2, 0x1234, x);
    EXPECT_EQ(img.format(), QImage::Format_RGB555);
    // A valid picture is RGB555 and filled with the given word; pixel (2, 1) is the last one of a
    // 3 x 2 picture.
    EXPECT_EQ(reinterpret_cast<const quint16 *>(img.constScanLine(1))[2], 0x1234);
    // A zero side is no error: it gives a null image.
    EXPECT_TRUE(GraphicHelper::NewGraphic(0, 7, 0, x).isNull());
}
