// The Log window: history, live lines and the level filter.
#include "ULogWindow.h"

#include "UMain.h"

#include <QComboBox>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QVBoxLayout>

// The history is shown before live lines are connected. Without an installed log, neither happens
// and the window stays empty.
TfrmLog::TfrmLog(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("frmLog"));
    createGui();
    refill();
    if (TLog *log = TLog::Instance())
        connect(log, &TLog::LineAdded, this, &TfrmLog::lineAdded);
}

void TfrmLog::createGui()
{
    setWindowTitle(QStringLiteral("Log"));
    resize(720, 360);

    cbLevel = new QComboBox(this);
    cbLevel->setObjectName(QStringLiteral("cbLevel"));
    cbLevel->addItems({QStringLiteral("Debug"), QStringLiteral("Info"), QStringLiteral("Warning"), QStringLiteral("Error")});
    // The items follow TLogLevel's order, so an item's index is its level. Info as the default
    // hides debug lines.
    cbLevel->setCurrentIndex(int(TLogLevel::Info));

    const TLog *log = TLog::Instance();
    const QString file = log ? log->FilePath() : QString();
    lblFile = new QLabel(file.isEmpty() ? QStringLiteral("No log file") : QStringLiteral("Log file: %1").arg(file), this);
    lblFile->setObjectName(QStringLiteral("lblFile"));
    lblFile->setTextInteractionFlags(Qt::TextSelectableByMouse);

    memLog = new QPlainTextEdit(this);
    memLog->setObjectName(QStringLiteral("memLog"));
    memLog->setReadOnly(true);
    memLog->setLineWrapMode(QPlainTextEdit::NoWrap);
    // The view holds no more lines than the log's history; the oldest blocks go first.
    memLog->setMaximumBlockCount(int(TLog::HistorySize));
    memLog->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));

    auto *top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("Level:"), this));
    top->addWidget(cbLevel);
    top->addSpacing(12);
    top->addWidget(lblFile, 1);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(memLog, 1);

    // A new level rebuilds the text from the history, because lines filtered out earlier were
    // never added to the view.
    connect(cbLevel, &QComboBox::currentIndexChanged, this, &TfrmLog::refill);
}

TLogLevel TfrmLog::MinimumLevel() const
{
    // currentIndex is -1 when nothing is selected; that case is clamped to 0, Debug, so every line
    // shows.
    return TLogLevel(qMax(0, cbLevel->currentIndex()));
}

void TfrmLog::refill()
{
    memLog->clear();
    const TLog *log = TLog::Instance();
    if (!log)
        return;
    QStringList lines;
    for (const TLogLine &line : log->History()) {
        if (line.Level >= MinimumLevel())
            lines.append(line.Formatted());
    }
    // The whole filtered history goes in with one setPlainText, then the view jumps to the last
    // line.
    memLog->setPlainText(lines.join(u'\n'));
    memLog->verticalScrollBar()->setValue(memLog->verticalScrollBar()->maximum());
}

void TfrmLog::lineAdded(const TLogLine &line)
{
    if (line.Level < MinimumLevel())
        return;
    // Follow the end only when the user has not scrolled away from it.
    QScrollBar *bar = memLog->verticalScrollBar();
    // The position is taken before the append, because appending moves the maximum.
    const bool atEnd = bar->value() == bar->maximum();
    memLog->appendPlainText(line.Formatted());
    if (atEnd)
        bar->setValue(bar->maximum());
}

TfrmLog *ShowLogWindow(TfrmMain *owner)
{
    // One log, one window: a second command brings the open one forward.
    for (QMdiSubWindow *child : owner->mdiClient->subWindowList()) {
        // The first child whose widget is a TfrmLog is reused, so at most one Log window opens
        // through this function.
        if (auto *open = qobject_cast<TfrmLog *>(child->widget())) {
            owner->mdiClient->setActiveSubWindow(child);
            return open;
        }
    }
    auto *window = new TfrmLog;
    // As wide as the lines want, but within the frame's client area.
    const QSize room = owner->mdiClient->viewport()->size();
    // A 1000×600 viewport gives qBound(320, 984, 760) = 760 by qBound(200, 584, 400) = 400. A
    // 300-pixel-wide viewport still gets the minimum width of 320.
    owner->AddChildWindow(window, {}, QSize(qBound(320, room.width() - 16, 760), qBound(200, room.height() - 16, 400)));
    return window;
}
