// Window tests of opening and generating maps: the Open Map and Create Map windows and their commands.
#include "UCreateMapDialog.h"
#include "UErrorDialog.h"
#include "UMain.h"
#include "UMapFileChooser.h"
#include "UMapOpenWindows.h"
#include "UMapSizeGroup.h"
#include "UOpenMap.h"
#include "UUopFile.h"
#include "UUopPairs.h"
#include "UWindowing.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QtEndian>
#include <memory>

using namespace Windowing;

namespace {

// One message caught by the handler set in initTestCase, which takes the place of a dialog.
struct TShownMessage
{
    TMessageKind Kind;
    QString Text;
};

// Every message and unhandled error report, in the order they arrived. init clears it before each
// test.
QList<TShownMessage> messages;
// The reply every confirmation receives. init resets it to Yes.
TMessageResult answer = TMessageResult::Yes;
QString pickedFile;  // what the next file dialog returns
QString shownFilter; // what the last file dialog offered

// The arguments the editor creator received in place of opening an editor. The sizes are in
// blocks, so 64 x 32 tiles arrive as 8 x 4.
struct TCreatedEditor
{
    TFacetFiles Files;
    int WidthBlocks = 0;
    int HeightBlocks = 0;
};
// A non-empty list means Open Map got as far as creating an editor.
QList<TCreatedEditor> createdEditors;

// Returns the message texts only, in the order shown, so they can be compared with a QStringList.
QStringList messageTexts()
{
    QStringList texts;
    for (const TShownMessage &m : std::as_const(messages))
        texts.append(m.Text);
    return texts;
}

// Replaces `path` with exactly `bytes`. openChecksTheFiles rewrites the map this way to change its
// length between clicks.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY2(f.open(QIODevice::WriteOnly), qPrintable(path));
    f.write(bytes);
}

// Returns an empty array when the file cannot be opened, so a missing file reads the same as an
// empty one. For that reason, existence is checked separately where it matters.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

// Chooses `path` through the chooser's browse button, as a user would.
void choose(TMapFileChooser *chooser, const QString &path)
{
    // pickedFile must be set before the click, because the file dialog handler returns it when the
    // browse button opens a dialog. An empty path acts as a cancelled dialog.
    pickedFile = path;
    QTest::mouseClick(chooser->btnBrowse, Qt::LeftButton);
}

// A facet of widthBlocks x heightBlocks blocks, named map/statics/staidx + suffix.
TFacetFiles writeFacet(const QDir &dir, const QString &mapName, const QString &staticsName, const QString &indexName, int widthBlocks,
                       int heightBlocks)
{
    // The map holds w * h * 196 zero bytes, the statics file is empty, and the index holds w * h *
    // 12 bytes of 0xFF. For example, 8 x 4 blocks give 6272 map bytes and 384 index bytes, which
    // is exactly what the size check accepts.
    const TFacetFiles files{dir.filePath(mapName), dir.filePath(staticsName), dir.filePath(indexName)};
    writeFile(files.Map, QByteArray(widthBlocks * heightBlocks * 196, '\0'));
    writeFile(files.Statics, {});
    writeFile(files.StaIdx, QByteArray(widthBlocks * heightBlocks * 12, '\xFF'));
    return files;
}

// A facet whose map is the container map{facet}LegacyMUL.uop (one part of
// the whole map, then the extra block newer clients carry), with classic
// statics files beside it.
TFacetFiles writeUopFacet(const QDir &dir, int facet, int widthBlocks, int heightBlocks)
{
    const TFacetFiles files{dir.filePath(QStringLiteral("map%1LegacyMUL.uop").arg(facet)),
                            dir.filePath(QStringLiteral("statics%1.mul").arg(facet)),
                            dir.filePath(QStringLiteral("staidx%1.mul").arg(facet))};
    QByteArray map(widthBlocks * heightBlocks * 196, '\0');
    for (qsizetype i = 0; i < map.size(); ++i)
        map[i] = char(i % 251);
    // Part 0 holds the whole map and part 1 holds the extra block. Both are hashed with the facet
    // number, so the container belongs to that facet.
    WriteUopFile(files.Map,
                 {{UopEntryHash(TUopKind::Map, 0, facet), map, 0}, {UopEntryHash(TUopKind::Map, 1, facet), QByteArray(196, 'x'), 0}});
    writeFile(files.Statics, {});
    writeFile(files.StaIdx, QByteArray(widthBlocks * heightBlocks * 12, '\xFF'));
    return files;
}

