// Localization files (Cliloc.*): message numbers mapped to UTF-8 texts.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QExplicitlySharedDataPointer>
#include <QList>
#include <QString>
#include <QStringList>

class TStream;
struct TLocalizationFile;

class TLocalizationSource;

// One message of a localization file. Flag is carried unchanged.
//
// An entry read from a file keeps its text as the file's UTF-8 bytes (a
// range of one buffer shared by every entry of that file) and decodes them
// each time text() is asked for: reading a file of a hundred thousand
// messages then builds no string at all, and an entry left as it was is
// written back from exactly the bytes it was read from. setText() gives the
// entry a text of its own, written as UTF-8.
class TLocalizationEntry
{
public:
    // The length field is a signed 16-bit number of UTF-8 bytes.
    static constexpr qsizetype MaxTextBytes = 32767;
    // Number (4), Flag (1), length (2).
    static constexpr qsizetype HeaderSize = 7;

    TLocalizationEntry();
    TLocalizationEntry(qint32 number, quint8 flag, QString text);
    // Reads one entry at the stream's position. A short read or a length
    // field with its high bit set raises EMulError naming stream and offset.
    explicit TLocalizationEntry(TStream &stream);
    TLocalizationEntry(const TLocalizationEntry &other);
    TLocalizationEntry(TLocalizationEntry &&other) noexcept;
    TLocalizationEntry &operator=(const TLocalizationEntry &other);
    TLocalizationEntry &operator=(TLocalizationEntry &&other) noexcept;
    ~TLocalizationEntry();

    // Refuses (EMulError) a text that does not fit the length field before
    // writing a single byte of the entry.
    void write(TStream &stream) const;

    // The text, decoded from the stored bytes when the entry has them.
    // Bytes that are not valid UTF-8 show as U+FFFD.
    QString text() const;
    // Appends text() to `out` without a string of its own.
    void appendText(QString &out) const;
    // text() has at most this many UTF-16 units (one per stored byte at most).
    qsizetype maxTextLength() const { return m_source ? m_length : m_text.size(); }
    // Replaces the text unless it equals text(), so that the stored bytes of
    // a text that was not valid UTF-8 survive setting it to what it shows.
    void setText(const QString &text);

    // The bytes written for the text: the stored bytes while the entry has
    // them, else the UTF-8 of its own text.
    QByteArray textBytes() const;
    // Keeps a copy of `bytes` as the stored text (see textBytes).
    void setTextFromBytes(QByteArrayView bytes);
    // True when the stored bytes are not valid UTF-8 (text() shows U+FFFD).
    bool hasUndecodableText() const { return m_source && !m_valid; }

    qint32 Number = 0;
    quint8 Flag = 0;

private:
    struct FromFile
    {
        explicit FromFile() = default;
    };

public:
    // Used by the reader only (FromFile cannot be named elsewhere).
    TLocalizationEntry(FromFile, qint32 number, quint8 flag, TLocalizationSource *source, qint32 offset, qint32 length) noexcept;

private:
    friend TLocalizationFile decodeLocalization(const QByteArray &bytes, const QString &name);
    friend TLocalizationFile decodeLocalization(QByteArray &&bytes, const QString &name);
    friend QByteArray encodeLocalization(const QList<TLocalizationEntry> &entries, const QString &name);

    QByteArrayView storedBytes() const;
    static TLocalizationFile decodeFile(QByteArray bytes, const QString &name, bool writable);

    bool m_valid = true;
    qint32 m_offset = 0;
    qint32 m_length = 0;
    // Holds the file's bytes while the text is a range of them; null once
    // the entry has a text of its own.
    QExplicitlySharedDataPointer<TLocalizationSource> m_source;
    QString m_text;
};
Q_DECLARE_TYPEINFO(TLocalizationEntry, Q_RELOCATABLE_TYPE);

// What reading a whole file gives: the entries in file order, and the
// problems that did not stop the reading (an incomplete last entry, texts
// that are not valid UTF-8), each a complete sentence naming file and offset.
struct TLocalizationFile
{
    QList<TLocalizationEntry> entries;
    QStringList warnings;
};

// Decodes the bytes of a whole file: the 6 header bytes are skipped unread.
// `name` is what messages call the file. A file shorter than its header or
// an entry with a negative length raises EMulError; an incomplete entry at
// the end is left out and reported in the warnings.
TLocalizationFile decodeLocalization(const QByteArray &bytes, const QString &name);
// The same for a buffer that is no longer needed: it is kept for the texts,
// and reading it takes less time.
TLocalizationFile decodeLocalization(QByteArray &&bytes, const QString &name);
// The bytes of a whole file: header 2 and 1, then every entry in order.
// Every text is checked before any byte is produced.
QByteArray encodeLocalization(const QList<TLocalizationEntry> &entries, const QString &name);

// Reads the whole file into memory and decodes it.
TLocalizationFile loadLocalizationFile(const QString &path);
// Encodes everything first, then replaces the file in one step; on any
// error the file on disk is left as it was.
void saveLocalizationFile(const QString &path, const QList<TLocalizationEntry> &entries);
