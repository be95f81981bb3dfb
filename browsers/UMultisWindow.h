// The Multis window: the used multis as a list, the selected one drawn as the map draws statics, import and export.
#pragma once

#include "UBrowserCommon.h"
#include "UMulti.h"

#include <QWidget>
#include <vector>

class QCheckBox;
class QLabel;
class QPushButton;
class QSlider;
class QTableView;
class TMulBlock;
class TMultiListModel;
class TMultiView;

// Reads through the manager's multi provider and stores through it; it
// follows the provider's change notices, so an entry stored by an editor,
// the map editor or an import is shown at once. Registered with the form
// manager, so the map editor can take the selected multi from it.
class TfrmMultis : public QWidget
{
    Q_OBJECT
public:
    explicit TfrmMultis(QWidget *parent = nullptr);
    ~TfrmMultis() override;

    // The ID of the selected row, or -1.
    Q_INVOKABLE int SelectedMulti() const;
    Q_INVOKABLE void SelectMulti(int id);
    // The components shown in the view (what could be read of the entry).
    const std::vector<TMultiComponent> &ShownComponents() const { return m_shown; }

    // Commands, public so that scripted runs and tests can drive them. Each
    // reports its problems in a message and leaves the files as they were.
    void EditMulti();
    void ImportMulti();
    void ExportMulti();
    void ExportPicture();
    void OnMultiChanged(TMulBlock *block);

    QLabel *lblProblem = nullptr;
    QTableView *lvMultis = nullptr;
    TMultiView *pbMulti = nullptr;
    QSlider *tbZoom = nullptr;
    QCheckBox *cbFlat = nullptr;
    QPushButton *btnEdit = nullptr;
    QPushButton *btnImport = nullptr;
    QPushButton *btnExport = nullptr;
    QPushButton *btnExportPicture = nullptr;
    QLabel *lblStatus = nullptr;

private:
    void createGui();
    void fillList();
    void showSelected();
    void updateButtons();

    TMultiListModel *m_model = nullptr;
    std::vector<TMultiComponent> m_shown;
    BrowserCommon::TChangeSubscription m_subscription;
};

// Registers the Multis window with the main window's command.
void RegisterMultiWindows();
