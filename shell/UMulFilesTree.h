// The "Mul Files" tree view: a drag source offering its selection to drop targets.
#pragma once

#include "USelectedItem.h"

#include <QTreeView>

class TMulFilesModel;
class TMulNode;

// Single selection; the selection interface answers for the selected node.
// Entry nodes whose file set is not loaded (a later reload failed) count as
// nothing usable: they never reach an absent provider.
class TMulFilesTree : public QTreeView, public ITileFactory
{
    Q_OBJECT
public:
    explicit TMulFilesTree(QWidget *parent = nullptr);

    TMulFilesModel *Model() const { return m_model; }
    TMulNode *FirstSelectedNode() const;
    void SelectNode(TMulNode *node);
    // True when the provider of the node's file set exists.
    static bool IsLive(const TMulNode *node);

    int GetSelectedType() const override;
    int GetSelectedBlock() const override;
    void GetSelectedItem(TSelectedItem &item) override;

signals:
    // Enter on an entry node; on other nodes Enter expands or collapses, as a double-click does.
    void EntryActivated();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void startDrag(Qt::DropActions supportedActions) override;

private:
    TMulFilesModel *m_model;
};
