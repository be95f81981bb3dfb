// The program's log: Qt's logging categories written to a rotated log file and kept for the Log window.
#pragma once

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>
#include <deque>
#include <mutex>

enum class TLogLevel { Debug, Info, Warning, Error };

struct TLogLine
{
    QDateTime Time;
    TLogLevel Level = TLogLevel::Info;
    QString Category;
    QString Text;

    // "2026-01-31 12:00:00.123 INFO  tess.map: text"
    QString Formatted() const;
};

struct TLogOptions
{
    bool LogFile = true; // /LOGFILE, /NOLOGFILE
    bool Debug = false;  // /DEBUG, /NODEBUG: debug lines of the tess.* categories
    QString LogFilePath; // empty: LogFilePathFor the running program
    qint64 RotateAt = 4 * 1024 * 1024;
    bool Echo = true; // pass messages on to the previous handler (standard error)
};

// One per process, installed once by main(). Receives every message sent
// through Qt's logging (qCInfo(lcMap) ...), appends it to the log file,
// keeps the latest lines for the Log window and the crash handler and
// announces each new line. Lines from other threads are announced through
// queued signals.
class TLog : public QObject
{
    Q_OBJECT
public:
    static TLog *Install(const TLogOptions &options);
    // Null before Install.
    static TLog *Instance();
    ~TLog() override;

    // The log file next to the program, or in the per-user folder where the
    // settings file also falls back when the program's folder is not writable.
    static QString LogFilePathFor(const QString &programPath, bool programFolderWritable);
    static QString DefaultLogFilePath();

    // Empty when the log file is off or could not be opened.
    QString FilePath() const;
    // The latest lines, oldest first (at most HistorySize).
    std::deque<TLogLine> History() const;
    static constexpr std::size_t HistorySize = 5000;

    // Handles one message as Qt's message handler does.
    void Append(TLogLevel level, const QString &category, const QString &text);
    // The last lines written, for the crash handler (formatted, oldest first).
    QStringList LastLines(int count) const;

signals:
    void LineAdded(const TLogLine &line);

private:
    explicit TLog(const TLogOptions &options);
    void openFile();
    void rotateIfNeeded();

    TLogOptions m_options;
    mutable std::recursive_mutex m_mutex;
    std::deque<TLogLine> m_history;
    class QFile *m_file = nullptr;
};

QString LogLevelName(TLogLevel level);
