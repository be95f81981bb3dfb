// The Statics To Verdata window: its three paths, the missing-file warnings and the run.
#include "UStaticsToVerdataWindow.h"

#include "UStaticsToVerdata.h"
#include "UVerdataWindowKit.h"
#include "UWindowing.h"

#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>

using namespace VerdataWindowKit;

TfrmStaticsToVerdata::TfrmStaticsToVerdata(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("frmStaticsToVerdata"));
    setWindowTitle(QStringLiteral("Statics To Verdata"));
    createGui();
}

void TfrmStaticsToVerdata::createGui()
{
    auto *layout = new QGridLayout(this);
    layout->setVerticalSpacing(2);
    // Item `at` takes two grid rows: the caption on row at × 2 across both columns, then the box
    // and a 28-pixel "..." button on row at × 2 + 1. The three items fill rows 0 to 5.
    const auto row = [&](int at, const QString &caption, QLineEdit *&box, const char16_t *boxName, QPushButton *&button,
                         const char16_t *buttonName) {
        layout->addWidget(new QLabel(caption, this), at * 2, 0, 1, 2);
        box = new QLineEdit(this);
        box->setObjectName(QString::fromUtf16(boxName));
        button = new QPushButton(QStringLiteral("..."), this);
        button->setObjectName(QString::fromUtf16(buttonName));
        button->setFixedWidth(28);
        layout->addWidget(box, at * 2 + 1, 0);
        layout->addWidget(button, at * 2 + 1, 1);
    };
    row(0, QStringLiteral("Original Statics0.mul"), edSource, u"edSource", btnSource, u"btnSource");
    row(1, QStringLiteral("Modified Statics0.mul"), edTarget, u"edTarget", btnTarget, u"btnTarget");
    row(2, QStringLiteral("Verdata"), edVerdata, u"edVerdata", btnVerdata, u"btnVerdata");
    pbMain = new QProgressBar(this);
    pbMain->setObjectName(QStringLiteral("pbMain"));
    pbMain->setTextVisible(false);
    pbMain->setValue(0);
    btnGenerate = new QPushButton(QStringLiteral("Generate Verdata"), this);
    btnGenerate->setObjectName(QStringLiteral("btnGenerate"));
    // Row 6 is an 8-pixel gap below the three path rows.
    layout->setRowMinimumHeight(6, 8);
    layout->addWidget(pbMain, 7, 0);
    // The button spans both columns on row 8, aligned right, beneath the progress bar.
    layout->addWidget(btnGenerate, 8, 0, 1, 2, Qt::AlignRight);

    connect(btnSource, &QPushButton::clicked, this, &TfrmStaticsToVerdata::btnSourceClick);
    connect(btnTarget, &QPushButton::clicked, this, &TfrmStaticsToVerdata::btnTargetClick);
    connect(btnVerdata, &QPushButton::clicked, this, &TfrmStaticsToVerdata::btnVerdataClick);
    connect(btnGenerate, &QPushButton::clicked, this, &TfrmStaticsToVerdata::btnGenerateClick);

    // A fixed 361 × 185 window.
    setFixedSize(361, 185);
}

void TfrmStaticsToVerdata::chooseStatics(QLineEdit *box, const QString &title)
{
    // Shared by both statics buttons. The dialog starts at the name statics0.mul in the Maps
    // folder, not at the box's current text.
    const QString path = Windowing::OpenFileName(this, title, QStringLiteral("Statics (statics0.mul)"), QStringLiteral("statics0.mul"),
                                                 Windowing::TFileFolder::Maps);
    if (!path.isEmpty())
        box->setText(path);
}

void TfrmStaticsToVerdata::btnSourceClick()
{
    chooseStatics(edSource, QStringLiteral("Original Statics0.mul"));
}

void TfrmStaticsToVerdata::btnTargetClick()
{
    chooseStatics(edTarget, QStringLiteral("Modified Statics0.mul"));
}

void TfrmStaticsToVerdata::btnVerdataClick()
{
    // The save dialog starts at "*.mul" in the Verdata folder. The name is completed with "mul",
    // and an empty result leaves the box unchanged.
    const QString path = CompletedSaveName(this,
                                           Windowing::SaveFileName(this, QStringLiteral("Verdata"), QStringLiteral("Verdata (*.mul)"),
                                                                   QStringLiteral("*.mul"), Windowing::TFileFolder::Verdata),
                                           QStringLiteral("mul"));
    if (!path.isEmpty())
        edVerdata->setText(path);
}

void TfrmStaticsToVerdata::btnGenerateClick()
{
    // The two statics paths must name existing files. The verdata path only has to be non-empty,
    // because it is the file being written.
    if (!QFileInfo(edSource->text()).isFile()) {
        Windowing::ShowWarning(this, QStringLiteral("The source file could not be found!"));
        return;
    }
    if (!QFileInfo(edTarget->text()).isFile()) {
        Windowing::ShowWarning(this, QStringLiteral("The target file could not be found!"));
        return;
    }
    if (edVerdata->text().isEmpty()) {
        Windowing::ShowWarning(this, QStringLiteral("Please choose the verdata file to write."));
        return;
    }
    // The whole window is disabled during the run, so no path can be changed or a second run
    // started.
    setEnabled(false);
    // ErrorOf runs the conversion and yields its error text; an empty string means it succeeded.
    const QString error = ErrorOf([&] { StaticsToVerdata(edSource->text(), edTarget->text(), edVerdata->text(), BarProgress(pbMain)); });
    // The bar is reset and the window re-enabled whatever the outcome, so this window stays open
    // for another run.
    pbMain->setValue(0);
    setEnabled(true);
    // A failure shows its message. Success shows nothing.
    if (!error.isEmpty())
        Windowing::ShowError(this, error);
}
