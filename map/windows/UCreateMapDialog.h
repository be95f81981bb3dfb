// The "Create Map" window: writes a new facet of random grass, flat or from a height map.
#pragma once

#include <QWidget>

class QCheckBox;
class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QSpinBox;
class TfrmMain;
class TMapFileChooser;
class TMapSizeGroup;

// A child window of the main window that stays open for further runs. It is
// disabled while it generates and refuses to close until the run ended.
class TfrmCreateMap : public QWidget
{
    Q_OBJECT
public:
    explicit TfrmCreateMap(QWidget *parent = nullptr);

    // Creates the window as a child of `owner` and shows it.
    static TfrmCreateMap *Open(TfrmMain *owner);

    void cbUseHeightMapChange();
    void btnGenerateClick();
    bool IsGenerating() const { return m_generating; }

    TMapSizeGroup *gbSize = nullptr;
    QComboBox *cbPresets = nullptr;
    QSpinBox *edWidth = nullptr;
    QSpinBox *edHeight = nullptr;
    TMapFileChooser *edTargetDirectory = nullptr;
    QSpinBox *edSuffix = nullptr;
    QCheckBox *cbUseHeightMap = nullptr;
    TMapFileChooser *edHeightMap = nullptr;
    QLabel *lblHeightOffset = nullptr;
    QSpinBox *edHeightOffset = nullptr;
    QPushButton *btnGenerate = nullptr;
    QProgressBar *pbProgress = nullptr;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void createGui();
    bool confirmReplacing(const QString &directory, int suffix);
    void generate(const QString &directory);

    bool m_generating = false;
};
