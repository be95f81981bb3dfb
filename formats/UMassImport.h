// Importing many art, gump or texture pictures at once: from a folder or a list file, all or nothing.
#pragma once

#include "UPictureExport.h"

#include <QList>
#include <QSize>
#include <QString>
#include <QStringList>
#include <functional>

class TIndexedMulProvider;

namespace MassImport {

using PictureExport::TKind;

// One picture to import.
struct TItem
{
    int Id = -1;
    QString Path; // the picture file, absolute or as given
    QString Name; // as the user wrote it: the file name, or the list's picture
    int Line = 0; // line of the list file; 0 for a folder
    QSize Size;   // read from the picture's header by Check
    bool Replaces = false;
    QString Problem; // empty when the picture can be imported
};

// What an import will do: the pictures by ID, and names that give no ID.
struct TPlan
{
    TKind Kind = TKind::Art;
    QList<TItem> Items; // ascending by ID, then by name
    QStringList Skipped;
    // Problems not tied to one picture (a list line that gives no ID).
    QStringList Problems;

    bool HasProblems() const;
    // The first problem, naming its file (and line), for a one-line error.
    QString FirstProblem() const;
};

// The ID a file name gives: "art-0x4001.png" (the kind's own prefix, as
// Export names files), "0x4001.bmp" or "16385.png"; -1 for any other name.
int IdFromFileName(const QString &fileName, TKind kind);

// Every .png or .bmp file in `folder` whose name gives an ID in from..to;
// other files are listed as skipped. EMulError when the folder cannot be read.
TPlan PlanFolder(const QString &folder, TKind kind, int from = 0, int to = 0x7FFFFFFF);
// A list file of "ID PICTURE" lines (ID in decimal, 0x or $ hexadecimal;
// PICTURE relative to the list's folder unless absolute; '#' at the start of
// a line or after a blank starts a comment; blank lines ignored).
// EMulError when the list cannot be read; bad lines become plan problems.
TPlan PlanList(const QString &listPath, TKind kind);

// Fills in each item's size and whether it replaces a used entry, and marks
// the problems: an ID outside the file's range, an unreadable picture, a
// size the kind does not take (land art 44 x 44, textures 64 x 64 or
// 128 x 128), two pictures for one ID. Reads picture headers only.
void Check(TPlan &plan, TIndexedMulProvider &provider);

// The message a picture of `size` gets for ID `id` of `kind`; empty when fine.
QString SizeProblem(TKind kind, int id, const QSize &size);

struct TResult
{
    int Imported = 0;
    bool Cancelled = false;
};
// (done, total) after each picture is prepared; false cancels: nothing is written.
using TProgress = std::function<bool(int done, int total)>;

// Imports a checked plan without problems: every picture is decoded and
// encoded first (exactly as a single import stores it), then all are
// written in one transaction; an index/data pair through TEntryTransaction,
// a UOP container by writing a complete copy that replaces it only at the
// end. After a container import the provider still reads the old file: the
// caller reopens it. Raises EMulError naming the picture (or the file) when
// anything fails, with every client file as it was.
// With `write` false everything is prepared and checked, nothing written
// (Imported still counts the pictures).
TResult Import(const TPlan &plan, TIndexedMulProvider &provider, const TProgress &progress = {}, bool write = true);

// True when the provider reads a UOP container (see Import).
bool IsContainer(const TIndexedMulProvider &provider);

// The lowest unused IDs of the provider's range, at least `from`, at most `count`.
QList<int> FreeIds(TIndexedMulProvider &provider, int from, int count);
// The provider's range: one past the highest ID a store may use.
int IdLimit(TIndexedMulProvider &provider);

} // namespace MassImport
