// The localization editor, its entry dialog and search results, driven as a user would (offscreen).
#include "LocalizationWindowsTest.h"
#include "ULocalization.h"
#include "ULocalizationEditor.h"
#include "ULocalizationEntryEditor.h"
#include "ULocalizationModel.h"
#include "ULocalizationView.h"
#include "UMulError.h"
#include "UUndoStack.h"
#include "UWindowing.h"

#include <QAction>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRandomGenerator>
#include <QSet>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>

using namespace LocalizationWindowsTest;
using Windowing::TMessageKind;
using Windowing::TMessageResult;

namespace {

// Returns an empty array when the file cannot be opened, so a comparison with expected bytes fails
// rather than the test stopping here.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// QVERIFY and QCOMPARE inside this helper record a failure and return from the helper only; the
// calling test goes on.
void writeAll(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

QList<TLocalizationEntry> sampleEntries()
{
    // The entries are chosen for the tests below: a repeated number 2 for stable sorting and goto,
    // text with three-byte UTF-8 characters, a flag of 7, 'ABC' and 'abc' for the search and
    // filter, and a number above 65535.
    return {TLocalizationEntry(3, 0, QStringLiteral("three")), TLocalizationEntry(1, 7, QStringLiteral("one xABCx")),
            TLocalizationEntry(2, 0, QStringLiteral("\u65E5\u672C\u8A9E two")), TLocalizationEntry(2, 0, QStringLiteral("second two")),
            TLocalizationEntry(500000, 0, QStringLiteral("abc"))};
}

// What the view shows, row by row, as "number text".
QStringList shownRows(const TfrmLocalizationEditor &window)
{
    // Reads through the window's model, so it lists only the rows the filter lets through, in
    // shown order. Column 0 is the number and column 1 the text.
    QStringList rows;
    const TLocalizationModel *model = window.Model();
    for (int row = 0; row < model->rowCount(); ++row)
        rows << model->index(row, 0).data().toString() + u' ' + model->index(row, 1).data().toString();
    return rows;
}

// Answers the entry dialog that opens next with a number and a text.
void answerEntryDialog(qint32 number, const QString &text, bool ok = true)
{
    // Must be called before the action that opens the dialog. The dialog runs its own event loop,
    // and the timer set up here acts once the dialog is the active modal window. selectAll
    // followed by insertPlainText replaces the whole text.
    OnNextModal<TfrmLocalizationEntryEditor>([=](TfrmLocalizationEntryEditor *dialog) {
        dialog->edNumber->setValue(number);
        dialog->mText->selectAll();
        dialog->mText->insertPlainText(text);
        QTest::mouseClick(ok ? dialog->btnOK : dialog->btnCancel, Qt::LeftButton);
    });
}

// The list as it is in memory, number, flag and text of each entry in order.
QStringList listState(TfrmLocalizationEditor &window)
{
    // Unlike shownRows, this reads the list itself, so it ignores the filter and includes the
    // flag, which undo must also restore.
    QStringList state;
    for (const TLocalizationEntryRef &entry : window.List().entries())
        state << QStringLiteral("%1/%2/%3").arg(entry->Number).arg(entry->Flag).arg(entry->text());
    return state;
}

struct TFixture
{
    QTemporaryDir Dir;
    QString Path;
    TFixture()
    {
        // The fixture file is written by the library's saver, and the temporary directory is
        // removed together with the fixture.
        Path = Dir.filePath(QStringLiteral("Cliloc.enu"));
        saveLocalizationFile(Path, sampleEntries());
    }
};

} // namespace

class TestLocalizationWindows : public QObject
{
    Q_OBJECT

private slots:
    void startsEmptyWithTheMenusOfTheWindow()
    {
        // A fresh window has no file, so Save is off while Open and Save As stay on. The edit menu
        // holds five actions with undo first, and both undo and redo start disabled.
        TfrmLocalizationEditor window;
        QCOMPARE(window.windowTitle(), QStringLiteral("Localization Editor"));
        QVERIFY(!window.Save1->isEnabled());
        QVERIFY(window.Open1->isEnabled() && window.SaveAs1->isEnabled());
        QCOMPARE(window.tbmFile->title(), QStringLiteral("File"));
        QCOMPARE(window.tbmEdit->actions().size(), 5);
        QCOMPARE(window.tbmEdit->actions().at(0), window.tbiUndo);
        QCOMPARE(window.tbiUndo->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Z));
        QCOMPARE(window.tbiRedo->shortcuts(),
                 (QList<QKeySequence>{QKeySequence(Qt::CTRL | Qt::Key_Y), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)}));
        QVERIFY(!window.tbiUndo->isEnabled() && !window.tbiRedo->isEnabled());
        QCOMPARE(window.Model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Entry#"));
        QCOMPARE(window.Model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Text"));
        // Opening the popup with nothing selected turns off the actions that need an entry, while
        // adding stays on.
        window.pmEntryPopup();
        QVERIFY(!window.CopyNumber1->isEnabled() && !window.CopyText1->isEnabled() && !window.DeleteEntry1->isEnabled());
        QVERIFY(window.AddEntry1->isEnabled());
    }

    // Open, edit through the dialog, add after the third, delete, save: the
    // file is what the library's writer makes of the edited entries.
    void openEditSaveWritesTheWritersBytes()
    {
        TFixture f;
        TAnswers answers;
        TfrmLocalizationEditor window;
        window.show();
        // The queued path answers the open dialog, and the filter and initial name that dialog was
        // given are checked next.
        answers.Files << f.Path;
        window.Open1->trigger();
        // The title takes the file name without its folder, and the count label reads '5 entries'
        // while no filter is set.
        QCOMPARE(window.windowTitle(), QStringLiteral("Localization Editor - Cliloc.enu"));
        QVERIFY(window.Save1->isEnabled());
        QVERIFY(answers.Filters.at(0).contains(QStringLiteral("Localization Files (Cliloc.*)")));
        QCOMPARE(answers.Initials.at(0), QStringLiteral("Cliloc.*"));
        QCOMPARE(shownRows(window).size(), 5);
        QCOMPARE(window.lblCount->text(), QStringLiteral("5 entries"));

        // Double-click the second row and change number and text.
        window.vstEntries->SelectRow(1);
        answerEntryDialog(11, QStringLiteral("eleven \u00E9"));
        const QPoint second = window.vstEntries->visualRect(window.Model()->index(1, 1)).center();
        // A real double-click begins with a click, so the single click comes first and selects the
        // row under the point.
        QTest::mouseClick(window.vstEntries->viewport(), Qt::LeftButton, {}, second);
        QTest::mouseDClick(window.vstEntries->viewport(), Qt::LeftButton, {}, second);
        QCOMPARE(shownRows(window).at(1), QStringLiteral("11 eleven \u00E9"));

        // "Add Entry" with the third entry selected inserts the fourth.
        window.vstEntries->SelectRow(2);
        answerEntryDialog(42, QStringLiteral("added"));
        window.AddEntry1->trigger();
        QCOMPARE(shownRows(window).at(3), QStringLiteral("42 added"));
        // The inserted entry becomes the selection.
        QCOMPARE(window.vstEntries->SelectedRow(), 3);

        // A cancelled dialog leaves the new entry with number 0 and no text.
        answerEntryDialog(99, QStringLiteral("never"), false);
        // The cancelled dialog still leaves an appended entry, number 0 with empty text, which is
        // why the expected list gets a default entry.
        window.AppendEntry1->trigger();
        QCOMPARE(shownRows(window).last(), QStringLiteral("0 "));

        window.vstEntries->SelectRow(0);
        window.pmEntryPopup();
        QVERIFY(window.DeleteEntry1->isEnabled());
        window.DeleteEntry1->trigger();
        // After deleting row 0 the selection stays at row 0, now the next entry.
        QCOMPARE(window.vstEntries->SelectedRow(), 0);

        window.Save1->trigger();
        QVERIFY(answers.Messages.isEmpty());
        // The expected list repeats the same steps in the same order: edit index 1, insert at 3,
        // append the empty entry, then drop the deleted first entry. The file must equal
        // encodeLocalization of that list.
        QList<TLocalizationEntry> expected = sampleEntries();
        expected[1].Number = 11;
        expected[1].setText(QStringLiteral("eleven \u00E9"));
        expected.insert(3, TLocalizationEntry(42, 0, QStringLiteral("added")));
        expected.append(TLocalizationEntry());
        expected.removeFirst();
        QCOMPARE(readAll(f.Path), encodeLocalization(expected, f.Path));
        // Saved: closing asks nothing.
        QVERIFY(window.close());
        QVERIFY(answers.Messages.isEmpty());
    }

    void saveAsAddsTheExtensionAndNamesTheWindow()
    {
        TAnswers answers;
        TfrmLocalizationEditor window;
        answerEntryDialog(500000, QStringLiteral("abc"));
        window.AppendEntry1->trigger();
        QTemporaryDir dir;
        answers.Files << dir.filePath(QStringLiteral("Cliloc"));
        window.SaveAs1->trigger();
        QCOMPARE(window.windowTitle(), QStringLiteral("Localization Editor - Cliloc.enu"));
        // '.enu' was added to a path that had no extension. The bytes are the header 02000000
        // 0100, then number 500000 (0x7A120, little-endian 20A10700), flag 00, length 0300 and the
        // text 'abc'.
        QCOMPARE(readAll(dir.filePath(QStringLiteral("Cliloc.enu"))), QByteArray::fromHex("02000000010020A1070000030061626"
                                                                                          "3"));
    }

    void copiesNumberAndText()
    {
        TFixture f;
        TfrmLocalizationEditor window;
        QVERIFY(window.OpenFile(f.Path));
        window.vstEntries->SelectRow(2);
        window.CopyNumber1->trigger();
        // Row 2 is the first entry numbered 2, because the file's order is kept.
        QCOMPARE(Windowing::ClipboardText(), QStringLiteral("2"));
        window.CopyText1->trigger();
        QCOMPARE(Windowing::ClipboardText(), QStringLiteral("\u65E5\u672C\u8A9E two"));
    }

    void gotoSelectsTheFirstEntryWithTheNumber()
    {
        TFixture f;
        TAnswers answers;
        TfrmLocalizationEditor window;
        window.show();
        QVERIFY(window.OpenFile(f.Path));
        answers.Inputs << QStringLiteral("2");
        window.GotoEntry1->trigger();
        // The input handler records the title and the prompt joined by ' / '.
        QCOMPARE(answers.Prompts.at(0), QStringLiteral("Goto Entry# / Which Entry# do you want to go to?"));
        QCOMPARE(window.vstEntries->SelectedRow(), 2);

        struct Case
        {
            QString answer;
            int selected;
            QString message;
        };
        // '0' and an empty answer change nothing and show nothing. '77' matches no entry, so it
        // clears the selection and reports that. 'abc' is not a number, so it keeps the selection
        // and shows an error.
        const Case cases[] = {{QStringLiteral("0"), 2, QString()},
                              {QString(), 2, QString()},
                              {QStringLiteral("77"), -1, QStringLiteral("Nothing found.")},
                              {QStringLiteral("abc"), 2, QStringLiteral("'abc' is not a valid integer value")}};
        for (const Case &c : cases) {
            window.vstEntries->SelectRow(2);
            answers.Messages.clear();
            answers.Inputs << c.answer;
            window.GotoEntry1->trigger();
            QCOMPARE(window.vstEntries->SelectedRow(), c.selected);
            QCOMPARE(answers.MessageTexts(), c.message.isEmpty() ? QStringList() : QStringList{c.message});
        }

        // An entry hidden by the filter is found by clearing the filter.
        QTest::keyClicks(window.edFilter, QStringLiteral("three"));
        // Typing 'three' leaves one row, so entry 500000 is hidden.
        QCOMPARE(window.Model()->rowCount(), 1);
        answers.Inputs << QStringLiteral("500000");
        window.GotoEntry1->trigger();
        QVERIFY(window.edFilter->text().isEmpty());
        // Row 4 counts in the unfiltered view, because the filter was cleared to show the entry.
        QCOMPARE(window.vstEntries->SelectedRow(), 4);
    }

    // The results window shows the searched window's entries: an edit there
    // is an edit of the searched window's entry.
    void searchResultsEditTheSearchedEntries()
    {
        TFixture f;
        TAnswers answers;
        TfrmLocalizationEditor window;
        window.show();
        QVERIFY(window.OpenFile(f.Path));
        answers.Inputs << QStringLiteral("ABC");
        QStringList resultRows;
        QString caption;
        bool fileMenuShown = true;
        bool escapeClosed = false;
        // The results window is modal, so it is driven from the timer. Everything here runs while
        // it is open, before SearchText1->trigger() returns to the test.
        OnNextModal<TfrmLocalizationEditor>([&](TfrmLocalizationEditor *results) {
            resultRows = shownRows(*results);
            caption = results->windowTitle();
            fileMenuShown = results->tbmFile->menuAction()->isVisible();
            results->vstEntries->SelectRow(0);
            answerEntryDialog(1, QStringLiteral("edited in the results"));
            results->vstEntriesDblClick();
            // Added there, it lands in the searched list after its neighbour.
            answerEntryDialog(8, QStringLiteral("added in the results"));
            results->AddEntry1->trigger();
            answerEntryDialog(9, QStringLiteral("appended in the results"));
            results->AppendEntry1->trigger();
            // Deleted there, it is gone from the searched list too.
            results->vstEntries->SelectRow(2);
            // The final checks expect entry 500000 to be gone, so after the add and append, row 2
            // of the results is that entry.
            results->DeleteEntry1->trigger();
            // Escape closes the results.
            QTest::keyClick(results->vstEntries, Qt::Key_Escape);
            escapeClosed = !results->isVisible();
            if (!escapeClosed)
                results->close();
        });
        window.SearchText1->trigger();
        QCOMPARE(caption, QStringLiteral("Search Results"));
        QVERIFY(!fileMenuShown);
        QVERIFY(escapeClosed);
        // 'ABC' matches both 'one xABCx' and 'abc', so the search ignores case. These rows were
        // read before any edit.
        QCOMPARE(resultRows, (QStringList{QStringLiteral("1 one xABCx"), QStringLiteral("500000 abc")}));
        QCOMPARE(shownRows(window).at(1), QStringLiteral("1 edited in the results"));
        QCOMPARE(shownRows(window).at(2), QStringLiteral("8 added in the results"));
        QCOMPARE(shownRows(window).last(), QStringLiteral("9 appended in the results"));
        // 5 entries, plus one added and one appended, minus one deleted, gives 6.
        QCOMPARE(window.List().count(), 6);
        QCOMPARE(window.List().findNumber(500000), -1);
        QVERIFY(window.List().isModified());
    }

    void sortOrdersByNumberKeepingTheSelection()
    {
        TFixture f;
        TfrmLocalizationEditor window;
        QVERIFY(window.OpenFile(f.Path));
        window.vstEntries->SelectRow(0);
        // Sorting orders by number and keeps the two entries numbered 2 in file order. The
        // selected 'three' moves from row 0 to row 3.
        window.SortEntries1->trigger();
        QCOMPARE(shownRows(window), (QStringList{QStringLiteral("1 one xABCx"), QStringLiteral("2 \u65E5\u672C\u8A9E two"),
                                                 QStringLiteral("2 second two"), QStringLiteral("3 three"), QStringLiteral("500000 abc")}));
        QCOMPARE(window.vstEntries->SelectedRow(), 3);
        QVERIFY(window.List().isModified());
    }

    void filterBoxNarrowsAsTheUserTypes()
    {
        TFixture f;
        TfrmLocalizationEditor window;
        window.show();
        QVERIFY(window.OpenFile(f.Path));
        window.vstEntries->SelectRow(4);
        // 'ab' matches both texts regardless of case. The selected entry 500000, row 4 unfiltered,
        // is row 1 of the filtered view, and the count shows 2 of 5.
        QTest::keyClicks(window.edFilter, QStringLiteral("ab"));
        QCOMPARE(shownRows(window), (QStringList{QStringLiteral("1 one xABCx"), QStringLiteral("500000 abc")}));
        QCOMPARE(window.lblCount->text(), QStringLiteral("2 of 5 entries"));
        QCOMPARE(window.vstEntries->SelectedRow(), 1);
        QTest::keyClicks(window.edFilter, QStringLiteral("cx"));
        QCOMPARE(shownRows(window), QStringList{QStringLiteral("1 one xABCx")});
        // With 'abcx' only entry 1 remains, so the selection of the now hidden entry is dropped.
        QCOMPARE(window.vstEntries->SelectedRow(), -1);
        // Numbers are matched as typed digits.
        window.edFilter->setText(QStringLiteral("500"));
        QCOMPARE(shownRows(window), QStringList{QStringLiteral("500000 abc")});

        // What is added while filtering stays in sight; editing acts on the
        // right entry behind the filtered rows.
        answerEntryDialog(9, QStringLiteral("not matching"));
        window.AppendEntry1->trigger();
        // The appended entry does not match '500' but is shown anyway, after the matching row.
        QCOMPARE(shownRows(window), (QStringList{QStringLiteral("500000 abc"), QStringLiteral("9 not matching")}));
        window.vstEntries->SelectRow(0);
        window.DeleteEntry1->trigger();
        // Row 0 of the filtered view is entry 500000, and one entry appended plus one deleted
        // leaves 5.
        QCOMPARE(window.List().count(), 5);
        QCOMPARE(window.List().findNumber(500000), -1);

        window.edFilter->clear();
        QCOMPARE(window.Model()->rowCount(), 5);
        QCOMPARE(window.lblCount->text(), QStringLiteral("5 entries"));
    }

    // The loader's warnings are shown once, after the entries are listed.
    void loaderWarningsAreShownOnce()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Cliloc.deu"));
        QByteArray bytes = encodeLocalization({TLocalizationEntry(5, 0, QStringLiteral("ok"))}, path);
        // This appends an entry numbered 6 with flag 0 and a 2-byte text C3 28, which the loader
        // must keep though it is not valid UTF-8.
        bytes += QByteArray::fromHex("06000000"
                                     "00"
                                     "0200"
                                     "C328");       // not UTF-8
        // Number 7 and flag 0 with no length after them, so the loader keeps entries 5 and 6 and
        // drops this one.
        bytes += QByteArray::fromHex("0700000000"); // cut off
        writeAll(path, bytes);
        TAnswers answers;
        TfrmLocalizationEditor window;
        QVERIFY(window.OpenFile(path));
        QCOMPARE(window.List().count(), 2);
        // Both problems arrive in a single warning that names the file.
        QCOMPARE(answers.Messages.size(), 1);
        QCOMPARE(answers.Messages.at(0).Kind, TMessageKind::Warning);
        const QString text = answers.Messages.at(0).Text;
        QVERIFY2(text.contains(path) && text.contains(QStringLiteral("not valid UTF-8")) && text.contains(QStringLiteral("incomplete")),
                 qPrintable(text));
        // Saving writes the undecodable text back as it was, and leaves out the cut-off entry.
        QVERIFY(window.SaveFile(path));
        // The last 5 bytes are the cut-off entry, which the save leaves out.
        QCOMPARE(readAll(path), bytes.left(bytes.size() - 5));
    }

