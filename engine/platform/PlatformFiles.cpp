/*
 * Reads files through SDL and works out where the game's data and the user's files are kept.
 * UsePlatformReader must run before FindAssetsFolder, whose Readable checks go through the
 * installed reader. Strings that SDL allocates are copied and freed here, so callers own ordinary
 * strings.
 */
#include "engine/platform/PlatformFiles.h"

#include <SDL.h>

#include <cstdlib>
#include <memory>

#include "engine/core/Files.h"

namespace Engine::Files {

namespace {
// The file every data folder has: the list of scenes.
constexpr const char* kMarker = "scenes/build.json";

// Closes the SDL file when its RW goes out of scope, on every return path; a null handle never
// gets here.
struct RWClose {
    void operator()(SDL_RWops* rw) const { SDL_RWclose(rw); }
};
using RW = std::unique_ptr<SDL_RWops, RWClose>;

std::string Joined(const std::string& folder, const std::string& relative) {
    if (folder.empty()) return relative;
    return folder.back() == '/' ? folder + relative : folder + "/" + relative;
}

bool ReadSdl(const std::string& path, std::string& out, std::string& error) {
    RW rw(SDL_RWFromFile(path.c_str(), "rb"));
    if (!rw) {
        error = path + ": cannot open the file";
        return false;
    }
    // With an element size of 1, SDL_RWread returns a count of bytes.
    return ReadChunks(path, SDL_RWsize(rw.get()),
                      [&](char* buffer, size_t n) { return SDL_RWread(rw.get(), buffer, 1, n); }, out, error);
}

// Really opens the file, then closes it at once as the temporary dies.
bool ReadableSdl(const std::string& path) { return RW(SDL_RWFromFile(path.c_str(), "rb")) != nullptr; }
}  // namespace

void UsePlatformReader() { SetReader({ReadSdl, ReadableSdl}); }

std::string ExecutableFolder() {
    char* base = SDL_GetBasePath();
    if (!base) return "";
    std::string folder = base;
    SDL_free(base);
    return folder;
}

std::string UserDataFolder() {
    char* pref = SDL_GetPrefPath("Skirmora", "Skirmora");
    if (!pref) return "";
    std::string folder = pref;
    SDL_free(pref);
    return folder;
}

std::string FindAssetsFolder(std::string& error) {
    error.clear();
    // A set variable wins outright: if its folder is unreadable the error says so, and no other
    // place is tried. An empty value counts as unset.
    if (const char* env = std::getenv("SKIRMORA_ASSETS"); env && *env) {
        if (!Readable(Joined(env, kMarker)))
            error = std::string("SKIRMORA_ASSETS is ") + env + " but " + Joined(env, kMarker) + " cannot be read";
        return env;
    }
    const std::string base = ExecutableFolder();
    if (!base.empty()) {
        const std::string folder = base + "assets";
        // The folder is returned even when the check fails, so callers must test `error`, not the
        // result.
        if (!Readable(Joined(folder, kMarker)))
            error = "cannot find the game's data: " + Joined(folder, kMarker) +
                    " cannot be read (set SKIRMORA_ASSETS to the assets folder)";
        return folder;
    }
    // No executable folder: packed data, opened by relative names.
    if (!Readable(kMarker)) error = std::string("cannot find the game's data: ") + kMarker + " is not packed in";
    return "";
}

}  // namespace Engine::Files
