// Art filter files: named groups of art IDs kept as XML, and the folders they live in.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

class QDomDocument;

// One parsed filter file. Every integer attribute is checked when the file
// is loaded, so a filter that loads can always list its groups.
class TArtFilter
{
public:
    struct TGroup
    {
        QString Name;
        qint64 Offset = 0;
        QList<qint64> Tiles; // the tiles' ID attributes, in document order
    };

    // EMulError naming the file and line for an unreadable or malformed file
    // and for an Offset or ID that is not an integer.
    static TArtFilter FromFile(const QString &path);
    // `source` names the text in error messages.
    static TArtFilter FromText(const QString &text, const QString &source);

    const QList<TGroup> &Groups() const { return m_groups; }
    QStringList GroupNames() const;
    // Offset + ID of every tile of group `index`, in document order,
    // duplicates kept, limited to what `listed` accepts.
    QList<int> GroupIds(int index, const std::function<bool(int)> &listed) const;

    // The filter every art file has: group "Land" (Offset 0) with one tile
    // per listed land ID, group "Static" (Offset 16384) with the static
    // numbers n whose art n + 16384 is listed. Returns the document text.
    static QString DefaultText(const std::function<bool(int)> &listed);
    // Parses "123", "$7B" (and "0x7B") with an optional sign; false otherwise.
    static bool ParseInteger(const QString &text, qint64 &value);

    // A group without a Name attribute is shown as "Group N" (1-based).
    static QString UnnamedGroupName(int index);

private:
    static TArtFilter fromDocument(const QDomDocument &document, const QString &source);

    QList<TGroup> m_groups;
};

// Where filter files are found: `ArtFilter` beside the program, and, for an
// installed program whose folder cannot be written, `ArtFilter` in the
// per-user configuration folder. Both are read.
class TArtFilterCatalog
{
public:
    struct TEntry
    {
        QString Name; // file name without ".xml"
        QString Path;
    };

    TArtFilterCatalog(const QString &programFolder, const QString &userFolder);
    // The folders of the running program (or those set for tests).
    static TArtFilterCatalog ForProgram();
    static void SetProgramFolders(const QString &programFolder, const QString &userFolder);

    // *.xml files of the program folder, then those of the user folder whose
    // names are not taken yet; folders that do not exist add nothing.
    QList<TEntry> Filters() const;
    // The existing folder a default filter may be written into: the program
    // folder when it can be written, else the user folder; empty if none.
    QString WritableFolder() const;
    // When no filter exists but a writable folder does, writes Default.xml
    // there and returns its entry; otherwise returns an empty entry.
    TEntry EnsureDefault(const std::function<bool(int)> &listed) const;

private:
    QString m_program;
    QString m_user;
};
