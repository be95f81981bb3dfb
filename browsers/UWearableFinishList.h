// The wizard's finish list: the finished pieces as a drag source.
#pragma once

#include "USelectedItem.h"

#include <QListWidget>

class TWearablePieces;

// Every line is one piece; a drop target receives new copies of the
// selected piece each time, so one piece can go to several targets.
class TWearableFinishList : public QListWidget, public ITileFactory
{
    Q_OBJECT
public:
    TWearableFinishList(const TWearablePieces &pieces, QWidget *parent = nullptr);

    // Lists the pieces' finish lines (after TWearablePieces::Build).
    void Refill();

    int GetSelectedType() const override;
    int GetSelectedBlock() const override;
    void GetSelectedItem(TSelectedItem &item) override;

protected:
    void startDrag(Qt::DropActions supportedActions) override;

private:
    int selectedLine() const;

    const TWearablePieces &m_pieces;
};
