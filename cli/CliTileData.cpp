// Opening the client's tile data file with the layout the user stated.
#include "CliTileData.h"

#include "CliContext.h"

#include <limits>

std::optional<TTileDataLayout> StatedTileDataLayout(const CliContext &ctx)
{
    // An empty value means the option was not given; the provider then receives nullopt.
    if (ctx.tiledataLayout.isEmpty())
        return std::nullopt;
    if (ctx.tiledataLayout == QStringLiteral("classic"))
        return TTileDataLayout::Classic;
    if (ctx.tiledataLayout == QStringLiteral("wide"))
        return TTileDataLayout::Wide;
    // Matching is exact, so "Classic" or "WIDE" is a usage error too.
    throw CliUsageError(QStringLiteral("--tiledata-layout takes classic or wide, not \"%1\"").arg(ctx.tiledataLayout));
}

std::unique_ptr<TTileDataProvider> OpenTileData(const CliContext &ctx, bool write)
{
    const std::optional<TTileDataLayout> stated = StatedTileDataLayout(ctx);
    // A reading command always opens read-only; a writing command opens read-only only when
    // ctx.readOnly is set.
    auto provider = std::make_unique<TTileDataProvider>(ctx.clientFile(QStringLiteral("TiledataMul")), write ? ctx.readOnly : true, stated);
    // A writing command refuses with this text itself.
    if (!write && !provider->LayoutDecided())
        CliContext::warn(provider->LayoutProblem());
    return provider;
}

QJsonValue UnsignedJson(quint64 value)
{
    // Up to 9223372036854775807 the value fits a signed JSON integer. Larger values, such as
    // 18446744073709551615, go out as raw digit text so no digit is lost.
    if (value <= quint64(std::numeric_limits<qint64>::max()))
        return QJsonValue(qint64(value));
    return CliContext::rawNumber(QString::number(value));
}
