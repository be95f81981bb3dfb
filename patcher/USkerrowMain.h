// Skerrow's window: choose the client directory, press Start, watch the progress.
#pragma once

#include <QMessageBox>
#include <QWidget>

class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

class TfrmSkerrowMain : public QWidget
{
    Q_OBJECT
public:
    explicit TfrmSkerrowMain(QWidget *parent = nullptr);

    // The directory proposed at start: the client's ExePath from the
    // registry, the newer client's key first; empty when neither is there.
    static QString DefaultDirectory();
    // The file whose payload Start applies; the running program by default.
    QString ProgramPath;

    QLineEdit *edDirectory = nullptr;
    QPushButton *btnBrowse = nullptr;
    QPushButton *btnStart = nullptr;
    QProgressBar *pbProgress = nullptr;
    QLabel *lblInfo = nullptr;

public slots:
    void btnBrowseClick();
    void btnStartClick();

protected:
    // Every message of the window goes through here (tests replace it).
    virtual void showMessage(QMessageBox::Icon icon, const QString &caption, const QString &text);

private:
    void createGui();
    static void progress(void *userData, int count, int done);
};
