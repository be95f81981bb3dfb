// Localization files: reading and writing entries and whole files.
#include "ULocalization.h"

#include "UBinaryIO.h"
#include "UMulError.h"
#include "UStream.h"
#include "UWholeFile.h"

#include <QFile>
#include <QStringDecoder>
#include <QtEndian>
#include <cstring>

namespace {

// Reading skips these bytes unread; writing always puts 2 and 1 there.
constexpr qsizetype FileHeaderSize = 6;

QString tooLongText(const QString &where, qsizetype bytes)
{
    return QStringLiteral("%1 is %2 bytes long in UTF-8; a localization text holds at most %3 bytes")
        .arg(where)
        .arg(bytes)
        .arg(TLocalizationEntry::MaxTextBytes);
}

QString negativeLength(const QString &name, const QString &entry, qint64 offset, qint32 number, qint16 length)
{
    return QStringLiteral("%1: %2 at offset %3 (number %4) has the text length field 0x%5, whose high bit is set; "
                          "the file is malformed")
        .arg(name, entry)
        .arg(offset)
        .arg(number)
        .arg(QString::number(quint16(length), 16).toUpper());
}

// Decodes well-formed UTF-8 into `text` and returns true; returns false,
// leaving `text` unspecified, on anything it does not vouch for: ill-formed
// sequences and the noncharacters. Texts are short and mix scripts word by
// word, so it decodes a character at a time and skips ahead over plain
// ASCII eight bytes at once.
bool decodeWellFormedUtf8(QByteArrayView bytes, QString &text)
{
    text = QString(bytes.size(), Qt::Uninitialized);
    auto *out = reinterpret_cast<char16_t *>(text.data());
    const auto *in = reinterpret_cast<const uchar *>(bytes.data());
    const uchar *const end = in + bytes.size();
    const auto continuation = [](uchar c) { return (c & 0xC0) == 0x80; };
    while (in < end) {
        const uchar c = *in;
        if (c < 0x80) {
            *out++ = c;
            ++in;
        } else if (c >= 0xC2 && c < 0xE0) {
            if (end - in < 2 || !continuation(in[1]))
                return false;
            *out++ = char16_t((c & 0x1F) << 6 | (in[1] & 0x3F));
            in += 2;
        } else if (c >= 0xE0 && c < 0xF0) {
            if (end - in < 3 || !continuation(in[1]) || !continuation(in[2]))
                return false;
            const char32_t u = char32_t(c & 0x0F) << 12 | char32_t(in[1] & 0x3F) << 6 | (in[2] & 0x3F);
            // Overlong forms, surrogates and the noncharacters go to the decoder.
            if (u < 0x800 || (u >= 0xD800 && u < 0xE000) || (u >= 0xFDD0 && u < 0xFDF0) || u >= 0xFFFE)
                return false;
            *out++ = char16_t(u);
            in += 3;
        } else if (c >= 0xF0 && c < 0xF5) {
            if (end - in < 4 || !continuation(in[1]) || !continuation(in[2]) || !continuation(in[3]))
                return false;
            const char32_t u = char32_t(c & 0x07) << 18 | char32_t(in[1] & 0x3F) << 12 | char32_t(in[2] & 0x3F) << 6 | (in[3] & 0x3F);
            if (u < 0x10000 || u > 0x10FFFF || (u & 0xFFFE) == 0xFFFE)
                return false;
            *out++ = QChar::highSurrogate(u);
            *out++ = QChar::lowSurrogate(u);
            in += 4;
        } else {
            return false;
        }
    }
    text.truncate(out - reinterpret_cast<char16_t *>(text.data()));
    return true;
}

// QString::fromUtf8 drops a leading byte order mark, which would change the
// text's bytes on saving; the decoder is told to keep it as U+FEFF. Stateless
// makes a sequence cut off at the end an error instead of a silent loss.
QString decodeUtf8(QByteArrayView bytes, bool *valid)
{
    // Reading a file decodes tens of thousands of texts: well-formed ones
    // (nearly all) skip the decoder object, which costs several times more.
    QString text;
    if (decodeWellFormedUtf8(bytes, text)) {
        if (valid)
            *valid = true;
        return text;
    }
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
    text = decoder.decode(bytes);
    if (valid)
        *valid = !decoder.hasError();
    return text;
}

} // namespace

TLocalizationEntry::TLocalizationEntry(qint32 number, quint8 flag, QString text)
    : Number(number)
    , Flag(flag)
    , Text(std::move(text))
{
}

TLocalizationEntry::TLocalizationEntry(TStream &stream)
{
    const qint64 offset = stream.position();
    char header[HeaderSize];
    stream.readBuffer(header, HeaderSize);
    Number = qFromLittleEndian<qint32>(header);
    Flag = static_cast<quint8>(header[4]);
    const qint16 length = qFromLittleEndian<qint16>(header + 5);
    if (length < 0)
        throw EMulError(negativeLength(stream.name(), QStringLiteral("the localization entry"), offset, Number, length));
    setTextFromBytes(stream.readBytes(length));
}