    void aMalformedFileIsReportedAndChangesNothing()
    {
        TFixture f;
        QTemporaryDir dir;
        const QString bad = dir.filePath(QStringLiteral("Cliloc.bad"));
        // The only entry starts at offset 6, after the 6-byte header. Its length field FFFF asks
        // for text the file does not hold.
        const QByteArray badBytes = QByteArray::fromHex("020000000100"
                                                        "01000000"
                                                        "00"
                                                        "FFFF");
        writeAll(bad, badBytes);
        TAnswers answers;
        TfrmLocalizationEditor window;
        QVERIFY(window.OpenFile(f.Path));
        // A failed open keeps the previous file's title and entries and leaves the bad file
        // untouched.
        QVERIFY(!window.OpenFile(bad));
        QCOMPARE(answers.Messages.size(), 1);
        QCOMPARE(answers.Messages.at(0).Kind, TMessageKind::Error);
        QVERIFY2(answers.Messages.at(0).Text.contains(bad) && answers.Messages.at(0).Text.contains(QStringLiteral("offset 6")),
                 qPrintable(answers.Messages.at(0).Text));
        QCOMPARE(window.windowTitle(), QStringLiteral("Localization Editor - Cliloc.enu"));
        QCOMPARE(window.Model()->rowCount(), 5);
        QCOMPARE(readAll(bad), badBytes);
        // Still usable.
        window.SortEntries1->trigger();
        QVERIFY(window.SaveFile(f.Path));
    }

