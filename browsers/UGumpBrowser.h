// The gump browser: every gump ID in a list, the selected gump at full size.
#pragma once

#include "UBrowserCommon.h"

#include <QWidget>

class QAction;
class QLabel;
class QMenu;
class QScrollArea;
class TBrowserFindBar;
class TGumpList;
class TMulBlock;

class TfrmGumpBrowser : public QWidget
{
    Q_OBJECT
public:
    explicit TfrmGumpBrowser(QWidget *parent = nullptr);
    ~TfrmGumpBrowser() override;

    // Opens the gump editor on the selected gump.
    void lvGumpsDblClick();
    void ExportPictures();
    void ImportPictures();
    // The gump provider's change notice.
    void OnGumpChanged(TMulBlock *block);
    // The reason the selected gump could not be shown, or empty.
    QString PreviewError() const { return m_previewError; }

    TBrowserFindBar *pnlFind = nullptr;
    TGumpList *lvGumps = nullptr;
    QScrollArea *sbxGump = nullptr;
    QLabel *imgGump = nullptr;
    QMenu *pmGumps = nullptr;
    QAction *mniExport = nullptr;
    QAction *mniImport = nullptr;

private:
    void createGui();
    void fillList();
    void showSelected();

    QString m_previewError;
    BrowserCommon::TChangeSubscription m_subscription;
};
