// Demo clients for comparison tests, and edits of known kind made through the data library.
#pragma once

#include "UClientCompare.h"

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace CompareFixture {

using ClientCompare::TKind;

// The index/data kinds and what the tests do with them.
struct TIndexedCase
{
    TKind Kind;
    const char *Name;
};
extern const TIndexedCase kIndexedCases[5];

// A demo client (written once per test program) with small animation
// data, sound and multi files added, so every kind has files.
const QString &DemoClient();
// A UOP demo client (art, gumps and the map in containers).
const QString &UopDemoClient();
// Copies every file of `from` into `to` (created).
void CopyClient(const QString &from, const QString &to);
// Every file of the folder and its SHA-256.
QMap<QString, QByteArray> Hashes(const QString &dir);

// Edits of an index/data kind, each through the kind's provider.
QByteArray EntryBytes(const QString &dir, TKind kind, int id, qint32 *extra = nullptr);
bool EntryUsed(const QString &dir, TKind kind, int id);
// Changes one byte of the entry where it lies (same size, same place).
void EditInPlace(const QString &dir, TKind kind, int id);
// Stores bytes as a new copy behind the data file's end.
void Store(const QString &dir, TKind kind, int id, const QByteArray &bytes, qint32 extra);
void MakeUnused(const QString &dir, TKind kind, int id);
// Stores the entry's own bytes and Extra again: it moves to the end unchanged.
void MoveUnchanged(const QString &dir, TKind kind, int id);
void Defragment(const QString &dir, TKind kind);
// Used IDs of the kind, in ascending order, and the first unused one at or above `from`.
QList<int> UsedIds(const QString &dir, TKind kind, int from, int count);
int FirstUnused(const QString &dir, TKind kind, int from);

// Flips a byte of a file at `pos`.
void FlipByte(const QString &path, qint64 pos);

// The diff of one key; fails the test when the key was not compared.
const ClientCompare::TKindDiff &DiffOf(const ClientCompare::TResult &result, const QString &key);

} // namespace CompareFixture
