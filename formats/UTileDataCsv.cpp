// Tile data as CSV: one row per record, for spreadsheets and for moving records between client versions.
#include "UTileDataCsv.h"

#include "UMulError.h"
#include "UTileDataProvider.h"

#include <QDir>
#include <map>
#include <memory>
#include <vector>

namespace TileDataCsv {

namespace {

// The enumerator order is the export column order and indexes kNames; the loops rely on cTextureId
// through cHeight being contiguous with cFlags directly before them, and cCount counts the 15
// columns.
enum TColumn {
    cId,
    cKind,
    cFlags,
    cTextureId,
    cWeight,
    cQuality,
    cUnknown1,
    cUnknown2,
    cQuantity,
    cAnimId,
    cUnknown3,
    cHue,
    cUnknown4,
    cHeight,
    cName,
    cCount
};

// These are the header names in enum order; Import matches header cells against them byte for
// byte, so case and spaces matter.
const char *const kNames[cCount] = {"id",       "kind",    "flags",    "texture_id", "weight",   "quality", "unknown1", "unknown2",
                                    "quantity", "anim_id", "unknown3", "hue",        "unknown4", "height",  "name"};

// A cell holding a comma, quote, CR or LF is wrapped in quotes with each inner quote doubled, so
// a"b,c becomes "a""b,c"; other cells pass unchanged.
QByteArray quoted(const QByteArray &cell)
{
    if (!cell.contains(',') && !cell.contains('"') && !cell.contains('\r') && !cell.contains('\n'))
        return cell;
    QByteArray out = "\"";
    for (char c : cell) {
        if (c == '"')
            out += '"';
        out += c;
    }
    return out + '"';
}

QByteArray number(qint64 v)
{
    return QByteArray::number(v);
}

// The stored value of a numeric column (not id, kind, name).
quint64 storedValue(const TTileData &tile, int column)
{
    // Flags exist on both kinds; a land record answers only texture_id and gives 0 for every other
    // column, and a static record gives 0 for texture_id.
    if (column == cFlags)
        return tile.Flags;
    if (const auto *land = dynamic_cast<const TLandTileData *>(&tile))
        return column == cTextureId ? land->TextureID : 0;
    const auto &s = static_cast<const TStaticTileData &>(tile);
    switch (column) {
    case cWeight:
        return s.Weight;
    case cQuality:
        return s.Quality;
    case cUnknown1:
        return s.Unknown1;
    case cUnknown2:
        return s.Unknown2;
    case cQuantity:
        return s.Quantity;
    case cAnimId:
        return s.AnimID;
    case cUnknown3:
        return s.Unknown3;
    case cHue:
        return s.Hue;
    case cUnknown4:
        return s.Unknown4;
    case cHeight:
        return s.Height;
    default:
        return 0;
    }
}

// The casts truncate to the field's width, so callers check the value against fieldMax first; for
// a land record every column other than flags writes TextureID, so callers must first confirm that
// the column belongs to land.
void setValue(TTileData &tile, int column, quint64 v)
{
    if (column == cFlags) {
        tile.Flags = v;
        return;
    }
    if (auto *land = dynamic_cast<TLandTileData *>(&tile)) {
        land->TextureID = quint16(v);
        return;
    }
    auto &s = static_cast<TStaticTileData &>(tile);
    switch (column) {
    case cWeight:
        s.Weight = quint8(v);
        break;
    case cQuality:
        s.Quality = quint8(v);
        break;
    case cUnknown1:
        s.Unknown1 = quint16(v);
        break;
    case cUnknown2:
        s.Unknown2 = quint8(v);
        break;
    case cQuantity:
        s.Quantity = quint8(v);
        break;
    case cAnimId:
        s.AnimID = quint16(v);
        break;
    case cUnknown3:
        s.Unknown3 = quint8(v);
        break;
    case cHue:
        s.Hue = quint8(v);
        break;
    case cUnknown4:
        s.Unknown4 = quint16(v);
        break;
    case cHeight:
        s.Height = quint8(v);
        break;
    default:
        break;
    }
}

// Flags take 32 bits, or 64 in a wide file; texture_id, unknown1, anim_id and unknown4 take 16
// bits; every other static field takes 8.
quint64 fieldMax(int column, bool wide)
{
    switch (column) {
    case cFlags:
        return wide ? ~quint64(0) : 0xFFFFFFFFull;
    case cTextureId:
    case cUnknown1:
    case cAnimId:
    case cUnknown4:
        return 0xFFFF;
    default:
        return 0xFF;
    }
}

bool landField(int column)
{
    return column == cTextureId;
}

bool staticField(int column)
{
    // Every column from weight to height belongs to static records; flags, shared by both kinds,
    // is tested separately by the callers.
    return column >= cWeight && column <= cHeight;
}

// A parsed cell with the physical line it starts on.
struct TCell
{
    QByteArray Text;
    // This is a 1-based physical line, so error messages can point at a cell inside a quoted row
    // that spans several lines.
    int Line = 0;
};

// Splits RFC 4180 style CSV into rows of cells. Quoted cells may hold
// commas, doubled quotes and line breaks; CR LF, LF and a lone CR end a row.
std::vector<std::vector<TCell>> parse(const QByteArray &csv, const QString &fileName)
{
    std::vector<std::vector<TCell>> rows;
    std::vector<TCell> row;
    TCell cell;
    int line = 1;
    // A leading UTF-8 byte order mark is skipped.
    qsizetype i = csv.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    // This is set once a row has consumed any character, so input without a final line break still
    // yields its last row, while empty input yields no rows.
    bool rowStarted = false;
    cell.Line = line;
    const qsizetype n = csv.size();
    // The current cell is pushed even when empty, so "a," gives two cells and an empty line gives
    // one empty cell, which Import skips as blank.
    auto endRow = [&] {
        row.push_back(cell);
        rows.push_back(std::move(row));
        row.clear();
        cell = TCell();
        rowStarted = false;
    };
    while (i < n) {
        char c = csv.at(i);
        if (!rowStarted) {
            rowStarted = true;
            cell.Line = line;
        }
        // A quote opens a quoted cell only at the start of a cell; ab"c is kept as the literal
        // text ab"c.
        if (c == '"' && cell.Text.isEmpty()) {
            const int startLine = line;
            ++i;
            bool closed = false;
            while (i < n) {
                c = csv.at(i);
                if (c == '"') {
                    if (i + 1 < n && csv.at(i + 1) == '"') {
                        cell.Text += '"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    closed = true;
                    break;
                }
                // LF and a lone CR count as line breaks; a CR followed by LF is not counted here,
                // so the LF counts the pair once.
                if (c == '\n' || (c == '\r' && !(i + 1 < n && csv.at(i + 1) == '\n')))
                    ++line;
                cell.Text += c;
                ++i;
            }
            if (!closed)
                throw EMulError(QStringLiteral("%1: line %2, column %3: the quoted cell is never closed")
                                    .arg(QDir::toNativeSeparators(fileName))
                                    .arg(startLine)
                                    .arg(row.size() + 1));
            // After the closing quote only a comma, a line end or the end of input may follow, so
            // "ab"x is rejected.
            if (i < n && csv.at(i) != ',' && csv.at(i) != '\r' && csv.at(i) != '\n')
                throw EMulError(QStringLiteral("%1: line %2, column %3: text after the closing quote")
                                    .arg(QDir::toNativeSeparators(fileName))
                                    .arg(line)
                                    .arg(row.size() + 1));
            // The delimiter after a quoted cell is left for the next pass, which then ends the
            // cell or the row.
            continue;
        }
        if (c == ',') {
            row.push_back(cell);
            cell = TCell();
            cell.Line = line;
            ++i;
            continue;
        }
        if (c == '\r' || c == '\n') {
            // CR LF is consumed as a single line end.
            i += (c == '\r' && i + 1 < n && csv.at(i + 1) == '\n') ? 2 : 1;
            endRow();
            ++line;
            continue;
        }
        cell.Text += c;
        ++i;
    }
    if (rowStarted)
        endRow();
    return rows;
}

} // namespace

QStringList Columns()
{
    QStringList out;
    for (const char *n : kNames)
        out << QString::fromLatin1(n);
    return out;
}

QByteArray Export(const TTileDataProvider &provider, TKinds kinds, int from, int to, int *rows)
{
    QByteArray out;
    for (int c = 0; c < cCount; ++c)
        out += QByteArray(kNames[c]) + (c + 1 < cCount ? "," : "\n");
    // The range is clipped to the kinds asked for: Static starts at LandCount, Land stops at
    // LandCount - 1, and otherwise the range stops at the file's last ID; when from exceeds to
    // after clipping, only the header is written.
    const int first = std::max(from, kinds == TKinds::Static ? int(TTileDataProvider::LandCount) : 0);
    const int last = std::min(to, kinds == TKinds::Land ? TTileDataProvider::LandCount - 1 : provider.Count() - 1);
    // Flags are zero-padded to their full width, e.g. a flag value of 0x40 exports as 0x00000040
    // in a classic file.
    const int flagDigits = provider.IsWide() ? 16 : 8;
    out.reserve(qsizetype(std::max(0, last - first + 1)) * 64);
    for (int id = first; id <= last; ++id) {
        const TTileData &tile = *provider.TileData(id);
        const bool land = id < TTileDataProvider::LandCount;
        out += number(id);
        out += land ? ",land," : ",static,";
        out += "0x" + QByteArray::number(tile.Flags, 16).toUpper().rightJustified(flagDigits, '0');
        // Fields the record's kind lacks still get an empty cell, so every row has the 15 cells
        // the header names.
        for (int c = cTextureId; c <= cHeight; ++c) {
            out += ',';
            if (land ? landField(c) : staticField(c))
                out += number(qint64(storedValue(tile, c)));
        }
        out += ',';
        out += quoted(tile.NameText());
        out += '\n';
    }
    // The count is clamped at 0 for an empty range.
    if (rows)
        *rows = std::max(0, last - first + 1);
    return out;
}

TImportResult Import(TTileDataProvider &provider, const QByteArray &csv, const QString &fileName)
{
    const QString file = QDir::toNativeSeparators(fileName);
    auto fail = [&](int line, int column, const QString &name, const QString &why) {
        return EMulError(
            QStringLiteral("%1: line %2, column %3 (%4): %5; nothing was changed").arg(file).arg(line).arg(column).arg(name, why));
    };
    // A provider whose record layout is not settled is refused before anything is parsed.
    if (!provider.LayoutDecided())
        throw EMulError(provider.LayoutProblem());

    const auto rows = parse(csv, fileName);
    if (rows.empty())
        throw EMulError(QStringLiteral("%1: line 1: the header is missing; nothing was changed").arg(file));
    std::vector<int> columns;
    int idColumn = -1;
    // The header may name any subset of columns in any order; columns maps each cell position to
    // its column, and unknown or repeated names and a missing id column fail.
    for (size_t c = 0; c < rows[0].size(); ++c) {
        const QByteArray &name = rows[0][c].Text;
        int found = -1;
        for (int k = 0; k < cCount; ++k)
            if (name == kNames[k])
                found = k;
        if (found < 0)
            throw fail(1, int(c + 1), QString::fromLatin1(name), QStringLiteral("unknown column"));
        if (std::find(columns.begin(), columns.end(), found) != columns.end())
            throw fail(1, int(c + 1), QString::fromLatin1(name), QStringLiteral("the column is named twice"));
        if (found == cId)
            idColumn = int(c);
        columns.push_back(found);
    }
    if (idColumn < 0)
        throw EMulError(QStringLiteral("%1: line 1: the header has no id column; nothing was changed").arg(file));

    // Records to write, by ID: the changed copy and the line that named it.
    std::map<int, std::pair<std::unique_ptr<TTileData>, int>> changes;
    std::map<int, int> seen;
    TImportResult result;
    for (size_t r = 1; r < rows.size(); ++r) {
        const auto &row = rows[r];
        // The row's line is the one its first cell starts on.
        const int line = row.front().Line;
        if (row.size() == 1 && row[0].Text.isEmpty())
            continue; // a blank line
        if (row.size() != columns.size())
            throw EMulError(QStringLiteral("%1: line %2: %3 cells, but the header names %4 columns; nothing was changed")
                                .arg(file)
                                .arg(line)
                                .arg(row.size())
                                .arg(columns.size()));
        // The cell is trimmed, then read as 0x or $ hexadecimal or as plain decimal; text that
        // starts with none of these, such as -1, +5 or an empty cell, is not a number. "$FF"
        // passes a limit of 0xFF, while "0x100" fails it.
        auto parseNumber = [&](size_t c, quint64 max) -> quint64 {
            const QString text = QString::fromLatin1(row[c].Text).trimmed();
            bool ok = false;
            quint64 v = 0;
            if (text.startsWith(QStringLiteral("0x"), Qt::CaseInsensitive))
                v = text.mid(2).toULongLong(&ok, 16);
            else if (text.startsWith(u'$'))
                v = text.mid(1).toULongLong(&ok, 16);
            else if (!text.isEmpty() && text.at(0).isDigit())
                v = text.toULongLong(&ok, 10);
            if (!ok)
                throw fail(row[c].Line, int(c + 1), QString::fromLatin1(kNames[columns[c]]),
                           QStringLiteral("\"%1\" is not a number").arg(text));
            if (v > max)
                throw fail(row[c].Line, int(c + 1), QString::fromLatin1(kNames[columns[c]]),
                           QStringLiteral("%1 does not fit the field (0 to %2)").arg(text).arg(max));
            return v;
        };
        // The limit is Count() so that an ID exactly one past the end passes parsing and gets the
        // more specific outside-the-file message; larger IDs fail as not fitting.
        const quint64 id = parseNumber(size_t(idColumn), quint64(provider.Count() - 1) + 1);
        if (id >= quint64(provider.Count()))
            throw fail(line, idColumn + 1, QStringLiteral("id"),
                       QStringLiteral("tile data ID %1 is outside the file (0 to %2)").arg(id).arg(provider.Count() - 1));
        // seen remembers the first line of each ID, so a repeat can name that line.
        const auto [prior, isNew] = seen.emplace(int(id), line);
        if (!isNew)
            throw fail(line, idColumn + 1, QStringLiteral("id"),
                       QStringLiteral("ID %1 was already given on line %2").arg(id).arg(prior->second));
        // Rows counts every non-blank row, unchanged ones included.
        ++result.Rows;
        const bool land = id < quint64(TTileDataProvider::LandCount);
        const TTileData &stored = *provider.TileData(int(id));
        std::unique_ptr<TTileData> copy;
        // The stored record is cloned only when a cell differs, so a row that matches the file
        // adds nothing to changes.
        auto edit = [&]() -> TTileData & {
            if (!copy)
                copy.reset(static_cast<TTileData *>(stored.Clone()));
            return *copy;
        };
        for (size_t c = 0; c < columns.size(); ++c) {
            const int column = columns[c];
            const QString columnName = QString::fromLatin1(kNames[column]);
            const QByteArray &text = row[c].Text;
            if (column == cId)
                continue;
            if (column == cKind) {
                // An empty kind cell is accepted; otherwise it must match the kind the ID falls
                // in.
                if (!text.isEmpty() && text != (land ? "land" : "static"))
                    throw fail(row[c].Line, int(c + 1), columnName,
                               QStringLiteral("ID %1 is a %2 record, not \"%3\"")
                                   .arg(id)
                                   .arg(land ? QStringLiteral("land") : QStringLiteral("static"), QString::fromLatin1(text)));
                continue;
            }
            if (column == cName) {
                if (text.size() > TTileData::NameSize)
                    throw fail(row[c].Line, int(c + 1), columnName,
                               QStringLiteral("names take at most %1 bytes, not %2").arg(TTileData::NameSize).arg(text.size()));
                // The cell is compared against the text before the first NUL, so an unchanged name
                // leaves the stored bytes after it untouched.
                if (text != stored.NameText())
                    edit().TileName = text;
                continue;
            }
            if (text.isEmpty())
                continue;
            // flags is accepted for both kinds; any other non-empty number cell must belong to the
            // record's kind.
            if (column != cFlags && (land ? !landField(column) : !staticField(column)))
                throw fail(row[c].Line, int(c + 1), columnName,
                           QStringLiteral("%1 tile data has no field %2")
                               .arg(land ? QStringLiteral("land") : QStringLiteral("static"), columnName));
            const quint64 v = parseNumber(c, fieldMax(column, provider.IsWide()));
            // A value equal to the stored one causes no clone, which keeps unchanged rows out of
            // the write step.
            if (v != storedValue(stored, column))
                setValue(edit(), column, v);
        }
        // changes is keyed by ID, so records are written in ascending ID order whatever the row
        // order.
        if (copy)
            changes.emplace(int(id), std::make_pair(std::move(copy), line));
    }

    // Everything checked: write. A failure puts back what was written.
    std::vector<std::pair<int, std::unique_ptr<TTileData>>> written;
    try {
        for (auto &[id, change] : changes) {
            // The current record is cloned before SetBlock so it can be restored if a later write
            // fails.
            std::unique_ptr<TTileData> old(static_cast<TTileData *>(provider.TileData(id)->Clone()));
            provider.SetBlock(id, change.first.get());
            written.emplace_back(id, std::move(old));
        }
    } catch (...) {
        // Restores run newest first; their own failures are swallowed so that the original
        // exception is the one rethrown.
        for (auto it = written.rbegin(); it != written.rend(); ++it) {
            try {
                provider.SetBlock(it->first, it->second.get());
            } catch (...) {
            }
        }
        throw;
    }
    result.Changed = int(changes.size());
    return result;
}

namespace {

int columnOf(const QString &field)
{
    // Only the number columns flags through height are searched, so id, kind and name answer -1.
    for (int k = cFlags; k <= cHeight; ++k)
        if (field == QLatin1String(kNames[k]))
            return k;
    return -1;
}

bool hasColumn(int id, int column)
{
    // Flags belong to every record; other columns follow the kind the ID falls in.
    return column == cFlags || (id < TTileDataProvider::LandCount ? landField(column) : staticField(column));
}

// Writes the changed copies; a failure puts back what was written before it.
int writeAll(TTileDataProvider &provider, std::vector<std::pair<int, std::unique_ptr<TTileData>>> &changes)
{
    // Each change is written in list order; on failure the earlier ones are put back, newest
    // first, and the exception is rethrown.
    std::vector<std::pair<int, std::unique_ptr<TTileData>>> written;
    try {
        for (auto &[id, tile] : changes) {
            std::unique_ptr<TTileData> old(static_cast<TTileData *>(provider.TileData(id)->Clone()));
            provider.SetBlock(id, tile.get());
            written.emplace_back(id, std::move(old));
        }
    } catch (...) {
        for (auto it = written.rbegin(); it != written.rend(); ++it) {
            try {
                provider.SetBlock(it->first, it->second.get());
            } catch (...) {
            }
        }
        throw;
    }
    return int(changes.size());
}

// Every ID is range-checked and every copy is built before writeAll runs, so an out-of-range ID
// fails with no record written; change edits the copy and returns whether it altered anything, and
// only altered copies are written.
template <class Change> int changeRecords(TTileDataProvider &provider, const QList<int> &ids, Change change)
{
    if (!provider.LayoutDecided())
        throw EMulError(provider.LayoutProblem());
    std::vector<std::pair<int, std::unique_ptr<TTileData>>> changes;
    for (int id : ids) {
        if (id < 0 || id >= provider.Count())
            throw EMulError(
                QStringLiteral("tile data ID %1 is outside the file (0 to %2); nothing was changed").arg(id).arg(provider.Count() - 1));
        std::unique_ptr<TTileData> copy(static_cast<TTileData *>(provider.TileData(id)->Clone()));
        if (change(id, *copy))
            changes.emplace_back(id, std::move(copy));
    }
    return writeAll(provider, changes);
}

} // namespace

// These are the eleven names from flags through height.
QStringList NumberFields()
{
    QStringList out;
    for (int k = cFlags; k <= cHeight; ++k)
        out << QString::fromLatin1(kNames[k]);
    return out;
}

bool HasField(int id, const QString &field)
{
    // An unknown field, or id, kind or name, answers false here; FieldValue and FieldMax answer 0
    // for them.
    const int column = columnOf(field);
    return column >= 0 && hasColumn(id, column);
}

quint64 FieldValue(const TTileData &tile, const QString &field)
{
    const int column = columnOf(field);
    return column >= 0 ? storedValue(tile, column) : 0;
}

quint64 FieldMax(const TTileDataProvider &provider, const QString &field)
{
    const int column = columnOf(field);
    return column >= 0 ? fieldMax(column, provider.IsWide()) : 0;
}

int SetField(TTileDataProvider &provider, const QList<int> &ids, const QString &field, quint64 value)
{
    const int column = columnOf(field);
    if (column < 0)
        throw EMulError(QStringLiteral("tile data has no field \"%1\"").arg(field));
    // The value is checked once against the layout's width, e.g. 256 is refused for weight;
    // records lacking the field or already holding the value are then skipped without error.
    if (value > fieldMax(column, provider.IsWide()))
        throw EMulError(QStringLiteral("%1 takes 0 to %2, not %3").arg(field).arg(fieldMax(column, provider.IsWide())).arg(value));
    return changeRecords(provider, ids, [&](int id, TTileData &tile) {
        if (!hasColumn(id, column) || storedValue(tile, column) == value)
            return false;
        setValue(tile, column, value);
        return true;
    });
}

int SetFlag(TTileDataProvider &provider, const QList<int> &ids, int bit, bool on)
{
    // Bits run 0 to 31 in a classic file and 0 to 63 in a wide one; bit 3 gives the mask 0x8.
    if (bit < 0 || bit >= (provider.IsWide() ? 64 : 32))
        throw EMulError(QStringLiteral("flag bit %1 is outside the %2 flags of this file").arg(bit).arg(provider.IsWide() ? 64 : 32));
    const quint64 mask = quint64(1) << bit;
    return changeRecords(provider, ids, [&](int, TTileData &tile) {
        const quint64 flags = on ? tile.Flags | mask : tile.Flags & ~mask;
        // A record whose bit already has the wanted state is not written.
        if (flags == tile.Flags)
            return false;
        tile.Flags = flags;
        return true;
    });
}

} // namespace TileDataCsv
