// A run that goes to the background and back is recorded with those device events and
// replays to the same log: the replay brings the app's lifecycle back, not only touches.
#include <SDL.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "app/AppOptions.h"
#include "app/GameRun.h"
#include "app/ReplayFile.h"
#include "engine/core/Time.h"

namespace fs = std::filesystem;

namespace {

std::string ReadAll(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void Send(Uint32 type) {
    SDL_Event e{};
    e.type = type;
    ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
}

TEST(ReplayLifecycleTest, BackgroundAndForegroundAreRecordedAndPlayedBack) {
    const fs::path folder = fs::path(testing::TempDir()) / "skirmora_replay_lifecycle";
    fs::remove_all(folder);
    fs::create_directories(folder);
    // The headless window pumps SDL's queue once it runs: the app's events come from here.
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS), 0) << SDL_GetError();
    AppOptions record;
    record.headless = true;
    record.autoplay = true;
    record.seed = 3;
    record.seconds = 16;
    record.recordPath = (folder / "r.rep").string();
    record.logPath = (folder / "a.log").string();
    ASSERT_EQ(RunGame(record, [] {
                  // In the fight: away to the background for two seconds, then back.
                  if (Engine::Time::FrameCount() == 480) {
                      Send(SDL_APP_WILLENTERBACKGROUND);
                      Send(SDL_APP_DIDENTERBACKGROUND);
                  } else if (Engine::Time::FrameCount() == 600) {
                      Send(SDL_APP_WILLENTERFOREGROUND);
                      Send(SDL_APP_DIDENTERFOREGROUND);
                  }
              }),
              0);
    ReplayData data;
    std::string error;
    ASSERT_TRUE(ReadReplay(record.recordPath, data, error)) << error;
    int background = 0;
    for (const ReplayInput& in : data.inputs)
        background += in.event.kind == Engine::InputEvent::Kind::Background &&
                      in.event.source == Engine::InputEvent::Source::Device;
    EXPECT_EQ(background, 2) << "going and coming back";
    const std::string played = ReadAll(record.logPath);
    EXPECT_NE(played.find("ACTION (Pause)"), std::string::npos) << "the background paused the fight";

    AppOptions replay;
    replay.headless = true;
    replay.replayPath = record.recordPath;
    replay.logPath = (folder / "b.log").string();
    EXPECT_EQ(RunGame(replay), 0);
    EXPECT_EQ(ReadAll(replay.logPath), played);
    SDL_QuitSubSystem(SDL_INIT_EVENTS);
    fs::remove_all(folder);
}

}  // namespace
