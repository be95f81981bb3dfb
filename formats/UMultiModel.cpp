// The multi list and component table models.
#include "UMultiModel.h"

#include <algorithm>

TMultiListModel::TMultiListModel(QObject *parent)
    : QAbstractTableModel(parent)
{
}

// The list is replaced whole inside a model reset. RowOf and UpdateEntry search it by binary
// search, so the summaries must arrive in ascending ID order.
void TMultiListModel::SetSummaries(std::vector<TMultiSummary> summaries)
{
    beginResetModel();
    m_rows = std::move(summaries);
    endResetModel();
}

int TMultiListModel::RowOf(int id) const
{
    // lower_bound finds the first row whose ID is not below id. For example, with rows of IDs 2, 5
    // and 9, id 5 gives row 1, while id 6 stops at the row of 9, whose ID differs, so the result
    // is -1.
    const auto it = std::lower_bound(m_rows.begin(), m_rows.end(), id, [](const TMultiSummary &s, int v) { return s.ID < v; });
    return it != m_rows.end() && it->ID == id ? int(it - m_rows.begin()) : -1;
}

void TMultiListModel::UpdateEntry(const TMultiSummary &summary, bool used)
{
    // One search gives both the row of an existing entry and the insertion point that keeps the
    // IDs ascending. For example, with rows 2, 5 and 9, a newly used 6 is inserted at row 2.
    const auto it = std::lower_bound(m_rows.begin(), m_rows.end(), summary.ID, [](const TMultiSummary &s, int v) { return s.ID < v; });
    const int row = int(it - m_rows.begin());
    const bool present = it != m_rows.end() && it->ID == summary.ID;
    // There are four cases. A listed and used entry is overwritten in place. A listed but unused
    // entry is removed. An unlisted but used entry is inserted. An unlisted and unused entry
    // changes nothing.
    if (present && used) {
        *it = summary;
        emit dataChanged(index(row, 0), index(row, ColumnCount - 1));
    } else if (present) {
        // The begin/end pairs bracket the vector change so that attached views and proxies shift
        // their rows in step with it.
        beginRemoveRows({}, row, row);
        m_rows.erase(it);
        endRemoveRows();
    } else if (used) {
        beginInsertRows({}, row, row);
        m_rows.insert(it, summary);
        endInsertRows();
    }
}

int TMultiListModel::rowCount(const QModelIndex &parent) const
{
    // The table is flat: no cell has child rows.
    return parent.isValid() ? 0 : int(m_rows.size());
}

int TMultiListModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant TMultiListModel::data(const QModelIndex &index, int role) const
{
    // Stale indices past the end give an empty value instead of reading outside the vector.
    if (!index.isValid() || index.row() >= int(m_rows.size()))
        return {};
    const TMultiSummary &s = m_rows[std::size_t(index.row())];
    // A tooltip is given only when the summary carries a warning. Otherwise the role falls through
    // to the empty result below.
    if (role == Qt::ToolTipRole && !s.Warning.isEmpty())
        return s.Warning;
    // This role gives the raw ID, unlike the formatted text in the ID column.
    if (role == Qt::UserRole)
        return s.ID;
    if (role != Qt::DisplayRole)
        return {};
    switch (index.column()) {
    case IdColumn:
        // The hexadecimal is padded to at least four digits. For example, ID 65 shows as "0x0041
        // (65)".
        return QStringLiteral("0x%1 (%2)").arg(s.ID, 4, 16, QLatin1Char('0')).arg(s.ID);
    case ComponentsColumn:
        return s.Components;
    case SizeColumn:
        // This is the bounds in cells, for example "3 x 5".
        return QStringLiteral("%1 x %2").arg(s.Bounds.Width()).arg(s.Bounds.Height());
    default:
        return {};
    }
}

QVariant TMultiListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Rows have no header text; only horizontal display headers are named.
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
    case IdColumn:
        return QStringLiteral("ID");
    case ComponentsColumn:
        return QStringLiteral("Components");
    case SizeColumn:
        return QStringLiteral("Size");
    default:
        return {};
    }
}

// ---- TMultiComponentModel

TMultiComponentModel::TMultiComponentModel(QObject *parent)
    : QAbstractTableModel(parent)
{
}

// The record size is set inside the same reset as the components, so views query columnCount
// again. A size of 16 shows the Extra column.
void TMultiComponentModel::SetComponents(std::vector<TMultiComponent> components, int recordSize)
{
    beginResetModel();
    m_components = std::move(components);
    m_recordSize = recordSize;
    endResetModel();
}

void TMultiComponentModel::InsertComponent(int row, const TMultiComponent &component)
{
    // An out-of-range row is clamped rather than rejected. With three components, row 7 appends at
    // row 3, and -2 inserts at row 0.
    row = std::clamp(row, 0, int(m_components.size()));
    beginInsertRows({}, row, row);
    m_components.insert(m_components.begin() + row, component);
    endInsertRows();
}

