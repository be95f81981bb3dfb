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

// The exact six bytes the encoder writes before any entry, since an empty list encodes to just
// these. Entry offsets in warnings and errors count from the start of the file, so the first entry
// always sits at offset 6.
const QByteArray Header = QByteArray::fromHex("020000000100");

// One entry as it is stored: number, flag, signed 16-bit length, text bytes.
QByteArray entryBytes(qint32 number, quint8 flag, const QByteArray &text)
{
    // A text of n bytes gives an entry of 7 + n bytes. For example, number 500000 with "abc"
    // encodes as 20A10700 00 0300 616263, which is 10 bytes. The length is written as the low 16
    // bits of the size, so it is only meaningful up to 65535 bytes; the tests stay at or below
    // 32767.
    return le32(number) + QByteArray(1, char(flag)) + le16(quint16(text.size())) + text;
}

// Runs `f` and returns the EMulError message it raised; fails when none.
template <typename F> QString errorOf(F f)
{
    // Only EMulError is caught here, so any other exception propagates and fails the test on its
    // own.
    try {
        f();
    } catch (const EMulError &e) {
        return e.message();
    }
    // This is a non-fatal failure. The empty string returned after it makes the caller's
    // contains() checks fail as well.
    ADD_FAILURE() << "no EMulError was raised";
    return {};
}

} // namespace

// The first six bytes are arbitrary here. This shows the decoder skips the header without
// validating it and starts reading entries at offset 6.
TEST(LocalizationFile, DecodesKnownBytesWithoutLookingAtTheHeader)
{
    // The string holds two-, three- and four-byte UTF-8 forms; the last one becomes a surrogate
    // pair in QString.
    const QString unicode = QStringLiteral("Gr\u00FC\u00DFe \u2014 \u65E5\u672C\u8A9E \U0001F600");
    // The replacement header is six bytes, the same length as Header, so entry parsing still
    // begins at offset 6.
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
    EXPECT_EQ(decoded.entries[0].text(), QStringLiteral("abc"));
    EXPECT_EQ(decoded.entries[1].Number, -7);
    EXPECT_EQ(decoded.entries[1].Flag, 0xFF);
    EXPECT_EQ(decoded.entries[1].text(), unicode);
    EXPECT_EQ(decoded.entries[2].Number, 3);
    EXPECT_EQ(decoded.entries[2].Flag, 1);
    EXPECT_TRUE(decoded.entries[2].text().isEmpty());

    // A file consisting of the header alone decodes to zero entries, with no error.
    EXPECT_TRUE(decodeLocalization(Header, QStringLiteral("x")).entries.isEmpty());
}

TEST(LocalizationFile, EncodesToKnownBytes)
{
    EXPECT_EQ(encodeLocalization({}, QStringLiteral("x")), QByteArray::fromHex("020000000100"));
    const QList<TLocalizationEntry> entries = {TLocalizationEntry(500000, 0, QStringLiteral("abc")),
                                               TLocalizationEntry(-1, 0x80, QStringLiteral("\u00E9"))};
    // -1 written as a little-endian 32-bit value is FFFFFFFF, and é encodes to the two UTF-8 bytes
    // C3A9, hence the length 0200.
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
    // Each case must survive decode then encode unchanged. A leading byte order mark stays as text
    // bytes, EFBFBD is valid UTF-8 and must not be flagged as undecodable, and 32767 is the
    // largest length whose high bit is clear.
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
        // The entry after the case makes a reader that ignores the stored length visibly corrupt
        // the tail entry.
        const QByteArray file = Header + entryBytes(1000, 7, c.text) + entryBytes(1001, 0, "tail");
        const TLocalizationFile decoded = decodeLocalization(file, QStringLiteral("x"));
        EXPECT_TRUE(decoded.warnings.isEmpty());
        ASSERT_EQ(decoded.entries.size(), 2);
        EXPECT_FALSE(decoded.entries[0].hasUndecodableText());
        // Comparing against the whole input checks that number, flag, length and text bytes are
        // all reproduced exactly.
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
    // The file on disk holds exactly the bytes that encodeLocalization produces for the same
    // entries.
    EXPECT_EQ(written, encodeLocalization(entries, path));

    const TLocalizationFile loaded = loadLocalizationFile(path);
    ASSERT_EQ(loaded.entries.size(), 2);
    EXPECT_EQ(loaded.entries[0].text(), entries[0].text());
    EXPECT_EQ(loaded.entries[1].Flag, 2);

    // Saving over an existing file replaces it completely, including a longer old tail.
    writeAll(path, written + QByteArray(100, 'x'));
    // The old file was 100 bytes longer. Equality on the next line shows that saving truncates the
    // file instead of overwriting it in place.
    saveLocalizationFile(path, loaded.entries);
    EXPECT_EQ(readAll(path), written);

    // The error for a missing file names that file.
    EXPECT_TRUE(
        errorOf([&] { loadLocalizationFile(dir.filePath(QStringLiteral("missing.enu"))); }).contains(QStringLiteral("missing.enu")));
    // A save into a directory that does not exist raises an error naming the target file.
    EXPECT_TRUE(errorOf([&] {
                    saveLocalizationFile(dir.filePath(QStringLiteral("no/such/dir/Cliloc.enu")), entries);
                }).contains(QStringLiteral("Cliloc.enu")));
}

