// The localization editor's entry list: loading, saving, editing, sorting, finding and filtering.
#include "ULocalizationList.h"

#include <algorithm>
#include <charconv>
#include <numeric>

QStringList TLocalizationList::load(const QString &path)
{
    TLocalizationFile file = loadLocalizationFile(path);
    // The entries stay in the list they were read into, kept alive by every
    // reference to one of them: one allocation for the whole file instead of
    // one per entry. An entry removed later is freed with the others.
    const auto read = std::make_shared<QList<TLocalizationEntry>>(std::move(file.entries));
    TLocalizationEntry *const first = read->data();
    QList<TLocalizationEntryRef> entries;
    entries.reserve(read->size());
    for (qsizetype i = 0; i < read->size(); ++i)
        entries.append(TLocalizationEntryRef(read, first + i));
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

void TLocalizationList::setEntry(int index, const TLocalizationEntry &entry)
{
    *m_entries.at(index) = entry;
    m_modified = true;
}

void TLocalizationList::setEntry(int index, qint32 number, const QString &text)
{
    TLocalizationEntry &entry = *m_entries.at(index);
    entry.Number = number;
    entry.setText(text);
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
        if (entry->text().contains(text, Qt::CaseInsensitive))
            found.append(entry);
    }
    return found;
}

namespace {

constexpr QChar NumberEnd = u'\u0001';
constexpr QChar TextEnd = u'\u0000';

} // namespace

namespace {

// Appends `text` case-folded as QString::toCaseFolded does, without a
// string of its own per entry: building the searched string for a hundred
// thousand entries is then a single pass.
void appendFolded(QString &out, const TLocalizationEntry &entry)
{
    const qsizetype at = out.size();
    entry.appendText(out);
    QChar *c = out.data() + at;
    QChar *const end = out.data() + out.size();
    for (; c != end; ++c) {
        const char16_t u = c->unicode();
        if (u < 0x80) {
            if (u >= u'A' && u <= u'Z')
                *c = QChar(char16_t(u + 32));
        } else if (c->isHighSurrogate() && c + 1 != end && c[1].isLowSurrogate()) {
            // Folding keeps a supplementary character in its plane, so two units stay two.
            const char32_t folded = QChar::toCaseFolded(QChar::surrogateToUcs4(c[0], c[1]));
            c[0] = QChar(QChar::highSurrogate(folded));
            c[1] = QChar(QChar::lowSurrogate(folded));
            ++c;
        } else {
            *c = QChar(char16_t(QChar::toCaseFolded(char32_t(u))));
        }
    }
}

void appendNumber(QString &out, qint32 number)
{
    char digits[16];
    const char *end = std::to_chars(digits, digits + sizeof digits, number).ptr;
    for (const char *d = digits; d != end; ++d)
        out.append(QChar(char16_t(*d)));
}

} // namespace

void TLocalizationFilter::prepare(const TLocalizationList &list)
{
    if (m_indexed)
        return;
    qsizetype size = 0;
    for (const TLocalizationEntryRef &entry : list.entries())
        size += entry->maxTextLength() + 13;
    m_haystack.clear();
    m_haystack.reserve(size);
    m_starts.clear();
    m_starts.reserve(list.count() + 1);
    for (const TLocalizationEntryRef &entry : list.entries()) {
        m_starts.append(m_haystack.size());
        appendNumber(m_haystack, entry->Number);
        m_haystack.append(NumberEnd);
        appendFolded(m_haystack, *entry);
        m_haystack.append(TextEnd);
    }
    m_starts.append(m_haystack.size());
    m_indexed = true;
}

const QList<int> &TLocalizationFilter::apply(const TLocalizationList &list, const QString &text)
{
    if (m_valid && text == m_text)
        return m_rows;
    QList<int> rows;
    if (text.isEmpty()) {
        rows.resize(list.count());
        std::iota(rows.begin(), rows.end(), 0);
    } else if (text.contains(NumberEnd) || text.contains(TextEnd)) {
        // Could match across the separators of the searched string.
        for (int row = 0; row < list.count(); ++row) {
            const TLocalizationEntry &entry = *list.at(row);
            if (QString::number(entry.Number).contains(text) || entry.text().contains(text, Qt::CaseInsensitive))
                rows.append(row);
        }
    } else {
        prepare(list);
        const QString needle = text.toCaseFolded();
        const QStringView haystack(m_haystack);
        if (m_valid && text.contains(m_text, Qt::CaseInsensitive)) {
            // Whatever contains the longer text contains the shorter one too.
            for (int row : std::as_const(m_rows)) {
                if (haystack.sliced(m_starts.at(row), m_starts.at(row + 1) - m_starts.at(row)).contains(needle))
                    rows.append(row);
            }
        } else {
            // One search through everything; after a hit the rest of that
            // entry is skipped.
            for (qsizetype from = 0;;) {
                const qsizetype hit = haystack.indexOf(needle, from);
                if (hit < 0)
                    break;
                const int row = int(std::upper_bound(m_starts.cbegin(), m_starts.cend(), hit) - m_starts.cbegin()) - 1;
                rows.append(row);
                from = m_starts.at(row + 1);
            }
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
    m_indexed = false;
    m_haystack.clear();
    m_starts.clear();
}
