// tessarine-cli hue set/copy, animdata and sound, run as a user runs them.
#include "CliRunner.h"
#include "TestFiles.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtEndian>
#include <gtest/gtest.h>

using namespace TestFiles;

namespace {

// Each sample is written as 16-bit little-endian.
QByteArray samples(std::initializer_list<qint16> values)
{
    QByteArray out;
    for (qint16 v : values)
        out += le16(quint16(v));
    return out;
}

// Builds a minimal PCM WAVE: a 16-byte fmt chunk with format 1, then a data chunk. Mono 16-bit
// gives align 2, and at 22050 Hz a byte rate of 44100.
QByteArray waveFile(quint16 channels, quint32 rate, quint16 bits, const QByteArray &data)
{
    const quint16 align = quint16(channels * bits / 8);
    const QByteArray body = "WAVEfmt " + le32(16) + le16(1) + le16(channels) + le32(qint32(rate)) + le32(qint32(rate * align)) +
                            le16(align) + le16(bits) + "data" + le32(qint32(data.size())) + data;
    return "RIFF" + le32(qint32(body.size())) + body;
}

// Two hue groups, two animation data groups and three sound entries
// (0 used, 1 unused, 2 used); the files carry no letter-case rule.
struct CliClientFiles : ::testing::Test
{
    QTemporaryDir dir;
    // These copies of the bytes written in SetUp let tests build the expected file contents.
    QByteArray hues, anim, soundData, soundIndex;
    void SetUp() override
    {
        // Each hue group is a 4-byte header plus 8 records of 88 bytes: 32 colours (64 bytes), two
        // 16-bit values and a 20-byte name. A group is therefore 708 bytes. Colour c of hue h is
        // h<<5|c, so every colour word is distinct.
        for (int g = 0; g < 2; ++g) {
            hues += le32(0x11110000 + g);
            for (int s = 0; s < 8; ++s) {
                for (int c = 0; c < 32; ++c)
                    hues += le16(quint16((g * 8 + s) << 5 | c));
                // The name is "hue", a NUL, "tail" and the hue number, padded to 20 bytes. Edits
                // that leave the name alone must keep these bytes after the NUL.
                hues += le16(quint16(100 + s)) + le16(quint16(200 + s)) +
                        QByteArray("hue\0tail", 8).append(QByteArray::number(g * 8 + s)).leftJustified(20, '\0');
            }
        }
        writeAll(file("Hues.mul"), hues);

        for (int g = 0; g < 2; ++g) {
            // Each animation group is a 4-byte header plus 8 records of 68 bytes, so a group is
            // 548 bytes. A record holds 64 frame bytes (0 to 5, then 0x7F), then unknown 9, frame
            // count 6, interval g*8+s and start interval 1.
            anim += le32(0x22220000 + g);
            for (int s = 0; s < 8; ++s) {
                QByteArray record(64, char(0x7F));
                for (int i = 0; i < 6; ++i)
                    record[i] = char(i);
                anim += record + char(9) + char(6) + char(g * 8 + s) + char(1);
            }
        }
        writeAll(file("AnimData.mul"), anim);

        const QByteArray e0 = QByteArray("dog1.wav").leftJustified(32, '\0') + samples({0, 1000, -1000, 32767, -32768});
        const QByteArray e2 = QByteArray("bird.wav").leftJustified(32, '\0') + samples({7});
        soundData = e0 + e2;
        // Entry 1 has lookup -1 and so is unused. Entry 2 follows entry 0 (32+10 = 42 bytes) and
        // carries extra 5.
        soundIndex = indexRecord(0, qint32(e0.size()), 0) + indexRecord(-1, 0, 0) + indexRecord(qint32(e0.size()), qint32(e2.size()), 5);
        writeAll(file("sound.mul"), soundData);
        writeAll(file("soundidx.mul"), soundIndex);
    }
    QString file(const char *name) const { return dir.filePath(QString::fromLatin1(name)); }
    CliResult run(QStringList args) const { return runCli(QStringList{QStringLiteral("--client"), dir.path()} + args); }
    // Entry ID of sound.mul as stored.
    QByteArray soundEntry(int id) const
    {
        const QByteArray index = readAll(file("soundidx.mul")), data = readAll(file("sound.mul"));
        // An index record is 12 bytes: lookup, size, then extra at offset 8.
        const qint32 lookup = qFromLittleEndian<qint32>(index.constData() + id * 12);
        const qint32 size = qFromLittleEndian<qint32>(index.constData() + id * 12 + 4);
        return data.mid(lookup, size);
    }
};

QStringList args(const char *text)
{
    // The text is split on single spaces with nothing dropped. Values containing spaces, or empty
    // values, are appended separately.
    return QString::fromLatin1(text).split(u' ');
}

// Gives 32 consecutive numbers, comma-separated, as --colors takes.
QString colorList(int first)
{
    QStringList out;
    for (int i = 0; i < 32; ++i)
        out << QString::number(first + i);
    return out.join(u',');
}

} // namespace

