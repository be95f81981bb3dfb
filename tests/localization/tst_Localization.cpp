// Localization files: known bytes, round trips, and the malformed cases.
#include "TestFiles.h"
#include "ULocalization.h"
#include "UMulError.h"
#include "UStream.h"

#include <QDir>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <utility>

using namespace TestFiles;

namespace {

const QByteArray Header = QByteArray::fromHex("020000000100");

// One entry as it is stored: number, flag, signed 16-bit length, text bytes.
QByteArray entryBytes(qint32 number, quint8 flag, const QByteArray &text)
{
    return le32(number) + QByteArray(1, char(flag)) + le16(quint16(text.size())) + text;
}

// Runs `f` and returns the EMulError message it raised; fails when none.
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

} // namespace

TEST(LocalizationFile, DecodesKnownBytesWithoutLookingAtTheHeader)
{
    const QString unicode = QStringLiteral("Gr\u00FC\u00DFe \u2014 \u65E5\u672C\u8A9E \U0001F600");
    const QByteArray file = QByteArray::fromHex("DEADBEEF7777") // any header bytes
                            + QByteArray::fromHex("20A10700"
                                                  "00"
                                                  "0300"
                                                  "616263") +
                            entryBytes(-7, 0xFF, unicode.toUtf8()) + entryBytes(3, 1, QByteArray());
    const TLocalizationFile decoded = decodeLocalization(file, QStringLiteral("Cliloc.enu"));
    EXPECT_TRUE(decoded.warnings.isEmpty()) << decoded.warnings.join(u'\n').toStdString();
    ASSERT_EQ(decoded.entries.size(), 3);
    EXPECT_EQ(decoded.entries[0].Number, 500000);
    EXPECT_EQ(decoded.entries[0].Flag, 0);
    EXPECT_EQ(decoded.entries[0].Text, QStringLiteral("abc"));
    EXPECT_EQ(decoded.entries[1].Number, -7);
    EXPECT_EQ(decoded.entries[1].Flag, 0xFF);
    EXPECT_EQ(decoded.entries[1].Text, unicode);
    EXPECT_EQ(decoded.entries[2].Number, 3);
    EXPECT_EQ(decoded.entries[2].Flag, 1);
    EXPECT_TRUE(decoded.entries[2].Text.isEmpty());

    EXPECT_TRUE(decodeLocalization(Header, QStringLiteral("x")).entries.isEmpty());
}

TEST(LocalizationFile, EncodesToKnownBytes)
{
    EXPECT_EQ(encodeLocalization({}, QStringLiteral("x")), QByteArray::fromHex("020000000100"));
    const QList<TLocalizationEntry> entries = {TLocalizationEntry(500000, 0, QStringLiteral("abc")),
                                               TLocalizationEntry(-1, 0x80, QStringLiteral("\u00E9"))};
    EXPECT_EQ(encodeLocalization(entries, QStringLiteral("x")), QByteArray::fromHex("020000000100"
                                                                                    "20A10700"
                                                                                    "00"
                                                                                    "0300"
                                                                                    "616263"
                                                                                    "FFFFFFFF"
                                                                                    "80"
                                                                                    "0200"
                                                                                    "C3A9"));
}

TEST(LocalizationFile, RoundTripsByteForByte)
{
    struct Case
    {
        const char *name;
        QByteArray text;
    };
    const Case cases[] = {
        {"empty", QByteArray()},
        {"ascii with tabs and newlines", QByteArray("line 1\n\tline 2\r\n~1_NAME~")},
        {"outside Latin", QStringLiteral("\u0416\u05D0\u4E2D\U0001F409").toUtf8()},
        {"leading byte order mark", QByteArray::fromHex("EFBBBF") + "text"},
        {"embedded NUL", QByteArray("a\0b", 3)},
        {"encoded replacement character", QByteArray::fromHex("EFBFBD")},
        {"longest text", QByteArray(32767, 'z')},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray file = Header + entryBytes(1000, 7, c.text) + entryBytes(1001, 0, "tail");
        const TLocalizationFile decoded = decodeLocalization(file, QStringLiteral("x"));
        EXPECT_TRUE(decoded.warnings.isEmpty());
        ASSERT_EQ(decoded.entries.size(), 2);
        EXPECT_FALSE(decoded.entries[0].hasUndecodableText());
        EXPECT_EQ(encodeLocalization(decoded.entries, QStringLiteral("x")), file);
    }
}

