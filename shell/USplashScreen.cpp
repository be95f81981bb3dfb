// The splash window and its picture.
#include "USplashScreen.h"

#include <QGuiApplication>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>

// Set by the constructor; the destructor clears it only while it still points to that instance.
TfrmSplashScreen *frmSplashScreen = nullptr;

namespace {
constexpr int SplashWidth = 384;
constexpr int SplashHeight = 256;
} // namespace

// The picture is drawn once here; paintEvent only copies it.
TfrmSplashScreen::TfrmSplashScreen(QWidget *parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint)
    , m_picture(Picture())
{
    setObjectName(QStringLiteral("frmSplashScreen"));
    createGui();
    frmSplashScreen = this;
}

TfrmSplashScreen::~TfrmSplashScreen()
{
    // A later splash window may have taken the pointer; it is cleared only when it is still this
    // one.
    if (frmSplashScreen == this)
        frmSplashScreen = nullptr;
}

void TfrmSplashScreen::createGui()
{
    setFixedSize(SplashWidth, SplashHeight);
    // paintEvent covers every pixel with the pixmap, so Qt need not erase the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    lblStatus = new QLabel(QStringLiteral("Initializing ..."), this);
    lblStatus->setObjectName(QStringLiteral("lblStatus"));
    // The label sits on the black strip at the bottom of the picture, inset 8 pixels on each side.
    lblStatus->setGeometry(8, 232, SplashWidth - 16, 18);
    QFont bold = lblStatus->font();
    bold.setBold(true);
    lblStatus->setFont(bold);
    lblStatus->setStyleSheet(QStringLiteral("color: white; background: black;"));
    // Without a primary screen the window stays where it was placed.
    if (const QScreen *s = QGuiApplication::primaryScreen())
        move(s->availableGeometry().center() - rect().center());
}

void TfrmSplashScreen::SetStatus(const QString &text)
{
    lblStatus->setText(text);
    // repaint() paints at once instead of queuing an update, so the text shows even when the
    // caller does not return to the event loop in between.
    lblStatus->repaint();
}

void TfrmSplashScreen::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.drawPixmap(0, 0, m_picture);
}

QPixmap TfrmSplashScreen::Picture()
{
    QPixmap pixmap(SplashWidth, SplashHeight);
    pixmap.fill(Qt::black);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);

    // The gradient covers the top 150 rows; the tile field is drawn over its lower part.
    QLinearGradient sky(0, 0, 0, 150);
    sky.setColorAt(0, QColor(12, 18, 40));
    sky.setColorAt(1, QColor(40, 30, 60));
    p.fillRect(0, 0, SplashWidth, 150, sky);

    // A small field of isometric land tiles, 44 pixels wide like the client's.
    const QColor grass[] = {QColor(58, 96, 44), QColor(70, 110, 50), QColor(88, 78, 52), QColor(52, 84, 92)};
    for (int row = 0; row < 8; ++row) {
        for (int col = -1; col < 10; ++col) {
            // Odd rows shift half a tile (22 pixels) and rows step 11 pixels, so the 44 by 22
            // diamonds interlock; starting at column -1 fills the left edge of shifted rows, and
            // column 9 of an odd row starts at x = 418, past the 384-pixel width.
            const int x = col * 44 + (row % 2) * 22;
            const int y = 110 + row * 11;
            QPainterPath diamond;
            diamond.moveTo(x + 22, y);
            diamond.lineTo(x + 44, y + 11);
            diamond.lineTo(x + 22, y + 22);
            diamond.lineTo(x, y + 11);
            diamond.closeSubpath();
            // Colour index, for example row 1, column 0: (7 + 3) % 4 = 2.
            p.fillPath(diamond, grass[(row * 7 + (col + 1) * 3) % 4]);
            p.setPen(QColor(0, 0, 0, 80));
            p.drawPath(diamond);
        }
    }
    // The strip from y 224 to the bottom backs the status label.
    p.fillRect(0, 224, SplashWidth, SplashHeight - 224, Qt::black);

    QFont title(QStringLiteral("DejaVu Serif"));
    title.setPixelSize(44);
    title.setBold(true);
    p.setFont(title);
    // A translucent copy 2 pixels right and down is drawn first as a shadow, then the title over
    // it.
    p.setPen(QColor(0, 0, 0, 160));
    p.drawText(QRect(2, 28, SplashWidth, 60), Qt::AlignHCenter, QStringLiteral("Tessarine"));
    p.setPen(QColor(232, 206, 140));
    p.drawText(QRect(0, 26, SplashWidth, 60), Qt::AlignHCenter, QStringLiteral("Tessarine"));
    // The subtitle keeps the title's family at a smaller, regular size.
    QFont sub = title;
    sub.setPixelSize(13);
    sub.setBold(false);
    p.setFont(sub);
    p.setPen(QColor(200, 200, 210));
    p.drawText(QRect(0, 80, SplashWidth, 20), Qt::AlignHCenter, QStringLiteral("client data file editor"));
    return pixmap;
}
