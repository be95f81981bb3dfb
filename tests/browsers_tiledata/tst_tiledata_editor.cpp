// The tile data editor on records of a synthetic client, and the wizard's page checks.
#include "TileDataRun.h"
#include "UAnimData.h"
#include "UApplication.h"
#include "UArtProvider.h"
#include "UMain.h"
#include "UMulFilesTree.h"
#include "UMulManager.h"
#include "UNewWearableWizard.h"
#include "UQualityMenu.h"
#include "UStream.h"
#include "UTileDataEditor.h"
#include "UTileDataLinkLabel.h"
#include "UTileDataProvider.h"
#include "UTileDataWindows.h"
#include "UTileNumberEdit.h"
#include "UUndoStack.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QRandomGenerator>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTest>
#include <QTimer>
#include <functional>

using namespace TileDataRun;

namespace {

// The expected bytes come from the record's own Write, so file comparisons follow the record's
// layout, classic or wide, rather than a hand-built one.
QByteArray recordBytes(const TTileData &record)
{
    TMemoryStream stream;
    record.Write(stream);
    return stream.bytes();
}

// An unopenable file reads as empty, so a comparison then fails instead of the test stopping.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Opened read-write without truncation, so only the given range changes and the rest of the file
// keeps its bytes.
void writeAt(const QString &path, qint64 offset, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadWrite));
    QVERIFY(f.seek(offset));
    QCOMPARE(f.write(bytes), bytes.size());
}

TTileDataProvider *tiles()
{
    // Looked up on every call, since each TRun and each LoadProviders puts a new provider in
    // place.
    return MulManager->TileDataProvider();
}

// Stores a record through the provider, as a saved edit would.
template <class T> void store(int id, const std::function<void(T &)> &fill)
{
    // The id is set after fill, so a fill function cannot leave the record under another number.
    T record;
    fill(record);
    record.ID = id;
    tiles()->SetBlock(id, &record);
}

TfrmTileDataEditor *openFromTree(int id)
{
    // Selecting the node and calling the double-click handler opens the editor as a user would;
    // the last one in the list is returned, and null when none opened.
    frmMain->vstMuls->SelectNode(TileNode(id));
    frmMain->vstMulsDblClick();
    const QList<TfrmTileDataEditor *> editors = frmMain->findChildren<TfrmTileDataEditor *>();
    return editors.isEmpty() ? nullptr : editors.constLast();
}

void retype(QWidget *edit, const QString &text)
{
    // Ctrl+A then Delete empties the field through key input, so the edit's validation and change
    // handling see the clearing as well as the new text.
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(edit, Qt::Key_Delete);
    // Key events carrying the text, so that characters beyond ASCII arrive as typed.
    for (const QChar c : text) {
        // Key code 0 with the character as text makes the edit insert the character itself, so a
        // character outside Latin-1 reaches the edit's filter as typed.
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(edit, &press);
        QApplication::sendEvent(edit, &release);
    }
}

// Clicks the box where its indicator is (a short caption leaves the middle of the box empty).
void clickBox(QCheckBox *box)
{
    // x = 7 is where the indicator is taken to lie at the left edge; the height is halved for the
    // vertical middle.
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(7, box->height() / 2));
}

// Counts the provider's change notifications while it lives.
struct TChangeCounter
{
    int Count = 0;
    // Registration happens on construction, so a counter made just before OK or Cancel counts only
    // what that click causes.
    TChangeCounter() { tiles()->RegisterOnChangeEvent(event()); }
    ~TChangeCounter()
    {
        // The provider is only told to forget the event while the manager and provider still
        // exist.
        if (MulManager && tiles())
            tiles()->UnregisterOnChangeEvent(event());
    }
    TMulBlockEvent event()
    {
        // Each notification adds one: OK is expected to give exactly 1, Cancel 0.
        return TMulBlockEvent(this, this, [this](TMulBlock *) { ++Count; });
    }
};

QList<int> checkedBits(const TfrmTileDataEditor &editor)
{
    QList<int> bits;
    // The index into FlagBoxes is taken as the bit number; the flag tests check that box i really
    // maps to bit i.
    for (int i = 0; i < editor.FlagBoxes.size(); ++i) {
        if (editor.FlagBoxes[i]->isChecked())
            bits << i;
    }
    return bits;
}

QStringList checkedQualityItems(const TQualityMenu &menu)
{
    QStringList checked;
    // Texts of the checked actions in menu order; an empty list means no layer matched the value.
    for (QAction *a : menu.Items()) {
        if (a->isChecked())
            checked << a->text();
    }
    return checked;
}

} // namespace

class TestTileDataEditor : public QObject
{
    Q_OBJECT

private slots:

    void fieldChangesAreUndoneOneByOne()
    {
        TRun run;
        QPointer<TfrmTileDataEditor> editor = openFromTree(0x4010);
        QVERIFY(editor);
        // Undo has one shortcut; redo has two, Ctrl+Y and Ctrl+Shift+Z.
        QCOMPARE(editor->mniUndo->shortcuts(), QList<QKeySequence>{QKeySequence(Qt::CTRL | Qt::Key_Z)});
        QCOMPARE(editor->mniRedo->shortcuts(),
                 (QList<QKeySequence>{QKeySequence(Qt::CTRL | Qt::Key_Y), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)}));
        const QList<TTileNumberEdit *> numbers = {editor->edWeight, editor->edQuality, editor->edUnknown1, editor->edQuantity,
                                                  editor->edAnimID, editor->edHue,     editor->edHeight};
        // The state covers the name, every listed number and the checked bits, so equal states
        // mean the editor shows the same record.
        auto state = [&] {
            QStringList s{editor->edTileName->text()};
            for (TTileNumberEdit *e : numbers)
                s << QString::number(e->value());
            for (int bit : checkedBits(*editor))
                s << QString::number(bit);
            return s;
        };
        const QStringList original = state();

