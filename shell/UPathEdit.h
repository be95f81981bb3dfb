// A path edit that shows a long path elided in the middle while it is not being edited.
#pragma once

#include <QLineEdit>

// text() is always the whole path; only the painting is shortened, and the
// tooltip shows the whole path. While focused it is a plain line edit.
class TPathEdit : public QLineEdit
{
    Q_OBJECT
public:
    explicit TPathEdit(const QString &text, QWidget *parent = nullptr);

    // What is painted while the edit has no focus.
    QString DisplayedText() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QRect textRect() const;
};
