// The Statics To Verdata window: changed statics blocks written as verdata entries.
#pragma once

#include <QWidget>

class QLineEdit;
class QProgressBar;
class QPushButton;

// Takes the original and the modified statics file and the verdata file to
// write, and runs StaticsToVerdata; the window is disabled while it runs.
class TfrmStaticsToVerdata : public QWidget
{
    Q_OBJECT
public:
    explicit TfrmStaticsToVerdata(QWidget *parent = nullptr);

    void btnSourceClick();
    void btnTargetClick();
    void btnVerdataClick();
    void btnGenerateClick();

    QLineEdit *edSource = nullptr;
    QLineEdit *edTarget = nullptr;
    QLineEdit *edVerdata = nullptr;
    QPushButton *btnSource = nullptr;
    QPushButton *btnTarget = nullptr;
    QPushButton *btnVerdata = nullptr;
    QPushButton *btnGenerate = nullptr;
    QProgressBar *pbMain = nullptr;

private:
    void createGui();
    void chooseStatics(QLineEdit *box, const QString &title);
};
