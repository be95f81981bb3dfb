// The "Log" window: the program's log, live, with a level filter.
#pragma once

#include "ULog.h"

#include <QWidget>

class QComboBox;
class QLabel;
class QPlainTextEdit;
class TfrmMain;

// Shows the log's history when opened and every line added afterwards whose
// level is at least the chosen one.
class TfrmLog : public QWidget
{
    Q_OBJECT
public:
    explicit TfrmLog(QWidget *parent = nullptr);

    TLogLevel MinimumLevel() const;

    QComboBox *cbLevel = nullptr;
    QPlainTextEdit *memLog = nullptr;
    QLabel *lblFile = nullptr;

private:
    void createGui();
    void refill();
    void lineAdded(const TLogLine &line);
};

// Activates the open Log window of the main window, or opens one.
TfrmLog *ShowLogWindow(TfrmMain *owner);
