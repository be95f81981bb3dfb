// Localization files: reading and writing entries and whole files.
#include "ULocalization.h"

#include "UBinaryIO.h"
#include "UMulError.h"
#include "UStream.h"
#include "UWholeFile.h"

#include <QFile>
#include <QSharedData>
#include <QStringDecoder>
#include <QtEndian>
#include <cstring>
#include <limits>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define TESS_UTF8_AVX2 1
#endif

// The bytes of a whole file, shared by the entries read from it.
class TLocalizationSource : public QSharedData
{
public:
    explicit TLocalizationSource(QByteArray b)
        : bytes(std::move(b))
    {
    }
    const QByteArray bytes;
};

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

// Decodes well-formed UTF-8 to `start`, which has room for bytes.size()
// units, and returns the number of units written; returns -1, leaving them
// unspecified, on anything it does not vouch for: ill-formed sequences and
// the noncharacters. Texts are short and mix scripts word by word, so it
// decodes a character at a time and skips ahead over plain ASCII eight
// bytes at once.
qsizetype decodeWellFormedUtf8(QByteArrayView bytes, char16_t *const start)
{
    char16_t *out = start;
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
                return -1;
            *out++ = char16_t((c & 0x1F) << 6 | (in[1] & 0x3F));
            in += 2;
        } else if (c >= 0xE0 && c < 0xF0) {
            if (end - in < 3 || !continuation(in[1]) || !continuation(in[2]))
                return -1;
            const char32_t u = char32_t(c & 0x0F) << 12 | char32_t(in[1] & 0x3F) << 6 | (in[2] & 0x3F);
            // Overlong forms, surrogates and the noncharacters go to the decoder.
            if (u < 0x800 || (u >= 0xD800 && u < 0xE000) || (u >= 0xFDD0 && u < 0xFDF0) || u >= 0xFFFE)
                return -1;
            *out++ = char16_t(u);
            in += 3;
        } else if (c >= 0xF0 && c < 0xF5) {
            if (end - in < 4 || !continuation(in[1]) || !continuation(in[2]) || !continuation(in[3]))
                return -1;
            const char32_t u = char32_t(c & 0x07) << 18 | char32_t(in[1] & 0x3F) << 12 | char32_t(in[2] & 0x3F) << 6 | (in[3] & 0x3F);
            if (u < 0x10000 || u > 0x10FFFF || (u & 0xFFFE) == 0xFFFE)
                return -1;
            *out++ = QChar::highSurrogate(u);
            *out++ = QChar::lowSurrogate(u);
            in += 4;
        } else {
            return -1;
        }
    }
    return out - start;
}

// QString::fromUtf8 drops a leading byte order mark, which would change the
// text's bytes on saving; the decoder is told to keep it as U+FEFF. Stateless
// makes a sequence cut off at the end an error instead of a silent loss.
QString decodeUtf8(QByteArrayView bytes)
{
    // Listing or filtering decodes tens of thousands of texts: well-formed
    // ones (nearly all) skip the decoder object, which costs several times more.
    QString text(bytes.size(), Qt::Uninitialized);
    const qsizetype units = decodeWellFormedUtf8(bytes, reinterpret_cast<char16_t *>(text.data()));
    if (units >= 0) {
        text.truncate(units);
        return text;
    }
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
    return decoder.decode(bytes);
}

