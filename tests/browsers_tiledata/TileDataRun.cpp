// A started editor on a synthetic client, and the message boxes it raised.
#include "TileDataRun.h"

#include "DataFile.h"
#include "UData.h"
#include "UMain.h"
#include "UMulFilesModel.h"

namespace TileDataRun {

TMessages &Messages()
{
    static TMessages messages;
    return messages;
}

void CatchMessages()
{
    Windowing::SetMessageHandler([](Windowing::TMessageKind kind, const QString &, const QString &text, Windowing::TMessageButtons) {
        Messages().Kinds << kind;
        Messages().Texts << text;
        return Messages().Answer;
    });
}

TRun::TRun(const ShellFixture::TClientLayout &layout)
{
    SettingsPath = Dir.filePath(QStringLiteral("tessarine.dat"));
    Paths = ShellFixture::WriteClient(Dir.path(), layout);
    {
        TDataFile settings(SettingsPath);
        ShellFixture::WritePaths(settings, Paths);
    }
    Data = std::make_unique<TdmMain>(SettingsPath, QStringList());
    Data->CreateForms();
}

TRun::~TRun()
{
    Messages().Answer = Windowing::TMessageResult::Yes;
    Data.reset();
}

namespace {

TMulNode *child(TMulNode *node, int row)
{
    return node && row < int(node->Children.size()) ? node->Children[size_t(row)].get() : nullptr;
}

} // namespace

TMulNode *ArtNode(int id)
{
    TMulNode *category = id < 0x4000 ? frmMain->LandArtNode() : frmMain->StaticArtNode();
    return child(child(category, (id % 0x4000) / 0x1000), id % 0x1000);
}

TMulNode *GumpNode(int id)
{
    return child(child(frmMain->GumpNode(), id / 0x1000), id % 0x1000);
}

TMulNode *TileNode(int id)
{
    TMulNode *category = id < 0x4000 ? frmMain->LandTilesNode() : frmMain->StaticTilesNode();
    return child(child(category, (id % 0x4000) / 32), id % 32);
}

} // namespace TileDataRun
