// Localization files (Cliloc.*): message numbers mapped to UTF-8 texts.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>

class TStream;

// One message of a localization file. Flag is carried unchanged.
class TLocalizationEntry
{
public:
    // The length field is a signed 16-bit number of UTF-8 bytes.
    static constexpr qsizetype MaxTextBytes = 32767;
    // Number (4), Flag (1), length (2).
    static constexpr qsizetype HeaderSize = 7;

    TLocalizationEntry() = default;
    TLocalizationEntry(qint32 number, quint8 flag, QString text);
    // Reads one entry at the stream's position. A short read or a length
    // field with its high bit set raises EMulError naming stream and offset.
    explicit TLocalizationEntry(TStream &stream);

    // Refuses (EMulError) a text that does not fit the length field before
    // writing a single byte of the entry.
    void write(TStream &stream) const;

    // The bytes written for Text. A text read from bytes that were not valid
    // UTF-8 keeps those bytes for as long as Text is left as it was decoded,
    // so that loading and saving does not change the file.
    QByteArray textBytes() const;
    // Sets Text from stored bytes (see textBytes).
    void setTextFromBytes(QByteArrayView bytes);
    // True when the stored bytes were not valid UTF-8 (Text shows U+FFFD).
    bool hasUndecodableText() const { return !m_undecodableBytes.isEmpty(); }

    qint32 Number = 0;
    quint8 Flag = 0;
    QString Text;

private:
    QByteArray m_undecodableBytes;
};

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
// The bytes of a whole file: header 2 and 1, then every entry in order.
// Every text is checked before any byte is produced.
QByteArray encodeLocalization(const QList<TLocalizationEntry> &entries, const QString &name);

// Reads the whole file into memory and decodes it.
TLocalizationFile loadLocalizationFile(const QString &path);
// Encodes everything first, then replaces the file in one step; on any
// error the file on disk is left as it was.
void saveLocalizationFile(const QString &path, const QList<TLocalizationEntry> &entries);
