#include "app/GameRun.h"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>

#include "app/Autopilot.h"
#include "app/MatchReport.h"
#include "app/PlatformHookup.h"
#include "app/StorePath.h"
#include "engine/audio/Audio.h"
#include "engine/core/Assets.h"
#include "engine/core/Files.h"
#include "engine/core/Log.h"
#include "engine/core/PreferenceStore.h"
#include "engine/core/Random.h"
#include "engine/core/SceneFile.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/navigation/NavigationSystem.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/platform/Input.h"
#include "engine/platform/Window.h"
#include "engine/render/Renderer.h"
#include "engine/ui/UITypes.h"
#include "game/GameTypes.h"
#include "kit/KitTypes.h"
#include "kit/core/CoinsWallet.h"
#include "kit/core/GameManager.h"
#include "kit/core/ScoreManager.h"

namespace {

constexpr float kHeadlessFrame = 1.0f / 60.0f;
// Frame times add up in floating point; a scripted time counts as reached within this.
constexpr double kTimeEpsilon = 1e-6;

// SIGINT or SIGTERM ends the run as quitting does: the store is written, objects shut down.
volatile std::sig_atomic_t gStopSignal = 0;
extern "C" void OnStopSignal(int) { gStopSignal = 1; }

int Fail(const std::string& reason) {
    Engine::Log::Error(reason);
    return 1;
}

// Calls one scripted operation on the live game manager.
void RunOperation(const std::string& name) {
    using Lanthorn::Core::GameManager;
    GameManager* gm = GameManager::Instance;
    if (!gm) {
        Engine::Log::Warning("--do " + name + ": there is no game manager yet");
        return;
    }
    if (name == "StartGame") gm->StartGame();
    else if (name == "Pause") gm->Pause();
    else if (name == "ContinuePause") gm->ContinuePause();
    else if (name == "RestartGame") gm->RestartGame();
    else if (name == "PlayAgain") gm->PlayAgain();
    else if (name == "LoseGame") gm->LoseGame();
    else if (name == "WinGame") gm->WinGame();
    else if (name == "OpenNextLevel") gm->OpenNextLevel();
    else if (name == "AddScore") gm->ScoreManager()->AddScore(1);
    else if (name == "AddCoin") gm->CoinsWallet()->Add(1);
}

}  // namespace

void RegisterAllTypes() {
    Engine::RegisterCoreAssets();
    Engine::RegisterAudioAssets();
    Engine::RegisterPhysicsTypes();
    Engine::RegisterNavigationTypes();
    Engine::RegisterPlatformTypes();
    Engine::RegisterRenderTypes();
    Engine::RegisterUITypes();
    Lanthorn::RegisterKitTypes();
    Skirmora::RegisterGameTypes();
}

