// The multimap editor, driven as a user would (offscreen): open, export, import, save, zoom, close.
#include "LocalizationWindowsTest.h"
#include "UMultiMap.h"
#include "UMultimapEditor.h"
#include "UMultimapView.h"
#include "UUndoStack.h"

#include <QAction>
#include <QFile>
#include <QImageWriter>
#include <QMenu>
#include <QPainter>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTest>

using namespace LocalizationWindowsTest;
using Windowing::TMessageKind;
using Windowing::TMessageResult;

namespace {

// Returns an empty array when the file cannot be opened, so a comparison against expected bytes
// fails instead of the test stopping.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A 300 x 7 picture with runs longer than 127, single pixels and row ends.
QImage samplePicture()
{
    // Row y is set for x from 41 + 10y to 259, plus the single pixel at x == y: row 0 gets a run
    // of 219 and row 6 a run of 159 (101..259), and every row ends with white from x = 260 to 299.
    QImage picture = TMultiMap::createPicture(300, 7);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            if ((x > 40 + 10 * y && x < 260) || x == y)
                picture.setPixel(x, y, 1);
    return picture;
}

QString writeSampleMap(const QTemporaryDir &dir)
{
    // The saveToFile result is not checked here, so a failed write only shows up later, when the
    // file is opened.
    TMultiMap map;
    map.setBitmap(samplePicture());
    const QString path = dir.filePath(QStringLiteral("Multimap.rle"));
    map.saveToFile(path);
    return path;
}

QList<bool> enabled(const TfrmMultimapEditor &w)
{
    // Order is Open, Save, Save as, Import, Export, which is the order of every expected
    // QList<bool> in these tests.
    return {w.tbiOpen->isEnabled(), w.tbiSave->isEnabled(), w.tbiSaveAs->isEnabled(), w.tbiImport->isEnabled(), w.tbiExport->isEnabled()};
}

} // namespace

class TestMultimapEditor : public QObject
{
    Q_OBJECT

private slots:
    void startsWithOnlyOpenAndImport()
    {
        TfrmMultimapEditor window;
        QCOMPARE(window.windowTitle(), QStringLiteral("Multimap Editor"));
        QCOMPARE(enabled(window), (QList<bool>{true, false, false, true, false}));
        // The empty caption is the separator between "Save as ..." and "&Import", which actions()
        // lists like any other action.
        const QStringList captions = {QStringLiteral("&Open"),   QStringLiteral("&Save"),  QStringLiteral("Save &as ..."), QString(),
                                      QStringLiteral("&Import"), QStringLiteral("&Export")};
        QStringList shown;
        for (QAction *a : window.tbmFile->actions())
            shown << a->text();
        QCOMPARE(shown, captions);
    }

    // Open, export to a 1-bit bitmap, import that bitmap into a new window and
    // save it: the multimap file comes back byte for byte.

    void importsAreUndoneAndRedone()
    {
        QTemporaryDir dir;
        const QString mapPath = writeSampleMap(dir);
        TAnswers answers;
        TfrmMultimapEditor window;
        window.OpenFile(mapPath);
        const QImage opened = window.Map()->bitmap();
        QVERIFY(!window.tbiUndo->isEnabled());
        // The redo shortcuts are compared as an ordered list, so Ctrl+Y must come before
        // Ctrl+Shift+Z.
        QCOMPARE(window.tbiUndo->shortcuts(), QList<QKeySequence>{QKeySequence(Qt::CTRL | Qt::Key_Z)});
        QCOMPARE(window.tbiRedo->shortcuts(),
                 (QList<QKeySequence>{QKeySequence(Qt::CTRL | Qt::Key_Y), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)}));
        QStringList pictures;
        for (int i = 0; i < 2; ++i) {
            // The widths 20 and 21 tell the two imports apart, so each undo or redo step can be
            // checked by width alone.
            QImage p(20 + i, 5, QImage::Format_RGB32);
            p.fill(Qt::black);
            pictures << dir.filePath(QStringLiteral("p%1.png").arg(i));
            QVERIFY(p.save(pictures.last()));
            QVERIFY(window.ImportFile(pictures.last()));
        }
        QCOMPARE(window.tbiUndo->text(), QStringLiteral("Undo Import"));
        QCOMPARE(window.Map()->bitmap().width(), 21);
        window.tbiUndo->trigger();
        QCOMPARE(window.Map()->bitmap().width(), 20);
        QVERIFY(window.IsModified());
        window.tbiUndo->trigger();
        QCOMPARE(window.Map()->bitmap(), opened);
        QCOMPARE(window.FileName(), mapPath);
        // With both imports undone, the picture and file name match the opened file again, so the
        // window counts as unmodified.
        QVERIFY(!window.IsModified());
        window.tbiRedo->trigger();
        window.tbiRedo->trigger();
        QCOMPARE(window.Map()->bitmap().width(), 21);
        QVERIFY(window.IsModified());
        // Saved, then undone back to the opened picture: a change to save.
        QVERIFY(window.SaveFile(dir.filePath(QStringLiteral("Saved.rle"))));
        QVERIFY(!window.IsModified());
        window.tbiUndo->trigger();
        QVERIFY(window.IsModified());