    void theEntryDialogRefusesATextTooLongForTheFile()
    {
        TAnswers answers;
        // 10923 characters of three UTF-8 bytes each: 32769 bytes.
        const QString tooLong(10923, QChar(0x65E5));
        TfrmLocalizationEntryEditor dialog(5, QStringLiteral("short"));
        dialog.show();
        dialog.mText->selectAll();
        dialog.mText->insertPlainText(tooLong);
        QTest::mouseClick(dialog.btnOK, Qt::LeftButton);
        // OK is refused, so the dialog stays open and reports both sizes. Then 10922 characters,
        // 32766 bytes, are accepted.
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        QVERIFY(dialog.isVisible());
        QCOMPARE(answers.Messages.size(), 1);
        QVERIFY2(answers.Messages.at(0).Text.contains(QStringLiteral("32769")) &&
                     answers.Messages.at(0).Text.contains(QStringLiteral("32767")),
                 qPrintable(answers.Messages.at(0).Text));
        dialog.mText->selectAll();
        dialog.mText->insertPlainText(tooLong.left(10922));
        QTest::mouseClick(dialog.btnOK, Qt::LeftButton);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(dialog.Text(), tooLong.left(10922));
    }

    // A text the user leaves alone comes back exactly, line breaks included.
    void theEntryDialogKeepsAnUntouchedText()
    {
        // Mixes CR LF, a lone CR and U+2029. While the text is not edited, Text() must return it
        // exactly.
        const QString text = QStringLiteral("one\r\ntwo\rthree\u2029");
        TfrmLocalizationEntryEditor dialog(5, text);
        QCOMPARE(dialog.Text(), text);
        // The number is selected on opening: typing replaces it.
        QTest::keyClicks(dialog.edNumber, QStringLiteral("7"));
        // The number was selected on opening, so typing '7' replaces 5 instead of adding to it.
        QCOMPARE(dialog.Number(), 7);
        QCOMPARE(dialog.Text(), text);
    }

