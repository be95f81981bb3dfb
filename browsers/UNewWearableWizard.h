// The new wearable wizard: art, tile data record, gumps and animation of a new
// wearable item, handed out through a finish list to drop into other windows.
#pragma once

#include "UWearable.h"

#include <QWidget>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class ITileFactory;
class TTileNumberEdit;
class TWearableDropField;
class TWearableFinishList;
class TUndoStack;
class QAction;

// Changes no file itself. Owns every piece it collects (TWearablePieces);
// image editors it opens work on copies that it applies back on their OK.
class TfrmNewWearableWizard : public QWidget
{
    Q_OBJECT
public:
    explicit TfrmNewWearableWizard(QWidget *parent = nullptr);
    ~TfrmNewWearableWizard() override;

    QWidget *CurrentPage() const;
    // The fixed client area, whatever the pages' texts would like.
    QSize sizeHint() const override;
    const TWearablePieces &Pieces() const { return m_pieces; }

    // The wizard control: header, pages and button bar.
    QLabel *lblTitle = nullptr;
    QLabel *lblSubtitle = nullptr;
    QStackedWidget *jvwNewWearable = nullptr;
    QPushButton *btnBack = nullptr;
    QPushButton *btnNext = nullptr;
    QPushButton *btnFinish = nullptr;
    QPushButton *btnCancel = nullptr;

    QWidget *wpWelcome = nullptr;
    QWidget *wpSelectArt = nullptr;
    QWidget *wpSelectAnim = nullptr;
    QWidget *wpSelectRepAnim = nullptr;
    QWidget *wpSummary = nullptr;
    QWidget *wpFinish = nullptr;

    TWearableDropField *imgArt = nullptr;
    QLabel *lblArtID = nullptr;
    QComboBox *cbTileArticle = nullptr;
    QLineEdit *edTileName = nullptr;
    QRadioButton *rbArmor = nullptr;
    QRadioButton *rbWeapon = nullptr;
    QComboBox *cbTileLayer = nullptr;

    TTileNumberEdit *edAnimID = nullptr;
    QLineEdit *edAnimMaleGumpID = nullptr;
    QLineEdit *edAnimFemaleGumpID = nullptr;
    TWearableDropField *imgMaleGump = nullptr;
    TWearableDropField *imgFemaleGump = nullptr;
    QCheckBox *cbUseFemaleGump = nullptr;
    QCheckBox *cbAnimIDLink = nullptr;

    TTileNumberEdit *edRepAnimID = nullptr;
    TWearableDropField *shpRepAnim = nullptr;

    QLabel *lblSummaryArt = nullptr;
    QLabel *lblSummaryName = nullptr;
    QLabel *lblSummaryType = nullptr;
    QLabel *lblSummaryLayer = nullptr;
    QLabel *lblSummaryAnim = nullptr;
    QLabel *lblSummaryGump = nullptr;
    QLabel *lblSummaryFemale = nullptr;
    QGroupBox *gbSummaryMale = nullptr;
    QGroupBox *gbSummaryFemale = nullptr;
    TWearableDropField *imgSummaryArt = nullptr;
    TWearableDropField *imgSummaryMale = nullptr;
    TWearableDropField *imgSummaryFemale = nullptr;

    TWearableFinishList *lbFinish = nullptr;
    QGroupBox *gbAnimIDReplacement = nullptr;
    QPlainTextEdit *mmoFinish = nullptr;

    // Field edits while the wizard is open: name, animation numbers and
    // the replacement link; Ctrl+Z / Ctrl+Y act on the wizard that has the focus.
    TUndoStack *UndoStack = nullptr;
    QAction *mniUndo = nullptr;
    QAction *mniRedo = nullptr;

    // The button bar's commands.
    void btnBackClick();
    void btnNextClick();
    void jvwNewWearableFinishButtonClick();
    void jvwNewWearableCancelButtonClick();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    // UNewWearableWizardPages.cpp
    void createGui();
    QWidget *createHeader();
    QWidget *createButtonBar();
    QWidget *createPage(const QString &name, const QString &title, const QString &subtitle);
    void createWelcomePage();
    void createSelectArtPage();
    void createSelectAnimPage();
    void createSelectRepAnimPage();
    void createSummaryPage();
    void createFinishPage();

    // UNewWearableWizard.cpp
    void showPage(QWidget *page);
    bool wpSelectArtNextButtonClick();
    QWidget *wpSelectAnimNextPage();
    void imgArtDragDrop(ITileFactory *factory);
    void imgArtDblClick();
    void gumpDragDrop(bool female, ITileFactory *factory);
    void gumpDblClick(bool female);
    void updateFemaleCheck();
    void edAnimIDValueChanged();
    void shpRepAnimDragDrop(ITileFactory *factory);
    void wpSummaryPage();
    void wpFinishPage();
    TWearableChoice choice() const;
    void showPictures();
    // Opens the registered image editor of `nodeType` on a copy of `piece`,
    // keeps the wizard disabled until it closes and applies an OK to `piece`.
    void openImageEditor(int nodeType, TMulBlock &piece, int id);
    void imageEditorChanged(TMulBlock *copy);
    void imageEditorFinished(TMulBlock *copy);

    TWearablePieces m_pieces;
    // The copy an open image editor works on, and the piece it belongs to.
    TMulBlock *m_editCopy = nullptr;
    TMulBlock *m_editTarget = nullptr;
};
