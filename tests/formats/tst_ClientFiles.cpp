// Animation data records and their file, sound entries, and WAV files of sounds.
#include "TestFiles.h"
#include "UAnimData.h"
#include "UMulError.h"
#include "USound.h"
#include "UStream.h"
#include "UWave.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

using namespace TestFiles;

namespace {

// Record n: frames 0..(n % 5), unknown n, intervals n + 1 and n + 2; slots
// past the frames hold 0x55 so that a store must decide what to do with them.
QByteArray animRecord(int n)
{
    // Start with 64 frame slots all set to 0x55.
    QByteArray out(64, char(0x55));
    // Gives between 1 and 5 used frames, e.g. n = 13 gives 4.
    const int count = n % 5 + 1;
    for (int i = 0; i < count; ++i)
        out[i] = char(i);
    // Appending unknown, count and the two intervals makes each record 64 + 4 = 68 bytes.
    out += char(n) + QByteArray(1, char(count)) + char(n + 1) + char(n + 2);
    return out;
}

// Each group is a 4-byte header 0xC0DE0000 + g followed by 8 records, 4 + 8 * 68 = 548 bytes.
QByteArray animFile(int groups)
{
    QByteArray out;
    for (int g = 0; g < groups; ++g) {
        out += le32(qint32(0xC0DE0000u + quint32(g)));
        for (int s = 0; s < 8; ++s)
            out += animRecord(g * 8 + s);
    }
    return out;
}

// Packs each sample as a little-endian 16-bit value.
QByteArray samples(std::initializer_list<qint16> values)
{
    QByteArray out;
    for (qint16 v : values)
        out += le16(quint16(v));
    return out;
}

// A WAV header with the given format fields and data bytes.
QByteArray wave(quint16 tag, quint16 channels, quint32 rate, quint16 bits, const QByteArray &data, const QByteArray &extraChunk = {})
{
    // Block align is channels * bits / 8, and the byte rate is rate * align. For 16-bit mono at
    // 22050 Hz these are 2 and 44100.
    const quint16 align = quint16(channels * bits / 8);
    QByteArray fmt = le16(tag) + le16(channels) + le32(qint32(rate)) + le32(qint32(rate * align)) + le16(align) + le16(bits);
    // The fmt chunk size is always written as 16, and any extra chunk sits between fmt and data.
    QByteArray body = "WAVE" + QByteArray("fmt ") + le32(16) + fmt + extraChunk + "data" + le32(qint32(data.size())) + data;
    // An odd data chunk gets a NUL pad byte, counted in the RIFF size but not in the data size.
    if (data.size() % 2)
        body += '\0';
    return "RIFF" + le32(qint32(body.size())) + body;
}

} // namespace

TEST(AnimData, RecordsReadFromTheirGroupAndStoresChangeExactlyTheir68Bytes)
{
    const QByteArray original = animFile(3); // longer than one group: any whole number of them works
    TMemoryStream file(original);
    TAnimDataProvider p(&file, false);
    // Three groups of 8 records each.
    ASSERT_EQ(p.RecordCount(), 24);
    EXPECT_EQ(p.GroupHeader(2), 0xC0DE0002u);
    // Record 9 is slot 1 of group 1: 548 for group 0, plus 4 for its header, plus 68 for slot 0
    // gives 620.
    EXPECT_EQ(p.CalculateOffset(9), 548 + 4 + 68);

    std::unique_ptr<TAnimData> read(p.Record(13));
    // Record 13 uses 13 % 5 + 1 = 4 frames, 0..3. The 0x55 fill in later slots is not reported.
    // Unknown is 13 and the intervals are 14 and 15.
    EXPECT_EQ(read->UsedFrames(), (QList<int>{0, 1, 2, 3}));
    EXPECT_EQ(read->Unknown, 13);
    EXPECT_EQ(read->FrameInterval, 14);
    EXPECT_EQ(read->StartInterval, 15);

    // Through the block's events, as a window stores it.
    for (int id : {0, 7, 8, 23}) {
        SCOPED_TRACE(id);
        const QByteArray before = file.bytes();
        // The block returned by GetBlock writes itself back through the provider when Changed and
        // then Finished fire.
        TMulBlock *block = p.GetBlock(id);
        auto *record = static_cast<TAnimData *>(block);
        record->SetFrames({-128, 127, 0});
        record->FrameInterval = 200;
        block->Changed();
        block->Finished();

        const qint64 at = p.CalculateOffset(id);
        QByteArray expected = before;
        // Expected record: frames -128, 127, 0 as 80 7f 00, the 61 unused slots zeroed (not left
        // as 0x55), Unknown kept as id, count 3, FrameInterval 200, and StartInterval unchanged at
        // id + 2.
        QByteArray stored = QByteArray::fromHex("807f00") + QByteArray(61, '\0') + char(id) + char(3) + char(200) + char(id + 2);
        expected.replace(at, 68, stored);
        // Comparing the whole file proves that group headers and neighbouring records are
        // unchanged.
        EXPECT_EQ(file.bytes(), expected); // headers and neighbours untouched
        std::unique_ptr<TAnimData> back(p.Record(id));
        EXPECT_EQ(back->UsedFrames(), (QList<int>{-128, 127, 0}));
        EXPECT_EQ(back->FrameCount, 3);
    }
}

