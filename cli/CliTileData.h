// Opening the client's tile data file with the layout the user stated.
#pragma once

#include "UTileDataProvider.h"

#include <QJsonValue>
#include <memory>
#include <optional>

class CliContext;

// The layout given with --tiledata-layout, if any (usage error for a value
// other than classic or wide).
std::optional<TTileDataLayout> StatedTileDataLayout(const CliContext &ctx);
// The provider over TiledataMul. When its layout is undecided, reading goes
// on in the classic layout (with a warning unless `write`) and every store fails.
std::unique_ptr<TTileDataProvider> OpenTileData(const CliContext &ctx, bool write);
// A 64-bit number for printing: exact also above the signed range.
QJsonValue UnsignedJson(quint64 value);
