// Writing a whole file so that it is replaced only when every byte made it.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <utility>

// Writes the bytes to a temporary file beside `path` and renames it over
// `path` only when that succeeded; on failure raises EMulError naming the
// file and the system's reason, removes the temporary file and leaves
// whatever was at `path` untouched (or nothing, when nothing was there).
void writeWholeFile(const QString &path, const QByteArray &bytes);
// The same for files that belong together (an index and its data): every
// one is written completely before the first replaces its target.
void writeWholeFiles(const QList<std::pair<QString, QByteArray>> &files);
