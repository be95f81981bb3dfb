// "Import...": many pictures from a folder or a list file, previewed and checked before anything is written.
#pragma once

#include "UMassImport.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTableWidget;
class TIndexedMulProvider;

namespace BrowserImport {

// Shows what an import will do: one row per picture with its ID, the new
// picture, "new" or "replaces" with the current picture beside it, and its
// problem; names without an ID are listed as skipped. "Import" is enabled
// only when nothing is wrong; it prepares every picture with the progress
// bar below (Cancel stops it, and nothing is written), then writes all of
// them at once. The dialog reads the provider; it writes only on Import.
class TfrmImportPictures : public QDialog
{
    Q_OBJECT
public:
    TfrmImportPictures(TIndexedMulProvider *provider, MassImport::TKind kind, QWidget *parent = nullptr);

    // Lists a folder, or the list file at `path`, and checks it.
    void LoadSource(const QString &path);
    const MassImport::TPlan &Plan() const { return m_plan; }
    // Pictures imported by the last Import (0 when cancelled or failed).
    int Imported() const { return m_imported; }
    // True after a container was imported: the provider reads the old file.
    bool ContainerReplaced() const { return m_containerReplaced; }

    QLineEdit *edSource = nullptr;
    QPushButton *btnFolder = nullptr;
    QPushButton *btnList = nullptr;
    QTableWidget *tvPreview = nullptr;
    QLabel *lblSummary = nullptr;
    QLabel *lblSkipped = nullptr;
    QProgressBar *pbImport = nullptr;
    QPushButton *btnImport = nullptr;
    QPushButton *btnCancel = nullptr;

private:
    void createGui();
    void fillPreview();
    void runImport();

    TIndexedMulProvider *m_provider;
    MassImport::TKind m_kind;
    MassImport::TPlan m_plan;
    bool m_running = false;
    bool m_cancelled = false;
    int m_imported = 0;
    bool m_containerReplaced = false;
};

// Runs the dialog modally over `owner`; returns the number of pictures
// imported. After a container import the provider in the manager is
// replaced by one over the new file (`provider` is then gone).
int Run(QWidget *owner, TIndexedMulProvider *provider, MassImport::TKind kind);

} // namespace BrowserImport