TEST_F(CliClientFiles, HueSetAndCopyChangeExactlyTheHuesEightyEightBytes)
{
    // Hue 9: group 1, slot 1.
    const qsizetype at = 708 + 4 + 88;
    // Hue 9 is group 1, slot 1: 708 (group 0) + 4 (header) + 88 (slot 0) = 800.
    CliResult r = run(args("hue set 9 --info2 0x1234 --name Crimson --colors") << colorList(0x8000));
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QJsonObject printed = r.json().object();
    EXPECT_EQ(printed[QStringLiteral("name")].toString(), QStringLiteral("Crimson"));
    EXPECT_EQ(printed[QStringLiteral("colors")].toArray().at(31).toInt(), 0x8000 + 31); // bit 15 kept as given
    QByteArray expected = hues;
    QByteArray record;
    for (int i = 0; i < 32; ++i)
        record += le16(quint16(0x8000 + i));
    // info1 keeps 100+1 = 101. The new name is NUL-padded over all 20 bytes, so the old tail is
    // cleared.
    record += le16(101) + le16(0x1234) + QByteArray("Crimson").leftJustified(20, '\0');
    expected.replace(at, 88, record);
    EXPECT_EQ(readAll(file("Hues.mul")), expected);

    // Fields not given keep their bytes, the name's tail after its NUL included.
    r = run(args("hue set 2 --info1 7"));
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    // Hue 2 is in group 0: 4 + 2*88 = 180, plus 64 colour bytes, puts info1 at 244. Only those 2
    // bytes change.
    expected.replace(4 + 2 * 88 + 64, 2, le16(7));
    EXPECT_EQ(readAll(file("Hues.mul")), expected);

    r = run(args("hue copy 9 15"));
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    // Hue 15 is group 1, slot 7. It receives hue 9's whole 88-byte record, including the name.
    expected.replace(708 + 4 + 7 * 88, 88, record);
    EXPECT_EQ(readAll(file("Hues.mul")), expected);

    struct Case
    {
        QStringList a;
        int status;
    };
    // Argument errors give status 1 and file-level refusals give status 2. Sixteen hues exist, so
    // 16 is the first past the end. Every failure must leave Hues.mul untouched.
    const Case failures[] = {
        {args("hue set 16 --info1 1"), 2}, // past the file: hue edits never grow it
        {args("hue copy 0 16"), 2},
        {args("hue set 0 --colors 1,2,3"), 1},               // not 32 colours
        {args("hue set 0 --info1 0x10000"), 1},              // does not fit
        {args("hue set 0 --name ABCDEFGHIJKLMNOPQRSTU"), 1}, // 21 bytes
        {args("--readonly hue set 0 --info1 1"), 2},
    };
    for (const Case &c : failures) {
        r = run(c.a);
        EXPECT_EQ(r.exitCode, c.status) << c.a.join(u' ').toStdString();
        EXPECT_TRUE(r.err.startsWith("tessarine-cli: ")) << c.a.join(u' ').toStdString();
        EXPECT_EQ(readAll(file("Hues.mul")), expected) << c.a.join(u' ').toStdString();
    }
}

