// The selection interface: what a drop target takes from a drag source.
#pragma once

#include "UGenericIndex.h"
#include "UMulBlock.h"

// Type codes of GetSelectedType.
enum TSelectedType : int { stNone = 0, stArt = 1, stGump = 2, stTexture = 3, stTileData = 4 };

// ID, index entry and entry of a selection. Index and Block are new objects
// that belong to the receiver; a receiver that keeps Block clears its events.
struct TSelectedItem
{
    int ID = -1;
    TGenericIndex *Index = nullptr;
    TMulBlock *Block = nullptr;

    // Frees what the item still holds (a Block is released through its
    // OnFinished when bound, else deleted).
    void Release()
    {
        delete Index;
        Index = nullptr;
        ReleaseBlock(Block);
        Block = nullptr;
    }
};

// Implemented by every list that other windows take entries from.
class ITileFactory
{
public:
    virtual ~ITileFactory() = default;
    virtual int GetSelectedType() const = 0;
    virtual int GetSelectedBlock() const = 0;
    virtual void GetSelectedItem(TSelectedItem &item) = 0;
};
