// The error dialog: message, expandable details with the call stack, copy, save, continue or quit.
#pragma once

#include "UErrorReport.h"

#include <QDialog>
#include <functional>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QToolButton;

enum class TErrorAction { Continue, Quit };

class TfrmError : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmError(const TErrorReport &report, QWidget *parent = nullptr);

    // Shows the dialog modally and returns what the user chose. With a
    // report handler installed, that answers instead; with only a message
    // handler (UWindowing), the message goes to it as an error message.
    static TErrorAction ShowReport(QWidget *parent, const TErrorReport &report);
    using TReportHandler = std::function<TErrorAction(const TErrorReport &report)>;
    // Returns the handler it replaces; an empty one restores the dialog.
    static TReportHandler SetReportHandler(TReportHandler handler);

    TErrorAction Action() const { return m_action; }

    QLabel *lblMessage = nullptr;
    QToolButton *btnDetails = nullptr;
    QPlainTextEdit *memDetails = nullptr;
    QPushButton *btnCopy = nullptr;
    QPushButton *btnSave = nullptr;
    QPushButton *btnContinue = nullptr;
    QPushButton *btnQuit = nullptr;

private:
    void createGui();
    void btnDetailsClick(bool shown);
    void btnCopyClick();
    void btnSaveClick();

    TErrorReport m_report;
    TErrorAction m_action = TErrorAction::Continue;
};
