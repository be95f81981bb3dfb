// The entry list of a localization editor: the entries in the order shown, with the file they belong to.
#pragma once

#include "ULocalization.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <memory>

// Entries are shared so that a list of search results can refer to the
// entries of the list that was searched: editing one there edits the same
// entry, while removing it from the results leaves the searched list alone.
using TLocalizationEntryRef = std::shared_ptr<TLocalizationEntry>;

// What a localization editor window holds and acts on. Every change marks
// the list modified; loading and saving clear the mark.
class TLocalizationList
{
public:
    // Replaces the entries with those of the file, remembers its name and
    // returns the warnings of the loader (an incomplete last entry, texts
    // that are not UTF-8). Raises EMulError, leaving the list as it was,
    // when the file cannot be read or is malformed.
    QStringList load(const QString &path);
    // Writes every entry in list order to `path` (replaced in one step, so
    // an error leaves the file as it was) and remembers it as the file name.
    void save(const QString &path);

    QString fileName() const { return m_fileName; }
    bool isModified() const { return m_modified; }
    void setModified(bool modified) { m_modified = modified; }

    int count() const { return int(m_entries.size()); }
    const TLocalizationEntryRef &at(int index) const { return m_entries.at(index); }
    const QList<TLocalizationEntryRef> &entries() const { return m_entries; }
    // The position of `entry` in the list, or -1.
    int indexOf(const TLocalizationEntry *entry) const;

    void insert(int index, TLocalizationEntryRef entry);
    void append(TLocalizationEntryRef entry) { insert(count(), std::move(entry)); }
    void remove(int index);
    // Sets Number and Text. Text is only replaced when it differs, so that
    // the stored bytes of a text that was not valid UTF-8 survive an edit
    // of the number alone.
    // Puts back an entry as it was, with its stored bytes (for undo).
    void setEntry(int index, const TLocalizationEntry &entry);
    void setEntry(int index, qint32 number, const QString &text);
    // Ascending by Number; entries with equal numbers keep their order.
    void sortByNumber();
    // Replaces every entry with `entries` without marking the list modified
    // (used by search results, which hold entries of another list).
    void assign(QList<TLocalizationEntryRef> entries);

    // The first entry, in list order, with this Number, or -1.
    int findNumber(qint32 number) const;
    // Every entry whose Text contains `text`, ignoring case, in list order.
    QList<TLocalizationEntryRef> searchText(const QString &text) const;

private:
    QList<TLocalizationEntryRef> m_entries;
    QString m_fileName;
    bool m_modified = false;
};

// Narrows a list to the entries whose decimal Number or Text contains a
// piece of text, ignoring case in the text. Built for typing in a list of a
// hundred thousand entries: every entry's number and case-folded text are
// kept in one string, searched in one pass; when the new text extends the
// previous one, only the previous matches are looked at again. Call
// invalidate() whenever the list changes.
class TLocalizationFilter
{
public:
    // The positions, ascending, of the matching entries of `list`. An empty
    // text matches every entry.
    const QList<int> &apply(const TLocalizationList &list, const QString &text);
    void invalidate();
    // Builds the searched string now (it is otherwise built by the first
    // apply after a change), so that an idle moment can pay for it.
    void prepare(const TLocalizationList &list);

private:
    QList<int> m_rows;
    QString m_text;
    bool m_valid = false;
    // For entry i: its number, U+0001, its folded text, U+0000, from
    // m_starts[i]; m_starts ends with the length of the whole.
    QString m_haystack;
    QList<qsizetype> m_starts;
    bool m_indexed = false;
};