#ifdef TESS_UTF8_AVX2
// Checks 32 bytes a step for everything the strict decoder calls an error,
// by looking up each byte's high nibble together with the two nibbles of the
// byte before it, and by checking that the second and third bytes after a
// three or four byte lead are continuation bytes. A text is followed by at
// least one zero byte of padding, so a sequence cut off at its end shows as
// a lead followed by a non-continuation byte.
__attribute__((target("avx2"))) bool isWellFormedUtf8Avx2(const uchar *text, qsizetype size, const uchar *bufferEnd)
{
    constexpr char TooShort = 1 << 0;
    constexpr char TooLong = 1 << 1;
    constexpr char Overlong3 = 1 << 2;
    constexpr char TooLarge = 1 << 3;
    constexpr char Surrogate = 1 << 4;
    constexpr char Overlong2 = 1 << 5;
    constexpr char TooLarge1000 = 1 << 6;
    constexpr char Overlong4 = 1 << 6;
    constexpr char TwoConts = char(1 << 7);
    constexpr char Carry = TooShort | TooLong | TwoConts;

    // Indexed by the high nibble of the previous byte.
    const __m256i firstHigh = _mm256_broadcastsi128_si256(
        _mm_setr_epi8(TooLong, TooLong, TooLong, TooLong, TooLong, TooLong, TooLong, TooLong, TwoConts, TwoConts, TwoConts, TwoConts,
                      TooShort | Overlong2, TooShort, TooShort | Overlong3 | Surrogate, TooShort | TooLarge | TooLarge1000 | Overlong4));
    // Indexed by the low nibble of the previous byte.
    const __m256i firstLow = _mm256_broadcastsi128_si256(_mm_setr_epi8(
        Carry | Overlong3 | Overlong2 | Overlong4, Carry | Overlong2, Carry, Carry, Carry | TooLarge, Carry | TooLarge | TooLarge1000,
        Carry | TooLarge | TooLarge1000, Carry | TooLarge | TooLarge1000, Carry | TooLarge | TooLarge1000, Carry | TooLarge | TooLarge1000,
        Carry | TooLarge | TooLarge1000, Carry | TooLarge | TooLarge1000, Carry | TooLarge | TooLarge1000,
        Carry | TooLarge | TooLarge1000 | Surrogate, Carry | TooLarge | TooLarge1000, Carry | TooLarge | TooLarge1000));
    // Indexed by the high nibble of the byte itself.
    const __m256i secondHigh = _mm256_broadcastsi128_si256(
        _mm_setr_epi8(TooShort, TooShort, TooShort, TooShort, TooShort, TooShort, TooShort, TooShort,
                      TooLong | Overlong2 | TwoConts | Overlong3 | TooLarge1000 | Overlong4,
                      TooLong | Overlong2 | TwoConts | Overlong3 | TooLarge, TooLong | Overlong2 | TwoConts | Surrogate | TooLarge,
                      TooLong | Overlong2 | TwoConts | Surrogate | TooLarge, TooShort, TooShort, TooShort, TooShort));
    const __m256i nibble = _mm256_set1_epi8(0x0F);
    const __m256i highBit = _mm256_set1_epi8(char(0x80));
    const __m256i thirdByteLead = _mm256_set1_epi8(char(0xE0 - 0x80));
    const __m256i fourthByteLead = _mm256_set1_epi8(char(0xF0 - 0x80));

    const __m256i positions = _mm256_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25,
                                               26, 27, 28, 29, 30, 31);

    __m256i previous = _mm256_setzero_si256();
    __m256i error = _mm256_setzero_si256();
    for (qsizetype at = 0;; at += 32) {
        const qsizetype rest = size - at;
        __m256i input;
        if (rest >= 32) {
            input = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(text + at));
        } else {
            // The last block, zero-padded: at least one zero byte follows the text.
            if (bufferEnd - (text + at) >= 32) {
                input = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(text + at));
            } else {
                alignas(32) uchar copy[32] = {};
                std::memcpy(copy, text + at, size_t(rest));
                input = _mm256_load_si256(reinterpret_cast<const __m256i *>(copy));
            }
            input = _mm256_and_si256(input, _mm256_cmpgt_epi8(_mm256_set1_epi8(char(rest)), positions));
        }
        // The input shifted by one, two and three bytes, the gap filled from the previous block.
        const __m256i carried = _mm256_permute2x128_si256(previous, input, 0x21);
        const __m256i prev1 = _mm256_alignr_epi8(input, carried, 15);
        const __m256i prev2 = _mm256_alignr_epi8(input, carried, 14);
        const __m256i prev3 = _mm256_alignr_epi8(input, carried, 13);
        const __m256i special =
            _mm256_and_si256(_mm256_and_si256(_mm256_shuffle_epi8(firstHigh, _mm256_and_si256(_mm256_srli_epi16(prev1, 4), nibble)),
                                              _mm256_shuffle_epi8(firstLow, _mm256_and_si256(prev1, nibble))),
                             _mm256_shuffle_epi8(secondHigh, _mm256_and_si256(_mm256_srli_epi16(input, 4), nibble)));
        const __m256i mustContinue =
            _mm256_and_si256(_mm256_or_si256(_mm256_subs_epu8(prev2, thirdByteLead), _mm256_subs_epu8(prev3, fourthByteLead)), highBit);
        error = _mm256_or_si256(error, _mm256_xor_si256(mustContinue, special));
        if (rest < 32)
            break;
        previous = input;
    }
    return _mm256_testz_si256(error, error);
}
#endif

