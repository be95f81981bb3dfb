// Tile data as CSV: one row per record, for spreadsheets and for moving records between client versions.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

class TTileData;

class TTileDataProvider;

namespace TileDataCsv {

// id, kind, then the record fields in the order the command line prints them.
QStringList Columns();

enum class TKinds { Both, Land, Static };

// One row per record of `kinds` with an ID in from..to, after the header.
// Numbers in decimal, flags as 0x and 8 (classic) or 16 (wide) upper-case
// hexadecimal digits, the other kind's fields empty; the name is the text
// before the first NUL, one byte a character (Latin-1), quoted when it holds
// a comma, a quote, CR or LF. Lines end with LF.
// `rows`, when given, receives the number of records written.
QByteArray Export(const TTileDataProvider &provider, TKinds kinds = TKinds::Both, int from = 0, int to = 0x7FFFFFFF, int *rows = nullptr);

struct TImportResult
{
    int Rows = 0;
    int Changed = 0; // records written
};

// Changes the records named by the rows of `csv`: only the columns its
// header names, and only cells that differ from the stored value (so an
// unchanged export writes nothing and names keep their bytes after the
// first NUL). An empty number cell leaves the field alone; an empty name
// cell means an empty name. Numbers may be decimal, 0x or $ hexadecimal.
// Everything is checked before the first record is written; an error is an
// EMulError "FILE: line L, column C (NAME): ..." (the header is line 1) and
// no record changes. A write failure puts back the records already written.
TImportResult Import(TTileDataProvider &provider, const QByteArray &csv, const QString &fileName);

// The number fields a record may have, by the CSV column names
// ("flags", "texture_id", "weight", ... "height").
QStringList NumberFields();
// Whether records of ID `id` have `field`.
bool HasField(int id, const QString &field);
// The field's stored value.
quint64 FieldValue(const TTileData &tile, const QString &field);
// The largest value `field` takes in the provider's layout.
quint64 FieldMax(const TTileDataProvider &provider, const QString &field);

// Sets `field` to `value` on every listed record that has the field (a land
// record has no weight, a static no texture_id) and differs; one write per
// record, in place. Everything is checked first; a write failure puts back
// the records already written. Returns the number of records written.
int SetField(TTileDataProvider &provider, const QList<int> &ids, const QString &field, quint64 value);
// Sets (`on`) or clears flag bit `bit` (0..63) on every listed record.
int SetFlag(TTileDataProvider &provider, const QList<int> &ids, int bit, bool on);

} // namespace TileDataCsv
