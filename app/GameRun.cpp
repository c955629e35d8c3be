#include "app/GameRun.h"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <string>

#include "app/Autopilot.h"
#include "app/MatchReport.h"
#include "app/PlatformHookup.h"
#include "app/Replay.h"
#include "app/ReplayViewer.h"
#include "app/ScreenStats.h"
#include "app/StorePath.h"
#include "engine/audio/Audio.h"
#include "engine/core/Application.h"
#include "engine/core/Assets.h"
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
#include "engine/platform/InputEvents.h"
#include "engine/platform/PlatformFiles.h"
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
// A headless run with --stats draws a frame for the figures this often, game seconds.
constexpr double kStatsInterval = 0.5;

// SIGINT or SIGTERM ends the run as quitting does: the store is written, objects shut down.
volatile std::sig_atomic_t gStopSignal = 0;
extern "C" void OnStopSignal(int) { gStopSignal = 1; }

constexpr auto kScriptSource = Engine::InputEvent::Source::Script;

int Fail(const std::string& reason) {
    Engine::Log::Error(reason);
    return 1;
}

// Calls one scripted operation on the live game manager.
void RunOperation(const std::string& name) {
    using Lanthorn::Core::GameManager;
    GameManager* gm = GameManager::Instance();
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

// The window's own replays, beside the store it plays on: "last.rep" is the current (or the
// last) run, "previous.rep" the one before. "" with a reason when there is no such folder.
std::string WindowReplayPath(const AppOptions& options, const char* name, std::string& error) {
    const std::string store = options.prefsPath.empty() ? DefaultStorePath(error) : options.prefsPath;
    if (store.empty()) return "";
    const std::filesystem::path folder = std::filesystem::path(store).parent_path();
    return (folder / (std::string(name) + ".rep")).string();
}

// The last run's replay becomes the previous one.
void RotateWindowReplays(const std::string& last) {
    std::error_code ec;
    const std::filesystem::path previous = std::filesystem::path(last).parent_path() / "previous.rep";
    if (std::filesystem::exists(last, ec)) std::filesystem::rename(last, previous, ec);
    if (ec) Engine::Log::Warning("cannot keep the last run's replay as " + previous.string() + ": " + ec.message());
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

int RunGame(const AppOptions& given, const std::function<void()>& afterFrame) {
    AppOptions options = given;
    Engine::Files::UsePlatformReader();
    Engine::Time::Reset();
    Engine::Time::SetTimeScale(1.0f);
    gStopSignal = 0;
    Engine::Application::ClearQuitRequest();
    std::signal(SIGINT, OnStopSignal);
    std::signal(SIGTERM, OnStopSignal);
    if (!options.logPath.empty() && !Engine::Log::OpenFile(options.logPath))
        return Fail("cannot write the log file " + options.logPath);

    // A replay plays the recorded run: its seed, screen, operations and store values.
    std::string error;
    std::unique_ptr<ReplayPlayer> player;
    if (!options.replayPath.empty()) {
        std::string path = options.replayPath;
        if (path == "last" && (path = WindowReplayPath(options, "last", error)).empty()) return Fail(error);
        player = std::make_unique<ReplayPlayer>();
        if (!player->Load(path, options, error)) return Fail(error);
        if (options.replayPath == "last") player->WatchLastMatch();
        if (!player->ScreenSize(options.screenWidth, options.screenHeight)) return Fail(path + ": no screen size");
    }

    // Headless runs are deterministic: fixed frames, a simulated wall clock, a fixed seed.
    Engine::Random::SimulateWallClock(options.headless);
    const uint32_t seed =
        options.seed ? *options.seed : options.headless ? 0u : static_cast<uint32_t>(std::random_device{}());
    Engine::Random::Seed(seed);

    // A headless run (a test, a balance run) keeps the player's own store out of it unless
    // --prefs names a file; a window plays on the real store.
    std::unique_ptr<Engine::PreferenceStore> prefs;
    if (player) {
        // A replay starts from the recorded values and never touches a store on disk.
        prefs = Engine::PreferenceStore::InMemory();
        if (!prefs) return 1;
        for (const auto& [key, value] : player->StoreValues()) prefs->SetInt(key, value);
    } else if (options.headless && options.prefsPath.empty()) {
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
    if (!options.statsPath.empty() &&
        !MatchReport::CanWrite(options.statsPath, {store, store + "-wal", store + "-shm", options.logPath, options.reportPath}, error))
        return Fail(error.rfind("--report", 0) == 0 ? "--stats" + error.substr(8) : error);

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
            options.headless ? Engine::AudioSystem::CreateLoopback(Engine::AudioClip::kDefaultSampleRate, true) : Engine::AudioSystem::CreateDevice();
        // The store outlives the world: the game finds it there.
        Engine::World world;
        world.AddService(*prefs);
        world.AddSystem(&physics);
        world.AddSystem(&navigation);
        world.AddSystem(audio.get());
        // Nobody hears a headless mix: it is mixed only for a WAV capture or the --stats meter.
        if (options.headless && options.statsPath.empty()) audio->SetUnheard(true);
        ScreenStats stats;
        double nextStatsAt = 0.0;
        bool statsDrawing = !options.statsPath.empty();
        uint64_t statsFramesSeen = 0;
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
        // Recording taps the input layer from here on; a window records every run of its own.
        std::unique_ptr<ReplayRecorder> recorder;
        std::string recordPath = options.recordPath;
        if (recordPath.empty() && !options.recordMatchesFolder.empty())
            recordPath = (std::filesystem::path(options.recordMatchesFolder) / ("seed" + std::to_string(seed) + "-run.rep")).string();
        bool windowRecord = false;
        if (recordPath.empty() && !options.headless && !player) {
            std::string why;
            recordPath = WindowReplayPath(options, "last", why);
            windowRecord = !recordPath.empty();
            if (windowRecord) RotateWindowReplays(recordPath);
        }
        if (!recordPath.empty()) {
            recorder = std::make_unique<ReplayRecorder>(options, seed, options.headless);
            if (!options.recordMatchesFolder.empty() && !recorder->KeepMatches(options.recordMatchesFolder, error))
                return Fail(error);
            if (!recorder->Start(recordPath, *prefs,
                                 {store, store + "-wal", store + "-shm", options.logPath, options.reportPath}, error)) {
                // The window's own recording is a convenience: play on without it.
                if (!windowRecord) return Fail(error);
                Engine::Log::Warning(error + "; this run is not recorded");
                recorder.reset();
            }
        }
        if (player) player->Begin(options.headless);
        // Watching in a window: speed, pause and step keys, and the REPLAY mark.
        std::unique_ptr<ReplayViewer> viewer;
        if (player && !options.headless) viewer = std::make_unique<ReplayViewer>(world, *platform, *player);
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
            for (Engine::Key k : keysDown) Engine::InputEvents::KeyEvent(k, false, kScriptSource);
            keysDown.clear();
            while (nextKey < keys.size() && keys[nextKey].atSeconds <= now + kTimeEpsilon) {
                Engine::InputEvents::KeyEvent(keys[nextKey].key, true, kScriptSource);
                keysDown.push_back(keys[nextKey++].key);
            }
            if (options.seconds >= 0.0 && now + kTimeEpsilon >= options.seconds) break;
            if (platform->QuitRequested() || Engine::Application::QuitRequested() || gStopSignal) break;
            if (options.matches > 0 && report.FinishedCount() >= options.matches) break;
            if (player && player->Done()) break;
            // The autopilot's hands move before the frame, where a person's input arrives.
            if (autopilot) autopilot->BeforeFrame();
            // A replay's frames take their recorded time; a watching window keeps their pace.
            float frameSeconds = player ? player->FrameSeconds()
                                 : options.headless ? kHeadlessFrame
                                                    : platform->NextFrameSeconds();
            if (viewer && !viewer->BeforeFrame(frameSeconds)) break;
            if (player) player->BeforeFrame();
            if (recorder) recorder->BeforeFrame(frameSeconds);
            world.Frame(frameSeconds);
            // Changes kept in memory while the store was locked go out once it frees.
            prefs->WritePending();
            report.AfterFrame();
            if (recorder) recorder->AfterFrame(report);
            if (player && !player->AfterFrame()) break;
            // --stats: every drawn frame of a window; headless, one drawn every half second.
            if (statsDrawing && options.headless && Engine::Time::GameTime() + kTimeEpsilon >= nextStatsAt) {
                nextStatsAt = Engine::Time::GameTime() + kStatsInterval;
                if (!platform->DrawOffscreen(error)) {
                    Engine::Log::Error("--stats: " + error);
                    statsDrawing = false;
                }
            }
            if (statsDrawing && platform->FramesRendered() != statsFramesSeen) {
                statsFramesSeen = platform->FramesRendered();
                uint64_t drawCalls = 0, triangles = 0;
                platform->LastFrameCounts(drawCalls, triangles);
                stats.Sample(drawCalls, triangles, platform->ScreenSize());
            }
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

        if (recorder && !recorder->Finish(error)) {
            Engine::Log::Error(error);
            status = status ? status : 1;
        }
        if (player) {
            if (const std::string result = player->Finish(); !result.empty()) {
                Engine::Log::Error(result);
                status = status ? status : 1;
            }
        }
        if (!options.statsPath.empty() && !stats.Write(options.statsPath, audio.get(), error)) {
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
    Engine::Log::CloseFile();
    return status;
}
