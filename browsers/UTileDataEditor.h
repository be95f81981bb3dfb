// The tile data editor: one land or static record, its name, fields and flags.
#pragma once

#include "UTiledata.h"

#include <QWidget>

#include <memory>
#include <span>

class QCheckBox;
class QListWidget;
class QSpinBox;
class QTimer;
class TAnimData;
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

    // The static's record of the animation data, when that file is loaded:
    // one art thumbnail a frame (art dropped on a frame replaces it, on the
    // free space adds one; Delete removes the selected frame).
    QGroupBox *gbAnimation = nullptr;
    QListWidget *lvAnimFrames = nullptr;
    QSpinBox *edFrameInterval = nullptr;
    QSpinBox *edStartInterval = nullptr;
    QPushButton *btnAnimPlay = nullptr;
    QLabel *imgAnimPreview = nullptr;
    // Says why there is no frame strip (file missing, damaged, or too short).
    QLabel *lblAnimProblem = nullptr;
    QTimer *tmAnimation = nullptr;
    // The frame offsets as edited (each relative to this static).
    QList<int> AnimFrames() const;
    // Adds the static art `artId` as a frame, or replaces frame `row`.
    void TakeAnimFrame(int artId, int row = -1);
    void RemoveAnimFrame(int row);
    void btnAnimPlayClick();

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
    QWidget *createAnimation();
    void fillAnimation();
    void refreshAnimFrames(const QList<int> &frames);
    void showAnimFrame();
    bool animationChanged() const;

    TfrmMain *m_owner;
    TTileData *m_entry;
    TLandTileData *m_land;
    TStaticTileData *m_static;
    // The static fields and their labels, disabled for land records.
    QList<QWidget *> m_staticControls;
    // The record as loaded; null where the strip is not shown.
    std::unique_ptr<TAnimData> m_anim;
    int m_animTick = 0;
};
