// Window-level tests of the Hues and Sounds windows.
#include "BrowserRun.h"
#include "TestFiles.h"
#include "UBrowserWindows.h"
#include "UGraphicHelper.h"
#include "UHueEditor.h"
#include "UHueProvider.h"
#include "USound.h"
#include "USoundsWindow.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

using namespace BrowserTest;
using namespace TestFiles;

namespace {

// Writes each value as 16-bit little-endian: {1, 2, 3} becomes the 6 bytes 01 00 02 00 03 00.
QByteArray samples(std::initializer_list<qint16> values)
{
    QByteArray out;
    for (qint16 v : values)
        out += le16(quint16(v));
    return out;
}

// Builds a plain PCM wave file: a 16-byte fmt chunk with format 1. Block align is channels * bits
// / 8 and the byte rate is rate * align: 2 channels at 8 bits give align 2, and 22050 Hz gives
// 44100 bytes a second. The RIFF size counts everything after the size field.
QByteArray waveFile(quint16 channels, quint32 rate, quint16 bits, const QByteArray &data)
{
    const quint16 align = quint16(channels * bits / 8);
    const QByteArray body = "WAVEfmt " + le32(16) + le16(1) + le16(channels) + le32(qint32(rate)) + le32(qint32(rate * align)) +
                            le16(align) + le16(bits) + "data" + le32(qint32(data.size())) + data;
    return "RIFF" + le32(qint32(body.size())) + body;
}

// Answers every file dialog with `path`.
auto answerFiles(const QString &path)
{
    // Every file dialog, of any kind, returns `path` at once. The returned guard removes the
    // handler when it is destroyed, so callers keep it in a named variable for as long as the
    // answer should hold.
    Windowing::SetFileDialogHandler([path](Windowing::TFileDialogKind, const QString &, const QString &, const QString &) { return path; });
    return qScopeGuard([] { Windowing::SetFileDialogHandler({}); });
}

} // namespace

class TestClientFileWindows : public QObject
{
    Q_OBJECT

private slots:
    // Runs once before any slot: messages are answered, and the browser and sound windows are
    // registered before any window is opened.
    void initTestCase()
    {
        AnswerMessages();
        RegisterBrowserWindows();
        RegisterSoundWindows();
    }

