// The gump browser's list: gump IDs as four hexadecimal digits, a drag source.
#pragma once

#include "UBrowserFind.h"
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
    // The list with free slots: shown as "(unused)" and greyed.
    void SetIds(QList<int> ids, QSet<int> free);
    const QList<int> &Ids() const { return m_ids; }
    bool IsFree(int id) const { return m_free.contains(id); }
    bool ShowsFree() const { return !m_free.isEmpty(); }
    // Marks a listed ID as a free slot or as used again.
    void SetFree(int id, bool free);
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
    QSet<int> m_free;
};

// Answers type 2 while an item is selected (the current item when several are).
class TGumpList : public QTreeView, public ITileFactory, public IFindView
{
    Q_OBJECT
public:
    explicit TGumpList(QWidget *parent = nullptr);

    TGumpListModel *Model() const { return m_model; }
    // The selected item's ID (the current one among several), or -1.
    int SelectedId() const;
    QList<int> SelectedIds() const;
    void SelectId(int id);

    const QList<int> &Ids() const override { return m_model->Ids(); }
    void SetListedIds(const QList<int> &ids, const QSet<int> &free) override;
    bool IsFree(int id) const override { return m_model->IsFree(id); }
    int CurrentId() const override { return SelectedId(); }
    int CurrentPosition() const override;
    void SetCurrentPosition(int position) override;
    bool LocateID(int id) override;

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
