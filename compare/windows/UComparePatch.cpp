// "Create Patch..." of the Compare Clients window.
#include "UComparePatch.h"

#include "UMulError.h"
#include "UPatchCreate.h"
#include "UProgress.h"
#include "UWindowing.h"

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

// Builds the dialog from two radio buttons and a target combo box, and keeps both client paths so
// that Original and Modified can read the choice later. The buttons share this dialog as parent,
// so Qt makes them exclusive and exactly one is checked.
TfrmCreatePatch::TfrmCreatePatch(const QString &thisClient, const QString &otherClient, QWidget *parent)
    : QDialog(parent)
    , m_this(thisClient)
    , m_other(otherClient)
{
    setObjectName(QStringLiteral("frmCreatePatch"));
    setWindowTitle(QStringLiteral("Create Patch"));
    auto *layout = new QVBoxLayout(this);
    auto *intro = new QLabel(QStringLiteral("The patch checks that a player's client equals the first client and makes it "
                                            "hold the second one's entries."),
                             this);
    intro->setWordWrap(true);
    layout->addWidget(intro);
    // Shard teams usually edit the loaded client and ship it to players who
    // have the other one, so that way comes first.
    rbOtherToThis = new QRadioButton(
        QStringLiteral("From %1\nto this client, %2").arg(QDir::toNativeSeparators(otherClient), QDir::toNativeSeparators(thisClient)),
        this);
    rbOtherToThis->setObjectName(QStringLiteral("rbOtherToThis"));
    // Checked by default, so accepting at once gives a patch from the other client to the loaded
    // one.
    rbOtherToThis->setChecked(true);
    rbThisToOther = new QRadioButton(
        QStringLiteral("From this client, %1\nto %2").arg(QDir::toNativeSeparators(thisClient), QDir::toNativeSeparators(otherClient)),
        this);
    rbThisToOther->setObjectName(QStringLiteral("rbThisToOther"));
    layout->addWidget(rbOtherToThis);
    layout->addWidget(rbThisToOther);
    auto *form = new QFormLayout;
    cbTarget = new QComboBox(this);
    cbTarget->setObjectName(QStringLiteral("cbTarget"));
    // Players run Windows.
    cbTarget->addItem(QStringLiteral("Windows"));
    // The item order matters: ForWindows treats index 0 as Windows, so Linux must stay second.
    cbTarget->addItem(QStringLiteral("Linux"));
    form->addRow(QStringLiteral("Patch program &for:"), cbTarget);
    layout->addLayout(form);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("btnOK"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("btnCancel"));
    // Accepting makes exec return QDialog::Accepted, the only result that goes on to writing the
    // patch.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

QString TfrmCreatePatch::Original() const
{
    // With the first button checked, players hold the other client and the patch turns it into the
    // loaded one. For example, other = C:/old and this = C:/new gives Original C:/old and Modified
    // C:/new; the second button swaps them.
    return rbOtherToThis->isChecked() ? m_other : m_this;
}

QString TfrmCreatePatch::Modified() const
{
    return rbOtherToThis->isChecked() ? m_this : m_other;
}

bool TfrmCreatePatch::ForWindows() const
{
    // Reads the position in the combo box, not its text, so renaming the items keeps this working
    // but reordering them does not.
    return cbTarget->currentIndex() == 0;
}

void CreatePatchBetween(QWidget *window, const QString &thisClient, const QString &otherClient)
{
    TfrmCreatePatch dialog(thisClient, otherClient, window);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // The dialog stays alive after exec because Original and Modified are read from it further
    // down.
    const TPatchTarget target = dialog.ForWindows() ? TPatchTarget::Windows : TPatchTarget::Linux;
    // The Windows path goes through CompletedSaveName with "exe" as the suffix, while the Linux
    // path is taken as typed, with "patch" as the suggested name. An empty result means the user
    // cancelled the save dialog, and nothing is written.
    const QString path = target == TPatchTarget::Windows
                             ? Windowing::CompletedSaveName(
                                   window,
                                   Windowing::SaveFileName(window, QStringLiteral("Create Patch"), QStringLiteral("Executable (*.exe)"),
                                                           QStringLiteral("Patch.exe"), Windowing::TFileFolder::Patchers),
                                   QStringLiteral("exe"))
                             : Windowing::SaveFileName(window, QStringLiteral("Create Patch"), QStringLiteral("All files (*)"),
                                                       QStringLiteral("patch"), Windowing::TFileFolder::Patchers);
    if (path.isEmpty())
        return;

    TfrmProgress progress(window);
    progress.setObjectName(QStringLiteral("frmPatchProgress"));
    progress.lblStatus->setText(QStringLiteral("Creating the patch ..."));
    progress.BeginModal();
    TPatchSummary summary;
    QString error;
    try {
        summary = CreatePatchFile(dialog.Original(), dialog.Modified(), path, {}, target, [&](int done, int count) {
            // Keeps the maximum at 1 or more, because a range of 0 to 0 turns QProgressBar into a
            // busy indicator. processEvents lets the progress window repaint during the long
            // write.
            progress.pbProgress->setRange(0, std::max(count, 1));
            progress.pbProgress->setValue(done);
            QApplication::processEvents();
        });
    } catch (const EMulError &e) {
        // The message is only stored here, so that EndModal runs before any message box, on both
        // the failing and the succeeding path.
        error = e.message();
    }
    progress.EndModal();
    if (!error.isEmpty()) {
        Windowing::ShowError(window, QStringLiteral("%1\n\nNo patch was written.").arg(error));
        return;
    }
    // No changed files between the two clients is reported as information rather than as an error.
    if (summary.Files == 0) {
        Windowing::ShowInformation(
            window, QStringLiteral("The two clients hold the same entries: %1 changes nothing.").arg(QFileInfo(path).fileName()));
        return;
    }
    Windowing::ShowInformation(window, QStringLiteral("Wrote %1: %2 entries in %3 files, %4 bytes of patch data.")
                                           .arg(QFileInfo(path).fileName())
                                           .arg(summary.Entries)
                                           .arg(summary.Files)
                                           .arg(summary.Bytes));
}
