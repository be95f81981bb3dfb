// Skerrow's window and the run behind its Start button.
#include "USkerrowMain.h"

#include "PlatformPaths.h"
#include "PlatformRegistry.h"
#include "UMulError.h"
#include "USkerrow.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>

namespace {

// Shown in lblInfo before any run; a failed run replaces it with its own text and never puts this
// back.
const QString idleText = QStringLiteral("Choose the client directory and press Start.");

QString directoryPart(const QString &path)
{
    // Cuts after the last backslash or slash, so the result keeps its trailing separator; for
    // example "C:\Game\client.exe" gives "C:\Game\". A path with neither separator gives an empty
    // string.
    const qsizetype cut = std::max(path.lastIndexOf(u'\\'), path.lastIndexOf(u'/'));
    return cut < 0 ? QString() : path.left(cut + 1);
}

} // namespace

TfrmSkerrowMain::TfrmSkerrowMain(QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                          Qt::WindowCloseButtonHint)
    , ProgramPath(Platform::ExecutablePath())
{
    // createGui must run first because it creates edDirectory.
    createGui();
    edDirectory->setText(DefaultDirectory());
}

QString TfrmSkerrowMain::DefaultDirectory()
{
    const QString value = QStringLiteral("ExePath");
    // Strips the file name from the "ExePath" value of the first key; when that yields nothing
    // (value missing or without a separator), the second key is tried. Both failing leaves an
    // empty field, and Start then does nothing until Browse fills it.
    QString dir = directoryPart(
        Platform::ReadMachineRegistryString(QStringLiteral("SOFTWARE\\Origin Worlds Online\\Ultima Online Third Dawn\\1.0"), value));
    if (dir.isEmpty())
        dir =
            directoryPart(Platform::ReadMachineRegistryString(QStringLiteral("SOFTWARE\\Origin Worlds Online\\Ultima Online\\1.0"), value));
    return dir;
}

void TfrmSkerrowMain::createGui()
{
    setObjectName(QStringLiteral("frmSkerrow"));
    setWindowTitle(QStringLiteral("Skerrow"));
    // The window is fixed in size, and the child geometries below are absolute pixels inside it.
    move(192, 116);
    setFixedSize(299, 201);

    auto *gbTarget = new QGroupBox(QStringLiteral("Target"), this);
    gbTarget->setObjectName(QStringLiteral("gbTarget"));
    gbTarget->setGeometry(8, 8, 281, 97);

    auto *lblHint =
        new QLabel(QStringLiteral("Please select the destination directory. Make sure it is a valid Ultima Online directory and that no "
                                  "program accesses any files inside."),
                   gbTarget);
    lblHint->setObjectName(QStringLiteral("lblHint"));
    lblHint->setWordWrap(true);
    lblHint->setGeometry(8, 16, 265, 41);

    edDirectory = new QLineEdit(gbTarget);
    edDirectory->setObjectName(QStringLiteral("edDirectory"));
    // Read-only, so the path always comes from the registry default or the Browse dialog.
    edDirectory->setReadOnly(true);
    edDirectory->setGeometry(10, 63, 167, 21);
    QPalette pal = edDirectory->palette();
    pal.setColor(QPalette::Base, pal.color(QPalette::Button));
    edDirectory->setPalette(pal);

    btnBrowse = new QPushButton(QStringLiteral("..."), gbTarget);
    btnBrowse->setObjectName(QStringLiteral("btnBrowse"));
    btnBrowse->setGeometry(176, 62, 24, 23);

    btnStart = new QPushButton(QStringLiteral("Start"), gbTarget);
    btnStart->setObjectName(QStringLiteral("btnStart"));
    btnStart->setGeometry(208, 62, 65, 23);
    btnStart->setDefault(true);

    auto *gbProgress = new QGroupBox(QStringLiteral("Progress"), this);
    gbProgress->setObjectName(QStringLiteral("gbProgress"));
    gbProgress->setGeometry(8, 112, 281, 57);

    pbProgress = new QProgressBar(gbProgress);
    pbProgress->setObjectName(QStringLiteral("pbProgress"));
    pbProgress->setGeometry(8, 20, 265, 25);
    // Range 0..1 at value 0 shows an empty bar until the first progress call sets the real range.
    pbProgress->setRange(0, 1);
    pbProgress->setValue(0);
    pbProgress->setTextVisible(false);

    lblInfo = new QLabel(idleText, this);
    lblInfo->setObjectName(QStringLiteral("lblInfo"));
    lblInfo->setAlignment(Qt::AlignCenter);
    lblInfo->setGeometry(8, 184, 281, 14);

    connect(btnBrowse, &QPushButton::clicked, this, &TfrmSkerrowMain::btnBrowseClick);
    connect(btnStart, &QPushButton::clicked, this, &TfrmSkerrowMain::btnStartClick);
}

