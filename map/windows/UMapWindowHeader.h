// The white header panel at the top of the map tool windows: a bold title and a subtitle.
#pragma once

#include <QFrame>

class QLabel;

class TMapWindowHeader : public QFrame
{
    Q_OBJECT
public:
    // Line breaks may be given as "\r\n".
    TMapWindowHeader(const QString &title, const QString &subtitle, QWidget *parent = nullptr);

    QLabel *lblTitle = nullptr;
    QLabel *lblSubTitle = nullptr;
};