TEST(LocalizationFile, SavesAndLoadsThroughTheFileSystem)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Cliloc.enu"));
    const QList<TLocalizationEntry> entries = {TLocalizationEntry(3, 0, QStringLiteral("\u00C5ngstr\u00F6m")),
                                               TLocalizationEntry(1, 2, QStringLiteral("one"))};
    saveLocalizationFile(path, entries);
    const QByteArray written = readAll(path);
    EXPECT_EQ(written, encodeLocalization(entries, path));

    const TLocalizationFile loaded = loadLocalizationFile(path);
    ASSERT_EQ(loaded.entries.size(), 2);
    EXPECT_EQ(loaded.entries[0].Text, entries[0].Text);
    EXPECT_EQ(loaded.entries[1].Flag, 2);

    // Saving over an existing file replaces it completely, including a longer old tail.
    writeAll(path, written + QByteArray(100, 'x'));
    saveLocalizationFile(path, loaded.entries);
    EXPECT_EQ(readAll(path), written);

    EXPECT_TRUE(
        errorOf([&] { loadLocalizationFile(dir.filePath(QStringLiteral("missing.enu"))); }).contains(QStringLiteral("missing.enu")));
    EXPECT_TRUE(errorOf([&] {
                    saveLocalizationFile(dir.filePath(QStringLiteral("no/such/dir/Cliloc.enu")), entries);
                }).contains(QStringLiteral("Cliloc.enu")));
}

TEST(LocalizationEntry, ReadsAndWritesAtAStreamPosition)
{
    TMemoryStream stream(QByteArray("xx") + entryBytes(500000, 0, "abc") + "yy");
    stream.seek(2, TSeekOrigin::Begin);
    const TLocalizationEntry entry(stream);
    EXPECT_EQ(entry.Number, 500000);
    EXPECT_EQ(entry.Text, QStringLiteral("abc"));
    EXPECT_EQ(stream.position(), 2 + 7 + 3);

    TMemoryStream out;
    TLocalizationEntry().write(out);
    entry.write(out);
    EXPECT_EQ(out.bytes(), QByteArray::fromHex("00000000"
                                               "00"
                                               "0000"
                                               "20A10700"
                                               "00"
                                               "0300"
                                               "616263"));

    TMemoryStream shortStream(entryBytes(1, 0, "abc").left(8));
    EXPECT_TRUE(errorOf([&] { TLocalizationEntry e(shortStream); }).contains(QStringLiteral("memory")));
}

TEST(LocalizationFile, IncompleteLastEntryLoadsTheRestAndWarnsWithOffsetAndLength)
{
    const QByteArray complete = Header + entryBytes(1, 0, "one") + entryBytes(2, 0, "two");
    struct Case
    {
        const char *name;
        QByteArray tail;
    };
    const Case cases[] = {
        {"one byte", QByteArray(1, '\x05')},
        {"header without length", entryBytes(3, 0, "three").left(6)},
        {"text cut short", entryBytes(3, 0, "three").left(10)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const TLocalizationFile decoded = decodeLocalization(complete + c.tail, QStringLiteral("Cliloc.deu"));
        ASSERT_EQ(decoded.entries.size(), 2);
        EXPECT_EQ(decoded.entries[1].Text, QStringLiteral("two"));
        ASSERT_EQ(decoded.warnings.size(), 1);
        const QString w = decoded.warnings.first();
        EXPECT_TRUE(w.contains(QStringLiteral("Cliloc.deu"))) << w.toStdString();
        EXPECT_TRUE(w.contains(QStringLiteral("offset %1").arg(complete.size()))) << w.toStdString();
        EXPECT_TRUE(w.contains(QStringLiteral("last %1 bytes").arg(c.tail.size()))) << w.toStdString();
    }
}

TEST(LocalizationFile, MalformedFilesAreRefusedWithTheirPosition)
{
    // A length with the high bit set: the second entry, at offset 6 + 10.
    const QByteArray negative = Header + entryBytes(1, 0, "one") + le32(77) + QByteArray(1, '\0') + le16(0x8001) + "abc";
    const QString message = errorOf([&] { decodeLocalization(negative, QStringLiteral("Cliloc.fra")); });
    EXPECT_TRUE(message.contains(QStringLiteral("Cliloc.fra"))) << message.toStdString();
    EXPECT_TRUE(message.contains(QStringLiteral("entry 2 at offset 16"))) << message.toStdString();
    EXPECT_TRUE(message.contains(QStringLiteral("0x8001"))) << message.toStdString();

    TMemoryStream stream(le32(77) + QByteArray(1, '\0') + le16(0xFFFF));
    EXPECT_TRUE(errorOf([&] { TLocalizationEntry e(stream); }).contains(QStringLiteral("high bit")));

    for (int size = 0; size < 6; ++size)
        EXPECT_TRUE(errorOf([&] { decodeLocalization(Header.left(size), QStringLiteral("short")); }).contains(QStringLiteral("header")));
}

TEST(LocalizationFile, TextTooLongForTheLengthFieldIsRefusedBeforeWriting)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Cliloc.enu"));
    const QByteArray before = Header + entryBytes(1, 0, "kept");
    writeAll(path, before);

    // 16384 two-byte characters: few enough characters, too many bytes.
    const QString tooLong = QString(16384, QChar(0x00E9));
    const QList<TLocalizationEntry> entries = {TLocalizationEntry(1, 0, QStringLiteral("fine")), TLocalizationEntry(9, 0, tooLong)};
    const QString message = errorOf([&] { saveLocalizationFile(path, entries); });
    EXPECT_TRUE(message.contains(QStringLiteral("entry 2 (number 9)"))) << message.toStdString();
    EXPECT_TRUE(message.contains(QStringLiteral("32768"))) << message.toStdString();
    EXPECT_EQ(readAll(path), before);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("Cliloc.enu")});

    TMemoryStream stream;
    EXPECT_FALSE(errorOf([&] { TLocalizationEntry(9, 0, QString(32768, u'a')).write(stream); }).isEmpty());
    EXPECT_EQ(stream.size(), 0);
}

