// Skerrow's window: layout, default directory, and the Start button's run.
#include "TessPatch.h"
#include "TestFiles.h"
#include "USkerrowMain.h"
#include "VerdataFixtures.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>
#include <sys/file.h>

using namespace TestFiles;
using namespace VerdataFixtures;

namespace {

// The window with its message boxes recorded instead of shown.
class TRecordingSkerrow : public TfrmSkerrowMain
{
public:
    // One recorded message box.
    struct Message
    {
        QMessageBox::Icon icon;
        QString caption;
        QString text;
    };
    QList<Message> messages;

protected:
    // Records the box instead of showing it, so the tests can run without user interaction and can
    // inspect icon, caption and text.
    void showMessage(QMessageBox::Icon icon, const QString &caption, const QString &text) override
    {
        messages.append({icon, caption, text});
    }
};

} // namespace

// Qt Test suite for the patch window. Every slot runs against a fresh client directory prepared by
// init.
class tst_SkerrowWindow : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir dir;
    QString client() const { return dir.filePath(QStringLiteral("client")); }
    // A patch program: some image bytes, the block, the trailer.
    QString program(const QByteArray &block)
    {
        // Same layout as a created patch program: 300 image bytes, the payload, then the image
        // length (300) as the trailer.
        const QString p = dir.filePath(QStringLiteral("Patcher.exe"));
        writeAll(p, pattern(300, 1) + block + le32(300));
        return p;
    }