void TMultiComponentModel::RemoveComponents(std::vector<int> rows)
{
    // Sorting and dropping duplicates keeps a row from being erased twice.
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    // Removing from the highest row down means each erase leaves the indices still to come
    // unchanged. For example, {1, 3} removes 3, then 1.
    for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
        // Rows outside the list are skipped without error.
        if (*it < 0 || *it >= int(m_components.size()))
            continue;
        beginRemoveRows({}, *it, *it);
        m_components.erase(m_components.begin() + *it);
        endRemoveRows();
    }
}

void TMultiComponentModel::SetComponent(int row, const TMultiComponent &component)
{
    // Out-of-range rows are ignored, and no signal is emitted.
    if (row < 0 || row >= int(m_components.size()))
        return;
    m_components[std::size_t(row)] = component;
    emit dataChanged(index(row, 0), index(row, ColumnCount - 1));
}

int TMultiComponentModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_components.size());
}

int TMultiComponentModel::columnCount(const QModelIndex &parent) const
{
    // Extra is the last column, so dropping the last column hides it for any record size other
    // than 16.
    return parent.isValid() ? 0 : (m_recordSize == 16 ? ColumnCount : ColumnCount - 1);
}

QVariant TMultiComponentModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= int(m_components.size()))
        return {};
    const TMultiComponent &c = m_components[std::size_t(index.row())];
    // The Flags column also shows the visible bit as a check box.
    if (role == Qt::CheckStateRole && index.column() == FlagsColumn)
        return c.Visible() ? Qt::Checked : Qt::Unchecked;
    if (role != Qt::DisplayRole && role != Qt::EditRole)
        return {};
    switch (index.column()) {
    case TileColumn:
        // Editors get the tile as a plain integer. The display shows it as padded hexadecimal, for
        // example 0x0041.
        return role == Qt::EditRole ? QVariant(int(c.Tile)) : QVariant(QStringLiteral("0x%1").arg(c.Tile, 4, 16, QLatin1Char('0')));
    case XColumn:
        return int(c.X);
    case YColumn:
        return int(c.Y);
    case ZColumn:
        return int(c.Z);
    case FlagsColumn:
        // Widening to qint64 shows the full unsigned 32-bit range without wrapping to negative.
        return qint64(c.Flags);
    case ExtraColumn:
        return qint64(c.Extra);
    default:
        return {};
    }
}

bool TMultiComponentModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || index.row() >= int(m_components.size()))
        return false;
    // The edit works on a copy, and SetComponent commits it only after every check passes. A
    // rejected edit therefore leaves the row and its views untouched.
    TMultiComponent c = m_components[std::size_t(index.row())];
    if (role == Qt::CheckStateRole && index.column() == FlagsColumn) {
        // Only VisibleFlag is toggled; all other flag bits are kept.
        const bool on = value.toInt() == Qt::Checked;
        c.Flags = on ? (c.Flags | TMultiComponent::VisibleFlag) : (c.Flags & ~TMultiComponent::VisibleFlag);
    } else if (role == Qt::EditRole) {
        bool ok = false;
        qint64 v = 0;
        // Typed text is trimmed, and a leading 0x in either case selects hexadecimal. For example,
        // " 0x1F " gives 31. Non-text values are converted directly.
        if (value.typeId() == QMetaType::QString) {
            const QString text = value.toString().trimmed();
            v = text.startsWith(QLatin1String("0x"), Qt::CaseInsensitive) ? text.mid(2).toLongLong(&ok, 16) : text.toLongLong(&ok, 10);
        } else {
            v = value.toLongLong(&ok);
        }
        if (!ok)
            return false;
        // Each column accepts only what its field can hold. Out-of-range input is refused rather
        // than truncated, so a tile of 70000 returns false.
        auto fits = [v](qint64 lo, qint64 hi) { return v >= lo && v <= hi; };
        switch (index.column()) {
        case TileColumn:
            if (!fits(0, 0xFFFF))
                return false;
            c.Tile = quint16(v);
            break;
        case XColumn:
        case YColumn:
        case ZColumn:
            if (!fits(-32768, 32767))
                return false;
            (index.column() == XColumn ? c.X : index.column() == YColumn ? c.Y : c.Z) = qint16(v);
            break;
        case FlagsColumn:
            if (!fits(0, 0xFFFFFFFFLL))
                return false;
            c.Flags = quint32(v);
            break;
        case ExtraColumn:
            if (!fits(0, 0xFFFFFFFFLL))
                return false;
            c.Extra = quint32(v);
            break;
        default:
            return false;
        }
    } else {
        return false;
    }
    // Storing through SetComponent emits dataChanged for the whole row.
    SetComponent(index.row(), c);
    return true;
}

Qt::ItemFlags TMultiComponentModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    // Every valid cell is editable, the Extra column included.
    Qt::ItemFlags f = Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsEditable;
    if (index.column() == FlagsColumn)
        f |= Qt::ItemIsUserCheckable;
    return f;
}

QVariant TMultiComponentModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Vertical)
        return section + 1;
    static const char *const names[] = {"Tile", "X", "Y", "Z", "Flags", "Extra"};
    // The names follow the Column enum order. A section outside it gives an empty value.
    return section >= 0 && section < ColumnCount ? QVariant(QString::fromLatin1(names[section])) : QVariant();
}
