// A label that looks and acts like a link: underlined, link colour, hand cursor.
#pragma once

#include <QLabel>

class TTileDataLinkLabel : public QLabel
{
    Q_OBJECT
public:
    TTileDataLinkLabel(const QString &name, const QString &caption, QWidget *parent = nullptr);

signals:
    // With the mouse position on the screen.
    void Clicked(const QPoint &globalPos);

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void updateLook();
};

// Closes a window whether it stands alone or sits inside the main window's
// frame (where the frame's child window must close, asking the window first).
void CloseTileDataWindow(QWidget *window);
