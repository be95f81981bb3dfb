// The localization editor's entry list and its filter: editing, sorting, finding, loading and saving.
#include "TestFiles.h"
#include "ULocalizationList.h"
#include "UMulError.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace TestFiles;

namespace {

// Entries are held through shared pointers, so a search result and the list can refer to the same
// object.
TLocalizationEntryRef entry(qint32 number, const QString &text, quint8 flag = 0)
{
    return std::make_shared<TLocalizationEntry>(number, flag, text);
}

TLocalizationList listOf(const QList<std::pair<qint32, QString>> &entries)
{
    TLocalizationList list;
    for (const auto &[number, text] : entries)
        list.append(entry(number, text));
    // Clearing the flag after setup lets each test start from an unmodified list and see exactly
    // which calls set it.
    list.setModified(false);
    return list;
}

QList<qint32> numbersOf(const TLocalizationList &list)
{
    QList<qint32> numbers;
    for (const TLocalizationEntryRef &e : list.entries())
        numbers << e->Number;
    return numbers;
}

} // namespace

TEST(LocalizationList, EditsMarkTheListModifiedAndKeepOrder)
{
    TLocalizationList list = listOf({{3, QStringLiteral("c")}, {1, QStringLiteral("a")}, {2, QStringLiteral("b")}});
    EXPECT_FALSE(list.isModified());
    // Index 3 equals the current count, so this insert appends at the end.
    list.insert(3, entry(7, QStringLiteral("new")));
    EXPECT_TRUE(list.isModified());
    EXPECT_EQ(numbersOf(list), (QList<qint32>{3, 1, 2, 7}));
    list.remove(0);
    // After remove(0) the list is 1, 2, 7. setEntry replaces both the number and the text of the
    // first entry, giving 9, 2, 7.
    list.setEntry(0, 9, QStringLiteral("nine"));
    EXPECT_EQ(numbersOf(list), (QList<qint32>{9, 2, 7}));
    EXPECT_EQ(list.at(0)->text(), QStringLiteral("nine"));
    // indexOf compares by object address; a null pointer matches no entry and gives -1.
    EXPECT_EQ(list.indexOf(list.at(2).get()), 2);
    EXPECT_EQ(list.indexOf(nullptr), -1);
}

TEST(LocalizationList, SortsByNumberKeepingEqualNumbersInOrder)
{
    TLocalizationList list = listOf({{3, QStringLiteral("c")},
                                     {1, QStringLiteral("first one")},
                                     {2, QStringLiteral("b")},
                                     {1, QStringLiteral("second one")},
                                     {-5, QStringLiteral("negative")}});
    // The sort is stable: the two entries numbered 1 keep their original order, the negative
    // number sorts first, and the sort marks the list as modified.
    list.sortByNumber();
    EXPECT_EQ(numbersOf(list), (QList<qint32>{-5, 1, 1, 2, 3}));
    EXPECT_EQ(list.at(1)->text(), QStringLiteral("first one"));
    EXPECT_EQ(list.at(2)->text(), QStringLiteral("second one"));
    EXPECT_TRUE(list.isModified());
}

TEST(LocalizationList, FindsTheFirstNumberAndSearchesTextIgnoringCase)
{
    const TLocalizationList list = listOf({{5, QStringLiteral("one")},
                                           {8, QStringLiteral("xabcx")},
                                           {8, QStringLiteral("second eight")},
                                           {9, QStringLiteral("\u00C4BC \u00E4bc")}});
    // With a duplicated number, the first index holding it is returned; an absent number gives -1.
    EXPECT_EQ(list.findNumber(8), 1);
    EXPECT_EQ(list.findNumber(4), -1);

    // "ABC" matches "xabcx" regardless of case. Entry 9 contains "ÄBC", whose Ä does not match A,
    // so only one entry is found.
    const QList<TLocalizationEntryRef> found = list.searchText(QStringLiteral("ABC"));
    ASSERT_EQ(found.size(), 1);
    // The results are the list's own entries, not copies.
    EXPECT_EQ(found.at(0).get(), list.at(1).get());
    // Ä and ä are treated as the same letter, so this needle matches entry 9.
    EXPECT_EQ(list.searchText(QStringLiteral("\u00E4BC")).size(), 1);
    EXPECT_TRUE(list.searchText(QStringLiteral("zzz")).isEmpty());
}

