// The settings file: a flat sequence of 80-byte-header records next to the program.
#pragma once

#include <QByteArray>
#include <QList>
#include <QPoint>
#include <QString>
#include <QStringList>
#include <memory>

class TStream;

// Each record: magic 274, section name (36), value name (36), length N, then
// N value bytes. Nothing is cached; every call scans from the file's start.
class TDataFile
{
public:
    static constexpr qint32 Magic = 274;
    static constexpr int HeaderSize = 80;
    static constexpr int NameSize = 36;

    // Opens the file read-write without sharing restriction; creates it when missing.
    explicit TDataFile(const QString &path);
    ~TDataFile();

    const QString &path() const { return m_path; }

    bool SectionExists(const QString &section);
    // True when found; the file is then positioned at the first value byte and
    // valueSize holds N.
    bool FindRecord(const QString &section, const QString &name, qint32 *valueSize = nullptr);
    // Copies at most capacity bytes of the value; returns the stored N or -1.
    qint32 ReadBuffer(const QString &section, const QString &name, void *destination, qint32 capacity);
    // The whole value, or an empty optional-like result with found = false.
    QByteArray ReadValue(const QString &section, const QString &name, bool *found = nullptr);
    QString ReadString(const QString &section, const QString &name, const QString &defaultValue = {});
    qint32 ReadInteger(const QString &section, const QString &name, qint32 defaultValue);
    bool ReadBool(const QString &section, const QString &name, bool defaultValue);
    // Exactly 8 bytes X, Y; anything else yields the default.
    QPoint ReadPoint(const QString &section, const QString &name, const QPoint &defaultValue);

    qint32 WriteBuffer(const QString &section, const QString &name, const QByteArray &value);
    void WriteString(const QString &section, const QString &name, const QString &text);
    void WriteInteger(const QString &section, const QString &name, qint32 value);
    void WriteBool(const QString &section, const QString &name, bool value);
    void WritePoint(const QString &section, const QString &name, const QPoint &value);
    void DeleteKey(const QString &section, const QString &name);

    struct Record
    {
        QString section;
        QString name;
        QByteArray value;
    };
    // Every record in file order.
    QList<Record> Records();

    // Records found cut short by the end of the file since the last call
    // (reading gives the bytes there are; writing keeps those), for the
    // caller to show; empties the list.
    QStringList TakeWarnings();

private:
    void reopen();
    // The file's bytes, every record's length within them, and the place of
    // the (section, name) record (-1 when there is none).
    QByteArray wholeFile(const QString &section, const QString &name, qint64 *recordStart, qint64 *recordEnd);
    void replaceFile(const QByteArray &bytes);

    QString m_path;
    std::unique_ptr<TStream> m_file;
    QStringList m_warnings;
};
