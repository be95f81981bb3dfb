// "Export...": the chosen entries of a browser as picture files in a folder.
#include "UBrowserExport.h"

#include "UMulError.h"
#include "UMulProvider.h"
#include "UProgress.h"
#include "UWindowing.h"

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <utility>

namespace BrowserExport {

namespace {

// Holds the handler installed by SetChoiceHandler as a function-local static, so every Run in the
// process sees the same one; while it is an empty function, Run shows the dialog instead.
TChoiceHandler &choiceHandler()
{
    static TChoiceHandler handler;
    return handler;
}

} // namespace

TfrmExportPictures::TfrmExportPictures(int selectedCount, int listedCount, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("frmExportPictures"));
    createGui(selectedCount, listedCount);
}

// The radio labels carry the two counts. With nothing selected, "Selected entries" is disabled and
// "All listed entries" is checked instead, so the dialog never opens with an unusable choice
// checked.
void TfrmExportPictures::createGui(int selectedCount, int listedCount)
{
    setWindowTitle(QStringLiteral("Export Pictures"));
    auto *layout = new QVBoxLayout(this);
    rbSelected = new QRadioButton(QStringLiteral("&Selected entries (%1)").arg(selectedCount), this);
    rbSelected->setObjectName(QStringLiteral("rbSelected"));
    rbSelected->setEnabled(selectedCount > 0);
    rbAll = new QRadioButton(QStringLiteral("&All listed entries (%1)").arg(listedCount), this);
    rbAll->setObjectName(QStringLiteral("rbAll"));
    (selectedCount > 0 ? rbSelected : rbAll)->setChecked(true);
    layout->addWidget(rbSelected);
    layout->addWidget(rbAll);

    auto *form = new QFormLayout;
    auto *folderRow = new QHBoxLayout;
    edFolder = new QLineEdit(this);
    edFolder->setObjectName(QStringLiteral("edFolder"));
    edFolder->setMinimumWidth(260);
    auto *btnBrowse = new QPushButton(QStringLiteral("..."), this);
    btnBrowse->setObjectName(QStringLiteral("btnBrowse"));
    btnBrowse->setFixedWidth(30);
    folderRow->addWidget(edFolder);
    folderRow->addWidget(btnBrowse);
    form->addRow(QStringLiteral("Folder:"), folderRow);
    cbFormat = new QComboBox(this);
    cbFormat->setObjectName(QStringLiteral("cbFormat"));
    cbFormat->addItem(QStringLiteral("PNG image (*.png)"), QStringLiteral("png"));
    cbFormat->addItem(QStringLiteral("Bitmap (*.bmp)"), QStringLiteral("bmp"));
    form->addRow(QStringLiteral("Format:"), cbFormat);
    layout->addLayout(form);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    layout->addWidget(buttons);
    QPushButton *ok = buttons->button(QDialogButtonBox::Ok);
    ok->setObjectName(QStringLiteral("btnOK"));
    // The folder box starts empty, so OK starts disabled; the textChanged lambda enables it again
    // as soon as the trimmed text is not blank, e.g. "   " keeps it off.
    ok->setEnabled(false);
    connect(edFolder, &QLineEdit::textChanged, ok, [ok](const QString &text) { ok->setEnabled(!text.trimmed().isEmpty()); });
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // The folder picker starts from whatever is typed; cancelling it returns an empty name, which
    // leaves the box unchanged.
    connect(btnBrowse, &QPushButton::clicked, this, [this] {
        const QString folder = Windowing::FolderName(this, QStringLiteral("Export to"), edFolder->text());
        if (!folder.isEmpty())
            edFolder->setText(QDir::toNativeSeparators(folder));
    });
}

// The folder is turned back to '/' separators after trimming. The format comes from the combo
// item's data ("png" or "bmp"), not from its visible text.
TChoice TfrmExportPictures::Choice() const
{
    TChoice choice;
    choice.SelectedOnly = rbSelected->isChecked();
    choice.Folder = QDir::fromNativeSeparators(edFolder->text().trimmed());
    choice.Format = cbFormat->currentData().toString();
    return choice;
}

// std::exchange hands back the previous handler, so a test can put back whatever was installed
// before it.
TChoiceHandler SetChoiceHandler(TChoiceHandler handler)
{
    return std::exchange(choiceHandler(), std::move(handler));
}

// Without a provider nothing is asked and 0 is returned. A handler starts from TChoice's defaults,
// with SelectedOnly preset to whether anything is selected. It may change any field; returning
// false cancels, like closing the dialog.
int Run(QWidget *owner, TIndexedMulProvider *provider, PictureExport::TKind kind, const QList<int> &selected, const QList<int> &listed)
{
    if (!provider)
        return 0;
    TChoice choice;
    if (choiceHandler()) {
        choice.SelectedOnly = !selected.isEmpty();
        if (!choiceHandler()(choice))
            return 0;
    } else {
        TfrmExportPictures dialog(int(selected.size()), int(listed.size()), owner);
        if (dialog.exec() != QDialog::Accepted)
            return 0;
        choice = dialog.Choice();
    }
    // mkpath also succeeds when the folder already exists; only a failure to create it stops the
    // export, before any progress is shown.
    if (!QDir().mkpath(choice.Folder)) {
        Windowing::ShowError(owner, QStringLiteral("Cannot create folder \"%1\"").arg(QDir::toNativeSeparators(choice.Folder)));
        return 0;
    }
    const QList<int> ids = choice.SelectedOnly ? selected : listed;

    // The cancel button only sets the local flag; the export loop notices it the next time the
    // exporter reports progress.
    TfrmProgress progress(owner);
    // The shell's progress window, one row taller for the cancel button.
    progress.setFixedSize(265, 90);
    auto *btnCancel = new QPushButton(QStringLiteral("Cancel"), &progress);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCancel->setGeometry(95, 57, 75, 25);
    bool cancelled = false;
    QObject::connect(btnCancel, &QPushButton::clicked, &progress, [&cancelled] { cancelled = true; });
    progress.lblStatus->setText(QStringLiteral("Exporting ..."));
    progress.pbProgress->setRange(0, int(ids.size()));
    progress.BeginModal();

    PictureExport::TExporter exporter(*provider, kind);
    int written = 0;
    // The count of what was written before a failure, for the message.
    int done = 0;
    try {
        // For each reported position the callback records it, moves the bar and processes events,
        // so a click on Cancel is delivered mid-export. Returning false asks the exporter to stop.
        // The second argument is ignored.
        written = exporter.Export(ids, choice.Folder, choice.Format, [&](int position, int) {
            done = position;
            progress.pbProgress->setValue(position);
            QApplication::processEvents();
            return !cancelled;
        });
    } catch (const EMulError &e) {
        progress.EndModal();
        Windowing::ShowError(owner, e.message());
        return done;
    }
    progress.EndModal();
    // This also runs after Cancel, with whatever count the exporter returned.
    Windowing::ShowInformation(owner,
                               QStringLiteral("%1 pictures were written to %2.").arg(written).arg(QDir::toNativeSeparators(choice.Folder)));
    return written;
}

} // namespace BrowserExport
