// The gump browser's list: gump IDs as four hexadecimal digits, a drag source.
#pragma once

#include "USelectedItem.h"

#include <QAbstractListModel>
#include <QTreeView>

// Gump IDs in ascending order, each shown as four upper-case hexadecimal digits.
class TGumpListModel : public QAbstractListModel
{
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;

    void SetIds(QList<int> ids);
    const QList<int> &Ids() const { return m_ids; }
    // Row of `id`, or -1.
    int RowOf(int id) const;
    void RemoveRow(int row);
    // Inserts before the first larger ID (at the end when none is larger).
    int InsertSorted(int id);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    QList<int> m_ids;
};

// Answers type 2 while an item is selected (the current item when several are).
class TGumpList : public QTreeView, public ITileFactory
{
    Q_OBJECT
public:
    explicit TGumpList(QWidget *parent = nullptr);

    TGumpListModel *Model() const { return m_model; }
    // The selected item's ID (the current one among several), or -1.
    int SelectedId() const;
    QList<int> SelectedIds() const;
    void SelectId(int id);

    int GetSelectedType() const override;
    int GetSelectedBlock() const override;
    void GetSelectedItem(TSelectedItem &item) override;

signals:
    // Enter on the selected item.
    void Activated();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void startDrag(Qt::DropActions supportedActions) override;

private:
    TGumpListModel *m_model;
    bool m_pressed = false;
};
