// The tile data editor: one land or static record, its name, fields and flags.
#pragma once

#include "UTiledata.h"

#include <QWidget>

#include <span>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TfrmMain;
class TLandTileData;
class TQualityMenu;
class TStaticTileData;
struct TTileDataFlagInfo;
class TTileDataLinkLabel;
class TTileNumberEdit;
class TUndoStack;
class QAction;

// Edits the record it is given and owns it: "OK" writes the fields back and
// calls the record's OnChanged (its owner saves it); the record is released
// once, when the window is destroyed.
class TfrmTileDataEditor : public QWidget
{
    Q_OBJECT
public:
    TfrmTileDataEditor(TfrmMain *owner, TTileData *entry);
    ~TfrmTileDataEditor() override;

    void btnOkClick();
    void btnCancelClick();
    void lblTextureIDClick();
    // Pops the quality menu up at `globalPos`, checked by the current quality.
    void lblQualityClick(const QPoint &globalPos);

    QLineEdit *edTileName = nullptr;
    TTileDataLinkLabel *lblTextureID = nullptr;
    TTileNumberEdit *edTextureID = nullptr;
    TTileNumberEdit *edWeight = nullptr;
    TTileDataLinkLabel *lblQuality = nullptr;
    TTileNumberEdit *edQuality = nullptr;
    TTileNumberEdit *edUnknown1 = nullptr;
    TTileNumberEdit *edUnknown2 = nullptr;
    TTileNumberEdit *edQuantity = nullptr;
    TTileNumberEdit *edAnimID = nullptr;
    QLabel *lblGumpIDM = nullptr;
    QLabel *lblGumpIDF = nullptr;
    TTileNumberEdit *edUnknown3 = nullptr;
    TTileNumberEdit *edHue = nullptr;
    TTileNumberEdit *edUnknown4 = nullptr;
    TTileNumberEdit *edHeight = nullptr;
    TQualityMenu *pmQuality = nullptr;
    QPushButton *btnOk = nullptr;
    QPushButton *btnCancel = nullptr;
    // Each field change is a command while the window is open (Ctrl+Z,
    // Ctrl+Y, Ctrl+Shift+Z); nothing reaches the record before OK.
    TUndoStack *UndoStack = nullptr;
    QAction *mniUndo = nullptr;
    QAction *mniRedo = nullptr;
    // Check box i shows flag bit i: 32 boxes for a classic record, 64 for
    // one of the wide layout (the upper 32 in the group "gbUpperFlags").
    QList<QCheckBox *> FlagBoxes;

protected:
    // Return is OK and Escape is Cancel, as in a dialog.
    void keyPressEvent(QKeyEvent *event) override;

private:
    void createGui();
    QWidget *createFields();
    QWidget *createFlags();
    QGroupBox *createFlagGroup(const QString &title, const QString &name, std::span<const TTileDataFlagInfo> flags);
    // The layout of the record, which decides how many flag bits it holds.
    TTileDataLayout flagLayout() const;
    void fill();
    void writeBack();
    void updateGumpLabels();
    void updateQualityChecks();
    void createUndo();

    TfrmMain *m_owner;
    TTileData *m_entry;
    TLandTileData *m_land;
    TStaticTileData *m_static;
    // The static fields and their labels, disabled for land records.
    QList<QWidget *> m_staticControls;
};