TEST(AnimData, DamagedFilesAndRecordsPastTheEndAreRefusedWithNothingChanged)
{
    QTemporaryDir dir;
    const QString cut = dir.filePath("animdata.mul");
    // The cut leaves group 0 whole and group 1 with its header and 96 of its 544 record bytes.
    // Loading must fail and name both the path and group 1.
    writeAll(cut, animFile(2).left(548 + 100));
    try {
        TAnimDataProvider p(cut, false);
        FAIL() << "a file cut inside a group loaded";
    } catch (const EMulError &e) {
        EXPECT_TRUE(e.message().contains(cut)) << e.message().toStdString();
        EXPECT_TRUE(e.message().contains(QStringLiteral("group 1"))) << e.message().toStdString();
    }
    // A refused load leaves the file on disk untouched.
    EXPECT_EQ(readAll(cut), animFile(2).left(548 + 100));

    const QString whole = dir.filePath("whole.mul");
    writeAll(whole, animFile(1));
    {
        TAnimDataProvider p(whole, false);
        TAnimData record;
        record.SetFrames({1, 2});
        // Id 8 is one past the file's 8 records, and 100 and -1 are out of range too. Each write
        // is refused before anything reaches the file.
        for (int id : {8, 100, -1})
            EXPECT_THROW(p.SetBlock(id, &record), EMulError) << id;
        EXPECT_THROW(p.GetBlock(8), EMulError);
        EXPECT_EQ(p.RecordCount(), 8);
    }
    EXPECT_EQ(readAll(whole), animFile(1));

    TAnimData tooMany;
    // 65 frames exceed the 64 slots, and 128 does not fit a signed byte. Failed SetFrames calls
    // leave FrameCount at 0.
    EXPECT_THROW(tooMany.SetFrames(QList<int>(65, 0)), EMulError);
    EXPECT_THROW(tooMany.SetFrames({128}), EMulError);
    EXPECT_EQ(tooMany.FrameCount, 0);
}

TEST(Sound, EntriesSplitIntoNameAndSamplesAndStoreThroughTheIndex)
{
    // The name field is 32 NUL-padded bytes.
    QByteArray name = QByteArray("dog1.wav").leftJustified(32, '\0');
    name[20] = 'Z'; // bytes after the NUL are kept as stored
    const QByteArray entry0 = name + samples({1, -1, 32767});
    const QByteArray shortEntry("abc", 3);
    QByteArray data = entry0 + shortEntry;
    // Entry 0 is at offset 0 with 38 bytes and Extra 7. Entry 1 has Lookup -1 and is unused. Entry
    // 2 has 3 bytes, too short for the 32-byte name.
    QByteArray index = indexRecord(0, qint32(entry0.size()), 7) + indexRecord(-1, 0, 0) + indexRecord(qint32(entry0.size()), 3, 0);
    TMemoryStream dataStream(data), indexStream(index);
    TSoundProvider p(&dataStream, false, &indexStream);

    std::unique_ptr<TMulBlock> block(p.GetBlock(0));
    block->ClearEvents();
    auto *sound = static_cast<TSound *>(block.get());
    EXPECT_EQ(sound->NameText(), QStringLiteral("dog1.wav"));
    // 38 - 32 = 6 bytes of samples make 3 samples.
    EXPECT_EQ(sound->SampleCount(), 3);
    EXPECT_EQ(sound->Samples, samples({1, -1, 32767}));
    TMemoryStream written;
    sound->Write(written);
    // Write reproduces the entry byte for byte, including the stray Z.
    EXPECT_EQ(written.bytes(), entry0);

    std::unique_ptr<TMulBlock> unused(p.GetBlock(1));
    unused->ClearEvents();
    EXPECT_TRUE(static_cast<TSound *>(unused.get())->IsEmpty());
    EXPECT_EQ(unused->GetSize(), 0);

    try {
        // The delete releases the block in case GetBlock returns one.
        delete p.GetBlock(2);
        FAIL() << "an entry shorter than its header read";
    } catch (const EMulError &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("sound 2"))) << e.message().toStdString();
        EXPECT_TRUE(e.message().contains(QStringLiteral("32-byte"))) << e.message().toStdString();
    }

    // A shorter sound stays in place and keeps the record's Extra.
    sound->SetNameText(QStringLiteral("cat.wav"));
    sound->SetSamples(samples({5}));
    // The new entry is 32 + 2 = 34 bytes. It is stored at offset 0, and the index becomes (0, 34,
    // 7), keeping Extra.
    p.SetBlock(0, sound);
    EXPECT_EQ(dataStream.bytes().left(34), QByteArray("cat.wav").leftJustified(32, '\0') + samples({5}));
    EXPECT_EQ(indexStream.bytes().left(12), indexRecord(0, 34, 7));

    // Names longer than 32 characters, or with characters outside Latin-1 such as the euro sign,
    // are refused.
    EXPECT_THROW(sound->SetNameText(QString(33, u'a')), EMulError);
    EXPECT_THROW(sound->SetNameText(QStringLiteral("\u20ac")), EMulError);
}

