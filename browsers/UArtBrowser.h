// The art browser: every art picture in a grid, a preview, filters of named ID groups.
#pragma once

#include "UArtFilter.h"
#include "UBrowserCommon.h"

#include <QMainWindow>
#include <optional>

class QAction;
class QComboBox;
class QLabel;
class QTimer;
class QMenu;
class TArtGrid;
class TBrowserFindBar;
class TMulBlock;
class TToolWindow;

// A child window of the main window; several may be open. Registered with
// the form registry while it exists, so map editors can take its current
// cell as their tile source (GetSelectedBlock, LocateID).
class TfrmArtBrowser : public QMainWindow
{
    Q_OBJECT
public:
    explicit TfrmArtBrowser(QWidget *parent = nullptr);
    ~TfrmArtBrowser() override;

    // The ID of the current cell, or -1.
    int GetSelectedBlock() const;
    // Makes the ID's cell current when it is listed; otherwise nothing happens.
    void LocateID(int id);
    // The text of status bar panel 0 or 1.
    QString StatusText(int panel) const;

    // Commands on the current cell.
    void ShowArtEditor();
    void ShowTileDataEditor();
    void CopyIdHex();
    void CopyIdDec();
    void ExportPictures();
    void ImportPictures();

    void cbFilterChange();
    void cbGroupChange();
    // The art provider's change notice.
    void OnArtChanged(TMulBlock *block);

    QWidget *pnlTop = nullptr;
    QComboBox *cbFilter = nullptr;
    QLabel *lblGroup = nullptr;
    QComboBox *cbGroup = nullptr;
    TBrowserFindBar *pnlFind = nullptr;
    TArtGrid *dgArt = nullptr;
    TToolWindow *twPreview = nullptr;
    QLabel *imgPreview = nullptr;
    // Steps the preview through the frames of an animated static.
    QTimer *tmPreview = nullptr;
    // The art IDs the preview cycles through (empty: a still picture).
    QList<int> PreviewFrames() const { return m_previewFrames; }
    QLabel *sbPanel0 = nullptr;
    QLabel *sbPanel1 = nullptr;
    QMenu *pmArt = nullptr;
    QAction *mniShowArtEditor = nullptr;
    QAction *mniShowTileDataEditor = nullptr;
    QAction *mniCopyIDHex = nullptr;
    QAction *mniCopyIDDec = nullptr;
    QAction *mniExport = nullptr;
    QAction *mniImport = nullptr;

private:
    void createGui();
    void fillFilters();
    // The used IDs the filter selects, without free slots.
    QList<int> listedIds() const;
    void dgArtSelectCell();
    void updatePreview();
    void showPreviewArt(int id);
    // The frames of `id` when its tile data carries the Animation flag and
    // the animation data holds a record for it; else empty.
    QList<int> animationFrames(int id, int &interval) const;
    void showError(const QString &message);

    QList<TArtFilterCatalog::TEntry> m_filters;
    std::optional<TArtFilter> m_filter;
    BrowserCommon::TChangeSubscription m_subscription;
    QList<int> m_previewFrames;
    int m_previewTick = 0;
};
