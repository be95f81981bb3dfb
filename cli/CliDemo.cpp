// tessarine-cli demo: writes a small synthetic client directory to try the editor on.
#include "CliContext.h"
#include "UDemoClient.h"

namespace {

// Takes exactly one argument, the target folder. --layout defaults to classic and accepts only
// classic or wide; --uop is a plain flag.
int demo(CliContext &ctx)
{
    ctx.requireArgs(1, 1);
    TDemoClientOptions options;
    const QString layout = ctx.value(QStringLiteral("--layout"), QStringLiteral("classic"));
    if (layout != QStringLiteral("classic") && layout != QStringLiteral("wide"))
        throw CliUsageError(QStringLiteral("--layout takes classic or wide, not \"%1\"").arg(layout));
    options.Wide = layout == QStringLiteral("wide");
    options.Uop = ctx.hasFlag(QStringLiteral("--uop"));
    // WriteDemoClient returns a summary of what was written; every summary field is printed in one
    // JSON object.
    const TDemoClientSummary s = WriteDemoClient(ctx.arg(0), options);
    CliContext::print(QJsonObject{
        {QStringLiteral("dir"), s.directory},
        {QStringLiteral("files"), QJsonArray::fromStringList(s.files)},
        {QStringLiteral("land_tiles"), s.landTiles},
        {QStringLiteral("static_tiles"), s.staticTiles},
        {QStringLiteral("gumps"), s.gumps},
        {QStringLiteral("textures"), s.textures},
        {QStringLiteral("hues"), s.hues},
        {QStringLiteral("map_width"), s.mapWidth},
        {QStringLiteral("map_height"), s.mapHeight},
        {QStringLiteral("map_statics"), s.mapStatics},
        {QStringLiteral("verdata_entries"), s.verdataEntries},
        {QStringLiteral("cliloc_entries"), s.clilocEntries},
    });
    return 0;
}

} // namespace

void registerDemoCommands(CliCommandList &commands)
{
    // These names give the printed object the same field order as the object built in demo,
    // instead of name order.
    const QStringList fields = {QStringLiteral("dir"),          QStringLiteral("files"),           QStringLiteral("land_tiles"),
                                QStringLiteral("static_tiles"), QStringLiteral("gumps"),           QStringLiteral("textures"),
                                QStringLiteral("hues"),         QStringLiteral("map_width"),       QStringLiteral("map_height"),
                                QStringLiteral("map_statics"),  QStringLiteral("verdata_entries"), QStringLiteral("cliloc_entries")};
    // The aggregate fills CliCommand in declaration order: words, usage, help, valueOptions,
    // flagOptions, writes = false, run and fields. writingFolder(0) then marks DIR as a folder
    // output. checkOutputs therefore refuses it under --readonly when it lies in a client folder,
    // and skips the same-file test against inputs.
    commands << CliCommand{QStringLiteral("demo"),
                           QStringLiteral("DIR [--layout classic|wide] [--uop]"),
                           QStringLiteral(
                               "writes a small synthetic client directory (client files, a 512 x 512 facet, verdata, localization, "
                               "multimap) into DIR; the same bytes every time. --layout wide imitates a newer client: tile data with "
                               "64-bit flags and 0x10000 static items, 0x14000 art entries, radar colours to match; --uop puts art, gumps "
                               "and the map into UOP containers instead of index/data pairs"),
                           {QStringLiteral("--layout")},
                           {QStringLiteral("--uop")},
                           false,
                           demo,
                           fields}
                    .writingFolder(0);
}
