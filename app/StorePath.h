#pragma once
// Where the preference store lives when --prefs does not say.
#include <string>

/// The store's path in the platform's folder for the user's data (SDL_GetPrefPath). A
/// store left at the path older versions used is moved there first, so no progress is lost.
/// "" with a one-line reason in `error` when the old store cannot be moved.
std::string DefaultStorePath(std::string& error);

/// The path older versions kept the store at: $XDG_DATA_HOME/skirmora/prefs.db, else
/// ~/.local/share/skirmora/prefs.db; "" with neither variable set.
std::string LegacyStorePath();

/// Moves the store at `from` (with its "-wal" journal) to `to` unless `to` exists already.
/// True when there is nothing to move or the move succeeded; false with a reason.
bool MoveStore(const std::string& from, const std::string& to, std::string& error);