TEST(LocalizationEntry, ReadsAndWritesAtAStreamPosition)
{
    // The two leading bytes let the test check that an entry is read from the current position,
    // not from the start of the stream.
    TMemoryStream stream(QByteArray("xx") + entryBytes(500000, 0, "abc") + "yy");
    stream.seek(2, TSeekOrigin::Begin);
    const TLocalizationEntry entry(stream);
    EXPECT_EQ(entry.Number, 500000);
    EXPECT_EQ(entry.text(), QStringLiteral("abc"));
    // Reading advances the stream by the 7-byte entry header plus the 3 text bytes and leaves "yy"
    // unread.
    EXPECT_EQ(stream.position(), 2 + 7 + 3);

    TMemoryStream out;
    // A default-constructed entry writes seven zero bytes: number 0, flag 0 and length 0, with no
    // text.
    TLocalizationEntry().write(out);
    entry.write(out);
    EXPECT_EQ(out.bytes(), QByteArray::fromHex("00000000"
                                               "00"
                                               "0000"
                                               "20A10700"
                                               "00"
                                               "0300"
                                               "616263"));

    // Keeping 8 bytes leaves the full 7-byte header but only one of the three text bytes the
    // length promises.
    TMemoryStream shortStream(entryBytes(1, 0, "abc").left(8));
    EXPECT_TRUE(errorOf([&] { TLocalizationEntry e(shortStream); }).contains(QStringLiteral("memory")));
}

