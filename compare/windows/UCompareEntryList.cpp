// The list of differing entries of one kind, filtered by change and ID range.
#include "UCompareEntryList.h"

#include <QColor>
#include <algorithm>

// Keeps every differing row of one kind sorted by ID, plus a list of indexes into those rows for
// the ones that pass the change bits and the inclusive ID range. SetRows and SetFilter both
// rebuild that index list inside a model reset, so attached views refetch everything. Since the
// shown indexes follow the sorted order, ShownRowOf can binary-search them by ID. The table gives
// the ID, change word and note, colours the change column, and hands out the raw ID under
// UserRole.
TCompareEntriesModel::TCompareEntriesModel(QObject *parent)
    : QAbstractTableModel(parent)
{
}

QString TCompareEntriesModel::ChangeText(TCompareChange change)
{
    switch (change) {
    case TCompareChange::Changed:
        return QStringLiteral("changed");
    case TCompareChange::Added:
        return QStringLiteral("added");
    case TCompareChange::Removed:
        return QStringLiteral("removed");
    }
    return {};
}

void TCompareEntriesModel::SetRows(QList<TCompareRow> rows, std::function<QString(int)> idText)
{
    beginResetModel();
    m_rows = std::move(rows);
    // The stable sort keeps rows with equal IDs in their given order, and ShownRowOf depends on
    // this ID order.
    std::stable_sort(m_rows.begin(), m_rows.end(), [](const TCompareRow &a, const TCompareRow &b) { return a.Id < b.Id; });
    m_idText = std::move(idText);
    // Refiltering between the reset calls means a view never sees m_shown out of step with m_rows.
    refilter();
    endResetModel();
}

void TCompareEntriesModel::SetFilter(unsigned changes, int from, int to)
{
    beginResetModel();
    m_changes = changes;
    m_from = from;
    m_to = to;
    refilter();
    endResetModel();
}

void TCompareEntriesModel::refilter()
{
    m_shown.clear();
    for (int i = 0; i < m_rows.size(); ++i) {
        const TCompareRow &r = m_rows.at(i);
        // Bit turns the change into a mask bit, so Added is 1u<<1 = 2 and the default mask 7 lets
        // every change through; IDs equal to m_from or m_to are inside.
        if ((m_changes & Bit(r.Change)) && r.Id >= m_from && r.Id <= m_to)
            m_shown.append(i);
    }
}

int TCompareEntriesModel::ShownRowOf(int id) const
{
    // Compares the ID of the row each shown index points at, finding the first shown row whose ID
    // is not below `id`; with duplicate IDs that is the first of them.
    const auto it = std::lower_bound(m_shown.begin(), m_shown.end(), id, [this](int at, int value) { return m_rows.at(at).Id < value; });
    // The result is a position in m_shown, which is the view row, not an index into m_rows.
    return it != m_shown.end() && m_rows.at(*it).Id == id ? int(it - m_shown.begin()) : -1;
}

int TCompareEntriesModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_shown.size());
}

int TCompareEntriesModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : 3;
}

QVariant TCompareEntriesModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_shown.size())
        return {};
    const TCompareRow &r = Row(index.row());
    if (role == Qt::DisplayRole) {
        switch (index.column()) {
        case 0:
            // Without idText, ID 26 gives "0x001a", toUpper makes "0X001A", and the replace
            // restores the lowercase prefix: "0x001A".
            return m_idText ? m_idText(r.Id)
                            : QStringLiteral("0x%1").arg(r.Id, 4, 16, QLatin1Char('0')).toUpper().replace(0, 2, QStringLiteral("0x"));
        case 1:
            return ChangeText(r.Change);
        case 2:
            return r.Note;
        }
    } else if (role == Qt::ForegroundRole && index.column() == 1) {
        switch (r.Change) {
        case TCompareChange::Changed:
            return QColor(160, 100, 0);
        case TCompareChange::Added:
            return QColor(0, 120, 0);
        case TCompareChange::Removed:
            return QColor(180, 0, 0);
        }
    } else if (role == Qt::UserRole) {
        return r.Id;
    }
    return {};
}

QVariant TCompareEntriesModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
    case 0:
        return QStringLiteral("ID");
    case 1:
        return QStringLiteral("Change");
    case 2:
        return QStringLiteral("Details");
    }
    return {};
}