        // Typing a number is one command; a second field, a flag and the
        // name are one each.
        retype(editor->edWeight, QStringLiteral("123"));
        // Three typed digits give one command, not three.
        QCOMPARE(editor->UndoStack->count(), 1);
        QCOMPARE(editor->mniUndo->text(), QStringLiteral("Undo Edit Weight"));
        clickBox(editor->findChild<QCheckBox *>(QStringLiteral("cbWet")));
        QCOMPARE(editor->mniUndo->text(), QStringLiteral("Undo Edit Wet"));
        // The first undo reverts the Wet box and the second reverts the weight, back to the state
        // on opening.
        editor->mniUndo->trigger();
        QVERIFY(!editor->findChild<QCheckBox *>(QStringLiteral("cbWet"))->isChecked());
        editor->mniUndo->trigger();
        QCOMPARE(state(), original);

        // Seed 5 makes the 200 mixed edits the same on every run.
        QRandomGenerator rng(5);
        for (int i = 0; i < 200; ++i) {
            switch (rng.bounded(3)) {
            case 0:
                numbers[rng.bounded(numbers.size())]->setValue(int(rng.bounded(100)));
                break;
            case 1:
                editor->FlagBoxes[rng.bounded(editor->FlagBoxes.size())]->click();
                break;
            default:
                editor->edTileName->setText(QStringLiteral("name %1").arg(rng.bounded(50)));
                break;
            }
        }
        const QStringList edited = state();
        // Undoing everything must give the state on opening and redoing everything the edited
        // state, so every edit made a command that reverses exactly.
        while (editor->mniUndo->isEnabled())
            editor->mniUndo->trigger();
        QCOMPARE(state(), original);
        while (editor->mniRedo->isEnabled())
            editor->mniRedo->trigger();
        QCOMPARE(state(), edited);
        while (editor->mniUndo->isEnabled())
            editor->mniUndo->trigger();
        // All undone: OK writes the record as it was.
        const QByteArray before = readFile(run.TileDataPath());
        QTest::mouseClick(editor->btnOk, Qt::LeftButton);
        QTRY_VERIFY(!editor);
        QCOMPARE(readFile(run.TileDataPath()), before);
    }
    // The handler is installed once per run; init then clears the log and answers Yes before each
    // test.
    void initTestCase() { CatchMessages(); }
    void init()
    {
        Messages().Reset();
        Messages().Answer = Windowing::TMessageResult::Yes;
    }

    void staticRecordShownAndWrittenInPlace()
    {
        TRun run;
        // Every field gets a distinct value, including the unknown ones, so a field written to the
        // wrong place changes the record's bytes.
        store<TStaticTileData>(0x4010, [](TStaticTileData &r) {
            r.Flags = 0x80000001;
            r.Weight = 5;
            r.Quality = 12;
            r.Unknown1 = 0x1234;
            r.Unknown2 = 7;
            r.Quantity = 9;
            r.AnimID = 400;
            r.Unknown3 = 3;
            r.Hue = 4;
            r.Unknown4 = 0xBEEF;
            r.Height = 20;
            r.TileName = "lamp post";
        });
        QPointer<TfrmTileDataEditor> editor = openFromTree(0x4010);
        QVERIFY(editor);
        QCOMPARE(editor->windowTitle(), QStringLiteral("Static: lamp post"));
        QCOMPARE(editor->edTileName->text(), QStringLiteral("lamp post"));
        QCOMPARE(editor->edWeight->text(), QStringLiteral("5"));
        QCOMPARE(editor->edUnknown1->value(), 0x1234);
        QCOMPARE(editor->edUnknown4->value(), 0xBEEF);
        // AnimID 400 shows as hexadecimal 0x190 with a $ prefix.
        QCOMPARE(editor->edAnimID->text(), QStringLiteral("$190"));
        // Gump numbers are the animation plus 50000 (male) and 60000 (female): 50000 + 400 = 50400
        // = $C4E0, 60000 + 400 = 60400 = $EBF0.
        QCOMPARE(editor->lblGumpIDM->text(), QStringLiteral("Male: $C4E0"));
        QCOMPARE(editor->lblGumpIDF->text(), QStringLiteral("Female: $EBF0"));
        // Static records have no texture, so both texture controls are disabled while the height
        // stays enabled.
        QVERIFY(!editor->edTextureID->isEnabled());
        QVERIFY(!editor->lblTextureID->isEnabled());
        QVERIFY(editor->edHeight->isEnabled());
        // Flags 0x80000001 check bits 0 and 31.
        QCOMPARE(checkedBits(*editor), (QList<int>{0, 31}));
        QCOMPARE(editor->findChild<QCheckBox *>(QStringLiteral("cbStairRight"))->text(), QStringLiteral("StairRight"));
        // A classic record holds 32 flags: no upper group.
        QCOMPARE(editor->FlagBoxes.size(), 32);
        QCOMPARE(editor->findChildren<QCheckBox *>().size(), 32);
        QVERIFY(!editor->findChild<QGroupBox *>(QStringLiteral("gbUpperFlags")));

        retype(editor->edWeight, QStringLiteral("6"));
        // With AnimID 0 both gump labels go empty instead of showing 50000 and 60000.
        retype(editor->edAnimID, QStringLiteral("0"));
        QCOMPARE(editor->lblGumpIDM->text(), QString());
        QCOMPARE(editor->lblGumpIDF->text(), QString());
        // Wet sets bit 7 and Background clears bit 0, so 0x80000001 becomes 0x80000080, as checked
        // after OK.
        clickBox(editor->findChild<QCheckBox *>(QStringLiteral("cbWet")));
        clickBox(editor->findChild<QCheckBox *>(QStringLiteral("cbBackground")));

        const QByteArray before = readFile(run.TileDataPath());
        // Offset and file contents are taken before OK, so the expected file is the old file with
        // just this record replaced.
        const qint64 offset = tiles()->CalculateOffset(0x4010);
        TChangeCounter changes;
        QTest::mouseClick(editor->btnOk, Qt::LeftButton);
        QTRY_VERIFY(!editor);
        QCOMPARE(changes.Count, 1);

        // The expected record is the provider's copy after saving; its field values are checked,
        // then its own serialised bytes are spliced over the 37 bytes of the classic static
        // record.
        std::unique_ptr<TStaticTileData> expected(tiles()->StaticTiles(0x10)->Clone());
        QCOMPARE(expected->Weight, 6);
        QCOMPARE(expected->AnimID, 0);
        QCOMPARE(expected->Flags, 0x80000080u);
        QCOMPARE(expected->Unknown4, 0xBEEF);
        QByteArray wanted = before;
        wanted.replace(offset, 37, recordBytes(*expected));
        QCOMPARE(readFile(run.TileDataPath()), wanted);
        // OK closed the editor's sub-window too.
        QVERIFY(frmMain->mdiClient->subWindowList().isEmpty());
    }

    void landOkRewritesTheRecordAndKeepsAnUnchangedName()
    {
        TRun run;
        // The name holds a NUL after "ab" and is padded to 20 bytes; the title stops at the NUL,
        // and the untouched name must be written back in full, "cd" included.
        const QByteArray name = QByteArray("ab\0cd", 5).leftJustified(20, '\0');
        store<TLandTileData>(3, [&](TLandTileData &r) {
            r.Flags = 0x40000000;
            r.TextureID = 0x123;
            r.TileName = name;
        });
        const qint64 offset = tiles()->CalculateOffset(3);
        // The record's real 26 bytes are kept and the disk copy is filled with 0x7F, so only an
        // actual write by OK brings the real bytes back.
        const QByteArray stored = readFile(run.TileDataPath()).mid(offset, 26);
        // Bytes on disk that differ from the record show whether OK wrote it.
        writeAt(run.TileDataPath(), offset, QByteArray(26, '\x7F'));

        QPointer<TfrmTileDataEditor> editor = openFromTree(3);
        QVERIFY(editor);
        QCOMPARE(editor->windowTitle(), QStringLiteral("Land: ab"));
        QCOMPARE(editor->edTextureID->text(), QStringLiteral("$123"));
        QVERIFY(editor->edTextureID->isEnabled());
        // Fields a land record lacks are disabled; the object name shows which one failed.
        for (QWidget *w : std::initializer_list<QWidget *>{editor->edWeight, editor->edQuality, editor->lblQuality, editor->edAnimID,
                                                           editor->edHeight, editor->lblGumpIDM})
            QVERIFY2(!w->isEnabled(), qPrintable(w->objectName()));
        // Flags 0x40000000 check bit 30 only.
        QCOMPARE(checkedBits(*editor), QList<int>{30});

        const QByteArray before = readFile(run.TileDataPath());
        TChangeCounter changes;
        QTest::mouseClick(editor->btnOk, Qt::LeftButton);
        QTRY_VERIFY(!editor);
        QCOMPARE(changes.Count, 1);
        QByteArray wanted = before;
        // The expected file is the earlier one with the real record restored over the 0x7F bytes.
        wanted.replace(offset, 26, stored);
        QCOMPARE(readFile(run.TileDataPath()), wanted);
        // In memory the name still holds all 20 bytes, not just the part shown.
        QCOMPARE(tiles()->LandTiles(3)->TileName, name);
    }

    void editedNameIsStoredAsLatin1AndLimited()
    {
        TRun run;
        QPointer<TfrmTileDataEditor> editor = openFromTree(3);
        QVERIFY(editor);
        // The name shown is the client fixture's name for land 3, trailing spaces included.
        QCOMPARE(editor->edTileName->text(), QStringLiteral("grass  "));
        retype(editor->edTileName, QStringLiteral("abcdefghijklmnopqrstuvwxy"));
        // A 25-letter name is cut to 20, the size of the name field.
        QCOMPARE(editor->edTileName->text(), QStringLiteral("abcdefghijklmnopqrst"));
        retype(editor->edTileName, QStringLiteral("Caf\u00e9 \u20ac"));
        // é exists in Latin-1 and is kept; € does not and is dropped.
        QCOMPARE(editor->edTileName->text(), QStringLiteral("Caf\u00e9 "));
        QTest::mouseClick(editor->btnOk, Qt::LeftButton);
        QTRY_VERIFY(!editor);
        const QByteArray record = readFile(run.TileDataPath()).mid(tiles()->CalculateOffset(3), 26);
        // A land record has 6 bytes before the name (4 of flags, 2 of texture); the name follows
        // as the Latin-1 byte 0xE9 for é, padded with NULs to 20.
        QCOMPARE(record.mid(6), QByteArray("Caf\xe9 ").leftJustified(20, '\0'));
    }

    void everyFlagBoxMapsToItsBit()
    {
        TRun run;
        for (int bit = 0; bit < 32; ++bit) {
            // The record is not taken from the provider; its OnChanged event captures the flags OK
            // writes, and the editor is deleted on close.
            auto *entry = new TLandTileData;
            entry->Flags = quint32(1) << bit;
            // All bits set at first, so a save that never notified cannot pass for a correct one.
            quint32 written = 0xFFFFFFFF;
            entry->OnChanged =
                TMulBlockEvent(&written, &written, [&written](TMulBlock *b) { written = static_cast<TTileData *>(b)->Flags; });
            QPointer<TfrmTileDataEditor> editor = new TfrmTileDataEditor(frmMain, entry);
            editor->setAttribute(Qt::WA_DeleteOnClose);
            QCOMPARE(checkedBits(*editor), QList<int>{bit});
            // Clearing bit i and setting bit i + 1 (bit 0 for the last) moves exactly one bit.
            clickBox(editor->FlagBoxes[bit]);
            // Bit 31 wraps to bit 0, so every box is both cleared and set once over the loop.
            clickBox(editor->FlagBoxes[(bit + 1) % 32]);
            QTest::mouseClick(editor->btnOk, Qt::LeftButton);
            // Checked straight after the click: OK notifies while the click is handled, before the
            // window is gone.
            QCOMPARE(written, quint32(1) << ((bit + 1) % 32));
            QTRY_VERIFY(!editor);
        }
    }

    void everyWideFlagBoxMapsToItsBit()
    {
        TRun run;
        for (int bit = 0; bit < 64; ++bit) {
            auto *entry = new TStaticTileData(TTileDataLayout::Wide);
            entry->Flags = quint64(1) << bit;
            quint64 written = ~quint64(0);
            entry->OnChanged =
                TMulBlockEvent(&written, &written, [&written](TMulBlock *b) { written = static_cast<TTileData *>(b)->Flags; });
            QPointer<TfrmTileDataEditor> editor = new TfrmTileDataEditor(frmMain, entry);
            editor->setAttribute(Qt::WA_DeleteOnClose);
            // A wide record gets 64 boxes, one per bit.
            QCOMPARE(editor->FlagBoxes.size(), 64);
            QCOMPARE(checkedBits(*editor), QList<int>{bit});
            clickBox(editor->FlagBoxes[bit]);
            clickBox(editor->FlagBoxes[(bit + 1) % 64]);
            QTest::mouseClick(editor->btnOk, Qt::LeftButton);
            QCOMPARE(written, quint64(1) << ((bit + 1) % 64));
            QTRY_VERIFY(!editor);
        }
    }

    void wideRecordsShowTheUpperFlagsAndWriteAllBits()
    {
        TRun run({}, TTileDataLayout::Wide);
        QVERIFY(tiles()->IsWide());
        // A wide client holds 0x10000 statics.
        QCOMPARE(tiles()->StaticTileCount(), 0x10000);
        store<TStaticTileData>(0x4010, [](TStaticTileData &r) {
            r.Layout = TTileDataLayout::Wide;
            r.Flags = 0x0000104000000201ull; // Background, Surface, No Shadow, Multi Movable
            r.Weight = 5;
            r.AnimID = 400;
            r.Height = 20;
            r.TileName = "lamp post";
        });
        QPointer<TfrmTileDataEditor> editor = openFromTree(0x4010);
        QVERIFY(editor);
        QCOMPARE(editor->windowTitle(), QStringLiteral("Static: lamp post"));
        QCOMPARE(editor->FlagBoxes.size(), 64);
        auto *upper = editor->findChild<QGroupBox *>(QStringLiteral("gbUpperFlags"));
        QVERIFY(upper);
        // The upper group holds boxes 32 to 63 and the classic group boxes 0 to 31.
        QCOMPARE(upper->findChildren<QCheckBox *>().size(), 32);
        QCOMPARE(editor->findChild<QGroupBox *>(QStringLiteral("gbFlags"))->findChildren<QCheckBox *>().size(), 32);
        // 0x0000104000000201 checks bits 0, 9, 38 and 44.
        QCOMPARE(checkedBits(*editor), (QList<int>{0, 9, 38, 44}));
        struct TBox
        {
            int bit;
            const char16_t *name;
            const char16_t *caption;
        };
        // Boxes of the upper half sit in the upper group; bit 34 shares its caption with bit 25
        // but not its object name, and unnamed bits are captioned "Flag N" with N one more than
        // the bit (37 gives Flag 38, 63 gives Flag 64).
        for (const TBox &b :
             {TBox{25, u"cbNoDiagonal", u"No Diagonal"}, TBox{32, u"cbArticleThe", u"Article The"},
              TBox{34, u"cbNoDiagonal2", u"No Diagonal"}, TBox{36, u"cbArtUsed", u"Art Used"}, TBox{37, u"cbFlag38", u"Flag 38"},
              TBox{38, u"cbNoShadow", u"No Shadow"}, TBox{63, u"cbFlag64", u"Flag 64"}}) {
            QCheckBox *box = editor->FlagBoxes[b.bit];
            QCOMPARE(box->objectName(), QString::fromUtf16(b.name));
            QCOMPARE(box->text(), QString::fromUtf16(b.caption));
            QCOMPARE(box->parentWidget() == upper, b.bit >= 32);
        }

        // No House and Flag 64 on, Multi Movable off: exactly those bits change.
        clickBox(editor->FlagBoxes[33]);
        clickBox(editor->FlagBoxes[63]);
        clickBox(editor->FlagBoxes[44]);
        std::unique_ptr<TStaticTileData> expected(tiles()->StaticTiles(0x10)->Clone());
        expected->Flags = 0x8000004200000201ull;
        const QByteArray before = readFile(run.TileDataPath());
        const qint64 offset = tiles()->CalculateOffset(0x4010);
        QTest::mouseClick(editor->btnOk, Qt::LeftButton);
        QTRY_VERIFY(!editor);
        QCOMPARE(tiles()->StaticTiles(0x10)->Flags, expected->Flags);
        const QByteArray record = recordBytes(*expected);
        // The serialised record must be exactly the wide static size.
        QCOMPARE(record.size(), TStaticTileData::WideRecordSize);
        QByteArray wanted = before;
        wanted.replace(offset, record.size(), record);
        QCOMPARE(readFile(run.TileDataPath()), wanted);

        // A land record (30 bytes) and the last static item, past the classic count.
        struct TCase
        {
            int id;
            int bit;
            int size;
        };
        // Land 3 and the last static, 0x4000 + 0xFFFF, which only a wide file holds.
        for (const TCase &c : {TCase{3, 35, TLandTileData::WideRecordSize}, TCase{0x4000 + 0xFFFF, 32, TStaticTileData::WideRecordSize}}) {
            TMulBlock *block = tiles()->GetBlock(c.id);
            // The expected record is the current one with its flags set to the clicked bit alone,
            // so the click must set that bit on a record holding no other flags.
            std::unique_ptr<TMulBlock> wantedRecord(block->Clone());
            static_cast<TTileData *>(wantedRecord.get())->Flags = quint64(1) << c.bit;
            (*TfrmMain::EntryEditor(stTileData))(frmMain, block);
            const QList<TfrmTileDataEditor *> editors = frmMain->findChildren<TfrmTileDataEditor *>();
            QCOMPARE(editors.size(), 1);
            editor = editors.constFirst();
            QCOMPARE(editor->FlagBoxes.size(), 64);
            clickBox(editor->FlagBoxes[c.bit]);
            const QByteArray unchanged = readFile(run.TileDataPath());
            QTest::mouseClick(editor->btnOk, Qt::LeftButton);
            QTRY_VERIFY(!editor);
            const QByteArray bytes = recordBytes(*static_cast<TTileData *>(wantedRecord.get()));
            QCOMPARE(bytes.size(), c.size);
            QByteArray file = unchanged;
            // The offset comes from the provider for each id, so land and static records are
            // placed by its layout.
            file.replace(tiles()->CalculateOffset(c.id), bytes.size(), bytes);
            QCOMPARE(readFile(run.TileDataPath()), file);
        }
    }

    void numericEditsKeepTheirRanges()
    {
        TRun run;
        // AnimID 0xFFFF lies above what the edit accepts as input.
        store<TStaticTileData>(0x4010, [](TStaticTileData &r) { r.AnimID = 0xFFFF; });
        QPointer<TfrmTileDataEditor> editor = openFromTree(0x4010);
        QVERIFY(editor);
        // A stored value above the edit's range is shown as it is, not cut.
        QCOMPARE(editor->edAnimID->text(), QStringLiteral("$FFFF"));
        retype(editor->edWeight, QStringLiteral("300"));
        // The edit takes keys only while the value stays in range: the last 0 of 300 is refused,
        // leaving 30.
        QCOMPARE(editor->edWeight->value(), 30);
        retype(editor->edUnknown1, QStringLiteral("70000"));
        // In the same way, 70000 stops at 7000.
        QCOMPARE(editor->edUnknown1->value(), 7000);
        retype(editor->edHue, QStringLiteral("x1"));
        // The letter is refused and only the digit stays.
        QCOMPARE(editor->edHue->text(), QStringLiteral("1"));
        QTest::mouseClick(editor->btnOk, Qt::LeftButton);
        QTRY_VERIFY(!editor);
        const TStaticTileData *r = tiles()->StaticTiles(0x10);
        // The AnimID field was never edited, so OK writes the stored 0xFFFF back unchanged.
        QCOMPARE(r->AnimID, 0xFFFF);
        QCOMPARE(r->Weight, 30);
        QCOMPARE(r->Unknown1, 7000);
        QCOMPARE(r->Hue, 1);

        // An empty land record is stored first, so land 3 opens with the texture id 0.
        store<TLandTileData>(3, [](TLandTileData &) {});
        editor = openFromTree(3);
        retype(editor->edTextureID, QStringLiteral("$1000"));
        // Typing stops at $100, since $1000 is out of range for the texture field.
        QCOMPARE(editor->edTextureID->text(), QStringLiteral("$100"));
        retype(editor->edTextureID, QStringLiteral("fff"));
        // Hex digits without the $ prefix are accepted too: fff reads as 0xFFF.
        QCOMPARE(editor->edTextureID->value(), 0xFFF);
        QTest::mouseClick(editor->btnCancel, Qt::LeftButton);
        QTRY_VERIFY(!editor);
    }

    void qualityMenuChecksTheCurrentLayer()
    {
        TRun run;
        store<TStaticTileData>(0x4010, [](TStaticTileData &r) { r.Quality = 0; });
        QPointer<TfrmTileDataEditor> editor = openFromTree(0x4010);
        QVERIFY(editor);
        TQualityMenu *menu = editor->pmQuality;
        // 27 layer items.
        QCOMPARE(menu->Items().size(), 27);
        const QPoint at = editor->lblQuality->mapToGlobal(QPoint(2, 2));
        editor->lblQualityClick(at);
        // Quality 0 matches no item, so none is checked.
        QCOMPARE(checkedQualityItems(*menu), QStringList());
        menu->close();

        editor->edQuality->setValue(12);
        editor->lblQualityClick(at);
        // Quality 12 checks Waist alone.
        QCOMPARE(checkedQualityItems(*menu), QStringList{QStringLiteral("Waist")});
        menu->close();

        // Every item: choosing it sets its number, and the menu then checks it alone.
        for (QAction *item : menu->Items()) {
            item->trigger();
            // Each item's data is its number, and triggering the item writes that number into the
            // edit.
            QCOMPARE(editor->edQuality->value(), item->data().toInt());
            editor->lblQualityClick(at);
            QCOMPARE(checkedQualityItems(*menu), QStringList{item->text()});
            menu->close();
        }
        QCOMPARE(editor->edQuality->value(), 25); // "Mount", the last item, sets 25 like its siblings

        // The edit's context menu is the same menu.
        editor->edQuality->setValue(3);
        // Emitting the signal stands in for a right-click; the menu opens later in the event loop,
        // hence the QTRY.
        emit editor->edQuality->customContextMenuRequested(QPoint(1, 1));
        QTRY_VERIFY(menu->isVisible());
        // Quality 3 checks Shoes.
        QCOMPARE(checkedQualityItems(*menu), QStringList{QStringLiteral("Shoes")});
        menu->close();
        QTest::mouseClick(editor->btnCancel, Qt::LeftButton);
        QTRY_VERIFY(!editor);
    }

    void textureLinkOpensTheTextureEditor()
    {
        TRun run;
        QList<int> opened;
        // The texture editor is replaced by a recorder that logs each opened id and releases the
        // block it is handed.
        TfrmMain::RegisterEntryEditor(stTexture, [&opened](TfrmMain *, TMulBlock *block) {
            opened << block->ID;
            ReleaseBlock(block);
        });
        store<TLandTileData>(3, [](TLandTileData &r) { r.TextureID = 2; });
        QPointer<TfrmTileDataEditor> editor = openFromTree(3);
        QVERIFY(editor);
        QCOMPARE(editor->lblTextureID->toolTip(), QStringLiteral("Goto Texmap Entry"));
        QVERIFY(editor->lblTextureID->isEnabled());
        // The link opens the value now in the edit: first the stored 2, then the typed $ABC.
        QTest::mouseClick(editor->lblTextureID, Qt::LeftButton);
        retype(editor->edTextureID, QStringLiteral("$ABC"));
        QTest::mouseClick(editor->lblTextureID, Qt::LeftButton);
        QCOMPARE(opened, (QList<int>{2, 0xABC}));
        QTest::mouseClick(editor->btnCancel, Qt::LeftButton);
        QTRY_VERIFY(!editor);

        editor = openFromTree(0x4010);
        // A static record has no texture: the link is disabled and a click opens nothing, so the
        // log keeps two entries.
        QVERIFY(!editor->lblTextureID->isEnabled());
        QTest::mouseClick(editor->lblTextureID, Qt::LeftButton);
        QCOMPARE(opened.size(), 2);
        // Cleared before the test ends, since the recorder captures a local list by reference.
        TfrmMain::RegisterEntryEditor(stTexture, nullptr);
        QTest::mouseClick(editor->btnCancel, Qt::LeftButton);
        QTRY_VERIFY(!editor);
    }

    void cancelLeavesRecordAndFile()
    {
        TRun run;
        QPointer<TfrmTileDataEditor> editor = openFromTree(0x4010);
        QVERIFY(editor);
        const QByteArray before = readFile(run.TileDataPath());
        const QByteArray name = tiles()->StaticTiles(0x10)->TileName;
        retype(editor->edTileName, QStringLiteral("changed"));
        clickBox(editor->FlagBoxes[5]);
        // The counter comes after the edits, so only what Cancel causes is counted.
        TChangeCounter changes;
        QTest::mouseClick(editor->btnCancel, Qt::LeftButton);
        QTRY_VERIFY(!editor);
        QCOMPARE(changes.Count, 0);
        QCOMPARE(readFile(run.TileDataPath()), before);
        // The in-memory record keeps its name as well as the file keeping its bytes.
        QCOMPARE(tiles()->StaticTiles(0x10)->TileName, name);
    }

    void returnIsOkAndEscapeIsCancel()
    {
        struct TCase
        {
            const char *What;
            std::function<QWidget *(TfrmTileDataEditor *)> Focus;
            Qt::Key Key;
            bool Stored;
        };
        // Return and Enter save from fields and flag boxes, Escape cancels, and Return on a
        // focused Cancel cancels.
        const TCase cases[] = {
            {"Return in the name", [](TfrmTileDataEditor *e) { return e->edTileName; }, Qt::Key_Return, true},
            {"Enter in a number just typed", [](TfrmTileDataEditor *e) { return e->edWeight; }, Qt::Key_Enter, true},
            {"Return on a flag box", [](TfrmTileDataEditor *e) { return e->FlagBoxes[7]; }, Qt::Key_Return, true},
            {"Escape in the name", [](TfrmTileDataEditor *e) { return e->edTileName; }, Qt::Key_Escape, false},
            {"Escape on a flag box", [](TfrmTileDataEditor *e) { return e->FlagBoxes[7]; }, Qt::Key_Escape, false},
            {"Return on a focused Cancel", [](TfrmTileDataEditor *e) { return e->btnCancel; }, Qt::Key_Return, false},
        };
        for (const TCase &c : cases) {
            // A new run for each case, so each starts from the same client files.
            TRun run;
            QPointer<TfrmTileDataEditor> editor = openFromTree(0x4010);
            QVERIFY(editor);
            const QByteArray before = readFile(run.TileDataPath());
            retype(editor->edTileName, QStringLiteral("by key"));
            retype(editor->edWeight, QStringLiteral("77"));
            QWidget *focus = c.Focus(editor);
            focus->setFocus();
            TChangeCounter changes;
            QTest::keyClick(focus, c.Key);
            QTRY_VERIFY2(!editor, c.What);
            // A saving key gives exactly one notification and both edits in the record; any other
            // key leaves the file byte for byte.
            QVERIFY2(changes.Count == (c.Stored ? 1 : 0), c.What);
            if (c.Stored) {
                QVERIFY2(tiles()->StaticTiles(0x10)->TileName.startsWith("by key"), c.What);
                QVERIFY2(tiles()->StaticTiles(0x10)->Weight == 77, c.What);
            } else {
                QVERIFY2(readFile(run.TileDataPath()) == before, c.What);
            }
        }
    }

    // Static 0x4010's record 0x10 lies in group 2 of the animation data.
    void animationRecordIsEditedAndWrittenInPlace()
    {
        ShellFixture::TClientLayout layout;
        layout.AnimDataGroups = 3;
        TRun run(layout);
        TAnimDataProvider *anims = MulManager->AnimDataProvider();
        QVERIFY(anims);
        {
            TAnimData record;
            record.ID = 0x10;
            // Frames are stored as signed offsets from the tile: -5 from 0x4010 is 0x400B, as the
            // third item shows.
            record.SetFrames({0, 1, -5});
            record.Frames[10] = 99; // past the used frames: cleared by a shorter table
            record.Unknown = 0xAB;
            record.FrameInterval = 3;
            record.StartInterval = 2;
            anims->SetBlock(0x10, &record);
        }
        QPointer<TfrmTileDataEditor> editor = openFromTree(0x4010);
        QVERIFY(editor);
        QVERIFY(editor->lblAnimProblem->isHidden());
        QCOMPARE(editor->AnimFrames(), (QList<int>{0, 1, -5}));
        QCOMPARE(editor->lvAnimFrames->item(2)->text(), QStringLiteral("$400B"));
        QCOMPARE(editor->edFrameInterval->value(), 3);
        QCOMPARE(editor->edStartInterval->value(), 2);

        // Replace frame 1, add one, delete frame 0 with the key.
        editor->TakeAnimFrame(0x4020, 1);
        editor->TakeAnimFrame(0x4011);
        editor->lvAnimFrames->setCurrentRow(0);
        QTest::keyClick(editor->lvAnimFrames, Qt::Key_Delete);
        QCOMPARE(editor->AnimFrames(), (QList<int>{0x10, -5, 1}));
        // A frame further than a signed byte reaches is refused, the strip unchanged.
        editor->TakeAnimFrame(0x4010 + 128);
        QCOMPARE(Messages().Kinds.size(), 1);
        QCOMPARE(Messages().Kinds.constFirst(), Windowing::TMessageKind::Warning);
        QVERIFY(Messages().Texts.constFirst().contains(QStringLiteral("too far")));
        QCOMPARE(editor->AnimFrames(), (QList<int>{0x10, -5, 1}));
        editor->edFrameInterval->setValue(7);

        const QByteArray before = readFile(run.Paths.value(QStringLiteral("AnimDataMul")));
        QTest::mouseClick(editor->btnOk, Qt::LeftButton);
        QTRY_VERIFY(!editor);
        const QByteArray after = readFile(run.Paths.value(QStringLiteral("AnimDataMul")));
        QCOMPARE(after.size(), before.size());
        // A group is a 4-byte header and 8 records of 68 bytes, 548 bytes in all; record 0x10 is
        // the first of group 2, at 2 * 548 + 4 = 1100.
        const qint64 at = 2 * 548 + 4;
        QCOMPARE(after.left(at), before.left(at));
        // Apart from the one record, every byte of the file must match.
        QCOMPARE(after.mid(at + 68), before.mid(at + 68));
        // The record holds 64 frame bytes, then Unknown, the frame count 3, FrameInterval 7 and
        // StartInterval 2; frames past the count are zero, so the old 99 in frame 10 is gone.
        QByteArray record(68, '\0');
        record[0] = char(0x10);
        record[1] = char(-5);
        record[2] = char(1);
        record[64] = char(0xAB);
        record[65] = 3;
        record[66] = 7;
        record[67] = 2;
        QCOMPARE(after.mid(at, 68), record);
    }

    void animationStripSaysWhyItIsMissing()
    {
        struct TCase
        {
            const char *What;
            int Groups;
            const char *Says;
        };
        // With 0 groups there is no animdata.mul; with 1 group the file holds 8 records, so record
        // 0x10 lies past its end.
        const TCase cases[] = {
            {"no animdata.mul", 0, "animdata.mul"},
            {"record past the end", 1, "holds 8 records"},
        };
        for (const TCase &c : cases) {
            ShellFixture::TClientLayout layout;
            layout.AnimDataGroups = c.Groups;
            TRun run(layout);
            QPointer<TfrmTileDataEditor> editor = openFromTree(0x4010);
            QVERIFY2(editor, c.What);
            QVERIFY2(!editor->lblAnimProblem->isHidden(), c.What);
            QVERIFY2(editor->lblAnimProblem->text().contains(QString::fromLatin1(c.Says)), qPrintable(editor->lblAnimProblem->text()));
            QVERIFY2(editor->lvAnimFrames->isHidden(), c.What);
            const QString path = run.Paths.value(QStringLiteral("AnimDataMul"));
            const QByteArray before = readFile(path);
            // With the strip hidden, a taken frame and OK still close the editor but write nothing
            // to the animation file.
            editor->TakeAnimFrame(0x4011);
            QTest::mouseClick(editor->btnOk, Qt::LeftButton);
            QTRY_VERIFY2(!editor, c.What);
            QVERIFY2(readFile(path) == before, c.What);
        }
        // Land records have no animation record.
        TRun run;
        QPointer<TfrmTileDataEditor> land = openFromTree(0x0003);
        QVERIFY(land);
        QVERIFY(!land->gbAnimation);
        QTest::mouseClick(land->btnCancel, Qt::LeftButton);
    }

    void playStepsThroughTheFramesAtTheInterval()
    {
        ShellFixture::TClientLayout layout;
        layout.AnimDataGroups = 3;
        TRun run(layout);
        {
            TAnimData record;
            record.ID = 0x10;
            // Frames -6 and 0 are art 0x400A and 0x4010; an interval of 2 gives the 200 ms checked
            // below.
            record.SetFrames({-6, 0});
            record.FrameInterval = 2;
            MulManager->AnimDataProvider()->SetBlock(0x10, &record);
            // Art 0x400A gets a 6 x 9 picture, so the preview's size shows which frame is on
            // screen.
            TMulBlock *art = MulManager->ArtProvider()->GetBlock(0x400A);
            QImage picture(6, 9, QImage::Format_RGB32);
            picture.fill(qRgb(0, 0, 200));
            static_cast<TArt *>(art)->Graphic = picture;
            art->Changed();
            ReleaseBlock(art);
        }
        QPointer<TfrmTileDataEditor> editor = openFromTree(0x4010);
        QVERIFY(editor);
        QCOMPARE(editor->btnAnimPlay->text(), QStringLiteral("Play"));
        QTest::mouseClick(editor->btnAnimPlay, Qt::LeftButton);
        QVERIFY(editor->tmAnimation->isActive());
        QCOMPARE(editor->tmAnimation->interval(), 200);
        QCOMPARE(editor->btnAnimPlay->text(), QStringLiteral("Stop"));
        // Frame -6 is art 0x400A; 0x4010 has no picture.
        QCOMPARE(editor->imgAnimPreview->pixmap().size(), QSize(6, 9));
        QTest::mouseClick(editor->btnAnimPlay, Qt::LeftButton);
        QVERIFY(!editor->tmAnimation->isActive());
        QCOMPARE(editor->btnAnimPlay->text(), QStringLiteral("Play"));
        QTest::mouseClick(editor->btnCancel, Qt::LeftButton);
        QTRY_VERIFY(!editor);
    }

    void okAfterReloadReportsAndKeepsTheEditor()
    {
        TRun run;
        QPointer<TfrmTileDataEditor> editor = openFromTree(0x4010);
        QVERIFY(editor);
        retype(editor->edTileName, QStringLiteral("kept"));
        // The settings dialog's OK reloads every provider: the record's owner is gone.
        frmMain->LoadProviders();
        const QByteArray before = readFile(run.TileDataPath());
        QTest::mouseClick(editor->btnOk, Qt::LeftButton);
        QCOMPARE(Messages().Texts.size(), 1);
        QCOMPARE(Messages().Kinds.constFirst(), Windowing::TMessageKind::Error);
        QVERIFY(editor);
        QCOMPARE(editor->edTileName->text(), QStringLiteral("kept"));
        QCOMPARE(readFile(run.TileDataPath()), before);
        QTest::mouseClick(editor->btnCancel, Qt::LeftButton);
        QTRY_VERIFY(!editor);
    }

    // Field edits in the wizard: random changes, undo all, redo all.
    void wizardFieldsUndoAndRedo()
    {
        TRun run;
        frmMain->CommandAction(TWindowCommand::AddWearable)->trigger();
        TfrmNewWearableWizard *wizard = frmMain->findChildren<TfrmNewWearableWizard *>().constFirst();
        auto state = [wizard] {
            return QStringList{wizard->edTileName->text(),
                               QString::number(wizard->edAnimID->value()),
                               QString::number(wizard->edRepAnimID->value()),
                               QString::number(wizard->cbAnimIDLink->isChecked()),
                               wizard->edAnimMaleGumpID->text(),
                               QString::number(wizard->cbTileArticle->currentIndex()),
                               QString::number(wizard->rbWeapon->isChecked()),
                               QString::number(wizard->cbTileLayer->currentIndex())};
        };
        const QStringList before = state();
        // Seed 25 makes the 200 edits over seven kinds of field the same on every run.
        QRandomGenerator random(25);
        for (int step = 0; step < 200; ++step) {
            switch (random.bounded(7)) {
            case 0:
                wizard->edTileName->setText(QStringLiteral("name %1").arg(step));
                break;
            case 1:
                wizard->edAnimID->setValue(int(random.bounded(0x800)));
                break;
            case 2:
                wizard->edRepAnimID->setValue(int(random.bounded(0x800)));
                break;
            case 3:
                wizard->cbAnimIDLink->toggle();
                break;
            case 4:
                wizard->cbTileArticle->setCurrentIndex(int(random.bounded(wizard->cbTileArticle->count())));
                break;
            case 5:
                (wizard->rbArmor->isChecked() ? wizard->rbWeapon : wizard->rbArmor)->setChecked(true);
                break;
            case 6:
                wizard->cbTileLayer->setCurrentIndex(int(random.bounded(wizard->cbTileLayer->count())));
                break;
            }
        }
        const QStringList after = state();
        QVERIFY(after != before);
        QVERIFY(wizard->mniUndo->text().startsWith(QStringLiteral("Undo Edit ")));
        QCOMPARE(wizard->mniUndo->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Z));
        // Undo runs while the stack can undo; the full undo must reach the first state and the
        // full redo the last.
        while (wizard->UndoStack->canUndo())
            wizard->mniUndo->trigger();
        QCOMPARE(state(), before);
        while (wizard->UndoStack->canRedo())
            wizard->mniRedo->trigger();
        QCOMPARE(state(), after);
    }

    void wizardCommandOpensIndependentWizards()
    {
        TRun run;
        QAction *command = frmMain->CommandAction(TWindowCommand::AddWearable);
        QVERIFY(command->isEnabled());
        QCOMPARE(command->text(), QStringLiteral("Add &Wearable"));
        command->trigger();
        command->trigger();
        const QList<TfrmNewWearableWizard *> wizards = frmMain->findChildren<TfrmNewWearableWizard *>();
        // Two triggers give two wizards, each with its own fields.
        QCOMPARE(wizards.size(), 2);
        TfrmNewWearableWizard *wizard = wizards.constFirst();
        QCOMPARE(wizard->windowTitle(), QStringLiteral("Add new Wearable"));
        // Fixed size 521 x 359.
        QCOMPARE(wizard->size(), QSize(521, 359));
        // The frame holds the wizard without room to spare, inside the frame window.
        const QRect frame = wizard->parentWidget()->geometry();
        QVERIFY(frame.left() >= 0 && frame.top() >= 0);
        // The sub-window frame adds less than 20 pixels of width to the wizard.
        QVERIFY2(frame.width() - wizard->width() < 20, qPrintable(QString::number(frame.width())));
        QCOMPARE(wizard->CurrentPage(), wizard->wpWelcome);
        QCOMPARE(wizard->lblTitle->text(), QStringLiteral("Add new Wearable"));
        QVERIFY(!wizard->btnBack->isEnabled());
        QVERIFY(!wizard->btnFinish->isEnabled());

        // The gump boxes follow the animation number.
        wizard->edAnimID->setValue(0x3E8);
        // The gump boxes are the animation plus 50000 and 60000: 0x3E8 = 1000 gives 51000 = $C738
        // and 61000 = $EE48; the other wizard keeps 0, that is 50000 = $C350.
        QCOMPARE(wizard->edAnimMaleGumpID->text(), QStringLiteral("$C738"));
        QCOMPARE(wizard->edAnimFemaleGumpID->text(), QStringLiteral("$EE48"));
        QCOMPARE(wizards.constLast()->edAnimMaleGumpID->text(), QStringLiteral("$C350"));

        // The art page needs an art tile.
        QTest::mouseClick(wizard->btnNext, Qt::LeftButton);
        QCOMPARE(wizard->CurrentPage(), wizard->wpSelectArt);
        QCOMPARE(wizard->lblSubtitle->text(), QStringLiteral("Choose the ItemID of the static to use and load the bitmap."));
        // $0 means no art tile is chosen yet, so Next gives one warning and stays on the art page.
        QCOMPARE(wizard->lblArtID->text(), QStringLiteral("$0"));
        QCOMPARE(wizard->cbTileLayer->currentText(), QStringLiteral("Torso"));
        QCOMPARE(wizard->cbTileLayer->count(), 14);
        QTest::mouseClick(wizard->btnNext, Qt::LeftButton);
        QCOMPARE(Messages().Texts, QStringList{QStringLiteral("Please select an art tile first!")});
        QCOMPARE(Messages().Kinds.constFirst(), Windowing::TMessageKind::Warning);
        QCOMPARE(wizard->CurrentPage(), wizard->wpSelectArt);

        // Leaving before the last page asks; "No" keeps the wizard.
        Messages().Reset();
        // Answering No to the cancel question leaves the wizard open.
        Messages().Answer = Windowing::TMessageResult::No;
        QPointer<TfrmNewWearableWizard> guard = wizard;
        QTest::mouseClick(wizard->btnCancel, Qt::LeftButton);
        QCOMPARE(Messages().Texts, QStringList{QStringLiteral("Do you really want to cancel that wizard?")});
        QVERIFY(guard);
        QTest::mouseClick(wizard->btnBack, Qt::LeftButton);
        QCOMPARE(wizard->CurrentPage(), wizard->wpWelcome);
        Messages().Answer = Windowing::TMessageResult::Yes;
        // Closing the sub-window asks again; Yes lets it close, so two questions have been logged
        // in all.
        qobject_cast<QMdiSubWindow *>(wizard->parentWidget())->close();
        QTRY_VERIFY(!guard);
        QCOMPARE(Messages().Texts.size(), 2);
    }

    void unsuitableEntryIsGivenBack()
    {
        TRun run;
        const TfrmMain::TEntryEditorFactory *factory = TfrmMain::EntryEditor(stTileData);
        QVERIFY(factory);
        bool released = false;
        // A generic index is not a tile data record: the factory must hand it back through
        // OnFinished, which deletes it here, and open no window.
        auto *index = new TGenericIndex;
        index->OnFinished = TMulBlockEvent(&released, &released, [&released](TMulBlock *b) {
            released = true;
            delete b;
        });
        (*factory)(frmMain, index);
        QVERIFY(released);
        QVERIFY(frmMain->mdiClient->subWindowList().isEmpty());
    }
};

int main(int argc, char *argv[])
{
    TApplication app(argc, argv);
    // Registration happens once before qExec, ahead of every test that opens an editor from the
    // tree or through the tile data factory.
    RegisterTileDataWindows();
    TestTileDataEditor test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_tiledata_editor.moc"
