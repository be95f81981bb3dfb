// The base of every entry object read from a client file.
#pragma once

#include "UMulEvent.h"

#include <QtGlobal>

class TStream;

// An entry: its number, the two notification events and the serialisation
// contract. Whoever receives a block from a provider calls OnChanged to
// store it and OnFinished to release it; after OnFinished the block is gone.
class TMulBlock
{
public:
    TMulBlock() = default;
    virtual ~TMulBlock();
    TMulBlock(const TMulBlock &) = delete;
    TMulBlock &operator=(const TMulBlock &) = delete;

    virtual TMulBlock *Clone() const = 0;
    // Bytes Write produces; 0 marks an empty entry.
    virtual int GetSize() const = 0;
    virtual void Write(TStream &stream) const = 0;

    int ID = 0;
    TMulBlockEvent OnChanged;
    TMulBlockEvent OnFinished;

    // Calls the assigned event with this block (the block may be freed by OnFinished).
    void Changed()
    {
        if (OnChanged)
            OnChanged(this);
    }
    void Finished()
    {
        if (OnFinished)
            OnFinished(this);
        // else: the holder owns the block and frees it itself
    }
    // For holders that keep a block beyond its provider's control.
    void ClearEvents()
    {
        OnChanged = {};
        OnFinished = {};
    }
};

// Gives a block back: through OnFinished when a provider still binds it,
// otherwise the holder owns it and it is deleted.
inline void ReleaseBlock(TMulBlock *block)
{
    if (!block)
        return;
    if (block->OnFinished)
        block->Finished();
    else
        delete block;
}

// Deleter for smart pointers holding blocks of either kind.
struct TBlockReleaser
{
    void operator()(TMulBlock *block) const { ReleaseBlock(block); }
};
