/*
 * Passes arbitrary bytes to the readers for scenes, templates, animators, navigation data,
 * preference stores and replays. Setup comes first, since it registers the types and sets the
 * asset root for the whole process; Find then turns a name into a function of the common Target
 * signature. Rejected input simply returns, so a run succeeds when reading and the few steps after
 * it end normally.
 */
#include "tests/fuzz/FuzzTargets.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>

#include <unistd.h>

#include "app/GameRun.h"
#include "app/ReplayFile.h"
#include "engine/core/Animator.h"
#include "engine/core/Assets.h"
#include "engine/core/Log.h"
#include "engine/core/PreferenceStore.h"
#include "engine/core/SceneFile.h"
#include "engine/core/SceneManager.h"
#include "engine/core/FieldValue.h"
#include "engine/core/World.h"
#include "engine/navigation/NavMeshData.h"
#include "engine/navigation/NavigationSystem.h"

namespace FuzzTargets {

namespace {

// The explicit size keeps zero bytes inside the input, which a plain C string would cut off.
std::string Text(const uint8_t* data, size_t size) { return std::string(reinterpret_cast<const char*>(data), size); }

// A folder of our own for store files, emptied before each input; in memory (/dev/shm) where
// there is one, since every input writes a store. Never destroyed: removed at exit.
const std::string& StoreFolder() {
    // Allocated with new so that the string is still alive in the atexit handler, which calls
    // StoreFolder again while the program shuts down.
    static const std::string* folder = [] {
        std::string pattern = std::filesystem::is_directory("/dev/shm") ? "/dev/shm/skirmora-fuzz-XXXXXX"
                                                                          : "/tmp/skirmora-fuzz-XXXXXX";
        // mkdtemp replaces the XXXXXX inside pattern and returns that same buffer. The path is
        // copied because pattern ends with the lambda.
        const char* made = mkdtemp(pattern.data());
        auto* path = new std::string(made ? made : "/tmp/skirmora-fuzz");
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(StoreFolder(), ec);
        });
        return path;
    }();
    return *folder;
}

}  // namespace

void Setup(const std::string& assetsFolder) {
    // Later calls return early, so the assets folder given first stays in force.
    static bool done = false;
    if (done) return;
    done = true;
    // libFuzzer reports on stderr, and log lines from rejected inputs would bury its output.
    Engine::Log::SetStderr(false);
    Engine::Assets::SetRoot(assetsFolder);
    RegisterAllTypes();
}

void SceneFile(const uint8_t* data, size_t size) {
    std::string error;
    auto document = Engine::JsonDocument::ParseText(Text(data, size), "Fuzz.json", error);
    if (!document) return;
    // A new world for each input, so objects built from one document cannot affect the next.
    Engine::World world;
    Engine::Scene& scene = world.Scenes().CreateScene("Fuzz");
    // SceneLoadError is an accepted answer to JSON that parses but cannot be built. An exception
    // of another type leaves the target and counts as a failure.
    try {
        Engine::BuildSceneObjects(world, scene, *document);
    } catch (const Engine::SceneLoadError&) {
    }
}

void TemplateFile(const uint8_t* data, size_t size) {
    std::string error;
    Engine::Template::FromText(Text(data, size), "templates/Fuzz.json", error);
}

void AnimatorFile(const uint8_t* data, size_t size) {
    std::string error;
    Engine::AnimatorController::FromText(Text(data, size), "animators/Fuzz.json", error);
}

void NavigationFile(const uint8_t* data, size_t size) {
    std::string error;
    auto navData = Engine::NavMeshData::FromText(Text(data, size), "navigation/Fuzz.json", error);
    if (!navData) return;
    // The system and the geometry are kept between inputs, so each mesh must be removed again or
    // they would pile up over a long run.
    static Engine::NavigationSystem navigation;
    static const Engine::NavMeshGeometry arena = [] {
        Engine::NavMeshGeometry g;
        // The floor's centre is at -0.5 and its height is 1, so its top lies at y = 0; the wall, 2
        // high around y = 1, stands on it.
        g.AddBox(glm::mat4(1.0f), {0, -0.5f, 0}, {24, 1, 24}, true);
        g.AddBox(glm::mat4(1.0f), {0, 1, 0}, {0.4f, 2, 12}, false);
        return g;
    }();
    if (const Engine::NavMeshHandle mesh = navigation.AddGeometry(navData->settings, arena, "Fuzz"))
        navigation.RemoveData(mesh);
}

void PreferenceFile(const uint8_t* data, size_t size) {
    namespace fs = std::filesystem;
    const std::string& folder = StoreFolder();
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec)) fs::remove_all(entry.path(), ec);
    const std::string path = folder + "/prefs.db";
    // The temporary stream closes at the end of this statement, so the bytes are written out
    // before Open reads the path.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    std::string error;
    auto store = Engine::PreferenceStore::Open(path, error);
    if (!store) return;
    const int coins = store->GetInt("WalletCoins", 3);
    store->SetInt("WalletCoins", coins + 1);
    store->HasKey("BestScore");
    store->DeleteKey("BestScore");
}

void ReplayFile(const uint8_t* data, size_t size) {
    ReplayData replay;
    std::string error;
    if (!ParseReplay(Text(data, size), "Fuzz.rep", replay, error)) return;
    for (const ReplayDigest& d : replay.digests) (void)d.Difference(replay.endDigest);
    for (const ReplayInput& in : replay.inputs) (void)in.event.Pixels();
}

// Matches the name exactly and gives null for others. A new target also needs its name in the
// regression test's list, or its kept inputs are not replayed.
Target Find(const std::string& name) {
    if (name == "scene") return SceneFile;
    if (name == "template") return TemplateFile;
    if (name == "animator") return AnimatorFile;
    if (name == "navigation") return NavigationFile;
    if (name == "prefs") return PreferenceFile;
    if (name == "replay") return ReplayFile;
    return nullptr;
}

}  // namespace FuzzTargets