void TfrmSkerrowMain::btnBrowseClick()
{
    // An empty result means the dialog was cancelled, so the previous directory stays.
    const QString dir = QFileDialog::getExistingDirectory(this, QString(), edDirectory->text());
    if (!dir.isEmpty())
        edDirectory->setText(dir);
}

void TfrmSkerrowMain::progress(void *userData, int count, int done)
{
    // Static so its address fits TSkerrow::TProgressCallback; userData is the window that
    // btnStartClick passes alongside it. repaint paints at once, because the run blocks the event
    // loop until it returns.
    auto *self = static_cast<TfrmSkerrowMain *>(userData);
    self->pbProgress->setRange(0, count);
    self->pbProgress->setValue(done);
    self->lblInfo->setText(QStringLiteral("Entry %1 of %2").arg(done).arg(count));
    self->repaint();
}

void TfrmSkerrowMain::btnStartClick()
{
    const QString dir = edDirectory->text();
    // An empty or non-directory path returns silently, with both buttons still enabled.
    if (dir.isEmpty() || !QFileInfo(dir).isDir())
        return;
    // Both buttons stay disabled for the whole synchronous run. Each failure path enables them
    // again, and success closes the window instead.
    btnBrowse->setEnabled(false);
    btnStart->setEnabled(false);
    repaint();
    try {
        if (IsSecondKindPatchProgram(ProgramPath)) {
            TessPatch::TApplyOptions options;
            options.Notice = [this](const std::string &notice) {
                showMessage(QMessageBox::Information, QStringLiteral("Skerrow"), QString::fromStdString(notice));
            };
            options.Progress = [this](uint64_t total, uint64_t done) {
                // A total of 0 counts as 100 percent and avoids dividing by zero; for example,
                // done 37 of total 200 gives 18.
                const int percent = total == 0 ? 100 : int(done * 100 / total);
                // Skips calls that would show the same percentage, so the window repaints at most
                // once per percent step rather than once per call.
                if (pbProgress->maximum() == 100 && pbProgress->value() == percent)
                    return;
                pbProgress->setRange(0, 100);
                pbProgress->setValue(percent);
                lblInfo->setText(QStringLiteral("%1 %").arg(percent));
                repaint();
            };
            // AlreadyApplied ends the run early: the buttons are enabled again and the window
            // stays open. Any other outcome falls through to the success message.
            if (ApplySecondKindProgram(ProgramPath, dir, options) == TessPatch::TOutcome::AlreadyApplied) {
                lblInfo->setText(QStringLiteral("The client already holds this patch."));
                showMessage(QMessageBox::Information, QStringLiteral("Skerrow"),
                            QStringLiteral("The client in %1 holds this patch already (%2); nothing was changed.")
                                .arg(dir, QString::fromStdString(TessPatch::AlreadyAppliedText())));
                btnBrowse->setEnabled(true);
                btnStart->setEnabled(true);
                return;
            }
        } else {
            // No per-entry handler is passed. A notice, such as a played-back journal, is shown in
            // a modal box while the run waits.
            ApplyPatchProgram(ProgramPath, dir, &TfrmSkerrowMain::progress, this, {},
                              [this](const QString &notice) { showMessage(QMessageBox::Information, QStringLiteral("Skerrow"), notice); });
        }
    } catch (const EPatchNotUndone &e) {
        // EPatchNotUndone derives from EMulError, so it must be caught first. Its message is shown
        // without PatchNotAppliedText because the writes were not all undone.
        lblInfo->setText(QStringLiteral("The patch could not be undone."));
        showMessage(QMessageBox::Critical, QStringLiteral("Error"), e.message());
        btnBrowse->setEnabled(true);
        btnStart->setEnabled(true);
        return;
    } catch (const EMulError &e) {
        // Every write was undone: the user can fix the cause (close the
        // client, say) and start again.
        lblInfo->setText(PatchNotAppliedText());
        showMessage(QMessageBox::Critical, QStringLiteral("Error"), e.message() + QStringLiteral("\n\n") + PatchNotAppliedText());
        btnBrowse->setEnabled(true);
        btnStart->setEnabled(true);
        return;
    }
    // Reached only when nothing was raised and the outcome was not AlreadyApplied; the window
    // closes once the box is dismissed.
    showMessage(QMessageBox::Information, QStringLiteral("Success"), QStringLiteral("The patch has been applied."));
    close();
}

void TfrmSkerrowMain::showMessage(QMessageBox::Icon icon, const QString &caption, const QString &text)
{
    // The box is modal over this window, and exec blocks until OK is pressed.
    QMessageBox box(icon, caption, text, QMessageBox::Ok, this);
    box.exec();
}