TEST(Wave, WritesTheClientsFormatAndReadsItBackUnchanged)
{
    // Inputs cover ordinary samples, an odd 3-byte buffer and empty data.
    for (const QByteArray &pcm : {samples({0, 1, -1, 32767, -32768}), QByteArray("\x01\x02\x03", 3), QByteArray()}) {
        const QByteArray file = Wave::Write(pcm);
        // The header must describe 16-bit mono PCM at 22050 Hz.
        EXPECT_EQ(file.left(44), wave(1, 1, 22050, 16, pcm).left(44));
        // 44 header bytes, plus the data, plus one pad byte when the size is odd.
        EXPECT_EQ(file.size(), 44 + pcm.size() + pcm.size() % 2); // an odd chunk is padded
        EXPECT_EQ(Wave::Read(file, QStringLiteral("x.wav")), pcm);
    }
}

TEST(Wave, ConvertsEightBitAndStereoAndSkipsOtherChunks)
{
    struct Case
    {
        const char *what;
        QByteArray file;
        QByteArray expected;
    };
    // LIST claims 3 bytes and is followed by its pad byte, so the reader must skip 4 bytes to
    // reach data.
    const QByteArray list = "LIST" + le32(3) + "abc" + QByteArray(1, '\0'); // odd chunk with its pad byte
    // 8-bit bytes become (b - 128) * 256: 00 gives -32768, 80 gives 0, ff gives 32512, 7f gives
    // -256. Stereo frames are averaged rounding down, so -1 and -2 give -2, and 00/ff give (-32768
    // + 32512) / 2 = -128. 32767 with 32767 stays at 32767. A partial last frame is dropped: 2 and
    // 4 give 3, and the lone 6 goes.
    const Case cases[] = {
        {"8-bit mono", wave(1, 1, 22050, 8, QByteArray::fromHex("0080ff7f")), samples({-32768, 0, 32512, -256})},
        {"16-bit stereo", wave(1, 2, 22050, 16, samples({100, 300, -1, -2, 32767, 32767})), samples({200, -2, 32767})},
        {"8-bit stereo", wave(1, 2, 22050, 8, QByteArray::fromHex("00ff8081")), samples({-128, 128})},
        {"chunk before data", wave(1, 1, 22050, 16, samples({9}), list), samples({9})},
        {"partial last frame", wave(1, 2, 22050, 16, samples({2, 4, 6})), samples({3})},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Wave::Read(c.file, QStringLiteral("in.wav")), c.expected) << c.what;
}

TEST(Wave, RefusesOtherFormatsNamingTheFileAndTheProblem)
{
    struct Case
    {
        const char *what;
        QByteArray file;
        const char *mentions;
    };
    QByteArray cutData = wave(1, 1, 22050, 16, samples({1, 2, 3}));
    cutData.chop(2);
    QByteArray shortFmt = wave(1, 1, 22050, 16, samples({1}));
    // Offset 16 (RIFF, size, WAVE, "fmt ") is the fmt chunk size, set to 12, below the 16 bytes of
    // format fields.
    shortFmt.replace(16, 4, le32(12));
    // Only 16- or 8-bit PCM at 22050 Hz with one or two channels is accepted. left(36) ends right
    // after the fmt chunk (12 + 8 + 16), so no data chunk remains.
    const Case cases[] = {
        {"44.1 kHz", wave(1, 1, 44100, 16, samples({1})), "44100 Hz"},
        {"11 kHz", wave(1, 2, 11025, 8, "ab"), "11025 Hz"},
        {"float", wave(3, 1, 22050, 32, samples({1, 2})), "PCM"},
        {"24-bit", wave(1, 1, 22050, 24, "abc"), "24-bit"},
        {"six channels", wave(1, 6, 22050, 16, QByteArray(12, '\0')), "6 channels"},
        {"not RIFF", QByteArray("RIFX") + QByteArray(40, '\0'), "not a WAV"},
        {"empty", QByteArray(), "not a WAV"},
        {"cut data", cutData, "cut short"},
        {"short format chunk", shortFmt, "format chunk"},
        {"no data", wave(1, 1, 22050, 16, {}).left(36), "no data chunk"},
    };
    for (const Case &c : cases) {
        try {
            Wave::Read(c.file, QStringLiteral("/tmp/in.wav"));
            ADD_FAILURE() << c.what << " was read";
        } catch (const EMulError &e) {
            // Every error message starts with the path and ": ".
            EXPECT_TRUE(e.message().startsWith(QStringLiteral("/tmp/in.wav: "))) << c.what;
            EXPECT_TRUE(e.message().contains(QLatin1String(c.mentions))) << c.what << ": " << e.message().toStdString();
        }
    }
}