void TLocalizationEntry::setTextFromBytes(QByteArrayView bytes)
{
    bool valid = true;
    Text = decodeUtf8(bytes, &valid);
    m_undecodableBytes = valid ? QByteArray() : bytes.toByteArray();
}

QByteArray TLocalizationEntry::textBytes() const
{
    if (!m_undecodableBytes.isEmpty() && Text == decodeUtf8(m_undecodableBytes, nullptr))
        return m_undecodableBytes;
    return Text.toUtf8();
}

void TLocalizationEntry::write(TStream &stream) const
{
    const QByteArray text = textBytes();
    if (text.size() > MaxTextBytes)
        throw EMulError(stream.name() + QStringLiteral(": ") +
                        tooLongText(QStringLiteral("the text of localization entry number %1").arg(Number), text.size()));
    QByteArray out;
    out.reserve(HeaderSize + text.size());
    TByteWriter w(out);
    w.i32(Number);
    w.u8(Flag);
    w.i16(qint16(text.size()));
    w.bytes(text);
    stream.writeBytes(out);
}

TLocalizationFile decodeLocalization(const QByteArray &bytes, const QString &name)
{
    const qsizetype size = bytes.size();
    if (size < FileHeaderSize)
        throw EMulError(QStringLiteral("%1: %2 bytes are too few for a localization file, whose header alone takes %3; "
                                       "the file is malformed")
                            .arg(name)
                            .arg(size)
                            .arg(FileHeaderSize));

    TLocalizationFile file;
    const char *data = bytes.constData();
    // Hopping over the length fields first sizes the list once instead of
    // moving every entry each time it grows.
    qsizetype count = 0;
    for (qsizetype at = FileHeaderSize; size - at >= TLocalizationEntry::HeaderSize; ++count)
        at += TLocalizationEntry::HeaderSize + quint16(qFromLittleEndian<qint16>(data + at + 5));
    file.entries.reserve(count);
    qsizetype pos = FileHeaderSize;
    int ordinal = 0;
    while (pos < size) {
        ++ordinal;
        const qsizetype left = size - pos;
        if (left < TLocalizationEntry::HeaderSize) {
            file.warnings << QStringLiteral("%1: the last %2 bytes, from offset %3, are an incomplete entry "
                                            "(an entry takes at least %4 bytes) and were not loaded")
                                 .arg(name)
                                 .arg(left)
                                 .arg(pos)
                                 .arg(TLocalizationEntry::HeaderSize);
            break;
        }
        const qint32 number = qFromLittleEndian<qint32>(data + pos);
        const quint8 flag = static_cast<quint8>(data[pos + 4]);
        const qint16 length = qFromLittleEndian<qint16>(data + pos + 5);
        if (length < 0)
            throw EMulError(negativeLength(name, QStringLiteral("entry %1").arg(ordinal), pos, number, length));
        if (left - TLocalizationEntry::HeaderSize < length) {
            file.warnings << QStringLiteral("%1: the last %2 bytes, from offset %3, are an incomplete entry "
                                            "(number %4, whose text of %5 bytes has only %6 there) and were not loaded")
                                 .arg(name)
                                 .arg(left)
                                 .arg(pos)
                                 .arg(number)
                                 .arg(length)
                                 .arg(left - TLocalizationEntry::HeaderSize);
            break;
        }
        TLocalizationEntry entry(number, flag, QString());
        entry.setTextFromBytes(QByteArrayView(data + pos + TLocalizationEntry::HeaderSize, length));
        if (entry.hasUndecodableText())
            file.warnings << QStringLiteral("%1: the text of entry %2 at offset %3 (number %4) is not valid UTF-8; "
                                            "undecodable bytes show as U+FFFD, and the stored bytes are written back "
                                            "unchanged unless the text is edited")
                                 .arg(name)
                                 .arg(ordinal)
                                 .arg(pos)
                                 .arg(number);
        file.entries.append(std::move(entry));
        pos += TLocalizationEntry::HeaderSize + length;
    }
    return file;
}

QByteArray encodeLocalization(const QList<TLocalizationEntry> &entries, const QString &name)
{
    QByteArray out;
    TByteWriter w(out);
    w.i32(2);
    w.i16(1);
    int ordinal = 0;
    for (const TLocalizationEntry &entry : entries) {
        ++ordinal;
        const QByteArray text = entry.textBytes();
        if (text.size() > TLocalizationEntry::MaxTextBytes)
            throw EMulError(name + QStringLiteral(": ") +
                            tooLongText(QStringLiteral("the text of entry %1 (number %2)").arg(ordinal).arg(entry.Number), text.size()));
        w.i32(entry.Number);
        w.u8(entry.Flag);
        w.i16(qint16(text.size()));
        w.bytes(text);
    }
    return out;
}

TLocalizationFile loadLocalizationFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw EMulError(QStringLiteral("Cannot open file \"%1\": %2").arg(path, file.errorString()));
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw EMulError(QStringLiteral("Cannot read file \"%1\": %2").arg(path, file.errorString()));
    return decodeLocalization(bytes, path);
}

void saveLocalizationFile(const QString &path, const QList<TLocalizationEntry> &entries)
{
    writeWholeFile(path, encodeLocalization(entries, path));
}
