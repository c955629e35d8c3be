#pragma once
#include "app/AppOptions.h"

/// Plays one run of the game as the options say; returns the process exit status.
int RunGame(const AppOptions& options);

/// Registers every engine, kit and game type and asset loader (the app and tests call it).
void RegisterAllTypes();
