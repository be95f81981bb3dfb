// The two text forms of a multi's components: CSV and the plain "tile x y z flags" lines of house designers.
#pragma once

#include "UMulti.h"

#include <QByteArray>
#include <QString>
#include <vector>

// Header `tile,x,y,z,flags` (and `,extra` when withExtra), then one row per
// component in the given order, numbers in decimal, lines ending in LF.
QByteArray WriteMultiCsv(const std::vector<TMultiComponent> &components, bool withExtra);
// Reads what WriteMultiCsv writes: the header names the columns (tile, x, y,
// z and flags required, extra optional: 0 when absent, in any order); numbers
// in decimal or 0x hexadecimal; CRLF accepted; blank lines skipped. A value
// that does not fit its field, a missing cell or an unknown column throws
// EMulError naming `fileName` and the line (header = line 1). hasExtra, when
// given, tells whether the extra column was present.
std::vector<TMultiComponent> ReadMultiCsv(const QByteArray &bytes, const QString &fileName, bool *hasExtra = nullptr);

// One component a line, `tile x y z flags` in decimal, LF line ends (extra
// is not part of this form).
QByteArray WriteMultiText(const std::vector<TMultiComponent> &components);
// Five numbers a line separated by spaces or tabs, each decimal or 0x
// hexadecimal; blank lines and lines starting with # are skipped. Errors as
// ReadMultiCsv.
std::vector<TMultiComponent> ReadMultiText(const QByteArray &bytes, const QString &fileName);
