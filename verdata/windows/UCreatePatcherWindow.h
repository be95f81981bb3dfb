// The Create Verdata Patcher window: a verdata file turned into a patch program.
#pragma once

#include <QWidget>

class QLineEdit;
class QProgressBar;
class QPushButton;
class QToolButton;

// Writes the patch program through CreatePatchProgram and closes after each
// run, successful or not.
class TfrmSkerrow : public QWidget
{
    Q_OBJECT
public:
    explicit TfrmSkerrow(QWidget *parent = nullptr);

    void edSourceButtonClick();
    void edTargetButtonClick();
    void btnStartClick();

    QLineEdit *edSource = nullptr;
    QToolButton *btnSourceBrowse = nullptr;
    QLineEdit *edTarget = nullptr;
    QToolButton *btnTargetBrowse = nullptr;
    QPushButton *btnStart = nullptr;
    QProgressBar *pbProgress = nullptr;

private:
    void createGui();
};
