#include "app/StorePath.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "engine/core/Log.h"
#include "engine/core/PreferenceStore.h"
#include "engine/platform/PlatformFiles.h"

namespace {
namespace fs = std::filesystem;

// Renames, or copies and removes when the two paths are on different file systems.
bool MoveFile(const fs::path& from, const fs::path& to, std::error_code& ec) {
    fs::rename(from, to, ec);
    if (!ec) return true;
    ec.clear();
    if (!fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec)) return false;
    fs::remove(from, ec);
    ec.clear();  // the copy is in place; a leftover original only wastes space
    return true;
}

// The path older versions kept the store at: $XDG_DATA_HOME/skirmora/prefs.db, else
// ~/.local/share/skirmora/prefs.db; "" with neither variable set.
std::string LegacyStorePath() {
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return std::string(xdg) + "/skirmora/prefs.db";
    if (const char* home = std::getenv("HOME"); home && *home) return std::string(home) + "/.local/share/skirmora/prefs.db";
    return "";
}

// Moves the store at `from` (with its "-wal" journal) to `to` unless `to` exists already.
// True when there is nothing to move or the move succeeded; false with a reason.
bool MoveStore(const std::string& from, const std::string& to, std::string& error) {
    std::error_code ec;
    if (from.empty() || from == to || !fs::is_regular_file(from, ec) || fs::exists(to, ec)) return true;
    // Never from under a game that uses it: the move waits for a run that finds it free.
    Engine::StoreLock lock;
    switch (lock.Take(from, error)) {
        case Engine::StoreLock::Result::Taken: break;
        case Engine::StoreLock::Result::InUse:
            error = "preference store " + from + " is in use by another game; not moving it to " + to +
                    " while it is (it moves on a later start)";
            return false;
        case Engine::StoreLock::Result::Failed: return false;
    }
    const fs::path target(to);
    if (target.has_parent_path()) fs::create_directories(target.parent_path(), ec);
    // The journal first and the main file last: if the move stops halfway, the main file
    // is still at the old place and the next start finishes the move.
    if (fs::exists(from + "-wal", ec) && !MoveFile(from + "-wal", to + "-wal", ec)) {
        error = "cannot move the preference store " + from + "-wal to " + to + "-wal: " + ec.message();
        return false;
    }
    if (!MoveFile(from, to, ec)) {
        error = "cannot move the preference store " + from + " to " + to + ": " + ec.message();
        return false;
    }
    fs::remove(from + "-shm", ec);  // rebuilt from the journal on open
    Engine::Log::Info("moved the preference store from " + from + " to " + to);
    return true;
}
}  // namespace

std::string DefaultStorePath(std::string& error) {
    const std::string folder = Engine::Files::UserDataFolder();
    const std::string legacy = LegacyStorePath();
    if (folder.empty()) {
        if (!legacy.empty()) return legacy;
        return "skirmora-prefs.db";
    }
    const std::string path = folder + "prefs.db";
    if (!MoveStore(legacy, path, error)) return "";
    return path;
}
