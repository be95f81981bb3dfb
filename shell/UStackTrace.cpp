// Resolves frame addresses through Boost.Stacktrace (libbacktrace reads the program's debug information).
#include "UStackTrace.h"

#include <boost/stacktrace.hpp>

QString FormatStack(const TFrameAddresses &frames)
{
    QString text;
    int number = 0;
    for (void *address : frames) {
        const boost::stacktrace::frame frame(address);
        // The frame number is padded to width 2, for example "# 3 ".
        QString line = QStringLiteral("#%1 ").arg(number++, 2);
        const std::string name = frame.name();
        // Without a symbol name the raw address is written in hexadecimal.
        line += name.empty() ? QStringLiteral("0x%1").arg(quintptr(address), 0, 16) : QString::fromStdString(name);
        const std::string file = frame.source_file();
        // File and line are added only when the debug information yields a source file.
        if (!file.empty())
            line += QStringLiteral(" at %1:%2").arg(QString::fromStdString(file)).arg(frame.source_line());
        text += line + u'\n';
    }
    return text;
}

TFrameAddresses CurrentStack()
{
    // The stack is captured when this object is constructed.
    const boost::stacktrace::stacktrace stack;
    TFrameAddresses frames;
    // Frame 0 is this function.
    for (std::size_t i = 1; i < stack.size(); ++i)
        frames.push_back(const_cast<void *>(stack[i].address()));
    return frames;
}