    // Edits hue 9 in the Hues window, checks the exact bytes saved, the previews and copy and
    // paste, then export, import and the name filter.
    void huesListEditSaveAndPreview()
    {
        TRun run;
        // A static with a grey pixel (0x4210), a coloured one and the transparent corner.
        QImage item = Item(3, 2, qRgb(128, 128, 128));
        // 248 in 5 bits is 31, so this pixel becomes 31 << 10 = 0x7C00 in the stored art.
        item.setPixel(1, 0, qRgb(248, 0, 0));
        TRun::StoreArt(0x4100, item);
        const QByteArray before = readAll(run.Paths[QStringLiteral("HuesMul")]);

        frmMain->CommandAction(TWindowCommand::Hues)->trigger();
        QCOMPARE(TRun::Children<TfrmHues>().size(), 1);
        TfrmHues *w = TRun::Children<TfrmHues>().first();
        QCOMPARE(w->lbHues->count(), MulManager->HueProvider()->HueCount());
        QVERIFY(w->lblProblem->isHidden());

        w->SelectHue(9);
        QCOMPARE(w->SelectedHue(), 9);
        // Colour 1 is set to blue (31 in the low bits) and colours 15 and 16 to red (31 << 10).
        // The second SetCurrent call extends the range to 1..15, which the gradient then fills.
        w->SetColor(1, 31);
        w->SetColor(15, 31 << 10);
        w->SetColor(16, 31 << 10);
        w->pbColors->SetCurrent(1);
        w->pbColors->SetCurrent(15, true);
        // Index 8 is 7 of the 14 steps from 1 to 15, so red and blue are each about 31 * 7 / 14 =
        // 15.5, which gives 16.
        w->FillGradient();
        QCOMPARE(w->EditedHue()->Colors[8], quint16(16 << 10 | 16)); // half way from blue to red
        w->edHueName->setText(QStringLiteral("Fire"));
        QTest::keyClick(w->edHueName, Qt::Key_S); // an edit by the user: the name follows
        // The name is stored as 20 bytes, padded with zero bytes.
        QCOMPARE(w->EditedHue()->HueName, QByteArray("Fires").leftJustified(20, '\0'));
        QVERIFY(w->Modified());
        QVERIFY(w->btnSave->isEnabled());
        w->btnSave->click();
        QVERIFY(!w->Modified());

        // Exactly the 88 bytes of hue 9 changed, and the provider serves them.
        const QByteArray after = readAll(run.Paths[QStringLiteral("HuesMul")]);
        QCOMPARE(after.size(), before.size());
        // Hue 9's 88-byte record starts at offset 708 + 4 + 88 = 800; every byte before and after
        // it must be unchanged.
        const qsizetype at = 708 + 4 + 88;
        QCOMPARE(after.left(at), before.left(at));
        QCOMPARE(after.mid(at + 88), before.mid(at + 88));
        const THue *stored = MulManager->HueProvider()->GetHue(9);
        QCOMPARE(stored->Colors[16], quint16(31 << 10));
        // The name sits at offset 68 inside the record, so its 20 bytes end exactly at the
        // record's 88th byte.
        QCOMPARE(after.mid(at + 68, 5), QByteArray("Fires"));
        QVERIFY(w->lbHues->item(9)->text().contains(QStringLiteral("Fires")));

        // The preview is the map view's own hued drawing, all pixels and grey only.
        w->SetPreview(0, 0x4100);
        for (bool partial : {false, true}) {
            // Both preview modes must equal the hued art the art provider builds for this hue,
            // with the partial flag matching the grey-only mode; grey 16 maps to the hue's colour
            // 16, which is red.
            std::unique_ptr<TArt, TBlockReleaser> map(MulManager->ArtProvider()->GetArt(0x4100, 0, stored, partial));
            QImage shown = partial ? w->PreviewGrey() : w->PreviewAll();
            QCOMPARE(shown, map->Graphic);
            QCOMPARE(GraphicHelper::Row(shown, 0)[2], quint16(31 << 10)); // grey 16 -> colour 16
        }
        QImage grey = w->PreviewGrey(), all = w->PreviewAll();
        // Grey-only hueing leaves the red pixel as it is; hueing all pixels recolours it.
        QCOMPARE(GraphicHelper::Row(grey, 0)[1], quint16(0x7C00)); // coloured: kept
        QVERIFY(GraphicHelper::Row(all, 0)[1] != 0x7C00);

        // Copy, paste onto another hue, then leave it: the question saves it.
        w->CopyHue();
        w->SelectHue(20);
        w->PasteHue();
        QCOMPARE(w->EditedHue()->Colors, stored->Colors);
        Messages().clear();
        // Leaving the pasted, unsaved hue 20 asks to save it (the question shows 20 as $14). This
        // handler answers Yes and records the text, and AnswerMessages afterwards puts the usual
        // answers back.
        Windowing::SetMessageHandler([](Windowing::TMessageKind, const QString &, const QString &text, Windowing::TMessageButtons) {
            Messages().append(text);
            return Windowing::TMessageResult::Yes;
        });
        w->SelectHue(3);
        AnswerMessages();
        QCOMPARE(Messages(), QStringList{QStringLiteral("Save the changes to hue $14?")});
        QCOMPARE(MulManager->HueProvider()->GetHue(20)->Colors, stored->Colors);
        QCOMPARE(w->SelectedHue(), 3);

        // Text and picture export and import; a wrong picture changes nothing.
        QTemporaryDir dir;
        {
            auto guard = answerFiles(dir.filePath(QStringLiteral("h.txt")));
            w->SelectHue(9);
            w->ExportHue();
        }
        // The text export of hue 9 holds 32 newlines.
        QCOMPARE(readAll(dir.filePath(QStringLiteral("h.txt"))).count('\n'), 32);
        w->SelectHue(4);
        {
            auto guard = answerFiles(dir.filePath(QStringLiteral("h.txt")));
            // Importing the text file onto hue 4 gives it hue 9's colours; Revert then drops that
            // edit.
            w->ImportHue();
        }
        QCOMPARE(w->EditedHue()->Colors, stored->Colors);
        w->Revert();
        // The picture is 31 x 1, one pixel short of the 32 x 1 the import asks for, so a single
        // message explains this and the hue stays unmodified.
        QImage wrong(31, 1, QImage::Format_RGB32);
        wrong.save(dir.filePath(QStringLiteral("w.png")));
        const auto colours = w->EditedHue()->Colors;
        Messages().clear();
        {
            auto guard = answerFiles(dir.filePath(QStringLiteral("w.png")));
            w->ImportHue();
        }
        QCOMPARE(Messages().size(), 1);
        QVERIFY(Messages().first().contains(QStringLiteral("32 x 1")));
        QCOMPARE(w->EditedHue()->Colors, colours);
        QVERIFY(!w->Modified());

        // Filter by name.
        w->edFilter->setText(QStringLiteral("fires"));
        int shown = 0;
        for (int row = 0; row < w->lbHues->count(); ++row)
            shown += !w->lbHues->item(row)->isHidden();
        // The filter ignores case: "fires" matches hue 9 and hue 20, which took the name when it
        // was pasted.
        QCOMPARE(shown, 2); // hues 9 and 20
    }

