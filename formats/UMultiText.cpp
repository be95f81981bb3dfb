// CSV and plain text forms of multi components.
#include "UMultiText.h"

#include "UMulError.h"

#include <QList>
#include <limits>

namespace {

// The enumerators index Fields in the same order. ReadMultiText relies on the first five being
// tile, x, y, z and flags.
enum class TField { Tile, X, Y, Z, Flags, Extra };

struct TFieldInfo
{
    const char *Name;
    qint64 Min;
    qint64 Max;
};

// These ranges match the field widths, so the casts in setField never truncate a value that
// parseNumber accepted.
constexpr TFieldInfo Fields[] = {
    {"tile", 0, 0xFFFF},  {"x", -32768, 32767},       {"y", -32768, 32767},
    {"z", -32768, 32767}, {"flags", 0, 0xFFFFFFFFLL}, {"extra", 0, 0xFFFFFFFFLL},
};

// Every error reads "file: line N: what".
[[noreturn]] void fail(const QString &fileName, int line, const QString &what)
{
    throw EMulError(QStringLiteral("%1: line %2: %3").arg(fileName).arg(line).arg(what));
}

// Decimal (with an optional sign) or 0x hexadecimal.
qint64 parseNumber(const QByteArray &text, TField field, const QString &fileName, int line)
{
    const TFieldInfo &info = Fields[int(field)];
    const QByteArray t = text.trimmed();
    bool ok = false;
    qint64 value = 0;
    if (t.startsWith("0x") || t.startsWith("0X")) {
        const QByteArray digits = t.mid(2);
        // toLongLong would accept a sign after the prefix.
        ok = !digits.isEmpty() && digits.size() <= 16 && !digits.contains('-') && !digits.contains('+');
        if (ok)
            value = qint64(digits.toULongLong(&ok, 16));
    } else {
        // Decimal allows a sign, so "-5" is valid for x, y and z.
        value = t.toLongLong(&ok, 10);
    }
    if (!ok)
        fail(fileName, line, QStringLiteral("%1 \"%2\" is not a number").arg(QLatin1String(info.Name), QString::fromLatin1(t)));
    if (value < info.Min || value > info.Max)
        fail(fileName, line,
             QStringLiteral("%1 %2 does not fit (%3 to %4)").arg(QLatin1String(info.Name)).arg(value).arg(info.Min).arg(info.Max));
    return value;
}

void setField(TMultiComponent &c, TField field, qint64 value)
{
    switch (field) {
    case TField::Tile:
        c.Tile = quint16(value);
        break;
    case TField::X:
        c.X = qint16(value);
        break;
    case TField::Y:
        c.Y = qint16(value);
        break;
    case TField::Z:
        c.Z = qint16(value);
        break;
    case TField::Flags:
        c.Flags = quint32(value);
        break;
    case TField::Extra:
        c.Extra = quint32(value);
        break;
    }
}

// Splitting on LF and dropping a trailing CR accepts both LF and CRLF files. A final newline
// leaves an empty last line, which the readers skip as blank.
QList<QByteArray> lines(const QByteArray &bytes)
{
    QList<QByteArray> out = bytes.split('\n');
    for (QByteArray &l : out) {
        if (l.endsWith('\r'))
            l.chop(1);
    }
    return out;
}

} // namespace

QByteArray WriteMultiCsv(const std::vector<TMultiComponent> &components, bool withExtra)
{
    // The column order is fixed here. The reserve assumes about 24 bytes a row.
    QByteArray out = withExtra ? QByteArrayLiteral("tile,x,y,z,flags,extra\n") : QByteArrayLiteral("tile,x,y,z,flags\n");
    out.reserve(out.size() + qsizetype(components.size()) * 24);
    for (const TMultiComponent &c : components) {
        out += QByteArray::number(c.Tile) + ',' + QByteArray::number(c.X) + ',' + QByteArray::number(c.Y) + ',' + QByteArray::number(c.Z) +
               ',' + QByteArray::number(c.Flags);
        if (withExtra)
            out += ',' + QByteArray::number(c.Extra);
        out += '\n';
    }
    return out;
}

