// The localization entry table model: rows, filter and the edits that keep list and view in step.
#include "ULocalizationModel.h"

#include <QTimer>
#include <algorithm>

// The timer is single-shot, so each listChanged call only restarts its countdown, and the filter
// is prepared against the list once, after the last of a burst of edits.
TLocalizationModel::TLocalizationModel(TLocalizationList *list, QObject *parent)
    : QAbstractTableModel(parent)
    , m_list(list)
    , m_prepareTimer(new QTimer(this))
{
    m_prepareTimer->setSingleShot(true);
    connect(m_prepareTimer, &QTimer::timeout, this, [this] { m_filter.prepare(*m_list); });
}

void TLocalizationModel::listChanged()
{
    // Marks what the filter prepared as out of date at once, before the delayed preparation runs
    // again.
    m_filter.invalidate();
    // Preparing the filter takes a few tens of milliseconds on a large
    // list; a pause in editing pays for it instead of every edit.
    m_prepareTimer->start(500);
}

int TLocalizationModel::rowCount(const QModelIndex &parent) const
{
    if (parent.isValid())
        return 0;
    // Without a filter every entry in the list is a row, and rows equal list positions.
    return m_filtered ? int(m_rows.size()) : m_list->count();
}

int TLocalizationModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : 2;
}

QVariant TLocalizationModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole)
        return {};
    // The row was checked against rowCount above, so ListIndex gives a valid list position here.
    const TLocalizationEntry &entry = *EntryAt(index.row());
    if (index.column() == ColNumber)
        return role == Qt::DisplayRole ? QVariant(QString::number(entry.Number)) : QVariant();
    return entry.text();
}

QVariant TLocalizationModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    return section == ColNumber ? QStringLiteral("Entry#") : QStringLiteral("Text");
}

Qt::ItemFlags TLocalizationModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::ItemIsDropEnabled;
    // Items can be dragged but not dropped on; only the root (an invalid index) accepts a drop.
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled;
}

int TLocalizationModel::ListIndex(int row) const
{
    if (row < 0 || row >= rowCount())
        return -1;
    return m_filtered ? m_rows.at(row) : row;
}

int TLocalizationModel::RowOf(int index) const
{
    if (index < 0 || index >= m_list->count())
        return -1;
    if (!m_filtered)
        return index;
    // Relies on m_rows being in ascending list order: with m_rows {2, 5, 9}, index 5 gives row 1,
    // while index 6 lands on 9, which is not equal, so -1.
    const auto it = std::lower_bound(m_rows.cbegin(), m_rows.cend(), index);
    return it != m_rows.cend() && *it == index ? int(it - m_rows.cbegin()) : -1;
}

void TLocalizationModel::SetFilterText(const QString &text)
{
    // The same text again skips the reset, which would otherwise drop the view's selection and
    // scroll position.
    if (text == m_filterText)
        return;
    beginResetModel();
    m_filterText = text;
    refilter();
    endResetModel();
}

void TLocalizationModel::refilter()
{
    // An empty filter text means no filter at all.
    m_filtered = !m_filterText.isEmpty();
    if (m_filtered)
        m_rows = m_filter.apply(*m_list, m_filterText);
    else
        m_rows.clear();
}

void TLocalizationModel::Reload(const std::function<void()> &change)
{
    beginResetModel();
    if (change)
        change();
    // `change` may have replaced every entry, so anything the filter prepared for the old list is
    // discarded before rows are worked out again.
    m_filter.invalidate();
    refilter();
    endResetModel();
    // Once the list is on screen, rather than by the first keystroke.
    m_prepareTimer->start(0);
}

int TLocalizationModel::InsertEntry(int index, TLocalizationEntryRef entry)
{
    // An index below zero goes to the front, and one past the end appends.
    index = std::clamp(index, 0, m_list->count());
    int row = index;
    if (m_filtered) {
        // The new row goes before the first shown entry at or after `index`: with m_rows {2, 5,
        // 9}, inserting at 5 gives row 1.
        const auto at = std::lower_bound(m_rows.begin(), m_rows.end(), index);
        row = int(at - m_rows.begin());
    }
    // The begin call comes before the list changes, as the Qt model protocol requires.
    beginInsertRows({}, row, row);
    m_list->insert(index, std::move(entry));
    listChanged();
    if (m_filtered) {
        // Shifts positions at or after `index` up by one, then shows the new entry without testing
        // it against the filter: {2, 5, 9} with an insert at 5 becomes {2, 6, 10}, then {2, 5, 6,
        // 10}, still ascending.
        for (int &r : m_rows) {
            if (r >= index)
                ++r;
        }
        m_rows.insert(row, index);
    }
    endInsertRows();
    return row;
}

void TLocalizationModel::RemoveEntry(int index)
{
    if (index < 0 || index >= m_list->count())
        return;
    // The row is looked up before removing, because positions change afterwards.
    const int row = RowOf(index);
    // A hidden entry is removed without any row signals, since no row shows it.
    if (row >= 0)
        beginRemoveRows({}, row, row);
    m_list->remove(index);
    listChanged();
    if (m_filtered) {
        if (row >= 0)
            m_rows.removeAt(row);
        // With m_rows {2, 5, 9}, removing 5 drops row 1, leaving {2, 9}, and the shift gives {2,
        // 8}.
        for (int &r : m_rows) {
            if (r > index)
                --r;
        }
    }
    if (row >= 0)
        endRemoveRows();
}

void TLocalizationModel::SetEntry(int row, qint32 number, const QString &text)
{
    const int index = ListIndex(row);
    if (index < 0)
        return;
    m_list->setEntry(index, number, text);
    listChanged();
    // The row stays shown even if the new text no longer matches the filter.
    emit dataChanged(this->index(row, ColNumber), this->index(row, ColText));
}

void TLocalizationModel::SortByNumber()
{
    beginResetModel();
    m_list->sortByNumber();
    listChanged();
    // Sorting moves entries to new positions, so the shown rows are rebuilt inside the reset.
    refilter();
    endResetModel();
}

void TLocalizationModel::EntryChanged(int index)
{
    // Even a hidden entry's change outdates the prepared filter.
    listChanged();
    const int row = RowOf(index);
    if (row >= 0)
        emit dataChanged(this->index(row, ColNumber), this->index(row, ColText));
}
