#pragma once
// Where the preference store lives when --prefs does not say.
#include <string>

/// The store's path in the platform's folder for the user's data (SDL_GetPrefPath). A
/// store left at the path older versions used is moved there first, so no progress is lost.
/// "" with a one-line reason in `error` when the old store cannot be moved, or is in use by
/// another game (then it stays where it is, and this run would start on a fresh store).
std::string DefaultStorePath(std::string& error);