std::vector<TMultiComponent> ReadMultiCsv(const QByteArray &bytes, const QString &fileName, bool *hasExtra)
{
    // A leading UTF-8 byte order mark is dropped so that the first header name still matches.
    QList<QByteArray> rows = lines(bytes.startsWith("\xEF\xBB\xBF") ? bytes.mid(3) : bytes);
    int lineNo = 0;
    std::vector<TField> columns;
    std::vector<TMultiComponent> out;
    // This records, by field index, which columns the header has named. It catches duplicates and
    // reports whether extra was present.
    bool seen[6] = {};
    for (const QByteArray &row : rows) {
        ++lineNo;
        if (row.trimmed().isEmpty())
            continue;
        const QList<QByteArray> cells = row.split(',');
        // The first non-blank line is the header; every later non-blank line is a component.
        if (columns.empty()) {
            for (const QByteArray &cell : cells) {
                const QByteArray name = cell.trimmed().toLower();
                int f = 0;
                // The name is compared in lower case against the six field names; reaching 6 means
                // the name is unknown.
                while (f < 6 && name != Fields[f].Name)
                    ++f;
                if (f == 6)
                    fail(fileName, lineNo, QStringLiteral("unknown column \"%1\"").arg(QString::fromLatin1(cell.trimmed())));
                if (seen[f])
                    fail(fileName, lineNo, QStringLiteral("column \"%1\" appears twice").arg(QLatin1String(Fields[f].Name)));
                seen[f] = true;
                columns.push_back(TField(f));
            }
            // Only the first five fields are required; extra, at index 5, is optional.
            for (int f = 0; f < 5; ++f) {
                if (!seen[f])
                    fail(fileName, lineNo, QStringLiteral("the header lacks the column \"%1\"").arg(QLatin1String(Fields[f].Name)));
            }
            continue;
        }
        // For example, under a five-column header the row "1,2,3" fails with "3 cells where the
        // header names 5".
        if (cells.size() != qsizetype(columns.size()))
            fail(fileName, lineNo, QStringLiteral("%1 cells where the header names %2").arg(cells.size()).arg(columns.size()));
        // Fields the header does not name keep TMultiComponent's defaults.
        TMultiComponent c;
        for (std::size_t i = 0; i < columns.size(); ++i)
            setField(c, columns[i], parseNumber(cells[qsizetype(i)], columns[i], fileName, lineNo));
        out.push_back(c);
    }
    if (columns.empty())
        fail(fileName, 1, QStringLiteral("the header tile,x,y,z,flags is missing"));
    if (hasExtra)
        *hasExtra = seen[int(TField::Extra)];
    return out;
}

QByteArray WriteMultiText(const std::vector<TMultiComponent> &components)
{
    QByteArray out;
    out.reserve(qsizetype(components.size()) * 20);
    for (const TMultiComponent &c : components)
        out += QByteArray::number(c.Tile) + ' ' + QByteArray::number(c.X) + ' ' + QByteArray::number(c.Y) + ' ' + QByteArray::number(c.Z) +
               ' ' + QByteArray::number(c.Flags) + '\n';
    return out;
}

std::vector<TMultiComponent> ReadMultiText(const QByteArray &bytes, const QString &fileName)
{
    std::vector<TMultiComponent> out;
    int lineNo = 0;
    for (const QByteArray &row : lines(bytes.startsWith("\xEF\xBB\xBF") ? bytes.mid(3) : bytes)) {
        ++lineNo;
        // simplified trims the line and collapses runs of spaces and tabs into single spaces, so
        // split(' ') yields exactly the numbers.
        const QByteArray line = row.simplified();
        // A # marks a comment only at the start of the trimmed line.
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        const QList<QByteArray> words = line.split(' ');
        if (words.size() != 5)
            fail(fileName, lineNo, QStringLiteral("%1 numbers where a component has 5 (tile x y z flags)").arg(words.size()));
        TMultiComponent c;
        for (int f = 0; f < 5; ++f)
            setField(c, TField(f), parseNumber(words[f], TField(f), fileName, lineNo));
        out.push_back(c);
    }
    return out;
}
