// Writing the log: the Qt message handler, the rotated file and the in-memory history.
#include "ULog.h"

#include "PlatformPaths.h"
#include "UCrashHandler.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QThread>

namespace {

// The one installed log. Install sets it and the destructor clears it, and messageHandler reads
// it, so a message that arrives after the log is gone is dropped instead of reaching a deleted
// object.
TLog *instance = nullptr;
// Qt's handler that was active before Install. It is kept only when the Echo option is on, and
// every message is then also passed on to it.
QtMessageHandler previousHandler = nullptr;

// Critical and fatal messages both count as Error; a type outside the switch falls back to Info.
TLogLevel levelOf(QtMsgType type)
{
    switch (type) {
    case QtDebugMsg:
        return TLogLevel::Debug;
    case QtInfoMsg:
        return TLogLevel::Info;
    case QtWarningMsg:
        return TLogLevel::Warning;
    case QtCriticalMsg:
    case QtFatalMsg:
        return TLogLevel::Error;
    }
    return TLogLevel::Info;
}

// Messages without a category are filed under "default". The log records the message first and
// forwards it afterwards, so the line reaches the file and history even if the previous handler
// does not return.
void messageHandler(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    if (instance)
        instance->Append(levelOf(type), QString::fromLatin1(context.category ? context.category : "default"), text);
    if (previousHandler)
        previousHandler(type, context, text);
}

} // namespace

QString LogLevelName(TLogLevel level)
{
    switch (level) {
    case TLogLevel::Debug:
        return QStringLiteral("DEBUG");
    case TLogLevel::Info:
        return QStringLiteral("INFO");
    case TLogLevel::Warning:
        return QStringLiteral("WARN");
    case TLogLevel::Error:
        return QStringLiteral("ERROR");
    }
    return {};
}

QString TLogLine::Formatted() const
{
    return QStringLiteral("%1 %2 %3: %4")
        .arg(Time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")), LogLevelName(Level).leftJustified(5), Category, Text);
}

// A second call returns the existing log and ignores its options. The filter rules turn on the
// info lines of every tess.* category, and their debug lines only with the Debug option.
TLog *TLog::Install(const TLogOptions &options)
{
    if (instance)
        return instance;
    instance = new TLog(options);
    QLoggingCategory::setFilterRules(
        QStringLiteral("tess.*.info=true\ntess.*.debug=%1").arg(options.Debug ? QStringLiteral("true") : QStringLiteral("false")));
    previousHandler = qInstallMessageHandler(messageHandler);
    // qInstallMessageHandler has returned the previous handler; forgetting it stops the forwarding
    // while this log's handler stays installed.
    if (!options.Echo)
        previousHandler = nullptr;
    return instance;
}

TLog *TLog::Instance()
{
    return instance;
}

TLog::TLog(const TLogOptions &options)
    : m_options(options)
{
    // The registration lets LineAdded carry a line across threads through queued connections.
    qRegisterMetaType<TLogLine>();
    // With the log file off, m_file stays null and Append only keeps the history and the crash
    // buffer.
    if (m_options.LogFile) {
        if (m_options.LogFilePath.isEmpty())
            m_options.LogFilePath = DefaultLogFilePath();
        openFile();
    }
}

TLog::~TLog()
{
    // Only the installed log resets the global state: Qt's default handler comes back, and the
    // crash handler is told there is no file before the file is closed.
    if (instance == this) {
        qInstallMessageHandler(nullptr);
        instance = nullptr;
        SetCrashLogFile(-1);
    }
    delete m_file;
}

QString TLog::LogFilePathFor(const QString &programPath, bool programFolderWritable)
{
    // For "/opt/tess/tessarine" this yields a "tessarine.log", because completeBaseName drops only
    // the last suffix.
    const QFileInfo program(programPath);
    return Platform::BesideProgramOrUserConfig(program.absolutePath(), programFolderWritable,
                                               program.completeBaseName() + QStringLiteral(".log"));
}

QString TLog::DefaultLogFilePath()
{
    const QString program = QCoreApplication::applicationFilePath();
    return LogFilePathFor(program, Platform::FolderWritable(QFileInfo(program).absolutePath()));
}

void TLog::openFile()
{
    QDir().mkpath(QFileInfo(m_options.LogFilePath).absolutePath());
    // On failure the current m_file, if any, stays in use. On success the crash handler is handed
    // the new descriptor.
    auto *file = new QFile(m_options.LogFilePath);
    // Unbuffered: every line is on disk at once, and the crash handler
    // writes to the same descriptor.
    if (!file->open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered)) {
        delete file;
        return;
    }
    delete m_file;
    m_file = file;
    SetCrashLogFile(m_file->handle());
}

QString TLog::FilePath() const
{
    std::lock_guard lock(m_mutex);
    return m_file ? m_file->fileName() : QString();
}

void TLog::rotateIfNeeded()
{
    // Rotation is checked after each write, so a file passes RotateAt (4 MiB by default) by at
    // most one line. The crash handler is detached before the file closes.
    if (!m_file || m_file->size() < m_options.RotateAt)
        return;
    // One older generation is kept: "tessarine.log.1".
    const QString path = m_file->fileName();
    SetCrashLogFile(-1);
    delete m_file;
    m_file = nullptr;
    // The old ".1" is removed first because QFile::rename does not replace an existing file. If
    // openFile then fails, m_file stays null and later lines reach only the history.
    QFile::remove(path + QStringLiteral(".1"));
    QFile::rename(path, path + QStringLiteral(".1"));
    openFile();
}

void TLog::Append(TLogLevel level, const QString &category, const QString &text)
{
    TLogLine line{QDateTime::currentDateTime(), level, category, text};
    {
        // History, crash buffer and file take each line in the same order, whichever thread sends
        // it.
        std::lock_guard lock(m_mutex);
        m_history.push_back(line);
        // Beyond HistorySize lines the oldest is dropped, so the deque holds at most 5000.
        if (m_history.size() > HistorySize)
            m_history.pop_front();
        const QByteArray bytes = (line.Formatted() + u'\n').toUtf8();
        RememberCrashLogLine(bytes);
        if (m_file) {
            m_file->write(bytes);
            rotateIfNeeded();
        }
    }
    // On the log's own thread the signal is emitted at once. From any other thread a copy of the
    // line is queued, so receivers such as the Log window run on the log's thread.
    if (QThread::currentThread() == thread())
        emit LineAdded(line);
    else
        QMetaObject::invokeMethod(
            this, [this, line] { emit LineAdded(line); }, Qt::QueuedConnection);
}

std::deque<TLogLine> TLog::History() const
{
    std::lock_guard lock(m_mutex);
    return m_history;
}

QStringList TLog::LastLines(int count) const
{
    std::lock_guard lock(m_mutex);
    QStringList lines;
    // A count above the history size returns every line. A negative count converts to a huge
    // size_t, so it also returns every line.
    const std::size_t n = std::min<std::size_t>(std::size_t(count), m_history.size());
    for (std::size_t i = m_history.size() - n; i < m_history.size(); ++i)
        lines.append(m_history[i].Formatted());
    return lines;
}