// Whether one of a file dialog filter's patterns lets `fileName` be seen.
bool filterOffers(const QString &filter, const QString &fileName)
{
    // Each ";;" entry's parenthesised list is split on spaces, and each wildcard is matched
    // against the whole file name, case sensitively. Entries without parentheses are skipped. For
    // example, "Map file (map*.mul)" offers map2.mul but not map2LegacyMUL.uop.
    static const QRegularExpression patterns(QStringLiteral("\\(([^)]*)\\)"));
    for (const QString &entry : filter.split(QStringLiteral(";;"))) {
        const QRegularExpressionMatch m = patterns.match(entry);
        if (!m.hasMatch())
            continue;
        for (const QString &pattern : m.captured(1).split(u' ', Qt::SkipEmptyParts))
            if (QRegularExpression(QRegularExpression::wildcardToRegularExpression(pattern)).match(fileName).hasMatch())
                return true;
    }
    return false;
}

// An Open Map window with a Custom size and the three files filled in.
TfrmOpenMap *openFilledIn(const TFacetFiles &files, int width, int height)
{
    // The window is created on the heap by Open. Preset 0 (Custom) makes width and height
    // editable. The caller must delete the window unless it closes itself.
    auto *window = TfrmOpenMap::Open(nullptr);
    window->gbSize->SelectPreset(0);
    window->edWidth->setValue(width);
    window->edHeight->setValue(height);
    window->edMap->SetFileName(files.Map);
    window->edStatics->SetFileName(files.Statics);
    window->edStaIdx->SetFileName(files.StaIdx);
    return window;
}

} // namespace

class TestMapOpen : public QObject
{
    Q_OBJECT

private slots:
    // The handlers are installed once for every test. Messages are collected instead of shown,
    // file dialogs return pickedFile, error reports count as Error messages and carry on, and
    // editor creation is only recorded.
    void initTestCase()
    {
        SetMessageHandler([](TMessageKind kind, const QString &, const QString &text, TMessageButtons) {
            messages.append({kind, text});
            return answer;
        });
        SetFileDialogHandler([](TFileDialogKind, const QString &, const QString &filter, const QString &) {
            shownFilter = filter;
            return pickedFile;
        });
        // Errors no window handled reach the error dialog; here they count as shown messages.
        TfrmError::SetReportHandler([](const TErrorReport &report) {
            messages.append({TMessageKind::Error, report.Message});
            return TErrorAction::Continue;
        });
        // The creator this call replaces is discarded here; editorErrorKeepsTheWindow keeps the
        // returned creator to restore it.
        TfrmOpenMap::SetEditorCreator([](TfrmMain *, const TFacetFiles &files, int w, int h) { createdEditors.append({files, w, h}); });
    }
    // Only the recorded state is reset; the handlers from initTestCase stay in place.
    void init()
    {
        messages.clear();
        answer = TMessageResult::Yes;
        pickedFile.clear();
        createdEditors.clear();
    }

    // ---- Open Map

    void mapChoiceImpliesFilesAndPreset_data()
    {
        QTest::addColumn<QStringList>("files"); // map, statics, index as they lie in the folder
        QTest::addColumn<bool>("asked");
        QTest::addColumn<QString>("preset");
        // The facet number in the map's name selects the preset: 2 gives Ilshenar, 0 gives
        // Felucca/Trammel and 5 gives Ter Mur.
        QTest::newRow("map2") << QStringList{u"map2.mul"_qs, u"statics2.mul"_qs, u"staidx2.mul"_qs} << true << u"Ilshenar (2304 x 1600)"_qs;
        QTest::newRow("Map0") << QStringList{u"Map0.mul"_qs, u"statics0.mul"_qs, u"staidx0.mul"_qs} << true
                              << u"Felucca/Trammel (6144 x 4096)"_qs;
        QTest::newRow("map5") << QStringList{u"map5.mul"_qs, u"Statics5.mul"_qs, u"StaIdx5.mul"_qs} << true << u"Ter Mur (1280 x 4096)"_qs;
        // No facet number the presets know: the size stays as it was.
        QTest::newRow("map1") << QStringList{u"map1.mul"_qs, u"statics1.mul"_qs, u"staidx1.mul"_qs} << true << u"Custom"_qs;
        // With no statics beside it, nothing is asked, but facet 3 still selects Malas.
        QTest::newRow("alone") << QStringList{u"map3.mul"_qs} << false << u"Malas (2560 x 2048)"_qs;
    }
    // The window starts on Custom at 512 x 256, so a size that has been kept can be told apart
    // from one a preset set.
    void mapChoiceImpliesFilesAndPreset()
    {
        QFETCH(QStringList, files);
        QFETCH(bool, asked);
        QFETCH(QString, preset);
        QTemporaryDir root;
        // The folder name contains both a space and "map".
        const QDir dir(root.filePath(u"map folder"_qs));
        QVERIFY(QDir().mkpath(dir.path()));
        for (const QString &f : files)
            writeFile(dir.filePath(f), "x");

        TfrmOpenMap window(nullptr);
        window.gbSize->SelectPreset(0);
        window.edWidth->setValue(512);
        window.edHeight->setValue(256);
        choose(window.edMap, dir.filePath(files[0]));

        QCOMPARE(window.edMap->FileName(), dir.filePath(files[0]));
        QCOMPARE(window.cbPresets->currentText(), preset);
        if (preset == u"Custom"_qs) {
            QCOMPARE(window.edWidth->value(), 512);
            QCOMPARE(window.edHeight->value(), 256);
            QVERIFY(!window.edWidth->isReadOnly());
        } else {
            // Choosing a preset makes the width field read-only.
            QVERIFY(window.edWidth->isReadOnly());
        }
        if (!asked) {
            QVERIFY(messages.isEmpty());
            QCOMPARE(window.edStatics->FileName(), QString());
            return;
        }
        QCOMPARE(messages.size(), 1);
        QCOMPARE(messages[0].Kind, TMessageKind::Confirmation);
        // The question lists the statics and the index on separate lines, joined with CRLF.
        QCOMPARE(messages[0].Text, u"The selected map implies the following Statics and StaIdx:\r\n\r\n"_qs + dir.filePath(files[1]) +
                                       u"\r\n"_qs + dir.filePath(files[2]) + u"\r\n\r\nDo you want to use these files as well?"_qs);
        QCOMPARE(window.edStatics->FileName(), dir.filePath(files[1]));
        QCOMPARE(window.edStaIdx->FileName(), dir.filePath(files[2]));
    }

