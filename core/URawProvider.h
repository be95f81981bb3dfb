// Entries kept as plain bytes, for index/data pairs the editor does not decode.
#pragma once

#include "UMulProvider.h"

#include <QByteArray>
#include <optional>

// An entry's bytes exactly as stored.
class TRawBlock : public TMulBlock
{
public:
    TRawBlock() = default;
    explicit TRawBlock(QByteArray bytes)
        : Bytes(std::move(bytes))
    {
    }
    TRawBlock *Clone() const override;
    int GetSize() const override { return static_cast<int>(Bytes.size()); }
    void Write(TStream &stream) const override;

    QByteArray Bytes;
};

// Hands out entries of any index/data pair as raw bytes (anim, sound, multi, ...).
class TRawIndexedProvider : public TIndexedMulProvider
{
public:
    using TIndexedMulProvider::GetData;
    using TIndexedMulProvider::TIndexedMulProvider;
    TMulBlock *GetData(int id, const TGenericIndex &entry) override;
    qint32 GetExtra(int id, TMulBlock *block, qint32 current) override;

    // When set, stores write this Extra instead of keeping the current one.
    std::optional<qint32> ExtraOverride;
};
