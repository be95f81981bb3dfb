// The map editor command opens "Open Map"; the map generator command opens "Create Map".
#include "UMapOpenWindows.h"

#include "UCreateMapDialog.h"
#include "UMain.h"
#include "UOpenMap.h"

void RegisterMapOpenWindows()
{
    TfrmMain::RegisterWindowCommand(TWindowCommand::MapEditor, [](TfrmMain *owner) { TfrmOpenMap::Open(owner); });
    TfrmMain::RegisterWindowCommand(TWindowCommand::GenerateMap, [](TfrmMain *owner) { TfrmCreateMap::Open(owner); });
}
