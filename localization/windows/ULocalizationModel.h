// The table model that shows a localization entry list, narrowed by an optional filter text.
#pragma once

#include "ULocalizationList.h"

#include <QAbstractTableModel>
#include <functional>

class QTimer;

// Shows the entries of a list it does not own, in list order, as the
// columns "Entry#" and "Text". Rows are the entries that pass the filter;
// entries added while a filter is set stay shown until the filter changes,
// so that what the user just added does not vanish. Every change to the
// list goes through this model so that the view and the list agree.
class TLocalizationModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum TColumn { ColNumber = 0, ColText = 1 };

    explicit TLocalizationModel(TLocalizationList *list, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    TLocalizationList *List() const { return m_list; }
    // The list position shown in `row`, or -1.
    int ListIndex(int row) const;
    // The row showing list position `index`, or -1 while the filter hides it.
    int RowOf(int index) const;
    const TLocalizationEntryRef &EntryAt(int row) const { return m_list->at(ListIndex(row)); }

    QString FilterText() const { return m_filterText; }
    void SetFilterText(const QString &text);

    // Runs `change`, which replaces the list's entries as a whole (loading,
    // search results), inside a reset of the model.
    void Reload(const std::function<void()> &change = {});
    // Inserts at list position `index`; returns the new row.
    int InsertEntry(int index, TLocalizationEntryRef entry);
    // Removes the entry at list position `index`, shown or not.
    void RemoveEntry(int index);
    void RemoveRow(int row) { RemoveEntry(ListIndex(row)); }
    void SetEntry(int row, qint32 number, const QString &text);
    void SortByNumber();
    // Tells the view that the entry at list position `index` changed elsewhere.
    void EntryChanged(int index);

private:
    void refilter();
    void listChanged();

    TLocalizationList *m_list;
    TLocalizationFilter m_filter;
    QString m_filterText;
    // List positions of the rows while a filter is set; unused without one.
    QList<int> m_rows;
    bool m_filtered = false;
    QTimer *m_prepareTimer;
};