    // Random edits through the menu's handlers, then undo all and redo all;
    // a save in the middle of it does not stop the undo.
    void undoAndRedoReplayEveryEdit()
    {
        TFixture f;
        // Bytes that are not UTF-8 come back as they were only if undo
        // restores the entry itself, not its shown text.
        QList<TLocalizationEntry> entries = sampleEntries();
        // The text is set from raw bytes that are not UTF-8, and the saved file must still hold
        // them, as the next check confirms.
        TLocalizationEntry undecodable(40, 1, QString());
        undecodable.setTextFromBytes(QByteArrayView("bad \xff\xfe bytes"));
        entries.insert(2, undecodable);
        saveLocalizationFile(f.Path, entries);
        const QByteArray original = readAll(f.Path);
        QVERIFY(original.contains("\xff\xfe"));
        TAnswers answers;
        TfrmLocalizationEditor window;
        window.show();
        QVERIFY(window.OpenFile(f.Path));
        const QStringList before = listState(window);
        // Seed 25 makes the sequence of edits the same on every run.
        QRandomGenerator random(25);
        QSet<QString> names;
        // Picks a random shown row, or clears the selection when the filter shows nothing.
        auto selectSome = [&] {
            if (window.Model()->rowCount() > 0)
                window.vstEntries->SelectRow(int(random.bounded(quint32(window.Model()->rowCount()))));
            else
                window.vstEntries->clearSelection();
        };
        auto text = [&](int step) { return QStringLiteral("step %1 \u00e9").arg(step); };
        for (int step = 0; step < 200; ++step) {
            // Filtering while editing must not change what undo puts back.
            if (step == 100)
                window.edFilter->setText(QStringLiteral("step 1"));
            // There are seven choices: edit, add after the selection (its dialog answered OK or
            // Cancel at random), append, delete with twice the weight, sort, and a dropped entry
            // with flag 3.
            switch (random.bounded(7)) {
            case 0: // edit
                if (window.Model()->rowCount() == 0)
                    break;
                selectSome();
                answerEntryDialog(int(random.bounded(1000)), text(step));
                window.vstEntriesDblClick();
                break;
            case 1: // add after the selection; the second dialog is cancelled
                selectSome();
                answerEntryDialog(int(random.bounded(1000)), text(step), random.bounded(2) == 0);
                window.AddEntry1->trigger();
                break;
            case 2:
                answerEntryDialog(int(random.bounded(1000)), text(step));
                window.AppendEntry1->trigger();
                break;
            case 3:
            case 4:
                selectSome();
                window.DeleteEntry1->trigger();
                break;
            case 5:
                selectSome();
                window.SortEntries1->trigger();
                break;
            case 6:
                // Emits the view's EntryDropped signal directly, with no drag involved.
                emit window.vstEntries->EntryDropped(TLocalizationEntry(int(random.bounded(1000)), 3, text(step)));
                break;
            }
            // The undo action's text names the latest edit, so collecting it shows that edit, sort
            // and drop each reached the stack.
            names << window.tbiUndo->text();
        }
        QVERIFY(names.contains(QStringLiteral("Undo Edit Entry")));
        QVERIFY(names.contains(QStringLiteral("Undo Sort Entries")));
        QVERIFY(names.contains(QStringLiteral("Undo Drop Entry")));
        const QStringList after = listState(window);
        QVERIFY(after != before);
        QVERIFY(window.IsModified());
        // Saving clears the modified state of both the window and the list.
        QVERIFY(window.SaveFile(f.Path));
        const QByteArray edited = readAll(f.Path);
        QVERIFY(!window.IsModified() && !window.List().isModified());

        while (window.UndoStack()->canUndo())
            window.tbiUndo->trigger();
        QCOMPARE(listState(window), before);
        // Undoing past the save point marks the window modified again, even though the list now
        // equals what was loaded.
        QVERIFY(window.IsModified());
        QVERIFY(window.SaveFile(f.Path));
        // The file matches the original byte for byte, invalid UTF-8 included, so undo restored
        // the entries themselves.
        QCOMPARE(readAll(f.Path), original);

        while (window.UndoStack()->canRedo())
            window.tbiRedo->trigger();
        // Redo replays every edit in order, with the filter from step 100 still set.
        QCOMPARE(listState(window), after);
        QVERIFY(window.SaveFile(f.Path));
        QCOMPARE(readAll(f.Path), edited);
        // Back to the save by undo: nothing unsaved, no question on closing.
        window.tbiUndo->trigger();
        // One step from the save point marks the window modified, and the redo below brings both
        // flags back to clean.
        QVERIFY(window.IsModified());
        window.tbiRedo->trigger();
        QVERIFY(!window.IsModified() && !window.List().isModified());
    }

