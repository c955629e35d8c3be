#pragma once
#include <functional>

#include "app/AppOptions.h"

/// Plays one run of the game as the options say; returns the process exit status.
/// `afterFrame` (optional) is called after every frame, while the game's objects live.
int RunGame(const AppOptions& options, const std::function<void()>& afterFrame = {});

/// Registers every engine, kit and game type and asset loader (the app and tests call it).
void RegisterAllTypes();