    // If the answer is No, the statics and index fields stay empty, but the preset still moves
    // (index 3 is Ilshenar in this window's list).
    void answeringNoKeepsTheFiles()
    {
        QTemporaryDir dir;
        const TFacetFiles files = writeFacet(QDir(dir.path()), u"map2.mul"_qs, u"statics2.mul"_qs, u"staidx2.mul"_qs, 1, 1);
        TfrmOpenMap window(nullptr);
        answer = TMessageResult::No;
        choose(window.edMap, files.Map);
        QCOMPARE(messages.size(), 1);
        QCOMPARE(window.edStatics->FileName(), QString());
        QCOMPARE(window.edStaIdx->FileName(), QString());
        // The preset still follows the file name.
        QCOMPARE(window.cbPresets->currentIndex(), 3);

        // Choosing the statics file offers its index.
        answer = TMessageResult::Yes;
        choose(window.edStatics, files.Statics);
        QCOMPARE(messages.size(), 2);
        QCOMPARE(messages[1].Text, u"The selected Statics implies the following StaIdx:\r\n\r\n"_qs + files.StaIdx +
                                       u"\r\n\r\nDo you want to use this file as well?"_qs);
        QCOMPARE(window.edStaIdx->FileName(), files.StaIdx);
        // A cancelled dialog changes nothing.
        choose(window.edMap, QString());
        QCOMPARE(window.edMap->FileName(), files.Map);
        // Cancelling asks nothing, so the message count stays at 2.
        QCOMPARE(messages.size(), 2);
    }

    // Open Map offers 7 presets, with Custom at 0, and starts on index 1 at 6144 x 4096 with a
    // read-only width. Index 2 gives a width of 7168 and index 5 gives 1448 x 1448. Switching back
    // to Custom keeps the last size and unlocks both fields. Create Map offers the 6 captions
    // listed below, with no 7168 entry, and also starts on index 1.
    void presetsSetTheSize()
    {
        TfrmOpenMap window(nullptr);
        QCOMPARE(window.cbPresets->count(), 7);
        QCOMPARE(window.cbPresets->currentIndex(), 1);
        QCOMPARE(window.edWidth->value(), 6144);
        QCOMPARE(window.edHeight->value(), 4096);
        QVERIFY(window.edWidth->isReadOnly());
        window.cbPresets->setCurrentIndex(2);
        QCOMPARE(window.edWidth->value(), 7168);
        window.cbPresets->setCurrentIndex(5);
        QCOMPARE(window.edWidth->value(), 1448);
        QCOMPARE(window.edHeight->value(), 1448);
        window.cbPresets->setCurrentIndex(0);
        QVERIFY(!window.edWidth->isReadOnly());
        QVERIFY(!window.edHeight->isReadOnly());
        QCOMPARE(window.edWidth->value(), 1448);

        TfrmCreateMap create;
        QStringList captions;
        for (int i = 0; i < create.cbPresets->count(); ++i)
            captions.append(create.cbPresets->itemText(i));
        QCOMPARE(captions, (QStringList{u"Custom"_qs, u"Felucca/Trammel (6144 x 4096)"_qs, u"Ilshenar (2304 x 1600)"_qs,
                                        u"Malas (2560 x 2048)"_qs, u"Tokuno (1448 x 1448)"_qs, u"Ter Mur (1280 x 4096)"_qs}));
        QCOMPARE(create.cbPresets->currentIndex(), 1);
    }