    // Edits made in the search results are taken back from the searched
    // window, and from the results while they are open.
    void searchResultsShareTheStack()
    {
        TFixture f;
        TAnswers answers;
        TfrmLocalizationEditor window;
        window.show();
        QVERIFY(window.OpenFile(f.Path));
        const QStringList before = listState(window);
        answers.Inputs << QStringLiteral("ABC");
        QStringList shownAfterUndo;
        OnNextModal<TfrmLocalizationEditor>([&](TfrmLocalizationEditor *results) {
            // The results window uses the same undo stack object as the searched window.
            QCOMPARE(results->UndoStack(), window.UndoStack());
            results->vstEntries->SelectRow(0);
            answerEntryDialog(1, QStringLiteral("edited in the results"));
            results->vstEntriesDblClick();
            results->vstEntries->SelectRow(1);
            results->DeleteEntry1->trigger();
            answerEntryDialog(8, QStringLiteral("added in the results"));
            results->AddEntry1->trigger();
            // Add and its dialog's edit, delete, edit.
            for (int i = 0; i < 4; ++i)
                results->tbiUndo->trigger();
            // After four undos, the results show the two entries as the search found them.
            shownAfterUndo = shownRows(*results);
            for (int i = 0; i < 4; ++i)
                results->tbiRedo->trigger();
            results->close();
        });
        window.SearchText1->trigger();
        // After redo, entry 500000 is deleted and one entry added, leaving 5.
        QCOMPARE(shownAfterUndo, (QStringList{QStringLiteral("1 one xABCx"), QStringLiteral("500000 abc")}));
        QCOMPARE(window.List().findNumber(500000), -1);
        QCOMPARE(window.List().count(), 5);
        while (window.UndoStack()->canUndo())
            window.tbiUndo->trigger();
        QCOMPARE(listState(window), before);
        // Undoing everything returns to the loaded state, so the window is no longer modified.
        QVERIFY(!window.IsModified());
        // With the results closed, redo acts on the list alone.
        while (window.UndoStack()->canRedo())
            window.tbiRedo->trigger();
        QCOMPARE(window.List().count(), 5);
        // Added after the last result, it was appended to the list.
        QCOMPARE(window.List().findNumber(8), 4);
    }

