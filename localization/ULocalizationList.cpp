// The localization editor's entry list: loading, saving, editing, sorting, finding and filtering.
#include "ULocalizationList.h"

#include <QLatin1String>
#include <algorithm>
#include <charconv>

QStringList TLocalizationList::load(const QString &path)
{
    TLocalizationFile file = loadLocalizationFile(path);
    QList<TLocalizationEntryRef> entries;
    entries.reserve(file.entries.size());
    for (TLocalizationEntry &entry : file.entries)
        entries.append(std::make_shared<TLocalizationEntry>(std::move(entry)));
    m_entries = std::move(entries);
    m_fileName = path;
    m_modified = false;
    return file.warnings;
}

void TLocalizationList::save(const QString &path)
{
    QList<TLocalizationEntry> entries;
    entries.reserve(m_entries.size());
    for (const TLocalizationEntryRef &entry : std::as_const(m_entries))
        entries.append(*entry);
    saveLocalizationFile(path, entries);
    m_fileName = path;
    m_modified = false;
}

int TLocalizationList::indexOf(const TLocalizationEntry *entry) const
{
    for (int i = 0; i < count(); ++i) {
        if (m_entries.at(i).get() == entry)
            return i;
    }
    return -1;
}

void TLocalizationList::insert(int index, TLocalizationEntryRef entry)
{
    m_entries.insert(std::clamp(index, 0, count()), std::move(entry));
    m_modified = true;
}

void TLocalizationList::remove(int index)
{
    m_entries.removeAt(index);
    m_modified = true;
}

void TLocalizationList::setEntry(int index, qint32 number, const QString &text)
{
    TLocalizationEntry &entry = *m_entries.at(index);
    entry.Number = number;
    if (entry.Text != text)
        entry.Text = text;
    m_modified = true;
}

void TLocalizationList::sortByNumber()
{
    std::stable_sort(m_entries.begin(), m_entries.end(),
                     [](const TLocalizationEntryRef &a, const TLocalizationEntryRef &b) { return a->Number < b->Number; });
    m_modified = true;
}

void TLocalizationList::assign(QList<TLocalizationEntryRef> entries)
{
    m_entries = std::move(entries);
}

int TLocalizationList::findNumber(qint32 number) const
{
    for (int i = 0; i < count(); ++i) {
        if (m_entries.at(i)->Number == number)
            return i;
    }
    return -1;
}

QList<TLocalizationEntryRef> TLocalizationList::searchText(const QString &text) const
{
    QList<TLocalizationEntryRef> found;
    for (const TLocalizationEntryRef &entry : m_entries) {
        if (entry->Text.contains(text, Qt::CaseInsensitive))
            found.append(entry);
    }
    return found;
}

namespace {

// What one filter pass compares against; the number test is skipped at once
// for text that no decimal number can contain.
struct TNeedle
{
    explicit TNeedle(const QString &text)
        : Text(text)
    {
        Numeric =
            !text.isEmpty() && text.size() <= 11 && std::all_of(text.begin(), text.end(), [](QChar c) { return c.isDigit() || c == u'-'; });
    }

    bool matches(const TLocalizationEntry &entry) const
    {
        if (Numeric) {
            char digits[16];
            const auto end = std::to_chars(digits, digits + sizeof digits, entry.Number).ptr;
            if (QLatin1String(digits, int(end - digits)).contains(Text))
                return true;
        }
        return entry.Text.contains(Text, Qt::CaseInsensitive);
    }

    QString Text;
    bool Numeric = false;
};

} // namespace

const QList<int> &TLocalizationFilter::apply(const TLocalizationList &list, const QString &text)
{
    if (m_valid && text == m_text)
        return m_rows;
    const TNeedle needle(text);
    QList<int> rows;
    if (m_valid && text.contains(m_text, Qt::CaseInsensitive)) {
        // Whatever contains the longer text contains the shorter one too.
        for (int row : std::as_const(m_rows)) {
            if (needle.matches(*list.at(row)))
                rows.append(row);
        }
    } else {
        rows.reserve(list.count());
        for (int row = 0; row < list.count(); ++row) {
            if (text.isEmpty() || needle.matches(*list.at(row)))
                rows.append(row);
        }
    }
    m_rows = std::move(rows);
    m_text = text;
    m_valid = true;
    return m_rows;
}

void TLocalizationFilter::invalidate()
{
    m_valid = false;
    m_rows.clear();
    m_text.clear();
}