    // Both windows share the size group's behaviour. A width of 6145 or a height of 4097 shows the
    // warning and disables the command, and choosing a preset clears both.
    void sizeNotAMultipleOf8IsRefused()
    {
        TfrmOpenMap open(nullptr);
        TfrmCreateMap create;
        struct TWindow
        {
            TMapSizeGroup *Size;
            QPushButton *Command;
        };
        for (const TWindow &w : {TWindow{open.gbSize, open.btnOK}, TWindow{create.gbSize, create.btnGenerate}}) {
            w.Size->SelectPreset(0);
            QCOMPARE(w.Size->lblSizeWarning->text(), QString());
            QVERIFY(w.Command->isEnabled());
            w.Size->edWidth->setValue(6145);
            QCOMPARE(w.Size->lblSizeWarning->text(), u"The specified size must be a multiple of 8."_qs);
            QVERIFY(!w.Command->isEnabled());
            w.Size->edWidth->setValue(6144);
            w.Size->edHeight->setValue(4097);
            QVERIFY(!w.Command->isEnabled());
            // Choosing a preset mends it.
            w.Size->SelectPreset(1);
            QCOMPARE(w.Size->lblSizeWarning->text(), QString());
            QVERIFY(w.Command->isEnabled());
            w.Size->SelectPreset(0);
            // A height of 100 is not a multiple of 8, so both windows keep a bad size for the
            // direct calls below.
            w.Size->edHeight->setValue(100);
        }

        // Even when reached directly, neither command acts on such a size.
        QTemporaryDir dir;
        const TFacetFiles files = writeFacet(QDir(dir.path()), u"map0.mul"_qs, u"statics0.mul"_qs, u"staidx0.mul"_qs, 1, 1);
        open.edMap->SetFileName(files.Map);
        open.edStatics->SetFileName(files.Statics);
        open.edStaIdx->SetFileName(files.StaIdx);
        // Calling the click handlers directly goes around the disabled buttons. Each command shows
        // the warning once, creates no editor and writes no map7.mul.
        open.btnOKClick();
        create.edTargetDirectory->SetFileName(dir.path());
        create.edSuffix->setValue(7);
        create.btnGenerateClick();
        QCOMPARE(messageTexts(),
                 (QStringList{u"The specified size must be a multiple of 8."_qs, u"The specified size must be a multiple of 8."_qs}));
        QVERIFY(createdEditors.isEmpty());
        QVERIFY(!QFile::exists(dir.filePath(u"map7.mul"_qs)));
    }

    // 64 x 32 tiles make 8 x 4 blocks, and the facet is written to fit them exactly. The clicks
    // run in order: a missing file gives a warning, then a map one byte too long (6273 bytes)
    // gives a mismatch with the window kept, and then matching files create the editor and close
    // the window.
    void openChecksTheFiles()
    {
        QTemporaryDir dir;
        const TFacetFiles files = writeFacet(QDir(dir.path()), u"map1.mul"_qs, u"statics1.mul"_qs, u"staidx1.mul"_qs, 8, 4);
        auto *window = TfrmOpenMap::Open(nullptr);
        // The QPointer becomes null once the window is deleted, which is how its closing is
        // observed.
        QPointer<TfrmOpenMap> alive(window);
        window->gbSize->SelectPreset(0);
        window->edWidth->setValue(64);
        window->edHeight->setValue(32);

        // A file missing.
        window->edMap->SetFileName(files.Map);
        // The statics field stays empty, so one file is missing.
        window->edStaIdx->SetFileName(files.StaIdx);
        QTest::mouseClick(window->btnOK, Qt::LeftButton);
        QCOMPARE(messageTexts(), QStringList{u"At least one of the selected files does not exists.\r\nPlease verify that you specified all "
                                             "needed files and that they really exist."_qs});
        QCOMPARE(messages[0].Kind, TMessageKind::Warning);

        // The map file one byte longer than the size implies.
        window->edStatics->SetFileName(files.Statics);
        writeFile(files.Map, QByteArray(8 * 4 * 196 + 1, '\0'));
        messages.clear();
        QTest::mouseClick(window->btnOK, Qt::LeftButton);
        QCOMPARE(messageTexts(), QStringList{u"The specified files do not match the specified map size."_qs});
        QVERIFY(createdEditors.isEmpty());
        QVERIFY(alive);

        // Matching files: the editor gets the files and the size in blocks; this window closes.
        writeFile(files.Map, QByteArray(8 * 4 * 196, '\0'));
        messages.clear();
        QTest::mouseClick(window->btnOK, Qt::LeftButton);
        QVERIFY(messages.isEmpty());
        QCOMPARE(createdEditors.size(), 1);
        QCOMPARE(createdEditors[0].Files.Map, files.Map);
        QCOMPARE(createdEditors[0].Files.Statics, files.Statics);
        QCOMPARE(createdEditors[0].Files.StaIdx, files.StaIdx);
        QCOMPARE(createdEditors[0].WidthBlocks, 8);
        QCOMPARE(createdEditors[0].HeightBlocks, 4);
        // QTRY_VERIFY keeps the event loop running until the deferred deletion has happened.
        QTRY_VERIFY(!alive);
    }

