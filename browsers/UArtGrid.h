// The art browser's grid: art cells, drag start and the selection interface.
#pragma once

#include "UTileGrid.h"

class TArtProvider;

// Answers type 1 while its current cell shows an ID. Reads the art provider
// of the manager each time; with none loaded it shows nothing usable.
class TArtGrid : public TTileGrid
{
    Q_OBJECT
public:
    static constexpr int Cell = 44;
    explicit TArtGrid(QWidget *parent = nullptr);

    static TArtProvider *Provider();

protected:
    QImage Picture(int id) override;
    void StartDrag() override;
    TIndexedMulProvider *SelectionProvider() const override;
    TSelectedType SelectionType() const override { return stArt; }
};