        // Into an empty window: undo leaves it empty again.
        TfrmMultimapEditor empty;
        // This window has no map before the import, so undoing the import returns Map() to null
        // rather than to an empty picture.
        QVERIFY(empty.ImportFile(pictures.first()));
        empty.tbiUndo->trigger();
        QVERIFY(!empty.Map());
        QVERIFY(!empty.IsModified());
        QVERIFY(answers.Messages.isEmpty());
    }

    void exportImportSaveRoundTrip()
    {
        QTemporaryDir dir;
        const QString mapPath = writeSampleMap(dir);
        const QByteArray original = readAll(mapPath);
        const QString bmpPath = dir.filePath(QStringLiteral("Multimap.bmp"));
        const QString savedPath = dir.filePath(QStringLiteral("Again.rle"));
        TAnswers answers;

        TfrmMultimapEditor window;
        window.show();
        // Each path queued in answers.Files is the answer to the next file dialog, so it must be
        // queued before the command is triggered.
        answers.Files << mapPath;
        window.tbiOpen->trigger();
        QCOMPARE(window.windowTitle(), QStringLiteral("MultiMap Editor - Multimap.rle"));
        QCOMPARE(enabled(window), (QList<bool>{true, true, true, true, true}));
        QCOMPARE(window.imgMultimap->size(), QSize(300, 7));

        // The name is given without an extension, and the bitmap is then read from Multimap.bmp.
        answers.Files << dir.filePath(QStringLiteral("Multimap"));
        window.tbiExport->trigger();
        QImage exported(bmpPath);
        // A 1-bit export; the byte-for-byte comparison below shows that importing it loses no
        // pixel of the 300 x 7 map.
        QCOMPARE(exported.format(), QImage::Format_Mono);
        QCOMPARE(exported.size(), QSize(300, 7));

        TfrmMultimapEditor second;
        answers.Files << bmpPath;
        second.tbiImport->trigger();
        QCOMPARE(second.windowTitle(), QStringLiteral("MultiMap Editor"));
        // After the import the window has a picture but no file name, so Save stays disabled while
        // Save as and Export are enabled.
        QCOMPARE(enabled(second), (QList<bool>{true, false, true, true, true}));
        QVERIFY(second.IsModified());
        answers.Files << dir.filePath(QStringLiteral("Again"));
        second.tbiSaveAs->trigger();
        QCOMPARE(second.windowTitle(), QStringLiteral("MultiMap Editor - Again.rle"));
        QVERIFY(second.tbiSave->isEnabled());
        QVERIFY(!second.IsModified());
        // Matching bytes mean that the export, the import and the encoder together reproduce the
        // original file exactly.
        QCOMPARE(readAll(savedPath), original);
        QVERIFY(answers.Messages.isEmpty());
    }

    // Any picture Qt reads is taken; every pixel that is not pure white is set.
    void importsAColourPictureCountingNonWhiteAsSet()
    {
        QTemporaryDir dir;
        QImage colour(5, 2, QImage::Format_RGB32);
        colour.fill(Qt::white);
        // The near-white (254, 255, 255) pixel is set, because only pure white counts as unset.
        colour.setPixel(1, 0, qRgb(254, 255, 255));
        colour.setPixel(4, 1, qRgb(0, 0, 200));
        const QString png = dir.filePath(QStringLiteral("colour.png"));
        QVERIFY(colour.save(png));
        TAnswers answers;
        TfrmMultimapEditor window;
        QVERIFY(window.ImportFile(png));
        const QString out = dir.filePath(QStringLiteral("Multimap.rle"));
        QVERIFY(window.SaveFile(out));
        // Runs: 1 white, 1 set, 7 white, 1 set.
        QCOMPARE(readAll(out), QByteArray::fromHex("05000000"
                                                   "02000000"
                                                   "01810781"));
        QVERIFY(answers.Messages.isEmpty());
    }

    void badFilesAreReportedAndLeaveTheWindowAsItWas()
    {
        QTemporaryDir dir;
        const QString good = writeSampleMap(dir);
        const QString truncated = dir.filePath(QStringLiteral("Short.rle"));
        {
            QFile f(truncated);
            QVERIFY(f.open(QIODevice::WriteOnly));
            // Twelve bytes hold the width, the height and only four bytes of run data.
            f.write(readAll(good).left(12));
        }
        const QString notAPicture = dir.filePath(QStringLiteral("broken.bmp"));
        {
            QFile f(notAPicture);
            QVERIFY(f.open(QIODevice::WriteOnly));
            // The data begins with "BM", like a bitmap header, but nothing after it is a picture.
            f.write("BM not really");
        }
        // A bitmap whose last rows are missing is no picture to import either.
        const QString cutBitmap = dir.filePath(QStringLiteral("cut.bmp"));
        QVERIFY(samplePicture().save(dir.filePath(QStringLiteral("whole.bmp"))));
        {
            QFile f(cutBitmap);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(readAll(dir.filePath(QStringLiteral("whole.bmp"))).chopped(4));
        }
        TAnswers answers;
        TfrmMultimapEditor window;
        QVERIFY(window.OpenFile(good));
        QVERIFY(!window.OpenFile(truncated));
        QVERIFY(!window.ImportFile(notAPicture));
        QVERIFY(!window.ImportFile(cutBitmap));
        // Each failure shows exactly one Error message, in call order, and each message names the
        // file that failed.
        QCOMPARE(answers.Messages.size(), 3);
        QVERIFY2(answers.Messages.at(2).Text.contains(cutBitmap), qPrintable(answers.Messages.at(2).Text));
        for (const TShownMessage &m : answers.Messages)
            QCOMPARE(m.Kind, TMessageKind::Error);
        QVERIFY2(answers.Messages.at(0).Text.contains(truncated), qPrintable(answers.Messages.at(0).Text));
        QVERIFY2(answers.Messages.at(1).Text.contains(notAPicture), qPrintable(answers.Messages.at(1).Text));
        // After the three failed calls, the window still shows the map and title from the good
        // open.
        QCOMPARE(window.windowTitle(), QStringLiteral("MultiMap Editor - Multimap.rle"));
        QCOMPARE(window.Map()->bitmap().size(), QSize(300, 7));
        // The failed open leaves the truncated file unwritten.
        QCOMPARE(readAll(truncated).size(), 12);

        // A failed open in a fresh window leaves only Open and Import.
        TfrmMultimapEditor fresh;
        QVERIFY(!fresh.OpenFile(truncated));
        QCOMPARE(enabled(fresh), (QList<bool>{true, false, false, true, false}));
    }

    void zoomScalesTheShownPicture()
    {
        QTemporaryDir dir;
        TfrmMultimapEditor window;
        window.resize(400, 300);
        window.show();
        QVERIFY(window.OpenFile(writeSampleMap(dir)));
        window.tbiZoomIn->trigger();
        // Zooming in doubles the 300 x 7 picture. Two zoom-outs then halve it twice, and the
        // height of 3.5 comes out as 4.
        QCOMPARE(window.imgMultimap->size(), QSize(600, 14));
        window.tbiZoomOut->trigger();
        window.tbiZoomOut->trigger();
        QCOMPARE(window.imgMultimap->size(), QSize(150, 4));
        // Zoomed out, a set pixel is still drawn darker than the white around it.
        const QImage shown = window.imgMultimap->grab().toImage();
        // At half size, (75, 2) covers source column 150 in rows 4 and 5, which lie inside the set
        // runs (x > 80 and x > 90). (20, 1) covers column 40 in rows 2 and 3, which lies before
        // those runs (x > 60 and x > 70) and off the diagonal.
        QVERIFY(qGray(shown.pixel(75, 2)) < 200);
        QVERIFY(qGray(shown.pixel(20, 1)) > 200);
        window.tbiFitToWindow->trigger();
        // Fit to window matches the picture's width to the scroll area's viewport width.
        QCOMPARE(window.imgMultimap->width(), window.sbImage->viewport()->width());
        window.tbiActualSize->trigger();
        QCOMPARE(window.imgMultimap->size(), QSize(300, 7));
    }

    void closingAfterAnUnsavedImportAsks()
    {
        QTemporaryDir dir;
        const QString bmp = dir.filePath(QStringLiteral("in.bmp"));
        QVERIFY(samplePicture().save(bmp));
        TAnswers answers;
        TfrmMultimapEditor window;
        QVERIFY(window.ImportFile(bmp));
        // Cancel in the Save/Discard/Cancel question makes close() return false and keeps the
        // window open.
        answers.MessageAnswers << TMessageResult::Cancel;
        QVERIFY(!window.close());
        QCOMPARE(answers.Messages.size(), 1);
        QCOMPARE(answers.Messages.at(0).Buttons, Windowing::TMessageButtons::SaveDiscardCancel);
        const QString saved = dir.filePath(QStringLiteral("Multimap.rle"));
        // Yes saves to the queued file name, and only then does the close go through.
        answers.MessageAnswers << TMessageResult::Yes;
        answers.Files << saved;
        QVERIFY(window.close());
        TMultiMap reread = TMultiMap::loadFromFile(saved);
        // Both pictures are converted to RGB32 first, so the comparison checks pixels and not how
        // the re-read picture is stored.
        QCOMPARE(reread.bitmap().convertToFormat(QImage::Format_RGB32), samplePicture().convertToFormat(QImage::Format_RGB32));
    }
};

int RunMultimapEditorTests(int argc, char *argv[])
{
    TestMultimapEditor test;
    // Returns QTest::qExec's result, which is zero when every test passes.
    return QTest::qExec(&test, argc, argv);
}

#include "tst_multimap_editor.moc"