TEST_F(CliClientFiles, AnimDataGetAndSetKeepTheGroupHeaderAndCountTheFrames)
{
    CliResult r = run(args("animdata get 10"));
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    // Record 10 is group 1, slot 2, so its interval is 1*8+2 = 10. Only the first frame_count (6)
    // frames are listed.
    EXPECT_EQ(r.out, QByteArray("{\"id\":10,\"frames\":[0,1,2,3,4,5],\"unknown\":9,\"frame_count\":6,\"frame_interval\":10,"
                                "\"start_interval\":1}\n"));

    // The "--" keeps -3 from being read as an option. Frames are stored as signed bytes (-3
    // becomes 0xfd), and the other 61 frame bytes become zero. Unknown 9 and interval 10 are kept.
    r = run(args("animdata set 10 --frames -- -3,0,127 --start-interval 4"));
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.json().object()[QStringLiteral("frame_count")].toInt(), 3);
    QByteArray expected = anim;
    const QByteArray record = QByteArray::fromHex("fd007f") + QByteArray(61, '\0') + char(9) + char(3) + char(10) + char(4);
    // Record 10 starts at 548 + 4 + 2*68 = 688.
    expected.replace(548 + 4 + 2 * 68, 68, record);
    EXPECT_EQ(readAll(file("AnimData.mul")), expected);

    r = run(args("animdata set 10 --frames"));
    EXPECT_EQ(r.exitCode, 1); // a value is needed, even an empty one
    // An empty value clears every frame byte and sets the count to 0. Only 66 bytes change, so
    // interval and start interval stay.
    r = run(QStringList{QStringLiteral("animdata"), QStringLiteral("set"), QStringLiteral("10"), QStringLiteral("--frames"), QString()});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    expected.replace(548 + 4 + 2 * 68, 66, QByteArray(64, '\0') + char(9) + char(0));
    EXPECT_EQ(readAll(file("AnimData.mul")), expected);

    QStringList many;
    for (int i = 0; i < 65; ++i)
        many << QStringLiteral("1");
    struct Case
    {
        QStringList a;
        int status;
        const char *mentions;
    };
    // 128 does not fit a signed byte, 65 frames exceed the 64 slots, and 256 does not fit a byte.
    const Case failures[] = {
        {args("animdata set 16 --frame-interval 1"), 2, "16"}, // past the end of the file
        {args("animdata get 16"), 2, "AnimData.mul"},
        {args("animdata set 0 --frames 0,128"), 1, "128"},
        {args("animdata set 0 --frames") << many.join(u','), 1, "64"},
        {args("animdata set 0 --frame-interval 256"), 1, "256"},
    };
    for (const Case &c : failures) {
        r = run(c.a);
        EXPECT_EQ(r.exitCode, c.status) << c.a.join(u' ').toStdString();
        EXPECT_TRUE(r.err.contains(c.mentions)) << r.err.toStdString();
        EXPECT_EQ(readAll(file("AnimData.mul")), expected) << c.a.join(u' ').toStdString();
    }

    // An optional file the client lacks: named in the message.
    QFile::remove(file("AnimData.mul"));
    r = run(args("animdata get 0"));
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_TRUE(r.err.contains("animdata.mul")) << r.err.toStdString();
}

