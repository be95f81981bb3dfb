#include "CliContext.h"
void registerSettingsCommands(CliCommandList &) {}