int RunGame(const AppOptions& options, const std::function<void()>& afterFrame) {
    Engine::Time::Reset();
    Engine::Time::SetTimeScale(1.0f);
    gStopSignal = 0;
    std::signal(SIGINT, OnStopSignal);
    std::signal(SIGTERM, OnStopSignal);
    if (!options.logPath.empty() && !Engine::Log::OpenFile(options.logPath))
        return Fail("cannot write the log file " + options.logPath);

    // Headless runs are deterministic: fixed frames, a simulated wall clock, a fixed seed.
    Engine::Random::SimulateWallClock(options.headless);
    const uint32_t seed =
        options.seed ? *options.seed : options.headless ? 0u : static_cast<uint32_t>(std::random_device{}());
    Engine::Random::Seed(seed);

    std::string error;
    // A headless run (a test, a balance run) keeps the player's own store out of it unless
    // --prefs names a file; a window plays on the real store.
    std::unique_ptr<Engine::PreferenceStore> prefs;
    if (options.headless && options.prefsPath.empty()) {
        prefs = Engine::PreferenceStore::InMemory();  // logs its own reason when it cannot
        if (!prefs) return 1;
    } else {
        const std::string prefsPath = options.prefsPath.empty() ? DefaultStorePath(error) : options.prefsPath;
        if (prefsPath.empty()) return Fail(error);
        prefs = Engine::PreferenceStore::Open(prefsPath, error);
    }
    if (!prefs) return Fail(error);
    // The report replaces what is at its path when the run ends: never the store or the log.
    const std::string& store = prefs->Path();
    if (!options.reportPath.empty() &&
        !MatchReport::CanWrite(options.reportPath, {store, store + "-wal", store + "-shm", options.logPath}, error))
        return Fail(error);
    Engine::PreferenceStore::SetCurrent(prefs.get());

    const std::string assets = Engine::Files::FindAssetsFolder(error);
    if (!error.empty()) return Fail(error);
    Engine::Assets::SetRoot(assets);
    RegisterAllTypes();

    int status = 0;
    {
        // Systems outlive the world: its objects' destruction hooks still reach them.
        Engine::PhysicsWorld physics;
        Engine::NavigationSystem navigation;
        MatchReport report;
        std::unique_ptr<Autopilot> autopilot;
        // Headless runs mix on the loopback device, frame by frame with game time.
        std::unique_ptr<Engine::AudioSystem> audio =
            options.headless ? Engine::AudioSystem::CreateLoopback() : Engine::AudioSystem::CreateDevice();
        Engine::World world;
        world.AddSystem(&physics);
        world.AddSystem(&navigation);
        world.AddSystem(audio.get());
        // Nobody hears a headless mix: it is mixed only for a WAV capture.
        if (options.headless) audio->SetUnheard(true);
        world.AddSystem(&report);
        // The capture logs its own reason when it cannot start.
        if (!options.audioWavPath.empty() && !audio->StartWavCapture(options.audioWavPath) && options.headless)
            return 1;
        std::unique_ptr<PlatformHookup> platform = PlatformHookup::Create(options, world, error);
        if (!platform) return Fail(error);
        if (options.autoplay) {
            const AutopilotSkill* skill = FindAutopilotSkill(options.autoplaySkill);
            if (!skill) return Fail("--autoplay-skill: no skill '" + options.autoplaySkill + "'");
            autopilot = std::make_unique<Autopilot>(world, platform->UI(), seed, *skill);
            world.AddSystem(autopilot.get());
        }
        // Whatever way this block is left, objects go before the platform and the systems.
        struct ShutdownFirst {
            Engine::World& world;
            ~ShutdownFirst() { world.Shutdown(); }
        } shutdownFirst{world};

        Engine::SceneManager& scenes = world.Scenes();
        if (!scenes.LoadBuildList("scenes/build.json", error)) return Fail(error);
        if (!scenes.LoadScene(0, Engine::LoadSceneMode::Single, error)) return Fail(error);

        size_t nextOperation = 0;
        std::vector<ScriptedOperation> operations = options.operations;
        std::stable_sort(operations.begin(), operations.end(),
                         [](const auto& a, const auto& b) { return a.atSeconds < b.atSeconds; });
        size_t nextKey = 0;
        std::vector<ScriptedKey> keys = options.keys;
        std::stable_sort(keys.begin(), keys.end(), [](const auto& a, const auto& b) { return a.atSeconds < b.atSeconds; });
        std::vector<Engine::Key> keysDown;
        for (;;) {
            // Scripted times and --seconds count real run time, which goes on while paused.
            const double now = Engine::Time::UnscaledTime();
            while (nextOperation < operations.size() && operations[nextOperation].atSeconds <= now + kTimeEpsilon)
                RunOperation(operations[nextOperation++].name);
            // Keys pressed last frame go up now; this frame's go down.
            for (Engine::Key k : keysDown) Engine::Input::QueueKey(k, false);
            keysDown.clear();
            while (nextKey < keys.size() && keys[nextKey].atSeconds <= now + kTimeEpsilon) {
                Engine::Input::QueueKey(keys[nextKey].key, true);
                keysDown.push_back(keys[nextKey++].key);
            }
            if (options.seconds >= 0.0 && now + kTimeEpsilon >= options.seconds) break;
            if (platform->QuitRequested() || gStopSignal) break;
            if (options.matches > 0 && report.FinishedCount() >= options.matches) break;
            // The autopilot's hands move before the frame, where a person's input arrives.
            if (autopilot) autopilot->BeforeFrame();
            world.Frame(options.headless ? kHeadlessFrame : platform->NextFrameSeconds());
            // Changes kept in memory while the store was locked go out once it frees.
            prefs->WritePending();
            report.AfterFrame();
            if (afterFrame) afterFrame();
            // The scene manager has logged the reason already.
            if (!scenes.LastError().empty()) {
                status = 1;
                break;
            }
        }
        if (!options.reportPath.empty() && !report.Write(options.reportPath, seed, options.autoplaySkill, error)) {
            Engine::Log::Error(error);
            status = status ? status : 1;
        }

        world.Quit();
        if (!options.screenshotPath.empty() && !platform->WriteScreenshot(options.screenshotPath, error)) {
            Engine::Log::Error("--screenshot: " + error);
            status = status ? status : 1;
        }
    }
    // A change the store could not take by now is lost: the run did not end well.
    if (const std::string lost = prefs->Close(); !lost.empty()) {
        Engine::Log::Error(lost);
        status = status ? status : 1;
    }
    Engine::PreferenceStore::SetCurrent(nullptr);
    Engine::Log::CloseFile();
    return status;
}