    void soundsListImportRenameClearAndPlay()
    {
        TRun run;
        const QString data = run.Dir.filePath(QStringLiteral("sound.mul")), index = run.Dir.filePath(QStringLiteral("soundidx.mul"));
        // Entry 0 is a 32-byte zero-padded name followed by three samples. In the index, entry 1
        // has offset -1 and is not listed, and entry 2 claims 7 bytes.
        const QByteArray e0 = QByteArray("dog1.wav").leftJustified(32, '\0') + samples({1, 2, 3});
        writeAll(data, e0);
        writeAll(index, indexRecord(0, qint32(e0.size()), 0) + indexRecord(-1, 0, 0) + indexRecord(0, 7, 0)); // 2 is damaged
        run.Data->DataFile->WriteString(QStringLiteral("Paths"), QStringLiteral("SoundMul"), data);
        run.Data->DataFile->WriteString(QStringLiteral("Paths"), QStringLiteral("SoundIdxMul"), index);
        // The sound paths are written to the data file before LoadProviders, so the sound provider
        // is created from these files.
        frmMain->LoadProviders();
        QVERIFY(MulManager->SoundProvider());

        frmMain->CommandAction(TWindowCommand::Sounds)->trigger();
        TfrmSounds *w = TRun::Children<TfrmSounds>().first();
        // Entry 1 is not listed, so list item 1 is sound 2, whose tooltip names it.
        QCOMPARE(w->lvSounds->topLevelItemCount(), 2);
        QCOMPARE(w->lvSounds->topLevelItem(0)->text(1), QStringLiteral("dog1.wav"));
        QCOMPARE(w->lvSounds->topLevelItem(1)->text(1), QStringLiteral("(damaged)"));
        QVERIFY(w->lvSounds->topLevelItem(1)->toolTip(1).contains(QStringLiteral("sound 2")));

        // Playing works or says why not; it never takes the window down.
        w->SelectSound(0);
        w->Play();
        QVERIFY(!w->lblStatus->text().isEmpty());
        w->Stop();

        QTemporaryDir dir;
        const QString fast = dir.filePath(QStringLiteral("fast.wav")), stereo = dir.filePath(QStringLiteral("stereo.wav"));
        // A 44100 Hz file is rejected with a message that names the rate, and neither sound file
        // changes.
        writeAll(fast, waveFile(1, 44100, 16, samples({1})));
        writeAll(stereo, waveFile(2, 22050, 8, QByteArray::fromHex("00ff8081")));
        const QByteArray dataBefore = readAll(data), indexBefore = readAll(index);
        Messages().clear();
        w->SelectSound(0);
        {
            auto guard = answerFiles(fast);
            w->ImportSound();
        }
        QCOMPARE(Messages().size(), 1);
        QVERIFY(Messages().first().contains(QStringLiteral("44100 Hz")));
        QCOMPARE(readAll(data), dataBefore);
        QCOMPARE(readAll(index), indexBefore);

        // Over the damaged entry: replaced whole, mixed down and widened.
        w->SelectSound(2);
        {
            auto guard = answerFiles(stereo);
            w->ImportSound();
        }
        std::unique_ptr<TMulBlock, TBlockReleaser> block(MulManager->SoundProvider()->GetBlock(2));
        auto *sound = static_cast<TSound *>(block.get());
        QCOMPARE(sound->NameText(), QStringLiteral("stereo.wav"));
        QCOMPARE(sound->Samples, samples({-128, 128}));
        QCOMPARE(w->lvSounds->topLevelItem(1)->text(1), QStringLiteral("stereo.wav"));

        // The input handler answers the rename prompt with "bark.wav" and is removed right after
        // the call.
        Windowing::SetInputHandler([](const QString &, const QString &, QString &value) {
            value = QStringLiteral("bark.wav");
            return true;
        });
        w->SelectSound(0);
        w->RenameSound();
        Windowing::SetInputHandler({});
        QCOMPARE(w->lvSounds->topLevelItem(0)->text(1), QStringLiteral("bark.wav"));
        // The new name overwrites the first 32 bytes of the data file, where entry 0 begins.
        QCOMPARE(readAll(data).left(32), QByteArray("bark.wav").leftJustified(32, '\0'));

        {
            auto guard = answerFiles(dir.path());
            w->ExportAll();
        }
        // Export All writes each sound into the chosen folder as sound-0x<ID>.wav, a mono 16-bit
        // 22050 Hz wave of its samples.
        QCOMPARE(readAll(dir.filePath(QStringLiteral("sound-0x0000.wav"))), waveFile(1, 22050, 16, samples({1, 2, 3})));

        w->SelectSound(0);
        // Answers Yes to the confirmation to clear the sound; AnswerMessages then puts the usual
        // answers back.
        Windowing::SetMessageHandler([](Windowing::TMessageKind, const QString &, const QString &, Windowing::TMessageButtons) {
            return Windowing::TMessageResult::Yes;
        });
        w->ClearSound();
        AnswerMessages();
        QVERIFY(!MulManager->SoundProvider()->Exists(0));
        QCOMPARE(w->lvSounds->topLevelItemCount(), 1);
    }