TEST(LocalizationList, AnEditOfTheNumberAloneKeepsUndecodableTextBytes)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Cliloc.enu"));
    // 0xFF is never valid UTF-8.
    writeAll(path, QByteArray::fromHex("020000000100") + le32(10) + QByteArray(1, 0) + le16(3) +
                       QByteArray("a\xFF"
                                  "b",
                                  3));
    TLocalizationList list;
    // load returns one warning for the undecodable text, naming the full path.
    const QStringList warnings = list.load(path);
    ASSERT_EQ(warnings.size(), 1);
    EXPECT_TRUE(warnings.at(0).contains(path));
    // Passing the entry's own decoded text back counts as leaving the text unchanged. The save
    // that follows keeps the original bytes, 0xFF included, and writes only the new number.
    list.setEntry(0, 11, list.at(0)->text());
    list.save(path);
    EXPECT_EQ(readAll(path), QByteArray::fromHex("020000000100") + le32(11) + QByteArray(1, 0) + le16(3) +
                                 QByteArray("a\xFF"
                                            "b",
                                            3));
}

TEST(LocalizationList, LoadAndSaveRememberTheFileAndAFailedLoadChangesNothing)
{
    QTemporaryDir dir;
    const QString good = dir.filePath(QStringLiteral("Cliloc.enu"));
    const QString bad = dir.filePath(QStringLiteral("Cliloc.deu"));
    writeAll(good, QByteArray::fromHex("020000000100") + le32(500000) + QByteArray(1, 2) + le16(3) + QByteArray("abc"));
    // The length field 0x8001 has its high bit set.
    writeAll(bad, QByteArray::fromHex("020000000100") + le32(1) + QByteArray(1, 0) + le16(0x8001));

    TLocalizationList list;
    EXPECT_TRUE(list.load(good).isEmpty());
    EXPECT_EQ(list.fileName(), good);
    EXPECT_FALSE(list.isModified());
    list.append(entry(1, QStringLiteral("x")));

    try {
        // The bad length field sits at offset 11, but the error reports offset 6, where the entry
        // begins.
        list.load(bad);
        ADD_FAILURE() << "a malformed file loaded";
    } catch (const EMulError &e) {
        EXPECT_TRUE(e.message().contains(bad)) << e.message().toStdString();
        EXPECT_TRUE(e.message().contains(QStringLiteral("offset 6"))) << e.message().toStdString();
    }
    // A failed load leaves the file name, both entries and the modified mark exactly as they were
    // before the call.
    EXPECT_EQ(list.fileName(), good);
    EXPECT_EQ(list.count(), 2);
    EXPECT_TRUE(list.isModified());

    const QString copy = dir.filePath(QStringLiteral("Cliloc.out"));
    // Saving under a new name makes that the list's file and clears the modified mark.
    list.save(copy);
    EXPECT_EQ(list.fileName(), copy);
    EXPECT_FALSE(list.isModified());
    // The saved bytes are the loaded entry followed by the appended one, in list order.
    EXPECT_EQ(readAll(copy), QByteArray::fromHex("020000000100") + le32(500000) + QByteArray(1, 2) + le16(3) + QByteArray("abc") + le32(1) +
                                 QByteArray(1, 0) + le16(1) + QByteArray("x"));
}

TEST(LocalizationList, AFailedSaveLeavesTheFileAndTheModifiedMark)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Cliloc.enu"));
    const QByteArray before = QByteArray::fromHex("020000000100") + le32(4) + QByteArray(1, 0) + le16(1) + QByteArray("d");
    writeAll(path, before);
    TLocalizationList list;
    list.load(path);
    // MaxTextBytes + 1 ASCII characters make a text exactly one byte too long.
    list.append(entry(5, QString(TLocalizationEntry::MaxTextBytes + 1, u'x')));
    EXPECT_THROW(list.save(path), EMulError);
    EXPECT_EQ(readAll(path), before);
    // The list stays marked modified because its edits were never written.
    EXPECT_TRUE(list.isModified());
}