TEST(LocalizationFile, IncompleteLastEntryLoadsTheRestAndWarnsWithOffsetAndLength)
{
    // The two complete entries are 10 bytes each, so the truncated tail always starts at offset 6
    // + 10 + 10 = 26.
    const QByteArray complete = Header + entryBytes(1, 0, "one") + entryBytes(2, 0, "two");
    struct Case
    {
        const char *name;
        QByteArray tail;
    };
    // The tails are 1 and 6 bytes, both shorter than a 7-byte entry header, and 10 bytes, which is
    // a full header with 3 of the 5 text bytes.
    const Case cases[] = {
        {"one byte", QByteArray(1, '\x05')},
        {"header without length", entryBytes(3, 0, "three").left(6)},
        {"text cut short", entryBytes(3, 0, "three").left(10)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const TLocalizationFile decoded = decodeLocalization(complete + c.tail, QStringLiteral("Cliloc.deu"));
        ASSERT_EQ(decoded.entries.size(), 2);
        EXPECT_EQ(decoded.entries[1].text(), QStringLiteral("two"));
        ASSERT_EQ(decoded.warnings.size(), 1);
        const QString w = decoded.warnings.first();
        EXPECT_TRUE(w.contains(QStringLiteral("Cliloc.deu"))) << w.toStdString();
        EXPECT_TRUE(w.contains(QStringLiteral("offset %1").arg(complete.size()))) << w.toStdString();
        // The warning reports the size of the leftover tail, which here equals the bytes of the
        // cut-off entry.
        EXPECT_TRUE(w.contains(QStringLiteral("last %1 bytes").arg(c.tail.size()))) << w.toStdString();
    }
}

TEST(LocalizationFile, WarningsFollowTheFileOrderWhicheverWayTheBytesCome)
{
    // Offsets run as follows: entry 1 ("ok", 9 bytes) at 6, entry 2 at 15, entry 3 at 23, entry 4
    // at 35 and the cut entry 5 at 46. Entry 2 holds an invalid byte and entry 3 ends in a cut-off
    // lead byte.
    const QByteArray file = Header + entryBytes(1, 0, "ok") + entryBytes(2, 0, "\xFF") + entryBytes(3, 0, "fine \xC3") +
                            entryBytes(4, 0, "four") + entryBytes(5, 0, "five").left(9);
    for (const bool handedOver : {false, true}) {
        SCOPED_TRACE(handedOver ? "buffer handed over" : "buffer shared");
        // The first branch passes a freshly built, unshared copy as a temporary; the second passes
        // the test's named array, which stays shared. Both must give identical results.
        const TLocalizationFile decoded = handedOver ? decodeLocalization(QByteArray(file.constData(), file.size()), QStringLiteral("x"))
                                                     : decodeLocalization(file, QStringLiteral("x"));
        ASSERT_EQ(decoded.entries.size(), 4);
        EXPECT_EQ(decoded.entries[0].hasUndecodableText(), false);
        EXPECT_EQ(decoded.entries[1].hasUndecodableText(), true);
        EXPECT_EQ(decoded.entries[2].hasUndecodableText(), true);
        EXPECT_EQ(decoded.entries[3].hasUndecodableText(), false);
        // Two text warnings come first, in entry order, followed by the warning for the incomplete
        // tail.
        ASSERT_EQ(decoded.warnings.size(), 3);
        EXPECT_TRUE(decoded.warnings[0].contains(QStringLiteral("entry 2 at offset 15 (number 2)"))) << decoded.warnings[0].toStdString();
        EXPECT_TRUE(decoded.warnings[1].contains(QStringLiteral("entry 3 at offset 23 (number 3)"))) << decoded.warnings[1].toStdString();
        EXPECT_TRUE(decoded.warnings[2].contains(QStringLiteral("incomplete"))) << decoded.warnings[2].toStdString();
        // The incomplete fifth entry is dropped, so re-encoding yields the file minus its last 9
        // bytes.
        EXPECT_EQ(encodeLocalization(decoded.entries, QStringLiteral("x")), file.left(file.size() - 9));
    }
}

TEST(LocalizationFile, MalformedFilesAreRefusedWithTheirPosition)
{
    // A length with the high bit set: the second entry, at offset 6 + 10.
    const QByteArray negative = Header + entryBytes(1, 0, "one") + le32(77) + QByteArray(1, '\0') + le16(0x8001) + "abc";
    const QString message = errorOf([&] { decodeLocalization(negative, QStringLiteral("Cliloc.fra")); });
    EXPECT_TRUE(message.contains(QStringLiteral("Cliloc.fra"))) << message.toStdString();
    EXPECT_TRUE(message.contains(QStringLiteral("entry 2 at offset 16"))) << message.toStdString();
    // The message quotes the raw length field in hexadecimal.
    EXPECT_TRUE(message.contains(QStringLiteral("0x8001"))) << message.toStdString();

    // Reading a single entry from a stream rejects 0xFFFF as well, so the high-bit rule applies
    // outside decodeLocalization too.
    TMemoryStream stream(le32(77) + QByteArray(1, '\0') + le16(0xFFFF));
    EXPECT_TRUE(errorOf([&] { TLocalizationEntry e(stream); }).contains(QStringLiteral("high bit")));

    // Every prefix shorter than six bytes, including an empty file, is refused as a short header
    // rather than read as zero entries.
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
    // 16384 two-byte characters make 32768 bytes, one more than the length field allows, and the
    // message quotes that byte count.
    EXPECT_TRUE(message.contains(QStringLiteral("32768"))) << message.toStdString();
    // The first entry is valid, yet the file keeps its old contents. The whole list is checked
    // before anything is written.
    EXPECT_EQ(readAll(path), before);
    // Only the original file remains, so the refused save leaves no other file behind in the
    // directory.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("Cliloc.enu")});

    TMemoryStream stream;
    // Here 32768 ASCII characters are also 32768 bytes, so the check counts encoded bytes as well
    // as characters.
    EXPECT_FALSE(errorOf([&] { TLocalizationEntry(9, 0, QString(32768, u'a')).write(stream); }).isEmpty());
    // Nothing, not even the entry header, reaches the stream before the length is refused.
    EXPECT_EQ(stream.size(), 0);
}

TEST(LocalizationFile, InvalidUtf8IsReportedAndKeptUnlessEdited)
{
    // EDA080 is the three-byte encoding of a UTF-16 surrogate, which strict UTF-8 forbids.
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
        // Offset 6 is where the only entry starts, not where the bad byte is.
        EXPECT_TRUE(decoded.warnings.first().contains(QStringLiteral("offset 6"))) << decoded.warnings.first().toStdString();
        EXPECT_TRUE(decoded.entries[0].hasUndecodableText());
        // The valid prefix before the bad bytes still appears in the decoded text.
        EXPECT_TRUE(decoded.entries[0].text().startsWith(u'A'));
        // An entry whose text has not been edited is written back with its original bytes, invalid
        // ones included.
        EXPECT_EQ(encodeLocalization(decoded.entries, QStringLiteral("x")), file);

        // After setText the entry is encoded from the new string, so the original bytes are no
        // longer used.
        decoded.entries[0].setText(QStringLiteral("AB"));
        EXPECT_EQ(encodeLocalization(decoded.entries, QStringLiteral("x")), Header + entryBytes(5, 0, "AB"));
    }
}

