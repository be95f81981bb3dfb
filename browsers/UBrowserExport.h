// "Export...": the chosen entries of a browser as picture files in a folder.
#pragma once

#include "UPictureExport.h"

#include <QDialog>
#include <functional>

class QComboBox;
class QLineEdit;
class QRadioButton;
class TIndexedMulProvider;

namespace BrowserExport {

struct TChoice
{
    bool SelectedOnly = true;
    QString Folder;
    QString Format = QStringLiteral("png"); // "png" or "bmp"
};

// Asks which entries, where and in which format.
class TfrmExportPictures : public QDialog
{
    Q_OBJECT
public:
    TfrmExportPictures(int selectedCount, int listedCount, QWidget *parent = nullptr);
    TChoice Choice() const;

    QRadioButton *rbSelected = nullptr;
    QRadioButton *rbAll = nullptr;
    QLineEdit *edFolder = nullptr;
    QComboBox *cbFormat = nullptr;

private:
    void createGui(int selectedCount, int listedCount);
};

// Replaces the dialog for tests and scripted runs: fills the choice and
// returns false to cancel. An empty function restores the dialog.
using TChoiceHandler = std::function<bool(TChoice &choice)>;
TChoiceHandler SetChoiceHandler(TChoiceHandler handler);

// Runs the dialog, then exports with the modal progress window, which has a
// "Cancel" button. A failure is shown naming the entry; the pictures written
// before it stay, and no half-written picture is left. Returns the number
// of files written.
int Run(QWidget *owner, TIndexedMulProvider *provider, PictureExport::TKind kind, const QList<int> &selected, const QList<int> &listed);

} // namespace BrowserExport