TEST_F(CliClientFiles, SoundsExportAsWaveAndImportBackByteForByte)
{
    CliResult r = run(args("sound list"));
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    // Unused entry 1 is left out. The sample count is the bytes after the 32-byte name divided by
    // 2: 10 bytes give 5.
    EXPECT_EQ(r.out, QByteArray("[{\"id\":0,\"name\":\"dog1.wav\",\"samples\":5},{\"id\":2,\"name\":\"bird.wav\",\"samples\":1}]\n"));

    r = run(args("sound export 0") << file("dog1.wav"));
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    // The export is mono, 16-bit, 22050 Hz, with the stored samples as data and without the name
    // header.
    EXPECT_EQ(readAll(file("dog1.wav")), waveFile(1, 22050, 16, samples({0, 1000, -1000, 32767, -32768})));

    // Into an unused entry, named after the file.
    r = run(args("sound import 1") << file("dog1.wav"));
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    // Matching entry 0 shows the file name dog1.wav became the 32-byte name header.
    EXPECT_EQ(soundEntry(1), soundEntry(0));
    // Over a smaller entry, named as given; Extra kept.
    r = run(args("sound import 2") << file("dog1.wav") << QStringLiteral("--name") << QStringLiteral("dog1.wav"));
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(soundEntry(2), soundEntry(0));
    // Entry 2 grows from 34 to 42 bytes, yet its extra stays 5.
    EXPECT_EQ(readAll(file("soundidx.mul")).mid(2 * 12 + 8, 4), le32(5));

    writeAll(file("stereo.wav"), waveFile(2, 22050, 16, samples({100, 300, -1, -2})));
    r = run(args("sound import 1") << file("stereo.wav"));
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    // Stereo frames are averaged. (100+300)/2 = 200, and (-1-2)/2 gives -2, so halves round down
    // rather than toward zero.
    EXPECT_EQ(soundEntry(1), QByteArray("stereo.wav").leftJustified(32, '\0') + samples({200, -2}));
    writeAll(file("eight.wav"), waveFile(1, 22050, 8, QByteArray::fromHex("0080ff")));
    r = run(args("sound import 1 --name x") << file("eight.wav"));
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    // 8-bit unsigned samples map as (b-128)<<8: 0x00 gives -32768, 0x80 gives 0 and 0xff gives
    // 127*256 = 32512.
    EXPECT_EQ(soundEntry(1), QByteArray("x").leftJustified(32, '\0') + samples({-32768, 0, 32512}));

    // This snapshot lets each failure be checked for leaving both files unchanged.
    const QByteArray data = readAll(file("sound.mul")), index = readAll(file("soundidx.mul"));
    writeAll(file("fast.wav"), waveFile(1, 44100, 16, samples({1, 2})));
    // After WAVE comes only a "junk" chunk, with no fmt or data chunk.
    writeAll(file("broken.wav"), QByteArray("RIFF\x10\0\0\0WAVEjunk", 16));
    struct Case
    {
        QStringList a;
        int status;
        const char *mentions;
    };
    // 44100 Hz is refused, and a 33-character name exceeds the 32-byte header (status 1). The
    // index has only entries 0 to 2, so entry 3 is reported as unused.
    const Case failures[] = {
        {args("sound import 1") << file("fast.wav"), 2, "44100 Hz"},
        {args("sound import 1") << file("broken.wav"), 2, "broken.wav"},
        {args("sound import 1") << file("missing.wav"), 2, "missing.wav"},
        {args("sound import 1 --name") << QString(33, u'n') << file("eight.wav"), 1, "32-byte"},
        {args("sound export 3") << file("none.wav"), 2, "unused"},
    };
    for (const Case &c : failures) {
        r = run(c.a);
        EXPECT_EQ(r.exitCode, c.status) << c.a.join(u' ').toStdString();
        EXPECT_TRUE(r.err.contains(c.mentions)) << r.err.toStdString();
        EXPECT_EQ(readAll(file("sound.mul")), data);
        EXPECT_EQ(readAll(file("soundidx.mul")), index);
    }
    // A failed export creates no output file.
    EXPECT_FALSE(QFile::exists(file("none.wav")));

    // An entry shorter than its name header: a warning naming it, the others listed.
    writeAll(file("soundidx.mul"), index + indexRecord(0, 10, 0));
    r = run(args("sound list"));
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_TRUE(r.err.contains("sound 3")) << r.err.toStdString();
    EXPECT_EQ(r.json().array().size(), 3);
}
