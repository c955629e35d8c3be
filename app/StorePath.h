#pragma once
// Where the preference store lives when --prefs does not say.
#include <string>

/// The store's path in the platform's folder for the user's data (SDL_GetPrefPath). A
/// store left at the path older versions used is moved there first, so no progress is lost.
/// "" with a one-line reason in `error` when the old store cannot be moved.
std::string DefaultStorePath(std::string& error);
