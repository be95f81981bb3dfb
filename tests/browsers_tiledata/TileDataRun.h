// A started editor on a synthetic client, and the message boxes it raised.
#pragma once

#include "ShellFixture.h"
#include "UTiledata.h"
#include "UWindowing.h"

#include <QList>
#include <QTemporaryDir>
#include <memory>

class TdmMain;
class TMulNode;

namespace TileDataRun {

// Every message box since the last Reset, answered with Answer.
struct TMessages
{
    QList<Windowing::TMessageKind> Kinds;
    QStringList Texts;
    Windowing::TMessageResult Answer = Windowing::TMessageResult::Yes;
    void Reset()
    {
        Kinds.clear();
        Texts.clear();
    }
};
TMessages &Messages();
// Routes every message box to Messages().
void CatchMessages();

// Settings file, client files, dmMain, frmMain and loaded providers.
struct TRun
{
    QTemporaryDir Dir;
    QString SettingsPath;
    QMap<QString, QString> Paths;
    std::unique_ptr<TdmMain> Data;

    // `tileData` Wide: the tile data file is one of current clients (64-bit
    // flags, 0x10000 statics) holding the layout's names.
    explicit TRun(const ShellFixture::TClientLayout &layout = {}, TTileDataLayout tileData = TTileDataLayout::Classic);
    ~TRun();
    QString TileDataPath() const { return Paths.value(QStringLiteral("TiledataMul")); }
};

TMulNode *ArtNode(int id);
TMulNode *GumpNode(int id);
TMulNode *TileNode(int id);

} // namespace TileDataRun