    // Facet 2 is written as a container of 8 x 4 blocks plus the extra block. A decoy map2.mul in
    // the same folder must not be used in its place. The steps check the dialog filter, the
    // implied statics, the preset, exact size matching, and that the container is left untouched.
    void uopFacetOpens()
    {
        QTemporaryDir root;
        const TFacetFiles files = writeUopFacet(QDir(root.path()), 2, 8, 4);
        writeFile(root.filePath(u"map2.mul"_qs), "not this one");
        const QByteArray before = readFile(files.Map);
        auto *window = TfrmOpenMap::Open(nullptr);
        QPointer<TfrmOpenMap> alive(window);
        choose(window->edMap, files.Map);
        // The first filter, shown when the dialog opens, lets both kinds of map be picked.
        const QString firstFilter = shownFilter.section(u";;"_qs, 0, 0);
        QVERIFY2(filterOffers(firstFilter, u"map2LegacyMUL.uop"_qs), qPrintable(shownFilter));
        QVERIFY2(filterOffers(firstFilter, u"map2.mul"_qs), qPrintable(shownFilter));
        // The classic-only entry is still offered somewhere in the list.
        QVERIFY(shownFilter.contains(u"Map file (map*.mul)"_qs));

        // The container implies the classic statics of its facet and the facet's preset.
        QCOMPARE(messageTexts(), QStringList{u"The selected map implies the following Statics and StaIdx:\r\n\r\n"_qs + files.Statics +
                                             u"\r\n"_qs + files.StaIdx + u"\r\n\r\nDo you want to use these files as well?"_qs});
        QCOMPARE(window->edStatics->FileName(), files.Statics);
        QCOMPARE(window->edStaIdx->FileName(), files.StaIdx);
        QCOMPARE(window->cbPresets->currentText(), u"Ilshenar (2304 x 1600)"_qs);

        // Ilshenar's size does not fit the parts.
        messages.clear();
        QTest::mouseClick(window->btnOK, Qt::LeftButton);
        QCOMPARE(messageTexts(), QStringList{u"The specified files do not match the specified map size."_qs});
        QCOMPARE(messages[0].Kind, TMessageKind::Warning);
        // Nor does a smaller one: the parts must hold the map exactly.
        window->gbSize->SelectPreset(0);
        window->edWidth->setValue(64);
        window->edHeight->setValue(24);
        messages.clear();
        QTest::mouseClick(window->btnOK, Qt::LeftButton);
        QCOMPARE(messageTexts(), QStringList{u"The specified files do not match the specified map size."_qs});
        QVERIFY(alive);

        // The map's own size: the editor gets the container; the extra block is not counted.
        window->edHeight->setValue(32);
        messages.clear();
        QTest::mouseClick(window->btnOK, Qt::LeftButton);
        QVERIFY2(messages.isEmpty(), qPrintable(messageTexts().join(u'\n')));
        QCOMPARE(createdEditors.size(), 1);
        QCOMPARE(createdEditors[0].Files.Map, files.Map);
        QCOMPARE(createdEditors[0].Files.Statics, files.Statics);
        QCOMPARE(createdEditors[0].WidthBlocks, 8);
        QCOMPARE(createdEditors[0].HeightBlocks, 4);
        QTRY_VERIFY(!alive);
        QCOMPARE(readFile(files.Map), before);
    }

    void damagedContainerIsReported_data()
    {
        // The value -2 stands for truncating the container to its first 40 bytes.
        QTest::addColumn<int>("cut"); // bytes taken off the container's end, or -1 for a compressed part
        // This is text the error must contain. The empty string for "header only" matches any
        // message, so that row checks only that the file is named.
        QTest::addColumn<QString>("named");
        QTest::newRow("cut short") << 10 << u"past the end"_qs;
        QTest::newRow("header only") << -2 << u""_qs;
        QTest::newRow("compressed part") << -1 << u"compressed"_qs;
    }
    // Each kind of damage must give exactly one Error message naming the map file, with no editor
    // created, the window left open and the file unchanged.
    void damagedContainerIsReported()
    {
        QFETCH(int, cut);
        QFETCH(QString, named);
        QTemporaryDir root;
        const TFacetFiles files = writeUopFacet(QDir(root.path()), 0, 8, 4);
        QByteArray damaged = readFile(files.Map);
        if (cut > 0) {
            damaged.chop(cut);
        } else if (cut == -2) {
            damaged.truncate(40);
        } else {
            // The first table's first record: compression 1.
            const qint64 table = qFromLittleEndian<qint64>(damaged.constData() + 12);
            damaged[table + 12 + 32] = 1;
        }
        writeFile(files.Map, damaged);

        auto *window = openFilledIn(files, 64, 32);
        QPointer<TfrmOpenMap> alive(window);
        QTest::mouseClick(window->btnOK, Qt::LeftButton);
        QCOMPARE(messages.size(), 1);
        QCOMPARE(messages[0].Kind, TMessageKind::Error);
        QVERIFY2(messages[0].Text.contains(files.Map), qPrintable(messages[0].Text));
        QVERIFY2(messages[0].Text.contains(named), qPrintable(messages[0].Text));
        QVERIFY(createdEditors.isEmpty());
        // Pending deleteLater calls are run now, so a live pointer afterwards proves the window
        // was never scheduled for deletion.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(alive);
        QCOMPARE(readFile(files.Map), damaged);
        // The window stays open, so the test deletes it itself.
        delete window;
    }