private slots:
    // Qt Test calls init before every test slot, so each slot starts from empty art and gump pairs
    // with one unused index record each.
    void init()
    {
        QDir(client()).removeRecursively();
        QDir(dir.path()).mkpath(QStringLiteral("client"));
        writeAll(client() + QStringLiteral("/artidx.mul"), index({{-1, 0, 0}}));
        writeAll(client() + QStringLiteral("/art.mul"), {});
        writeAll(client() + QStringLiteral("/gumpidx.mul"), index({{-1, 0, 0}}));
        writeAll(client() + QStringLiteral("/gumpart.mul"), {});
    }

    void layoutAndCaptions()
    {
        TRecordingSkerrow w;
        QCOMPARE(w.windowTitle(), QStringLiteral("Skerrow"));
        // Minimum and maximum sizes are equal, so the window is fixed-size.
        QCOMPARE(w.size(), QSize(299, 201));
        QCOMPARE(w.minimumSize(), w.maximumSize());
        QCOMPARE(w.pos(), QPoint(192, 116));
        QVERIFY(!(w.windowFlags() & Qt::WindowMaximizeButtonHint));
        const auto *target = w.findChild<QGroupBox *>(QStringLiteral("gbTarget"));
        QVERIFY(target);
        QCOMPARE(target->title(), QStringLiteral("Target"));
        QCOMPARE(target->geometry(), QRect(8, 8, 281, 97));
        QCOMPARE(w.findChild<QGroupBox *>(QStringLiteral("gbProgress"))->title(), QStringLiteral("Progress"));
        QCOMPARE(
            w.findChild<QLabel *>(QStringLiteral("lblHint"))->text(),
            QStringLiteral(
                "Please select the destination directory. Make sure it is a valid Ultima Online directory and that no program accesses "
                "any files inside."));
        QVERIFY(w.findChild<QLineEdit *>(QStringLiteral("edDirectory"))->isReadOnly());
        QCOMPARE(w.findChild<QPushButton *>(QStringLiteral("btnBrowse"))->text(), QStringLiteral("..."));
        QCOMPARE(w.findChild<QPushButton *>(QStringLiteral("btnStart"))->text(), QStringLiteral("Start"));
        QCOMPARE(w.findChild<QProgressBar *>(QStringLiteral("pbProgress"))->geometry(), QRect(8, 20, 265, 25));
        QCOMPARE(w.findChild<QLabel *>(QStringLiteral("lblInfo"))->alignment(), Qt::AlignCenter);
    }

    // The fake Wine registry has both client keys. The Third Dawn key's path must win, mapped
    // under the prefix's drive_c to its directory with a trailing slash. With only the classic
    // key, that key is used. With neither key, the result is empty, and a new window's directory
    // field starts empty.
    void defaultDirectoryPrefersTheNewerClientKey()
    {
        QTemporaryDir prefix;
        qputenv("WINEPREFIX", prefix.path().toLocal8Bit());
        const QString td = QStringLiteral(
            "[Software\\\\Origin Worlds Online\\\\Ultima Online Third Dawn\\\\1.0] 1\n\"ExePath\"=\"C:\\\\UOTD\\\\uotd.exe\"\n");
        const QString classic =
            QStringLiteral("[Software\\\\Origin Worlds Online\\\\Ultima Online\\\\1.0] 1\n\"ExePath\"=\"C:\\\\UO\\\\client.exe\"\n");
        writeAll(prefix.filePath(QStringLiteral("system.reg")),
                 (QStringLiteral("WINE REGISTRY Version 2\n\n") + classic + u'\n' + td).toUtf8());
        QCOMPARE(TfrmSkerrowMain::DefaultDirectory(), prefix.path() + QStringLiteral("/drive_c/UOTD/"));
        writeAll(prefix.filePath(QStringLiteral("system.reg")), (QStringLiteral("WINE REGISTRY Version 2\n\n") + classic).toUtf8());
        QCOMPARE(TfrmSkerrowMain::DefaultDirectory(), prefix.path() + QStringLiteral("/drive_c/UO/"));
        writeAll(prefix.filePath(QStringLiteral("system.reg")), "WINE REGISTRY Version 2\n");
        QCOMPARE(TfrmSkerrowMain::DefaultDirectory(), QString());
        TRecordingSkerrow w;
        QCOMPARE(w.edDirectory->text(), QString());
        qunsetenv("WINEPREFIX");
    }

    // A directory that does not exist makes Start a silent no-op: no message, the button stays
    // enabled, and no client file changes.
    void startWithoutADirectoryDoesNothing()
    {
        TRecordingSkerrow w;
        w.ProgramPath = program(block({{4, 0, pattern(3, 1)}}));
        w.edDirectory->setText(dir.filePath(QStringLiteral("nowhere")));
        QTest::mouseClick(w.btnStart, Qt::LeftButton);
        QVERIFY(w.messages.isEmpty());
        QVERIFY(w.btnStart->isEnabled());
        QCOMPARE(readAll(client() + QStringLiteral("/art.mul")), QByteArray());
    }

    // On success a single information box appears, the window hides, and the progress bar ends at
    // 2 of 2, one step per entry.
    void startAppliesThePayloadAndCloses()
    {
        TRecordingSkerrow w;
        w.show();
        w.ProgramPath = program(block({{4, 0, pattern(3, 1), 9}, {12, 0, pattern(5, 2), 0x00010001}}));
        w.edDirectory->setText(client());
        QTest::mouseClick(w.btnStart, Qt::LeftButton);
        QCOMPARE(w.messages.size(), 1);
        QCOMPARE(w.messages[0].icon, QMessageBox::Information);
        QCOMPARE(w.messages[0].caption, QStringLiteral("Success"));
        QCOMPARE(w.messages[0].text, QStringLiteral("The patch has been applied."));
        QVERIFY(!w.isVisible());
        QCOMPARE(w.pbProgress->maximum(), 2);
        QCOMPARE(w.pbProgress->value(), 2);
        QCOMPARE(readAll(client() + QStringLiteral("/artidx.mul")), index({{0, 3, 9}}));
        QCOMPARE(readAll(client() + QStringLiteral("/gumpart.mul")), pattern(5, 2));
    }

    // A TessPatch payload with one byte-range operation on art.mul. RecordStates captures the
    // client's file states before the payload is encoded, so the window can later tell an already
    // patched client from a foreign one.
    void aSecondKindPatchAppliesOnceThenSaysAlreadyApplied()
    {
        // A patch that writes three bytes into the art data file.
        TessPatch::TPayload payload;
        payload.Files.resize(1);
        payload.Files[0].Name = "art.mul";
        TessPatch::TOperation range;
        range.Kind = TessPatch::TOpKind::Bytes;
        range.Bytes = {1, 2, 3};
        payload.Operations = {range};
        TessPatch::RecordStates(payload, client().toStdString());
        const TessPatch::TBytes stored = TessPatch::EncodePayload(payload);

        TRecordingSkerrow w;
        w.show();
        w.ProgramPath = program(QByteArray(reinterpret_cast<const char *>(stored.data()), qsizetype(stored.size())));
        w.edDirectory->setText(client());
        QTest::mouseClick(w.btnStart, Qt::LeftButton);
        QCOMPARE(w.messages.size(), 1);
        QCOMPARE(w.messages[0].caption, QStringLiteral("Success"));
        QCOMPARE(w.pbProgress->value(), w.pbProgress->maximum());
        QCOMPARE(readAll(client() + QStringLiteral("/art.mul")), QByteArray("\1\2\3"));

        // A second run on the patched client is told "already applied". The window stays visible
        // with Start enabled rather than closing.
        TRecordingSkerrow again;
        again.show();
        again.ProgramPath = w.ProgramPath;
        again.edDirectory->setText(client());
        QTest::mouseClick(again.btnStart, Qt::LeftButton);
        QCOMPARE(again.messages.size(), 1);
        QCOMPARE(again.messages[0].icon, QMessageBox::Information);
        QVERIFY(again.messages[0].text.contains(QStringLiteral("already applied")));
        QVERIFY(again.isVisible());
        QVERIFY(again.btnStart->isEnabled());

        // Another client: refused, naming the file.
        writeAll(client() + QStringLiteral("/art.mul"), "xyz!");
        // Once art.mul matches neither recorded state, the run is refused with a critical box that
        // names the file, and the file's bytes stay as written.
        QTest::mouseClick(again.btnStart, Qt::LeftButton);
        QCOMPARE(again.messages.size(), 2);
        QCOMPARE(again.messages[1].icon, QMessageBox::Critical);
        QVERIFY(again.messages[1].text.contains(client() + QStringLiteral("/art.mul")));
        QVERIFY(again.messages[1].text.contains(QStringLiteral("The patch was not applied; nothing was changed.")));
        QCOMPARE(readAll(client() + QStringLiteral("/art.mul")), QByteArray("xyz!"));
    }

    void openErrorIsShownAndTheWindowStaysUsable()
    {
        TRecordingSkerrow w;
        w.show();
        w.ProgramPath = program(block({{4, 0, pattern(3, 1)}, {12, 0, pattern(5, 2)}}));
        w.edDirectory->setText(client());
        QFile held(client() + QStringLiteral("/gumpart.mul"));
        QVERIFY(held.open(QIODevice::ReadWrite));
        // An exclusive non-blocking flock on gumpart.mul makes opening it fail during the run,
        // while the art pair before it is free.
        QCOMPARE(::flock(held.handle(), LOCK_EX | LOCK_NB), 0);
        QTest::mouseClick(w.btnStart, Qt::LeftButton);
        QCOMPARE(w.messages.size(), 1);
        QCOMPARE(w.messages[0].icon, QMessageBox::Critical);
        QVERIFY(w.messages[0].text.contains(client() + QStringLiteral("/gumpart.mul")));
        QVERIFY(w.messages[0].text.contains(QStringLiteral("The patch was not applied; nothing was changed.")));
        // The failure text is shown both in the box and in the info label.
        QCOMPARE(w.findChild<QLabel *>(QStringLiteral("lblInfo"))->text(),
                 QStringLiteral("The patch was not applied; nothing was changed."));
        QVERIFY(w.isVisible());
        QVERIFY(w.btnStart->isEnabled());
        // All or nothing: the art entry before the failing one is not applied either.
        QCOMPARE(readAll(client() + QStringLiteral("/artidx.mul")), index({{-1, 0, 0}}));
        QCOMPARE(readAll(client() + QStringLiteral("/art.mul")), QByteArray());
        QCOMPARE(readAll(client() + QStringLiteral("/gumpidx.mul")), index({{-1, 0, 0}}));
    }
};

// Creates the application object that the widgets need, then runs every private slot, with init
// before each one.
QTEST_MAIN(tst_SkerrowWindow)
#include "tst_SkerrowWindow.moc"
