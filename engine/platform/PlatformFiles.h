#pragma once
// The platform's side of the game's files: reading through SDL's file abstraction (on a
// desktop a path is a file; on Android a relative path names a file packed in the APK) and
// the folders the platform gives the game.
#include <string>

namespace Engine::Files {

/// Makes Files::Read and Files::Readable go through SDL. The game calls it once at start,
/// before reading anything.
void UsePlatformReader();

/// The folder of the running executable with a trailing '/', or "" where the platform has
/// none (Android: data comes from the package).
std::string ExecutableFolder();

/// The game's own writable folder for the user (SDL_GetPrefPath), with a trailing '/'
/// and created if missing; "" when the platform offers none.
std::string UserDataFolder();

/// Where the game's data lives: $SKIRMORA_ASSETS if set, else "assets" next to the
/// executable, else "" (Android's packed assets, read by relative paths). Empty `error`
/// on success; otherwise a one-line reason naming the places looked at.
std::string FindAssetsFolder(std::string& error);

}  // namespace Engine::Files
