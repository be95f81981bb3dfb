// The window's use of the comparison library: comparing in the window's terms, copying, and telling the loaded providers.
#pragma once

#include "UCompareClients.h"

#include <QMap>
#include <QString>
#include <functional>

namespace CompareRun {

// (done, total); false cancels.
using TProgress = std::function<bool(qint64 done, qint64 total)>;

// Compares folder A with folder B through the library and turns the result
// into the window's kinds (rows by ID, maps with their size in blocks,
// problems and notes by kind). EMulError for what the library refuses.
TCompareOutcome Compare(const QString &dirA, const QString &dirB, const TProgress &progress);

// Whether the library copies entries of `key` ("art", "map0", not "cliloc.enu").
bool CanCopy(const QString &key);

// Copies the IDs of each key from `fromDir` into `toDir`, all or nothing;
// the number of entries written, or -1 when cancelled before any write.
// EMulError, every file as it was, on failure. `intoLoaded`: `toDir` is the
// loaded client, whose open providers take the entries of their kinds.
int Copy(const QString &fromDir, const QString &toDir, const QMap<QString, QList<int>> &ids, const TProgress &progress, bool intoLoaded);

// After a copy into the loaded client's folder: the loaded providers of the
// copied kinds hold the new entries (records kept in memory are stored
// again through the provider, the same bytes in place), and everyone listening to them (the
// Mul Files tree, the browsers, the editors) hears of each one, as after a
// store from an editor. Problems are returned as sentences; empty when all
// went well.
QStringList TellLoadedProviders(const QString &dir, const QMap<QString, QList<int>> &ids);

} // namespace CompareRun