    // The creator throws a std::runtime_error. Its text reaches the messages through the error
    // report handler, and the window survives.
    void editorErrorKeepsTheWindow()
    {
        QTemporaryDir dir;
        const TFacetFiles files = writeFacet(QDir(dir.path()), u"map0.mul"_qs, u"statics0.mul"_qs, u"staidx0.mul"_qs, 1, 1);
        auto previous = TfrmOpenMap::SetEditorCreator(
            [](TfrmMain *, const TFacetFiles &, int, int) { throw std::runtime_error("map0.mul: cannot be opened"); });
        auto *window = openFilledIn(files, 8, 8);
        QPointer<TfrmOpenMap> alive(window);
        window->btnOKClick();
        // The creator is restored before any check, because a failing QCOMPARE returns at once and
        // would otherwise leave the throwing creator in place for later tests.
        TfrmOpenMap::SetEditorCreator(previous);
        QCOMPARE(messages.size(), 1);
        QVERIFY(messages[0].Text.contains(u"map0.mul: cannot be opened"_qs));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(alive);
        delete window;
    }

    // ---- Create Map

    void generate8x8()
    {
        // 8 x 8 tiles make one block, and suffix 3 names map3, statics3 and staidx3. The map is
        // 196 bytes: 4 zero bytes, then 64 cells of 3 bytes, each a 16-bit little-endian tile in
        // the range 3..6 followed by z 0. The index is one 12-byte record, four 0xFF bytes then
        // eight zeros, and the statics file is empty.
        QTemporaryDir dir;
        TfrmCreateMap window;
        window.gbSize->SelectPreset(0);
        window.edWidth->setValue(8);
        window.edHeight->setValue(8);
        window.edSuffix->setValue(3);
        // The target folder's browse button is answered from the same pickedFile.
        pickedFile = dir.path();
        QTest::mouseClick(window.edTargetDirectory->btnBrowse, Qt::LeftButton);
        QCOMPARE(window.edTargetDirectory->FileName(), dir.path());
        QTest::mouseClick(window.btnGenerate, Qt::LeftButton);

        QCOMPARE(messageTexts(), QStringList{u"The map has been generated successfully."_qs});
        QCOMPARE(messages[0].Kind, TMessageKind::Information);
        const QByteArray map = readFile(dir.filePath(u"map3.mul"_qs));
        QCOMPARE(map.size(), 196);
        QCOMPARE(map.left(4), QByteArray(4, '\0'));
        for (int k = 0; k < 64; ++k) {
            const int tile = quint8(map[4 + 3 * k]) | quint8(map[5 + 3 * k]) << 8;
            QVERIFY2(tile >= 3 && tile <= 6, qPrintable(QString::number(tile)));
            QCOMPARE(int(map[6 + 3 * k]), 0);
        }
        QCOMPARE(readFile(dir.filePath(u"staidx3.mul"_qs)), QByteArray("\xFF\xFF\xFF\xFF\0\0\0\0\0\0\0\0", 12));
        QVERIFY(QFile::exists(dir.filePath(u"statics3.mul"_qs)));
        QCOMPARE(QFileInfo(dir.filePath(u"statics3.mul"_qs)).size(), 0);
        QVERIFY(window.isEnabled());
        // The files are in the folder, nothing else (no temporary leftovers).
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files).size(), 3);
    }

    // z = value - 128 + offset, clamped to -128..127. For example, 200 - 128 - 100 = -28, 255 -
    // 128 + 10 = 137 becomes 127, and 0 - 128 - 5 = -133 becomes -128.
    void generateWithHeightMap_data()
    {
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("offset");
        QTest::addColumn<int>("z");
        QTest::newRow("200, -100") << 200 << -100 << -28;
        QTest::newRow("255, +10") << 255 << 10 << 127;
        QTest::newRow("0, -5") << 0 << -5 << -128;
    }
    // 16 x 8 tiles make two blocks side by side. The 8 x 8 bitmap covers block 0 only.
    void generateWithHeightMap()
    {
        QFETCH(int, value);
        QFETCH(int, offset);
        QFETCH(int, z);
        QTemporaryDir dir;
        // 16 x 8 cells; the bitmap covers the left half only, and the cell at
        // (1, 2) has a value of its own, so the cell order shows too.
        QImage heights(8, 8, QImage::Format_RGB32);
        heights.fill(qRgb(value, value, value));
        heights.setPixel(1, 2, qRgb(130, 130, 130));
        const QString bitmap = dir.filePath(u"heights.bmp"_qs);
        QVERIFY(heights.save(bitmap, "BMP"));

        TfrmCreateMap window;
        window.gbSize->SelectPreset(0);
        window.edWidth->setValue(16);
        window.edHeight->setValue(8);
        window.edTargetDirectory->SetFileName(dir.path());
        // The height map fields stay disabled until the check box is ticked.
        QVERIFY(!window.edHeightMap->isEnabled());
        QVERIFY(!window.edHeightOffset->isEnabled());
        window.cbUseHeightMap->setChecked(true);
        QVERIFY(window.edHeightMap->isEnabled());
        QVERIFY(window.edHeightOffset->isEnabled());
        choose(window.edHeightMap, bitmap);
        window.edHeightOffset->setValue(offset);
        QTest::mouseClick(window.btnGenerate, Qt::LeftButton);
        QCOMPARE(messageTexts(), QStringList{u"The map has been generated successfully."_qs});

        const QByteArray map = readFile(dir.filePath(u"map0.mul"_qs));
        QCOMPARE(map.size(), 2 * 196);
        for (int k = 0; k < 64; ++k) {
            // Cell k of block 0 is pixel (k % 8, k / 8), so pixel (1, 2) is cell 17. With an
            // offset of -100, its z is 130 - 128 - 100 = -98.
            const int expected = k == 2 * 8 + 1 ? qBound(-128, 130 - 128 + offset, 127) : z;
            QCOMPARE(int(qint8(map[6 + 3 * k])), expected);
        }
        // Outside the bitmap the value counts as 255.
        for (int k = 0; k < 64; ++k)
            QCOMPARE(int(qint8(map[196 + 6 + 3 * k])), qBound(-128, 127 + offset, 127));
    }

    // Five clicks meet five faults in turn: no target, a target that does not exist, a height map
    // ticked but empty, a missing bitmap, and a broken bitmap. Each click gives one Error, nothing
    // but broken.bmp appears in the folder, and the window stays enabled.
    void generateErrors()
    {
        QTemporaryDir dir;
        TfrmCreateMap window;
        window.gbSize->SelectPreset(0);
        window.edWidth->setValue(8);
        window.edHeight->setValue(8);
        // The target folder field is still empty at this point.
        window.btnGenerateClick();
        window.edTargetDirectory->SetFileName(dir.filePath(u"nowhere"_qs));
        window.btnGenerateClick();
        window.edTargetDirectory->SetFileName(dir.path());
        window.cbUseHeightMap->setChecked(true);
        window.btnGenerateClick();
        window.edHeightMap->SetFileName(dir.filePath(u"missing.bmp"_qs));
        window.btnGenerateClick();
        // A file that is no picture: the error names it, nothing is written.
        writeFile(dir.filePath(u"broken.bmp"_qs), "BM not a bitmap");
        window.edHeightMap->SetFileName(dir.filePath(u"broken.bmp"_qs));
        window.btnGenerateClick();
        QCOMPARE(messages.size(), 5);
        for (const TShownMessage &m : std::as_const(messages))
            QCOMPARE(m.Kind, TMessageKind::Error);
        QCOMPARE(messageTexts().mid(0, 4),
                 (QStringList{u"The selected path does not exist."_qs, u"The selected path does not exist."_qs,
                              u"The selected heightmap does not exist."_qs, u"The selected heightmap does not exist."_qs}));
        QVERIFY(messages[4].Text.contains(dir.filePath(u"broken.bmp"_qs)));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{u"broken.bmp"_qs});
        QVERIFY(window.isEnabled());
    }

    // An existing map0.mul triggers a confirmation naming its absolute path. Answering No keeps
    // the old map and writes none of the other facet files. Suffix 1 writes without asking.
    // Answering Yes replaces map0.mul, so message 0 is the question, message 1 is the success, and
    // the map is now 196 bytes.
    void replacingAFacetAsksFirst()
    {
        QTemporaryDir dir;
        writeFile(dir.filePath(u"map0.mul"_qs), "old map");
        TfrmCreateMap window;
        window.gbSize->SelectPreset(0);
        window.edWidth->setValue(8);
        window.edHeight->setValue(8);
        window.edTargetDirectory->SetFileName(dir.path());

        answer = TMessageResult::No;
        window.btnGenerateClick();
        QCOMPARE(messages.size(), 1);
        QCOMPARE(messages[0].Kind, TMessageKind::Confirmation);
        QVERIFY(messages[0].Text.contains(QDir(dir.path()).absoluteFilePath(u"map0.mul"_qs)));
        QCOMPARE(readFile(dir.filePath(u"map0.mul"_qs)), QByteArray("old map"));
        QVERIFY(!QFile::exists(dir.filePath(u"staidx0.mul"_qs)));

        // Another suffix does not touch the facet, so nobody asks.
        window.edSuffix->setValue(1);
        messages.clear();
        window.btnGenerateClick();
        QCOMPARE(messageTexts(), QStringList{u"The map has been generated successfully."_qs});

        window.edSuffix->setValue(0);
        answer = TMessageResult::Yes;
        messages.clear();
        window.btnGenerateClick();
        QCOMPARE(messages.size(), 2);
        QCOMPARE(messages[1].Text, u"The map has been generated successfully."_qs);
        QCOMPARE(readFile(dir.filePath(u"map0.mul"_qs)).size(), 196);
    }

    // 800 x 800 tiles make 100 x 100 blocks. The zero-delay timer can only fire inside
    // btnGenerateClick if generation lets events run. At that moment the window is disabled,
    // IsGenerating is true, progress is above 0 and closing is refused. Afterwards the window is
    // enabled again, progress reads 100, the map holds 1,960,000 bytes, and close succeeds.
    void generationKeepsTheWindowResponsiveAndDisabled()
    {
        QTemporaryDir dir;
        auto *window = TfrmCreateMap::Open(nullptr);
        QPointer<TfrmCreateMap> alive(window);
        window->gbSize->SelectPreset(0);
        // 100 x 100 blocks: the generator reports 100 times.
        window->edWidth->setValue(800);
        window->edHeight->setValue(800);
        window->edTargetDirectory->SetFileName(dir.path());
        bool sawDisabled = false;
        bool closeRefused = false;
        int progressSeen = 0;
        // The window is the context object, so the timer is dropped if the window is already gone.
        QTimer::singleShot(0, window, [&] {
            sawDisabled = !window->isEnabled() && window->IsGenerating();
            progressSeen = window->pbProgress->value();
            closeRefused = !window->close();
        });
        window->btnGenerateClick();
        QVERIFY(sawDisabled);
        QVERIFY(closeRefused);
        QVERIFY(progressSeen > 0);
        QVERIFY(window->isEnabled());
        QCOMPARE(window->pbProgress->value(), 100);
        QCOMPARE(messageTexts(), QStringList{u"The map has been generated successfully."_qs});
        QCOMPARE(QFileInfo(dir.filePath(u"map0.mul"_qs)).size(), qint64(100 * 100 * 196));
        QVERIFY(window->close());
        QTRY_VERIFY(!alive);
    }

    // ---- the main window's commands

    void commandsOpenTheWindows()
    {
        // The two map windows are registered with the main window's commands; after that, both
        // commands are enabled.
        RegisterMapOpenWindows();
        TfrmMain main(nullptr);
        QVERIFY(main.CommandAction(TWindowCommand::MapEditor)->isEnabled());
        QVERIFY(main.CommandAction(TWindowCommand::GenerateMap)->isEnabled());

        // The MapEditor action, the navigator button and the GenerateMap action each open a
        // sub-window, in that order. Two Open Map windows result, so the second request opens a
        // new window rather than reusing the first.
        main.CommandAction(TWindowCommand::MapEditor)->trigger();
        auto *navigatorButton = main.findChild<QToolButton *>(u"btnNavMapEditor"_qs);
        QVERIFY(navigatorButton);
        navigatorButton->click();
        main.CommandAction(TWindowCommand::GenerateMap)->trigger();

        const QList<QMdiSubWindow *> children = main.mdiClient->subWindowList();
        QCOMPARE(children.size(), 3);
        QVERIFY(qobject_cast<TfrmOpenMap *>(children[0]->widget()));
        QVERIFY(qobject_cast<TfrmOpenMap *>(children[1]->widget()));
        QVERIFY(qobject_cast<TfrmCreateMap *>(children[2]->widget()));
        QCOMPARE(children[0]->windowTitle(), u"Open Map"_qs);
        QCOMPARE(children[2]->windowTitle(), u"Create Map"_qs);

        // Cancel closes the child window, not the frame.
        QPointer<QMdiSubWindow> first(children[0]);
        // Cancel deletes only its own sub-window; the other two remain in the frame.
        QTest::mouseClick(qobject_cast<TfrmOpenMap *>(children[0]->widget())->btnCancel, Qt::LeftButton);
        QTRY_VERIFY(!first);
        QCOMPARE(main.mdiClient->subWindowList().size(), 2);
    }
};

// Because the test class is declared with Q_OBJECT inside this .cpp, the moc output is included at
// the end.
QTEST_MAIN(TestMapOpen)
#include "tst_map_open.moc"
