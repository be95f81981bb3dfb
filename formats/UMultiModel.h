// Table models of the multis: the list of used entries and the components of one.
#pragma once

#include "UMulti.h"

#include <QAbstractTableModel>
#include <vector>

// ID, component count and size in cells of every used multi.
class TMultiListModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Column { IdColumn, ComponentsColumn, SizeColumn, ColumnCount };

    explicit TMultiListModel(QObject *parent = nullptr);

    // Takes the list as TMultiProvider::Summaries gives it.
    void SetSummaries(std::vector<TMultiSummary> summaries);
    // Replaces one entry's row (adding or removing it as it became used or unused).
    void UpdateEntry(const TMultiSummary &summary, bool used);
    const std::vector<TMultiSummary> &Summaries() const { return m_rows; }
    // The row of an ID, -1 when it is not listed.
    int RowOf(int id) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    std::vector<TMultiSummary> m_rows;
};

// The components of one multi, editable: tile, x, y, z, flags and extra (the
// extra column only for 16-byte records). Edits change the model's copy;
// the caller stores it.
class TMultiComponentModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Column { TileColumn, XColumn, YColumn, ZColumn, FlagsColumn, ExtraColumn, ColumnCount };

    explicit TMultiComponentModel(QObject *parent = nullptr);

    void SetComponents(std::vector<TMultiComponent> components, int recordSize);
    const std::vector<TMultiComponent> &Components() const { return m_components; }
    int RecordSize() const { return m_recordSize; }

    // Edits that keep the model and its views in step.
    void InsertComponent(int row, const TMultiComponent &component);
    void RemoveComponents(std::vector<int> rows);
    void SetComponent(int row, const TMultiComponent &component);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    std::vector<TMultiComponent> m_components;
    int m_recordSize = 12;
};