TEST(LocalizationFilter, MatchesNumberOrTextAndNarrowsWhileTyping)
{
    // A row matches when the decimal form of its number contains the text, or its text contains it
    // regardless of case. For example, "1" matches 500123, 1234 and -12 by number and 77 by its
    // text "12 apples".
    TLocalizationList list = listOf({{500123, QStringLiteral("Sword of Fire")},
                                     {1234, QStringLiteral("a shield")},
                                     {-12, QStringLiteral("negative")},
                                     {77, QStringLiteral("12 apples")},
                                     {88, QStringLiteral("SWORDFISH")}});
    TLocalizationFilter filter;
    struct Case
    {
        QString text;
        QList<int> rows;
    };
    // Typed one after another, so most steps narrow the previous result.
    const Case typing[] = {
        {QString(), {0, 1, 2, 3, 4}},      {QStringLiteral("1"), {0, 1, 2, 3}},  {QStringLiteral("12"), {0, 1, 2, 3}},
        {QStringLiteral("123"), {0, 1}},   {QStringLiteral("12"), {0, 1, 2, 3}}, {QStringLiteral("-1"), {2}},
        {QStringLiteral("sw"), {0, 4}},    {QStringLiteral("swo"), {0, 4}},      {QStringLiteral("sword "), {0}},
        {QStringLiteral("SWORD OF"), {0}}, {QStringLiteral("s"), {0, 1, 3, 4}},  {QStringLiteral("nothing"), {}},
    };
    for (const Case &c : typing) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(filter.apply(list, c.text), c.rows);
    }

    // After a change the filter must look at the list again.
    list.setEntry(1, 1, QStringLiteral("nothing at all"));
    // Without invalidate the filter could reuse rows from before the edit; with it, row 1 now
    // matches through its new text.
    filter.invalidate();
    EXPECT_EQ(filter.apply(list, QStringLiteral("nothing")), (QList<int>{1}));
}

TEST(LocalizationFilter, AgreesWithACaseInsensitiveSearchBeyondLatin)
{
    // Letters whose case pairs lie outside ASCII, including a pair outside the
    // 16-bit range (Deseret), and control characters inside the texts.
    const QList<std::pair<qint32, QString>> entries = {{1, QStringLiteral("\u00C4rger \u00FCber STRA\u00DFE")},
                                                       {2, QStringLiteral("\u039F\u0394\u039F\u03A3")},
                                                       {3, QStringLiteral("\u043C\u0435\u0447 \u041C\u0415\u0427")},
                                                       {4, QStringLiteral("\U00010400 big and \U00010428 small")},
                                                       {5, QStringLiteral("tab\there")},
                                                       {-600, QStringLiteral("minus")},
                                                       {6, QStringLiteral("line\nbreak")}};
    const TLocalizationList list = listOf(entries);
    TLocalizationFilter filter;
    const QString needles[] = {QStringLiteral("\u00E4rger"),
                               QStringLiteral("\u00DCBER"),
                               QStringLiteral("stra\u00DF"),
                               QStringLiteral("\u03BF\u03B4"),
                               QStringLiteral("\u041C\u0415\u0427"),
                               QStringLiteral("\U00010428"),
                               QStringLiteral("\U00010400"),
                               QStringLiteral("B\tH"),
                               QStringLiteral("-60"),
                               QStringLiteral("1\u0001"),
                               QStringLiteral("K\nb"),
                               QStringLiteral("e\nB")};
    for (const QString &needle : needles) {
        SCOPED_TRACE(needle.toStdString());
        QList<int> expected;
        for (int row = 0; row < list.count(); ++row) {
            // Expected rows come from QString's own case-insensitive search on the text and a
            // plain search on the decimal number.
            if (QString::number(list.at(row)->Number).contains(needle) || list.at(row)->text().contains(needle, Qt::CaseInsensitive))
                expected << row;
        }
        // The needles are unrelated, so the filter is reset before each one to keep it from
        // narrowing a previous result.
        filter.invalidate();
        EXPECT_EQ(filter.apply(list, needle), expected);
    }
    // The table above must exercise both outcomes.
    filter.invalidate();
    // Each of these two checks pins an exact row, so the table above cannot pass with every needle
    // matching nothing.
    EXPECT_EQ(filter.apply(list, QStringLiteral("\U00010428")), (QList<int>{3}));
    filter.invalidate();
    EXPECT_EQ(filter.apply(list, QStringLiteral("e\nB")), (QList<int>{6}));
}