// True when the strict decoder reads `size` bytes at `text` without an
// error. `bufferEnd` ends the buffer `text` lies in, which may be read up to
// (not past) while checking. Reading a file checks every text; decoding
// waits until a text is shown.
bool isWellFormedUtf8(const char *text, qsizetype size, const char *bufferEnd)
{
#ifdef TESS_UTF8_AVX2
    static const bool avx2 = __builtin_cpu_supports("avx2");
    if (avx2)
        return isWellFormedUtf8Avx2(reinterpret_cast<const uchar *>(text), size, reinterpret_cast<const uchar *>(bufferEnd));
#endif
    Q_UNUSED(bufferEnd);
    return QByteArrayView(text, size).isValidUtf8();
}

} // namespace

TLocalizationEntry::TLocalizationEntry(qint32 number, quint8 flag, QString text)
    : Number(number)
    , Flag(flag)
    , m_text(std::move(text))
{
}

TLocalizationEntry::TLocalizationEntry() = default;

// Takes over one reference to `source`, counted beforehand by the reader.
TLocalizationEntry::TLocalizationEntry(FromFile, qint32 number, quint8 flag, TLocalizationSource *source, qint32 offset,
                                       qint32 length) noexcept
    : Number(number)
    , Flag(flag)
    , m_offset(offset)
    , m_length(length)
    , m_source(source, QAdoptSharedDataTag{})
{
}
TLocalizationEntry::TLocalizationEntry(const TLocalizationEntry &other) = default;
TLocalizationEntry::TLocalizationEntry(TLocalizationEntry &&other) noexcept = default;
TLocalizationEntry &TLocalizationEntry::operator=(const TLocalizationEntry &other) = default;
TLocalizationEntry &TLocalizationEntry::operator=(TLocalizationEntry &&other) noexcept = default;
TLocalizationEntry::~TLocalizationEntry() = default;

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

QByteArrayView TLocalizationEntry::storedBytes() const
{
    return QByteArrayView(m_source->bytes.constData() + m_offset, m_length);
}

QString TLocalizationEntry::text() const
{
    return m_source ? decodeUtf8(storedBytes()) : m_text;
}

void TLocalizationEntry::appendText(QString &out) const
{
    if (!m_source) {
        out.append(m_text);
        return;
    }
    const QByteArrayView bytes = storedBytes();
    if (m_valid) {
        const qsizetype at = out.size();
        out.resize(at + bytes.size());
        const qsizetype units = decodeWellFormedUtf8(bytes, reinterpret_cast<char16_t *>(out.data()) + at);
        out.truncate(units >= 0 ? at + units : at);
        if (units >= 0)
            return;
    }
    out.append(decodeUtf8(bytes));
}

void TLocalizationEntry::setText(const QString &text)
{
    if (m_source) {
        if (text == this->text())
            return;
        m_source.reset();
        m_offset = 0;
        m_length = 0;
        m_valid = true;
    }
    m_text = text;
}

