// Node store and model of the "Mul Files" tree.
#include "UMulFilesModel.h"

TMulNode *TMulNode::AddChild(QString caption)
{
    // AddChild appends, so Row equals the new index. This node owns the child, and the returned
    // pointer stays valid while the child remains in Children. The model is not notified; AddNode
    // wraps this for nodes a view can see.
    auto node = std::make_unique<TMulNode>();
    node->Info.Caption = std::move(caption);
    node->Parent = this;
    node->Row = int(Children.size());
    Children.push_back(std::move(node));
    return Children.back().get();
}

TMulFilesModel::TMulFilesModel(QObject *parent)
    : QAbstractItemModel(parent)
    , m_root(std::make_unique<TMulNode>())
{
}

TMulFilesModel::~TMulFilesModel() = default;

TMulNode *TMulFilesModel::AddNode(TMulNode *parent, const QString &caption)
{
    // The row is taken before the append so beginInsertRows announces exactly where AddChild will
    // put the node. For example, a parent with 3 children announces row 3.
    const int row = int(parent->Children.size());
    beginInsertRows(IndexOf(parent), row, row);
    TMulNode *node = parent->AddChild(caption);
    endInsertRows();
    return node;
}

// Works in two batches: every old child is removed at once, and clear() destroys their subtrees,
// then the whole new list is inserted at once.
void TMulFilesModel::ReplaceChildren(TMulNode *parent, TMulNodeList children)
{
    const QModelIndex parentIndex = IndexOf(parent);
    // A childless parent would give the range 0..-1, so the removal is skipped.
    if (!parent->Children.empty()) {
        beginRemoveRows(parentIndex, 0, int(parent->Children.size()) - 1);
        parent->Children.clear();
        endRemoveRows();
    }
    if (children.empty())
        return;
    beginInsertRows(parentIndex, 0, int(children.size()) - 1);
    parent->Children = std::move(children);
    // Nodes built off the model may carry any Parent and Row. They are rewritten here because
    // IndexOf and parent() read exactly these fields.
    for (size_t i = 0; i < parent->Children.size(); ++i) {
        parent->Children[i]->Parent = parent;
        parent->Children[i]->Row = int(i);
    }
    endInsertRows();
}

void TMulFilesModel::SetCaption(TMulNode *node, const QString &caption)
{
    node->Info.Caption = caption;
    const QModelIndex index = IndexOf(node);
    // Only DisplayRole is announced, since data() answers no other role.
    emit dataChanged(index, index, {Qt::DisplayRole});
}

// The search is depth-first and pre-order: a child is tested before its own subtree, and an
// earlier sibling's whole subtree before a later sibling. A null top yields null.
TMulNode *TMulFilesModel::Find(TMulNode *top, const std::function<bool(const TMulNode &)> &match) const
{
    if (!top)
        return nullptr;
    for (const auto &child : top->Children) {
        if (match(*child))
            return child.get();
        if (TMulNode *found = Find(child.get(), match))
            return found;
    }
    return nullptr;
}

TMulNode *TMulFilesModel::NodeOf(const QModelIndex &index) const
{
    return index.isValid() ? static_cast<TMulNode *>(index.internalPointer()) : nullptr;
}

QModelIndex TMulFilesModel::IndexOf(const TMulNode *node) const
{
    // Null and the root both map to the invalid index, which Qt reads as the top level. Any other
    // node's index depends on its Row being current.
    if (!node || node == m_root.get())
        return {};
    return createIndex(node->Row, 0, const_cast<TMulNode *>(node));
}

QModelIndex TMulFilesModel::index(int row, int column, const QModelIndex &parent) const
{
    const TMulNode *parentNode = parent.isValid() ? NodeOf(parent) : m_root.get();
    if (column != 0 || row < 0 || row >= int(parentNode->Children.size()))
        return {};
    // Each index carries its node as the internal pointer, so NodeOf and parent() need no search.
    return createIndex(row, 0, parentNode->Children[size_t(row)].get());
}

QModelIndex TMulFilesModel::parent(const QModelIndex &child) const
{
    const TMulNode *node = NodeOf(child);
    return node ? IndexOf(node->Parent) : QModelIndex();
}

int TMulFilesModel::rowCount(const QModelIndex &parent) const
{
    // Only column 0 has children, as the one-column tree expects.
    if (parent.column() > 0)
        return 0;
    const TMulNode *node = parent.isValid() ? NodeOf(parent) : m_root.get();
    return int(node->Children.size());
}

int TMulFilesModel::columnCount(const QModelIndex &) const
{
    return 1;
}

QVariant TMulFilesModel::data(const QModelIndex &index, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    const TMulNode *node = NodeOf(index);
    return node ? QVariant(node->Info.Caption) : QVariant();
}

Qt::ItemFlags TMulFilesModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    // Every valid node can be dragged; what a drag carries is decided by the tree view's
    // startDrag.
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled;
}
