// The application object: shows errors that no window handled and carries on.
#pragma once

#include <QApplication>

#include <exception>

// An error raised inside an event handler ends that handler; it is shown in
// the error dialog (message, details, call stack of the throw) and logged,
// and the message loop continues unless the user chooses Quit.
class TApplication : public QApplication
{
    Q_OBJECT
public:
    TApplication(int &argc, char **argv);

    bool notify(QObject *receiver, QEvent *event) override;

    // Shows the error (call inside a catch block for the current one);
    // `operation` says what was running when it was raised.
    static void ShowException(std::exception_ptr error, const QString &operation = {});
    static void ShowCurrentException(const QString &operation = {});
    // True once the user chose Quit in the error dialog; main() checks it
    // for errors raised before the message loop runs.
    static bool QuitRequested();
};
