// The Merge Verdata window: source list editing and ordering, options, and the run.
#include "UVerdataMergeWindow.h"

#include "UVerdataMerge.h"
#include "UVerdataWindowKit.h"
#include "UWindowing.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

using namespace VerdataWindowKit;

TfrmVerdataMerge::TfrmVerdataMerge(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("frmVerdataMerge"));
    setWindowTitle(QStringLiteral("Merge Verdata"));
    createGui();
}

void TfrmVerdataMerge::createGui()
{
    auto *layout = new QVBoxLayout(this);

    auto *gbSource = new QGroupBox(QStringLiteral("Source files"), this);
    gbSource->setObjectName(QStringLiteral("gbSourceFiles"));
    auto *sourceLayout = new QHBoxLayout(gbSource);
    lbSourceFiles = new QListWidget(gbSource);
    lbSourceFiles->setObjectName(QStringLiteral("lbSourceFiles"));
    lbSourceFiles->setSelectionMode(QAbstractItemView::SingleSelection);
    sourceLayout->addWidget(lbSourceFiles, 1);
    auto *buttons = new QVBoxLayout;
    // Creates each button on the group box, names it and appends it to the right-hand column in
    // call order.
    const auto button = [&](QPushButton *&target, const char16_t *name, const QString &caption) {
        target = new QPushButton(caption, gbSource);
        target->setObjectName(QString::fromUtf16(name));
        buttons->addWidget(target);
    };
    button(btnLoad, u"btnLoad", QStringLiteral("Add"));
    button(btnClear, u"btnClear", QStringLiteral("Clear"));
    buttons->addSpacing(12);
    button(btnMoveUp, u"btnMoveUp", QStringLiteral("Move Up"));
    button(btnMoveDown, u"btnMoveDown", QStringLiteral("Move Down"));
    buttons->addStretch(1);
    sourceLayout->addLayout(buttons);
    layout->addWidget(gbSource, 1);

    auto *gbTarget = new QGroupBox(QStringLiteral("Target file"), this);
    gbTarget->setObjectName(QStringLiteral("gbTargetFile"));
    auto *targetLayout = new QGridLayout(gbTarget);
    edTargetFile = new QLineEdit(gbTarget);
    edTargetFile->setObjectName(QStringLiteral("edTargetFile"));
    // Chosen through the save dialog only, which asks before overwriting.
    edTargetFile->setReadOnly(true);
    btnTargetFile = new QToolButton(gbTarget);
    btnTargetFile->setObjectName(QStringLiteral("btnTargetFile"));
    btnTargetFile->setText(QStringLiteral("..."));
    targetLayout->addWidget(edTargetFile, 0, 0);
    targetLayout->addWidget(btnTargetFile, 0, 1);
    cbOverwriteDuplicates = new QCheckBox(QStringLiteral("Overwrite duplicate blocks"), gbTarget);
    cbOverwriteDuplicates->setObjectName(QStringLiteral("cbOverwriteDuplicates"));
    // Both merge options start checked.
    cbOverwriteDuplicates->setChecked(true);
    cbSortEntries = new QCheckBox(QStringLiteral("Sort entries"), gbTarget);
    cbSortEntries->setObjectName(QStringLiteral("cbSortEntries"));
    cbSortEntries->setChecked(true);
    btnStart = new QPushButton(QStringLiteral("Start"), gbTarget);
    btnStart->setObjectName(QStringLiteral("btnStart"));
    targetLayout->addWidget(cbOverwriteDuplicates, 1, 0);
    targetLayout->addWidget(cbSortEntries, 2, 0);
    targetLayout->addWidget(btnStart, 2, 1, Qt::AlignRight);
    layout->addWidget(gbTarget);

    auto *gbProgress = new QGroupBox(QStringLiteral("Progress"), this);
    gbProgress->setObjectName(QStringLiteral("gbProgress"));
    auto *progressLayout = new QGridLayout(gbProgress);
    pbCurrentProgress = new QProgressBar(gbProgress);
    pbCurrentProgress->setObjectName(QStringLiteral("pbCurrentProgress"));
    pbOverallProgress = new QProgressBar(gbProgress);
    pbOverallProgress->setObjectName(QStringLiteral("pbOverallProgress"));
    for (QProgressBar *bar : {pbCurrentProgress, pbOverallProgress}) {
        bar->setTextVisible(false);
        bar->setValue(0);
    }
    progressLayout->addWidget(new QLabel(QStringLiteral("Current:"), gbProgress), 0, 0);
    progressLayout->addWidget(pbCurrentProgress, 0, 1);
    progressLayout->addWidget(new QLabel(QStringLiteral("Total:"), gbProgress), 1, 0);
    progressLayout->addWidget(pbOverallProgress, 1, 1);
    layout->addWidget(gbProgress);

    connect(btnLoad, &QPushButton::clicked, this, &TfrmVerdataMerge::btnLoadClick);
    connect(btnClear, &QPushButton::clicked, this, &TfrmVerdataMerge::btnClearClick);
    connect(btnMoveUp, &QPushButton::clicked, this, &TfrmVerdataMerge::btnMoveUpClick);
    connect(btnMoveDown, &QPushButton::clicked, this, &TfrmVerdataMerge::btnMoveDownClick);
    connect(btnTargetFile, &QToolButton::clicked, this, &TfrmVerdataMerge::edTargetFileButtonClick);
    connect(btnStart, &QPushButton::clicked, this, &TfrmVerdataMerge::btnStartClick);

    setFixedSize(441, 441);
}