void TLocalizationEntry::setTextFromBytes(QByteArrayView bytes)
{
    m_source = new TLocalizationSource(bytes.toByteArray());
    m_offset = 0;
    m_length = qint32(bytes.size());
    const char *data = m_source->bytes.constData();
    m_valid = isWellFormedUtf8(data, m_length, data + m_length);
    m_text.clear();
}

QByteArray TLocalizationEntry::textBytes() const
{
    return m_source ? storedBytes().toByteArray() : m_text.toUtf8();
}

void TLocalizationEntry::write(TStream &stream) const
{
    const QByteArray own = m_source ? QByteArray() : m_text.toUtf8();
    const QByteArrayView text = m_source ? storedBytes() : QByteArrayView(own);
    if (text.size() > MaxTextBytes)
        throw EMulError(stream.name() + QStringLiteral(": ") +
                        tooLongText(QStringLiteral("the text of localization entry number %1").arg(Number), text.size()));
    QByteArray out;
    out.reserve(HeaderSize + text.size());
    TByteWriter w(out);
    w.i32(Number);
    w.u8(Flag);
    w.i16(qint16(text.size()));
    out.append(text);
    stream.writeBytes(out);
}

namespace {

QString undecodableText(const QString &name, int ordinal, qsizetype offset, qint32 number)
{
    return QStringLiteral("%1: the text of entry %2 at offset %3 (number %4) is not valid UTF-8; "
                          "undecodable bytes show as U+FFFD, and the stored bytes are written back "
                          "unchanged unless the text is edited")
        .arg(name)
        .arg(ordinal)
        .arg(offset)
        .arg(number);
}

} // namespace

// With `writable`, the buffer is the caller's to change: once an entry's
// header has been read it is overwritten with zero bytes, which leaves the
// texts apart from each other by ASCII, so that one check over the whole
// buffer tells whether every text is valid UTF-8 (nearly always the case)
// instead of one check per text.
TLocalizationFile TLocalizationEntry::decodeFile(QByteArray bytes, const QString &name, bool writable)
{
    const qsizetype size = bytes.size();
    if (size < FileHeaderSize)
        throw EMulError(QStringLiteral("%1: %2 bytes are too few for a localization file, whose header alone takes %3; "
                                       "the file is malformed")
                            .arg(name)
                            .arg(size)
                            .arg(FileHeaderSize));
    if (size > std::numeric_limits<qint32>::max())
        throw EMulError(
            QStringLiteral("%1: %2 bytes are more than a localization file can hold; the file is malformed").arg(name).arg(size));

    char *const zeroed = writable ? bytes.data() : nullptr;
    const char *const data = bytes.constData();
    TLocalizationFile file;
    // A guess: most texts are longer than this. Growing beyond it moves the
    // entries' bytes without touching them one by one.
    file.entries.reserve((size - FileHeaderSize) / 64 + 1);
    // Texts stay in the file's bytes until they are shown. Entries take over
    // references to the buffer that are counted for all of them at once when
    // leaving, however that happens, before `holder` lets go of its own.
    auto *const source = new TLocalizationSource(std::move(bytes));
    const QExplicitlySharedDataPointer<TLocalizationSource> holder(source);
    qsizetype made = 0;
    const struct AdoptedReferences
    {
        TLocalizationSource *source;
        const qsizetype &made;
        ~AdoptedReferences() { source->ref.fetchAndAddRelaxed(int(made)); }
    } adopted{source, made};

    QString incomplete;
    bool allValid = true;
    qsizetype pos = FileHeaderSize;
    int ordinal = 0;
    while (pos < size) {
        ++ordinal;
        const qsizetype left = size - pos;
        if (left < HeaderSize) {
            incomplete = QStringLiteral("%1: the last %2 bytes, from offset %3, are an incomplete entry "
                                        "(an entry takes at least %4 bytes) and were not loaded")
                             .arg(name)
                             .arg(left)
                             .arg(pos)
                             .arg(HeaderSize);
            break;
        }
        const qint32 number = qFromLittleEndian<qint32>(data + pos);
        const quint8 flag = static_cast<quint8>(data[pos + 4]);
        const qint16 length = qFromLittleEndian<qint16>(data + pos + 5);
        if (length < 0)
            throw EMulError(negativeLength(name, QStringLiteral("entry %1").arg(ordinal), pos, number, length));
        if (left - HeaderSize < length) {
            incomplete = QStringLiteral("%1: the last %2 bytes, from offset %3, are an incomplete entry "
                                        "(number %4, whose text of %5 bytes has only %6 there) and were not loaded")
                             .arg(name)
                             .arg(left)
                             .arg(pos)
                             .arg(number)
                             .arg(length)
                             .arg(left - HeaderSize);
            break;
        }
        TLocalizationEntry &entry = file.entries.emplaceBack(FromFile{}, number, flag, source, qint32(pos + HeaderSize), qint32(length));
        ++made;
        if (zeroed) {
            std::memset(zeroed + pos, 0, HeaderSize);
        } else {
            entry.m_valid = isWellFormedUtf8(data + entry.m_offset, length, data + size);
            allValid = allValid && entry.m_valid;
        }
        pos += HeaderSize + length;
    }
    const qsizetype end = pos;
    if (zeroed && !isWellFormedUtf8(data + FileHeaderSize, end - FileHeaderSize, data + size)) {
        allValid = false;
        for (TLocalizationEntry &entry : file.entries)
            entry.m_valid = isWellFormedUtf8(data + entry.m_offset, entry.m_length, data + size);
    }
    for (qsizetype i = 0; !allValid && i < file.entries.size(); ++i) {
        const TLocalizationEntry &entry = file.entries.at(i);
        if (!entry.m_valid)
            file.warnings << undecodableText(name, int(i + 1), entry.m_offset - HeaderSize, entry.Number);
    }
    if (!incomplete.isEmpty())
        file.warnings << incomplete;
    return file;
}

