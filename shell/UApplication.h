// The application object: shows errors that no window handled and carries on.
#pragma once

#include <QApplication>

#include <exception>

// An error raised inside an event handler ends that handler; it is shown
// with its message and the message loop continues.
class TApplication : public QApplication
{
    Q_OBJECT
public:
    TApplication(int &argc, char **argv);

    bool notify(QObject *receiver, QEvent *event) override;

    // Shows the error currently being handled (call inside a catch block).
    static void ShowException(std::exception_ptr error);
    static void ShowCurrentException();
};
