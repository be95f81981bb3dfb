// The one error type of the data library: a message naming file, entry and offset.
#pragma once

#include <QString>
#include <stdexcept>

class EMulError : public std::runtime_error
{
public:
    explicit EMulError(const QString &message)
        : std::runtime_error(message.toStdString())
        , m_message(message)
    {
    }
    const QString &message() const { return m_message; }

private:
    QString m_message;
};
