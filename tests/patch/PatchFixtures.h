// Client folders for the patch tests: a demo client, a changed copy, snapshots.
#pragma once

#include "TessPatch.h"

#include <QByteArray>
#include <QMap>
#include <QString>
#include <filesystem>

namespace PatchFixtures {

std::filesystem::path fsPath(const QString &path);
// Every file of a folder (hidden ones too) with its bytes.
QMap<QString, QByteArray> snapshot(const QString &dir);
void copyFolder(const QString &from, const QString &to);
// Stores raw bytes (and Extra) as entry `id` of an index/data pair, as the editor stores entries.
void storeEntry(const QString &index, const QString &data, int id, const QByteArray &bytes, qint32 extra = 0);
void clearEntry(const QString &index, const QString &data, int id);
// Stores raw bytes as entry `id` of an art or gump container (`gump`: the
// bytes without the width and height, which `extra` gives).
void storeContainerEntry(const QString &container, bool gump, int id, const QByteArray &bytes, qint32 extra = 0);
void clearContainerEntry(const QString &container, bool gump, int id);
// Overwrites bytes of a file at `offset` (growing it when needed).
void patchBytes(const QString &path, qint64 offset, const QByteArray &bytes);
QByteArray pattern(int n, int seed);
// What the comparison still finds between two clients, as text ("" when nothing).
QString remainingDifferences(const QString &a, const QString &b);

} // namespace PatchFixtures
