// The header panel of the map tool windows.
#include "UMapWindowHeader.h"

#include <QLabel>
#include <QVBoxLayout>

// autoFillBackground is needed for the white Window colour to be painted. The text is set to black
// so it stays readable on the white whatever the palette.
TMapWindowHeader::TMapWindowHeader(const QString &title, const QString &subtitle, QWidget *parent)
    : QFrame(parent)
{
    setObjectName(QStringLiteral("pnlHeader"));
    setFrameShape(QFrame::StyledPanel);
    setAutoFillBackground(true);
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    white.setColor(QPalette::WindowText, Qt::black);
    setPalette(white);

    lblTitle = new QLabel(title, this);
    lblTitle->setObjectName(QStringLiteral("lblTitle"));
    QFont bold = lblTitle->font();
    bold.setBold(true);
    lblTitle->setFont(bold);

    // subtitle is copied because replace works in place and the parameter is const. Each "\r\n"
    // becomes a single "\n" line break.
    lblSubTitle = new QLabel(QString(subtitle).replace(QStringLiteral("\r\n"), QStringLiteral("\n")), this);
    lblSubTitle->setObjectName(QStringLiteral("lblSubTitle"));
    // The indent sets the subtitle in from the bold title.
    lblSubTitle->setIndent(16);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->addWidget(lblTitle);
    layout->addWidget(lblSubTitle);
}
