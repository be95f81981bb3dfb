// The art browser's grid: art cells, drag start and the selection interface.
#pragma once

#include "USelectedItem.h"
#include "UTileGrid.h"

class TArtProvider;

// Answers type 1 while its current cell shows an ID. Reads the art provider
// of the manager each time; with none loaded it shows nothing usable.
class TArtGrid : public TTileGrid, public ITileFactory
{
    Q_OBJECT
public:
    static constexpr int Cell = 44;
    explicit TArtGrid(QWidget *parent = nullptr);

    int GetSelectedType() const override;
    int GetSelectedBlock() const override;
    // ID, index entry and block of the current cell (owned by the caller);
    // all empty without a selection or when the entry cannot be read.
    void GetSelectedItem(TSelectedItem &item) override;

    static TArtProvider *Provider();

protected:
    QImage Picture(int id) override;
    void StartDrag() override;
};
