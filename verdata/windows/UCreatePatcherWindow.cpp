// The Create Verdata Patcher window: its two file boxes, the run and its message.
#include "UCreatePatcherWindow.h"

#include "UPatchProgram.h"
#include "UVerdataWindowKit.h"
#include "UWindowing.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>

using namespace VerdataWindowKit;

// Builds every child widget at once. The public pointers are set only after construction.
TfrmSkerrow::TfrmSkerrow(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("frmSkerrow"));
    setWindowTitle(QStringLiteral("Create Verdata Patcher"));
    createGui();
}

void TfrmSkerrow::createGui()
{
    auto *layout = new QGridLayout(this);
    layout->setVerticalSpacing(2);
    // Puts a caption on `row` across all three columns. The box and its "..." button go on `row +
    // 1`, the box spanning columns 0–1.
    const auto fileBox = [&](int row, const QString &caption, QLineEdit *&box, const char16_t *boxName, QToolButton *&button,
                             const char16_t *buttonName) {
        layout->addWidget(new QLabel(caption, this), row, 0, 1, 3);
        box = new QLineEdit(this);
        box->setObjectName(QString::fromUtf16(boxName));
        button = new QToolButton(this);
        button->setObjectName(QString::fromUtf16(buttonName));
        button->setText(QStringLiteral("..."));
        layout->addWidget(box, row + 1, 0, 1, 2);
        layout->addWidget(button, row + 1, 2);
    };
    fileBox(0, QStringLiteral("Verdata:"), edSource, u"edSource", btnSourceBrowse, u"btnSourceBrowse");
    fileBox(2, QStringLiteral("Target:"), edTarget, u"edTarget", btnTargetBrowse, u"btnTargetBrowse");
    // Row 4 stays empty as an 8-pixel gap above the start button and progress bar.
    layout->setRowMinimumHeight(4, 8);
    btnStart = new QPushButton(QStringLiteral("Create Patcher"), this);
    btnStart->setObjectName(QStringLiteral("btnStart"));
    pbProgress = new QProgressBar(this);
    pbProgress->setObjectName(QStringLiteral("pbProgress"));
    pbProgress->setTextVisible(false);
    pbProgress->setValue(0);
    layout->addWidget(btnStart, 5, 0);
    // The progress bar spans columns 1–2. Column 1 stretches, so the bar and the path boxes take
    // any spare width.
    layout->addWidget(pbProgress, 5, 1, 1, 2);
    layout->setColumnStretch(1, 1);

    connect(btnSourceBrowse, &QToolButton::clicked, this, &TfrmSkerrow::edSourceButtonClick);
    connect(btnTargetBrowse, &QToolButton::clicked, this, &TfrmSkerrow::edTargetButtonClick);
    connect(btnStart, &QPushButton::clicked, this, &TfrmSkerrow::btnStartClick);

    // The window has a fixed size, so the stretch only shares out this 289 × 145 area.
    setFixedSize(289, 145);
}

void TfrmSkerrow::edSourceButtonClick()
{
    // The current box text is passed as the starting name. Cancelling returns an empty path, which
    // leaves the box unchanged.
    const QString path = Windowing::OpenFileName(this, QStringLiteral("Select Verdata"), QStringLiteral("Verdata (*.mul)"),
                                                 edSource->text(), Windowing::TFileFolder::Verdata);
    if (!path.isEmpty())
        edSource->setText(path);
}

void TfrmSkerrow::edTargetButtonClick()
{
    // The chosen save name goes through CompletedSaveName with the "exe" extension. An empty
    // result leaves the target box as it was.
    const QString path =
        CompletedSaveName(this,
                          Windowing::SaveFileName(this, QStringLiteral("Choose destination file"), QStringLiteral("Executable (*.exe)"),
                                                  edTarget->text(), Windowing::TFileFolder::Patchers),
                          QStringLiteral("exe"));
    if (!path.isEmpty())
        edTarget->setText(path);
}

void TfrmSkerrow::btnStartClick()
{
    // Only emptiness is checked here. Whether the source exists or is valid is left to
    // CreatePatchProgram.
    if (edSource->text().isEmpty() || edTarget->text().isEmpty()) {
        Windowing::ShowWarning(this, QStringLiteral("Please choose the verdata file and the patcher to write."));
        return;
    }
    // Returning here leaves the window open with the button enabled.
    if (!ConfirmPatcherForEditorClient(this))
        return;
    // The button is never re-enabled, because the window closes after the run.
    btnStart->setEnabled(false);
    // The source is checked to be a verdata block first: a patch program
    // built from anything else would misread its payload on the player's
    // machine. The target is replaced only when it was written completely.
    if (Attempt(this, [&] { CreatePatchProgram(edSource->text(), edTarget->text(), BarProgress(pbProgress)); }))
        Windowing::MessageBox(this, Windowing::TMessageKind::Information, QStringLiteral("The patcher was created successfully."));
    // Reached after success and after failure alike, so each run ends the window.
    close();
}
