// The start-up window with the program's picture and a status line.
#pragma once

#include <QWidget>

class QLabel;

class TfrmSplashScreen : public QWidget
{
    Q_OBJECT
public:
    explicit TfrmSplashScreen(QWidget *parent = nullptr);
    ~TfrmSplashScreen() override;

    void SetStatus(const QString &text);
    // The picture shown behind the status line, drawn in code.
    static QPixmap Picture();

    QLabel *lblStatus = nullptr;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void createGui();

    QPixmap m_picture;
};

// Set while the splash window exists, so the loading sequence can report on it.
extern TfrmSplashScreen *frmSplashScreen;