TLocalizationFile decodeLocalization(const QByteArray &bytes, const QString &name)
{
    return TLocalizationEntry::decodeFile(bytes, name, false);
}

TLocalizationFile decodeLocalization(QByteArray &&bytes, const QString &name)
{
    // Only a buffer nobody else shares may be changed; a shared one would be copied first.
    const bool alone = bytes.isDetached();
    return TLocalizationEntry::decodeFile(std::move(bytes), name, alone);
}

QByteArray encodeLocalization(const QList<TLocalizationEntry> &entries, const QString &name)
{
    QByteArray out;
    out.reserve(FileHeaderSize + entries.size() * TLocalizationEntry::HeaderSize);
    TByteWriter w(out);
    w.i32(2);
    w.i16(1);
    int ordinal = 0;
    QByteArray own;
    for (const TLocalizationEntry &entry : entries) {
        ++ordinal;
        // An entry read from a file is written from the bytes it was read from.
        if (!entry.m_source)
            own = entry.m_text.toUtf8();
        const QByteArrayView text = entry.m_source ? entry.storedBytes() : QByteArrayView(own);
        if (text.size() > TLocalizationEntry::MaxTextBytes)
            throw EMulError(name + QStringLiteral(": ") +
                            tooLongText(QStringLiteral("the text of entry %1 (number %2)").arg(ordinal).arg(entry.Number), text.size()));
        w.i32(entry.Number);
        w.u8(entry.Flag);
        w.i16(qint16(text.size()));
        out.append(text);
    }
    return out;
}

TLocalizationFile loadLocalizationFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw EMulError(QStringLiteral("Cannot open file \"%1\": %2").arg(path, file.errorString()));
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw EMulError(QStringLiteral("Cannot read file \"%1\": %2").arg(path, file.errorString()));
    return decodeLocalization(std::move(bytes), path);
}

void saveLocalizationFile(const QString &path, const QList<TLocalizationEntry> &entries)
{
    writeWholeFile(path, encodeLocalization(entries, path));
}