    void closingWithUnsavedChangesAsks()
    {
        TFixture f;
        const QByteArray before = readAll(f.Path);
        TAnswers answers;
        auto *window = new TfrmLocalizationEditor;
        // WA_DeleteOnClose deletes the window after a close, and the QPointer then turns null,
        // which shows whether it went.
        window->setAttribute(Qt::WA_DeleteOnClose);
        QPointer<TfrmLocalizationEditor> alive(window);
        window->show();
        QVERIFY(window->OpenFile(f.Path));
        window->SortEntries1->trigger();

        // Cancel answers the save question, so close is refused and the file stays as it was.
        answers.MessageAnswers << TMessageResult::Cancel;
        QVERIFY(!window->close());
        QCOMPARE(answers.Messages.size(), 1);
        QCOMPARE(answers.Messages.at(0).Buttons, Windowing::TMessageButtons::SaveDiscardCancel);
        QVERIFY(answers.Messages.at(0).Text.contains(QStringLiteral("Cliloc.enu")));
        QVERIFY(alive);
        QCOMPARE(readAll(f.Path), before);

        // Save: the sorted entries are written, then the window goes.
        answers.MessageAnswers << TMessageResult::Yes;
        QVERIFY(window->close());
        // Deletion happens later from the event loop, so QTRY_VERIFY waits for it.
        QTRY_VERIFY(!alive);
        QList<TLocalizationEntry> sorted = sampleEntries();
        // stable_sort keeps the two entries numbered 2 in their original order, matching the
        // window's sort.
        std::stable_sort(sorted.begin(), sorted.end(), [](const auto &a, const auto &b) { return a.Number < b.Number; });
        QCOMPARE(readAll(f.Path), encodeLocalization(sorted, f.Path));

        // Discard: nothing is written.
        TfrmLocalizationEditor other;
        QVERIFY(other.OpenFile(f.Path));
        other.vstEntries->SelectRow(0);
        other.DeleteEntry1->trigger();
        // No is taken as discard.
        answers.MessageAnswers << TMessageResult::No;
        QVERIFY(other.close());
        QCOMPARE(readAll(f.Path), encodeLocalization(sorted, f.Path));

        // A new list without a name asks for one; cancelling that keeps the window.
        TfrmLocalizationEditor fresh;
        answerEntryDialog(1, QStringLiteral("x"));
        fresh.AppendEntry1->trigger();
        // Yes on a list with no file name opens a file dialog. No path is queued, so it returns
        // empty and the close is refused.
        answers.MessageAnswers << TMessageResult::Yes;
        QVERIFY(!fresh.close());
        answers.MessageAnswers << TMessageResult::No;
        QVERIFY(fresh.close());
    }
};

int RunLocalizationEditorTests(int argc, char *argv[])
{
    TestLocalizationWindows test;
    // qExec returns the number of failed tests, which main adds to the counts of the other suites.
    return QTest::qExec(&test, argc, argv);
}

#include "tst_localization_windows.moc"
