// Application-wide display of errors no handler caught.
#include "UApplication.h"

#include "UMulError.h"
#include "UWindowing.h"

TApplication::TApplication(int &argc, char **argv)
    : QApplication(argc, argv)
{
    setApplicationName(QStringLiteral("Tessarine"));
    setApplicationDisplayName(QStringLiteral("Tessarine"));
}

bool TApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        ShowCurrentException();
        return false;
    }
}

void TApplication::ShowException(std::exception_ptr error)
{
    QString message;
    try {
        std::rethrow_exception(error);
    } catch (const EMulError &e) {
        message = e.message();
    } catch (const std::exception &e) {
        message = QString::fromLocal8Bit(e.what());
    } catch (...) {
        message = QStringLiteral("Unknown error.");
    }
    Windowing::ShowError(QApplication::activeWindow(), message);
}

void TApplication::ShowCurrentException()
{
    ShowException(std::current_exception());
}