    void readOnlyHuesCannotBeSavedAndSayWhy()
    {
        // The "-readonly" argument to the run forbids writes: the edit is kept in the window but
        // cannot be saved.
        TRun run({}, {QStringLiteral("-readonly")});
        const QByteArray before = readAll(run.Paths[QStringLiteral("HuesMul")]);
        frmMain->CommandAction(TWindowCommand::Hues)->trigger();
        TfrmHues *w = TRun::Children<TfrmHues>().first();
        w->SelectHue(4);
        w->SetColor(0, 31);
        QVERIFY(w->Modified());
        QVERIFY(!w->btnSave->isEnabled());
        QVERIFY(w->btnSave->toolTip().contains(QStringLiteral("read-only")));
        // Ctrl+S and the like reach Save without the button: told, still modified.
        Messages().clear();
        // Save() fails, gives one message that names "-readonly", and leaves both the edit and the
        // file unchanged.
        QVERIFY(!w->Save());
        QCOMPARE(Messages().size(), 1);
        QVERIFY(Messages().first().contains(QStringLiteral("-readonly")));
        QVERIFY(w->Modified());
        QCOMPARE(w->EditedHue()->Colors[0], quint16(31));
        QCOMPARE(readAll(run.Paths[QStringLiteral("HuesMul")]), before);
    }

    void missingFilesShowTheReasonInTheirPlace()
    {
        TRun run;
        // The default run sets up no sound files, so there is no sound provider; the window names
        // the missing soundidx.mul and disables Import.
        QVERIFY(!MulManager->SoundProvider());
        frmMain->CommandAction(TWindowCommand::Sounds)->trigger();
        TfrmSounds *w = TRun::Children<TfrmSounds>().first();
        QVERIFY(!w->lblProblem->isHidden());
        QVERIFY(w->lblProblem->text().contains(QStringLiteral("soundidx.mul")));
        QVERIFY(!w->btnImport->isEnabled());
        // The rest of the program keeps working.
        QVERIFY(MulManager->ArtProvider());
    }
};

QTEST_MAIN(TestClientFileWindows)
#include "tst_client_file_windows.moc"