TEST(LocalizationFile, InvalidUtf8IsReportedAndKeptUnlessEdited)
{
    const std::pair<const char *, QByteArray> cases[] = {
        {"stray byte", QByteArray::fromHex("41FF42")},
        {"sequence cut off at the end", QByteArray::fromHex("41C3")},
        {"encoded surrogate", QByteArray::fromHex("41EDA080")},
    };
    for (const auto &[name, invalid] : cases) {
        SCOPED_TRACE(name);
        const QByteArray file = Header + entryBytes(5, 0, invalid);
        TLocalizationFile decoded = decodeLocalization(file, QStringLiteral("Cliloc.enu"));
        ASSERT_EQ(decoded.entries.size(), 1);
        ASSERT_EQ(decoded.warnings.size(), 1);
        EXPECT_TRUE(decoded.warnings.first().contains(QStringLiteral("offset 6"))) << decoded.warnings.first().toStdString();
        EXPECT_TRUE(decoded.entries[0].hasUndecodableText());
        EXPECT_TRUE(decoded.entries[0].Text.startsWith(u'A'));
        EXPECT_EQ(encodeLocalization(decoded.entries, QStringLiteral("x")), file);

        decoded.entries[0].Text = QStringLiteral("AB");
        EXPECT_EQ(encodeLocalization(decoded.entries, QStringLiteral("x")), Header + entryBytes(5, 0, "AB"));
    }
}

// Texts take a quick path when they are well-formed; whichever path a text
// takes, it must read exactly as the strict decoder reads it, and be judged
// valid exactly when that decoder finds no error.
TEST(LocalizationFile, EveryTextReadsAsTheStrictDecoderReadsIt)
{
    const std::pair<const char *, QByteArray> cases[] = {
        {"ascii longer than a word", QByteArray("The quick brown fox jumps over the lazy dog ~1_NAME~")},
        {"two, three and four byte forms mixed", QByteArray::fromHex("41C3BC42D0B4E6ADA6F09F9089E4B8AD43")},
        {"smallest and largest of each form", QByteArray::fromHex("C280DFBFE0A080EFBFBDEE8080F0908080F48FBFBF")},
        {"byte order mark inside", QByteArray::fromHex("41EFBBBF42")},
        {"overlong two byte", QByteArray::fromHex("C080")},
        {"overlong three byte", QByteArray::fromHex("E08080")},
        {"overlong four byte", QByteArray::fromHex("F08F8080")},
        {"past U+10FFFF", QByteArray::fromHex("F4908080")},
        {"lead byte F5", QByteArray::fromHex("F5808080")},
        {"lone continuation byte", QByteArray::fromHex("4180")},
        {"three byte form cut short", QByteArray::fromHex("E4B841")},
        {"four byte form cut off at the end", QByteArray::fromHex("41F09F90")},
        {"noncharacters", QByteArray::fromHex("EFB790EFBFBEF09FBFBFF48FBFBE")},
        {"encoded surrogate pair", QByteArray::fromHex("EDA0BDEDB289")},
    };
    for (const auto &[name, text] : cases) {
        SCOPED_TRACE(name);
        QStringDecoder strict(QStringConverter::Utf8, QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
        const QString expected = strict.decode(text);
        const TLocalizationFile decoded = decodeLocalization(Header + entryBytes(9, 0, text), QStringLiteral("x"));
        ASSERT_EQ(decoded.entries.size(), 1);
        EXPECT_EQ(decoded.entries[0].Text, expected);
        EXPECT_EQ(decoded.entries[0].hasUndecodableText(), strict.hasError());
        EXPECT_EQ(decoded.entries[0].textBytes(), text);
    }
}
