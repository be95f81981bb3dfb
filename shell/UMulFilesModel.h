// The node store and item model behind the "Mul Files" tree.
#pragma once

#include <QAbstractItemModel>
#include <functional>
#include <memory>
#include <vector>

// The record every node carries: NodeType 0 for category and group nodes,
// else the selection type code of its entry (1 art, 2 gump, 3 texture,
// 4 tile data); ID is the entry number within its file.
struct TNodeInfo
{
    QString Caption;
    quint8 NodeType = 0;
    qint32 ID = 0;
};

class TMulNode
{
public:
    TNodeInfo Info;
    TMulNode *Parent = nullptr;
    int Row = 0;
    std::vector<std::unique_ptr<TMulNode>> Children;

    // Appends a node initialised with NodeType 0; the caller fills its record.
    TMulNode *AddChild(QString caption = {});
};

using TMulNodeList = std::vector<std::unique_ptr<TMulNode>>;

// A one-column model over TMulNode. Entry nodes are built off the model and
// swapped in with one removal and one insertion per parent, so listing
// 140,000 entries costs the view nothing until a group is expanded.
class TMulFilesModel : public QAbstractItemModel
{
    Q_OBJECT
public:
    explicit TMulFilesModel(QObject *parent = nullptr);
    ~TMulFilesModel() override;

    // The invisible root; "Mul Files" is its child.
    TMulNode *Root() const { return m_root.get(); }
    TMulNode *AddNode(TMulNode *parent, const QString &caption);
    // Replaces all children of `parent` (and their subtrees) with `children`.
    void ReplaceChildren(TMulNode *parent, TMulNodeList children);
    void SetCaption(TMulNode *node, const QString &caption);
    // First node of the subtree below `top` (top excluded) the predicate accepts.
    TMulNode *Find(TMulNode *top, const std::function<bool(const TMulNode &)> &match) const;

    TMulNode *NodeOf(const QModelIndex &index) const;
    QModelIndex IndexOf(const TMulNode *node) const;

    QModelIndex index(int row, int column, const QModelIndex &parent = {}) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    std::unique_ptr<TMulNode> m_root;
};
