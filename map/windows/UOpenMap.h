// The "Open Map" window: collects a facet's three files and its size and opens the map editor on them.
#pragma once

#include "UOpenMapFiles.h"

#include <QWidget>
#include <functional>

class QComboBox;
class QPushButton;
class QSpinBox;
class TfrmMain;
class TMapFileChooser;
class TMapSizeGroup;

// A child window of the main window; closes itself after opening an editor.
class TfrmOpenMap : public QWidget
{
    Q_OBJECT
public:
    // Opens the editor window on the checked files (sizes in blocks). The
    // default makes a TfrmMapEditor a child of `owner`; tests replace it.
    using TEditorCreator = std::function<void(TfrmMain *owner, const TFacetFiles &files, int widthBlocks, int heightBlocks)>;
    // Returns the creator it replaces; an empty one restores the default.
    static TEditorCreator SetEditorCreator(TEditorCreator creator);

    explicit TfrmOpenMap(TfrmMain *owner, QWidget *parent = nullptr);

    // Creates the window as a child of `owner` and shows it.
    static TfrmOpenMap *Open(TfrmMain *owner);

    // After the file dialogs were accepted.
    void edMapAfterDialog(const QString &fileName);
    void edStaticsAfterDialog(const QString &fileName);
    void btnOKClick();

    TMapSizeGroup *gbSize = nullptr;
    QComboBox *cbPresets = nullptr;
    QSpinBox *edWidth = nullptr;
    QSpinBox *edHeight = nullptr;
    TMapFileChooser *edMap = nullptr;
    TMapFileChooser *edStatics = nullptr;
    TMapFileChooser *edStaIdx = nullptr;
    QPushButton *btnOK = nullptr;
    QPushButton *btnCancel = nullptr;

private:
    void createGui();
    void closeWindow();

    TfrmMain *m_owner;
};