// Returns the list's entries from top to bottom, and MergeVerdata receives them in that order. The
// Move Up and Move Down buttons change it.
QStringList TfrmVerdataMerge::SourceFiles() const
{
    QStringList files;
    for (int i = 0; i < lbSourceFiles->count(); ++i)
        files << lbSourceFiles->item(i)->text();
    return files;
}

// A cancelled dialog adds nothing. Chosen files are appended without checking for ones already
// listed.
void TfrmVerdataMerge::btnLoadClick()
{
    const QStringList chosen =
        Windowing::OpenFileNames(this, QStringLiteral("Select the source verdata file(s)"), QStringLiteral("Verdata (*.mul)"),
                                 QStringLiteral("*.mul"), Windowing::TFileFolder::Verdata);
    lbSourceFiles->addItems(chosen);
}

void TfrmVerdataMerge::btnClearClick()
{
    lbSourceFiles->clear();
}

// Moving needs a current row that is also selected, and a move past either end does nothing: row 0
// with step -1 targets -1 and returns. The item is taken out and reinserted at the new index. It
// is made current again so that repeated clicks keep moving the same file.
void TfrmVerdataMerge::moveSelected(int step)
{
    const int row = lbSourceFiles->currentRow();
    if (row < 0 || !lbSourceFiles->currentItem()->isSelected())
        return;
    const int to = row + step;
    if (to < 0 || to >= lbSourceFiles->count())
        return;
    QListWidgetItem *item = lbSourceFiles->takeItem(row);
    lbSourceFiles->insertItem(to, item);
    lbSourceFiles->setCurrentItem(item);
}

void TfrmVerdataMerge::btnMoveUpClick()
{
    moveSelected(-1);
}

void TfrmVerdataMerge::btnMoveDownClick()
{
    moveSelected(1);
}

// The dialog starts from the current target. A cancelled dialog leaves the field as it was, since
// the field is read-only.
void TfrmVerdataMerge::edTargetFileButtonClick()
{
    const QString path = CompletedSaveName(this,
                                           Windowing::SaveFileName(this, QStringLiteral("Target file"), QStringLiteral("Verdata (*.mul)"),
                                                                   edTargetFile->text(), Windowing::TFileFolder::Verdata),
                                           QStringLiteral("mul"));
    if (!path.isEmpty())
        edTargetFile->setText(path);
}

// Without at least one source and a target, Start does nothing and gives no message. The two
// checkboxes become the merge options, and both bars report through BarProgress. The whole window
// is disabled for the run, so no list or option can change mid-merge. The bars are reset
// afterwards, whether the run succeeded or not.
void TfrmVerdataMerge::btnStartClick()
{
    const QStringList sources = SourceFiles();
    if (sources.isEmpty() || edTargetFile->text().isEmpty())
        return;
    TVerdataMergeOptions options;
    options.OverwriteDuplicates = cbOverwriteDuplicates->isChecked();
    options.SortEntries = cbSortEntries->isChecked();
    TVerdataMergeProgress progress;
    progress.Current = BarProgress(pbCurrentProgress);
    progress.Overall = BarProgress(pbOverallProgress);

    pbOverallProgress->setValue(0);
    pbCurrentProgress->setValue(0);
    setEnabled(false);
    // A source that is missing or damaged stops the run before the target is
    // written; the message names it.
    const QString error = ErrorOf([&] { MergeVerdata(sources, edTargetFile->text(), options, progress); });
    pbCurrentProgress->setValue(0);
    pbOverallProgress->setValue(0);
    setEnabled(true);
    // ErrorOf returns an empty text when the merge finished, so an error is shown only for a
    // failed run.
    if (!error.isEmpty())
        Windowing::ShowError(this, error);
}
