// Writing a whole file so that it is replaced only when every byte made it.
#pragma once

#include <QByteArray>
#include <QString>

// Writes the bytes to a temporary file beside `path` and renames it over
// `path` only when that succeeded; on failure raises EMulError naming the
// file and leaves whatever was there untouched.
void writeWholeFile(const QString &path, const QByteArray &bytes);
