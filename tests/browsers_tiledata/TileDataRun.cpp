// A started editor on a synthetic client, and the message boxes it raised.
#include "TileDataRun.h"

#include "DataFile.h"
#include "UData.h"
#include "UMain.h"
#include "UMulFilesModel.h"
#include "UTileDataProvider.h"

#include <QFile>

namespace TileDataRun {

namespace {

// Replaces `path` by a blank wide file of a current client's size and stores
// the names through the data library, as a client of that generation holds them.
void writeWideTileData(const QString &path, const QMap<int, QByteArray> &names)
{
    {
        // Truncating and resizing the file to the wide size, inside its own scope so it is closed
        // again, happens before the provider opens it; the check below stops the run if the
        // provider did not take the file as wide.
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || !file.resize(TTileDataProvider::WideFileSize))
            qFatal("cannot write %s", qPrintable(path));
    }
    TTileDataProvider provider(path, false);
    if (!provider.IsWide() || !provider.LayoutDecided())
        qFatal("%s was not read as a wide tile data file", qPrintable(path));
    for (auto it = names.cbegin(); it != names.cend(); ++it) {
        // Ids below LandCount get a land record and the rest a static one, each in the wide layout
        // and carrying only the name from the map.
        if (it.key() < TTileDataProvider::LandCount) {
            TLandTileData record(TTileDataLayout::Wide);
            record.TileName = it.value();
            provider.SetBlock(it.key(), &record);
        } else {
            TStaticTileData record(TTileDataLayout::Wide);
            record.TileName = it.value();
            provider.SetBlock(it.key(), &record);
        }
    }
}

} // namespace

TMessages &Messages()
{
    // One instance serves the whole process, so entries pile up across tests until Reset clears
    // them.
    static TMessages messages;
    return messages;
}

void CatchMessages()
{
    // Each box is logged by kind and text and answered with whatever Answer holds at that moment,
    // so a test sets Answer before the action that asks.
    Windowing::SetMessageHandler([](Windowing::TMessageKind kind, const QString &, const QString &text, Windowing::TMessageButtons) {
        Messages().Kinds << kind;
        Messages().Texts << text;
        return Messages().Answer;
    });
}

TRun::TRun(const ShellFixture::TClientLayout &layout, TTileDataLayout tileData)
{
    // Order matters: client files first, then the optional wide tile data over them, then the
    // paths into the settings file, whose writer goes out of scope before dmMain reads that same
    // file.
    SettingsPath = Dir.filePath(QStringLiteral("tessarine.dat"));
    Paths = ShellFixture::WriteClient(Dir.path(), layout);
    if (tileData == TTileDataLayout::Wide)
        writeWideTileData(TileDataPath(), layout.TileNames);
    {
        TDataFile settings(SettingsPath);
        ShellFixture::WritePaths(settings, Paths);
    }
    Data = std::make_unique<TdmMain>(SettingsPath, QStringList());
    Data->CreateForms();
}

TRun::~TRun()
{
    // Answer goes back to Yes before dmMain is destroyed, so any question raised while closing is
    // accepted.
    Messages().Answer = Windowing::TMessageResult::Yes;
    Data.reset();
}

namespace {

TMulNode *child(TMulNode *node, int row)
{
    // A null node or a row at or past the end gives null, so the nested calls below return null
    // instead of failing.
    return node && row < int(node->Children.size()) ? node->Children[size_t(row)].get() : nullptr;
}

} // namespace

TMulNode *ArtNode(int id)
{
    // Art is grouped by 0x1000 below each category: 0x4010 is static group 0, row 0x10; land
    // 0x1234 is group 1, row 0x234.
    TMulNode *category = id < 0x4000 ? frmMain->LandArtNode() : frmMain->StaticArtNode();
    return child(child(category, (id % 0x4000) / 0x1000), id % 0x1000);
}

TMulNode *GumpNode(int id)
{
    // Gumps are grouped by 0x1000 as well: gump 0x2005 is group 2, row 5.
    return child(child(frmMain->GumpNode(), id / 0x1000), id % 0x1000);
}

TMulNode *TileNode(int id)
{
    TMulNode *category = id < 0x4000 ? frmMain->LandTilesNode() : frmMain->StaticTilesNode();
    // Tile data is grouped by 32: static 0x4010 is group 0, row 16; land 3 is group 0, row 3; land
    // 0x45 is group 2, row 5.
    return child(child(category, (id % 0x4000) / 32), id % 32);
}

} // namespace TileDataRun
