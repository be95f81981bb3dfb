// The list of differing entries of one kind, filtered by change and ID range.
#pragma once

#include <QAbstractTableModel>
#include <QList>
#include <QString>
#include <functional>

enum class TCompareChange { Changed, Added, Removed };

struct TCompareRow
{
    int Id = 0;
    TCompareChange Change = TCompareChange::Changed;
    QString Note; // what else the row says ("map cells and statics")
};

// Rows of the current kind in ID order; only those passing the filter are
// shown. Column 0 the ID, 1 the change, 2 the note.
class TCompareEntriesModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit TCompareEntriesModel(QObject *parent = nullptr);

    // `idText` writes an ID as the kind numbers it (hexadecimal by default).
    void SetRows(QList<TCompareRow> rows, std::function<QString(int)> idText = {});
    // `changes`: a bit per TCompareChange; the range includes both ends.
    void SetFilter(unsigned changes, int from, int to);
    const TCompareRow &Row(int shown) const { return m_rows.at(m_shown.at(shown)); }
    int ShownCount() const { return int(m_shown.size()); }
    int TotalCount() const { return int(m_rows.size()); }
    // The shown row of `id`, or -1.
    int ShownRowOf(int id) const;

    static unsigned Bit(TCompareChange change) { return 1u << unsigned(change); }
    static QString ChangeText(TCompareChange change);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    void refilter();

    QList<TCompareRow> m_rows;
    QList<int> m_shown;
    std::function<QString(int)> m_idText;
    unsigned m_changes = 7;
    int m_from = 0;
    int m_to = 0x7FFFFFFF;
};
