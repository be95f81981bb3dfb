// The texture browser: every texture in a grid of 64 x 64 cells.
#pragma once

#include "UBrowserCommon.h"

#include <QWidget>

class QAction;
class QLabel;
class QMenu;
class QStatusBar;
class TMulBlock;
class TTextureGrid;
class TBrowserFindBar;

// A find bar above a texture grid and a one-panel status bar. The context menu actions and widgets
// are public members.
class TfrmTextureBrowser : public QWidget
{
    Q_OBJECT
public:
    explicit TfrmTextureBrowser(QWidget *parent = nullptr);

    // Returns the status panel's current text.
    QString StatusText() const;

    void dgTexturesDblClick();
    void CopyIdHex();
    void CopyIdDec();
    void ExportPictures();
    void ImportPictures();
    // The texture provider's change notice.
    void OnTextureChanged(TMulBlock *block);

    TBrowserFindBar *pnlFind = nullptr;
    TTextureGrid *dgTextures = nullptr;
    QStatusBar *sbTexture = nullptr;
    QLabel *sbPanel0 = nullptr;
    QMenu *pmTexture = nullptr;
    QAction *mniCopyIDHex = nullptr;
    QAction *mniCopyIDDec = nullptr;
    QAction *mniExport = nullptr;
    QAction *mniImport = nullptr;

private:
    void createGui();
    void dgTexturesSelectCell();

    // Keeps the texture provider's change notices connected to OnTextureChanged while the window
    // exists.
    BrowserCommon::TChangeSubscription m_subscription;
};
