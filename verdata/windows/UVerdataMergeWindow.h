// The Merge Verdata window: several verdata files joined into one.
#pragma once

#include <QWidget>

class QCheckBox;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;
class QToolButton;

// Collects the source files in merge order, the target and the options and
// runs MergeVerdata; the window is disabled while a run lasts.
class TfrmVerdataMerge : public QWidget
{
    Q_OBJECT
public:
    explicit TfrmVerdataMerge(QWidget *parent = nullptr);

    QStringList SourceFiles() const;

    void btnLoadClick();
    void btnClearClick();
    void btnMoveUpClick();
    void btnMoveDownClick();
    void edTargetFileButtonClick();
    void btnStartClick();

    QListWidget *lbSourceFiles = nullptr;
    QPushButton *btnLoad = nullptr;
    QPushButton *btnClear = nullptr;
    QPushButton *btnMoveUp = nullptr;
    QPushButton *btnMoveDown = nullptr;
    QLineEdit *edTargetFile = nullptr;
    QToolButton *btnTargetFile = nullptr;
    QCheckBox *cbOverwriteDuplicates = nullptr;
    QCheckBox *cbSortEntries = nullptr;
    QPushButton *btnStart = nullptr;
    QProgressBar *pbCurrentProgress = nullptr;
    QProgressBar *pbOverallProgress = nullptr;

private:
    void createGui();
    void moveSelected(int step);
};
