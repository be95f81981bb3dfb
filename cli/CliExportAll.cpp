// tessarine-cli art|gump|texture export-all: every used picture of a file set into a folder.
#include "CliContext.h"
#include "UArtProvider.h"
#include "UGumpProvider.h"
#include "UMulError.h"
#include "UPictureExport.h"
#include "UTexmapProvider.h"
#include "UUopProviders.h"

#include <QDir>
#include <memory>
#include <type_traits>

namespace {

using PictureExport::TKind;

// Ties one export-all command to its picture kind and to the two client-file keys. exportAll
// passes these keys to ctx.clientFile to get the data path and the index path.
struct TExportSet
{
    const char *words;
    TKind kind;
    const char16_t *dataKey;
    const char16_t *indexKey;
};

// Argument, format and range checks come first, and the output folder is created before any client
// file is opened. A bad option or folder therefore fails without reading the picture files. The
// exporter then lists the used ids within [from, to], writes each one, and prints how many it
// wrote as {"written": N}.
template <class Provider> int exportAll(CliContext &ctx, const TExportSet &set)
{
    ctx.requireArgs(1, 1);
    // The format is lower-cased, so "PNG" is accepted. The error message quotes the value as
    // given.
    const QString format = ctx.value(QStringLiteral("--format"), QStringLiteral("png")).toLower();
    if (format != QStringLiteral("png") && format != QStringLiteral("bmp"))
        throw CliUsageError(QStringLiteral("--format takes png or bmp, not \"%1\"").arg(ctx.value(QStringLiteral("--format"))));
    const auto [from, to] = IdRange(ctx);
    const QString folder = ctx.arg(0);
    // QDir::mkpath also returns true when the folder already exists, so exporting into an existing
    // folder works.
    if (!QDir().mkpath(folder))
        throw EMulError(QStringLiteral("Cannot create folder \"%1\"").arg(QDir::toNativeSeparators(folder)));
    const QString data = ctx.clientFile(QString::fromUtf16(set.dataKey));
    const QString index = ctx.clientFile(QString::fromUtf16(set.indexKey));
    // Art and gumps may stand in a UOP container, as for list and export.
    std::unique_ptr<TIndexedMulProvider> provider;
    // if constexpr compiles only the branch for Provider. Art and gumps go through the
    // container-aware openers, and the texture provider is built directly from (data, true,
    // index).
    if constexpr (std::is_same_v<Provider, TArtProvider>)
        provider = OpenArtFiles(data, index, true);
    else if constexpr (std::is_same_v<Provider, TGumpProvider>)
        provider = OpenGumpFiles(data, index, true);
    else
        provider = std::make_unique<Provider>(data, true, index);
    PictureExport::TExporter exporter(*provider, set.kind);
    const int written = exporter.Export(exporter.UsedIds(from, to), folder, format);
    CliContext::print(QJsonObject{{QStringLiteral("written"), written}});
    return 0;
}

// Builds the registration record for one export-all command. kind fills both %1 places in the help
// text, so "art" gives "art-0xID.png". Argument 0 (DIR) is passed to writingFolder.
CliCommand exportAllCommand(const char *words, const char *kind, std::function<int(CliContext &)> run)
{
    CliCommand c;
    c.words = QString::fromLatin1(words);
    c.usage = QStringLiteral("DIR [--format png|bmp] [--ids FROM-TO]");
    c.help = QStringLiteral("writes every used %1 entry (in the range) into DIR as %1-0xID.png or .bmp, each as export writes it")
                 .arg(QString::fromLatin1(kind));
    c.valueOptions = {QStringLiteral("--format"), QStringLiteral("--ids")};
    c.run = std::move(run);
    c.fields = {QStringLiteral("written")};
    c.writingFolder(0);
    return c;
}

// registerExportAllCommands reads the words of these sets back, so the command name and the set
// always agree.
const TExportSet kArt{"art export-all", TKind::Art, u"ArtMul", u"ArtIdxMul"};
const TExportSet kGump{"gump export-all", TKind::Gump, u"GumpArtMul", u"GumpIdxMul"};
const TExportSet kTexture{"texture export-all", TKind::Texture, u"TexMapsMul", u"TexIdxMul"};

} // namespace

// Each lambda binds a provider type to its matching set, and that binding chooses the opening
// branch inside exportAll.
void registerExportAllCommands(CliCommandList &commands)
{
    commands << exportAllCommand(kArt.words, "art", [](CliContext &c) { return exportAll<TArtProvider>(c, kArt); })
             << exportAllCommand(kGump.words, "gump", [](CliContext &c) { return exportAll<TGumpProvider>(c, kGump); })
             << exportAllCommand(kTexture.words, "texture", [](CliContext &c) { return exportAll<TTexmapProvider>(c, kTexture); });
}