// Texts are checked many bytes a step when a file is read (a buffer handed
// over is checked as a whole, with the entry headers zeroed in between) and
// decoded when they are shown, each with a quick path for well-formed text;
// whichever
// path a text takes, it must read exactly as the strict decoder reads it, and
// be judged valid exactly when that decoder finds no error. Every case is
// also moved across the boundaries of the checker's 32-byte steps, and
// followed by an entry made of continuation-like bytes that must not
// complete a sequence cut off at the end of the text.
TEST(LocalizationFile, EveryTextReadsAsTheStrictDecoderReadsIt)
{
    const std::pair<const char *, QByteArray> cases[] = {
        {"ascii longer than a word", QByteArray("The quick brown fox jumps over the lazy dog ~1_NAME~")},
        {"two, three and four byte forms mixed", QByteArray::fromHex("41C3BC42D0B4E6ADA6F09F9089E4B8AD43")},
        {"smallest and largest of each form", QByteArray::fromHex("C280DFBFE0A080EFBFBDEE8080F0908080F48FBFBF")},
        {"byte order mark inside", QByteArray::fromHex("41EFBBBF42")},
        {"byte order mark first", QByteArray::fromHex("EFBBBF42")},
        {"overlong two byte", QByteArray::fromHex("C080")},
        {"overlong two byte, largest", QByteArray::fromHex("C1BF")},
        {"overlong three byte", QByteArray::fromHex("E08080")},
        {"overlong four byte", QByteArray::fromHex("F08F8080")},
        {"past U+10FFFF", QByteArray::fromHex("F4908080")},
        {"lead byte F5", QByteArray::fromHex("F5808080")},
        {"lead byte FF", QByteArray::fromHex("41FF42")},
        {"lone continuation byte", QByteArray::fromHex("4180")},
        {"continuation byte first", QByteArray::fromHex("BF41")},
        {"two byte form followed by a continuation", QByteArray::fromHex("C3A9A9")},
        {"four byte form followed by a continuation", QByteArray::fromHex("F09F908980")},
        {"lead where a continuation belongs", QByteArray::fromHex("E4C3A9")},
        {"three byte form cut short", QByteArray::fromHex("E4B841")},
        {"two byte form cut off at the end", QByteArray::fromHex("41C3")},
        {"three byte form cut off at the end", QByteArray::fromHex("41E4B8")},
        {"four byte form cut off at the end", QByteArray::fromHex("41F09F90")},
        {"noncharacters", QByteArray::fromHex("EFB790EFBFBEF09FBFBFF48FBFBE")},
        {"encoded surrogate pair", QByteArray::fromHex("EDA0BDEDB289")},
        {"largest before the surrogates", QByteArray::fromHex("ED9FBF")},
    };
    // The number 0x80808080 is stored as bytes 80 80 80 80, followed by flag 80 and text 8080.
    // Every byte of this entry except its length field lies in the continuation range 80..BF. Its
    // text is itself invalid, which adds one warning whenever it is present.
    const QByteArray next = entryBytes(qint32(0x80808080u), 0x80, QByteArray::fromHex("8080"));
    for (const auto &[name, bytes] : cases) {
        // Padding of 29–33 and 61–63 ASCII bytes puts the case's bytes just before, on and just
        // after the 32- and 64-byte points counted from the text start.
        for (const int shift : {0, 1, 29, 30, 31, 32, 33, 61, 62, 63}) {
            SCOPED_TRACE(std::string(name) + ", after " + std::to_string(shift) + " ascii bytes");
            const QByteArray text = QByteArray(shift, 'a') + bytes;
            // Stateless makes a sequence cut off at the end count as an error instead of being
            // held back for more input. ConvertInitialBom keeps a leading byte order mark as
            // U+FEFF rather than dropping it, so the expected text matches what the file holds.
            QStringDecoder strict(QStringConverter::Utf8, QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
            const QString expected = strict.decode(text);
            for (const auto &[followed, handedOver] :
                 {std::pair(false, false), std::pair(false, true), std::pair(true, false), std::pair(true, true)}) {
                const QByteArray file = Header + entryBytes(9, 0, text) + (followed ? next : QByteArray());
                const TLocalizationFile decoded = handedOver
                                                      ? decodeLocalization(QByteArray(file.constData(), file.size()), QStringLiteral("x"))
                                                      : decodeLocalization(file, QStringLiteral("x"));
                ASSERT_EQ(decoded.entries.size(), followed ? 2 : 1);
                EXPECT_EQ(decoded.entries[0].text(), expected);
                EXPECT_EQ(decoded.entries[0].hasUndecodableText(), strict.hasError());
                // textBytes() returns the stored bytes unchanged, whether or not they were valid.
                EXPECT_EQ(decoded.entries[0].textBytes(), text);
                // The first count is one warning for an invalid case text; the second is one for
                // the following entry's invalid 8080 text.
                EXPECT_EQ(decoded.warnings.size(), (strict.hasError() ? 1 : 0) + (followed ? 1 : 0));
                QString appended = QStringLiteral(">");
                decoded.entries[0].appendText(appended);
                // appendText adds to the string it is given and does not replace it, so the
                // leading ">" survives.
                EXPECT_EQ(appended, u'>' + expected);
                // Reading the text, its bytes or appending it must not alter what the entry
                // encodes back to.
                EXPECT_EQ(encodeLocalization(decoded.entries, QStringLiteral("x")), file);
            }
        }
    }
}

// Many short texts drawn from the bytes where UTF-8's rules change, in one
// file: every text is judged and read as the strict decoder does, whether
// the file is checked text by text or as a whole.
TEST(LocalizationFile, RandomTextsAreJudgedAsTheStrictDecoderJudgesThem)
{
    // The byte values are the UTF-8 edge points: ASCII ends, the continuation subranges that
    // restrict E0, ED, F0 and F4, the overlong leads C0/C1, and leads from F5 upward that never
    // start a sequence.
    static const uchar alphabet[] = {0x00, 0x41, 0x7F, 0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBF, 0xC0, 0xC1, 0xC2,
                                     0xDF, 0xE0, 0xE1, 0xED, 0xEE, 0xEF, 0xF0, 0xF1, 0xF4, 0xF5, 0xF8, 0xFF};
    // A fixed seed makes every run build the same 3000 texts, so a failing text index can be
    // reproduced.
    quint32 state = 7;
    const auto next = [&state] {
        state = state * 1664525u + 1013904223u;
        // Dropping the low 8 bits discards the bits of this power-of-two-modulus generator that
        // repeat with the shortest periods.
        return state >> 8;
    };
    QList<QByteArray> texts;
    QByteArray file = Header;
    for (int i = 0; i < 3000; ++i) {
        QByteArray text;
        // Random texts have 0 to 69 bytes.
        const int length = int(next() % 70);
        for (int j = 0; j < length; ++j)
            text.append(char(alphabet[next() % sizeof alphabet]));
        // Every other text is well-formed apart from one spot, or not at all.
        if (i % 2)
            text = QByteArray(int(next() % 40), 'a') + QString(QChar(0x4E00 + int(next() % 2000))).toUtf8() + text.left(int(next() % 4));
        texts.append(text);
        file += entryBytes(i, 0, text);
    }
    for (const bool handedOver : {false, true}) {
        SCOPED_TRACE(handedOver ? "buffer handed over" : "buffer shared");
        const TLocalizationFile decoded = handedOver ? decodeLocalization(QByteArray(file.constData(), file.size()), QStringLiteral("x"))
                                                     : decodeLocalization(file, QStringLiteral("x"));
        ASSERT_EQ(decoded.entries.size(), texts.size());
        int invalid = 0;
        for (qsizetype i = 0; i < texts.size(); ++i) {
            QStringDecoder strict(QStringConverter::Utf8, QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
            const QString expected = strict.decode(texts[i]);
            // ASSERT stops at the first disagreement, and the message prints that text's bytes in
            // hexadecimal.
            ASSERT_EQ(decoded.entries[i].hasUndecodableText(), strict.hasError()) << "text " << i << ": " << texts[i].toHex().toStdString();
            ASSERT_EQ(decoded.entries[i].text(), expected) << "text " << i;
            invalid += strict.hasError() ? 1 : 0;
        }
        EXPECT_EQ(decoded.warnings.size(), invalid);
        // Both checks together ensure the generated set contains valid as well as invalid texts,
        // so neither outcome goes untested.
        EXPECT_GT(invalid, 0);
        EXPECT_LT(invalid, texts.size());
        EXPECT_EQ(encodeLocalization(decoded.entries, QStringLiteral("x")), file);
    }
}
