// Replays in-process on the real scenes: a digest that differs stops the replay with the
// second, the field and both values; the digest's words; pointer positions kept exactly.
#include <filesystem>

#include <gtest/gtest.h>

#include "app/AppOptions.h"
#include "app/GameRun.h"
#include "app/Replay.h"
#include "app/ReplayFile.h"
#include "app/ReplayViewer.h"
#include "engine/core/Log.h"
#include "engine/platform/InputEvents.h"
#include "engine/ui/Canvas.h"
#include "tests/app/GameSession.h"

namespace fs = std::filesystem;

namespace {

// Records short headless runs into a folder of its own, edits the data read back, and replays it
// through RunGame. The folder goes after each test, whether it passed or not.
class ReplayTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes that run side by side out of each other's files;
        // within one process the tests reuse the name one after another.
        folder = fs::temp_directory_path() / ("skirmora-replay-test-" + std::to_string(::getpid()));
        fs::create_directories(folder);
    }
    void TearDown() override { fs::remove_all(folder); }

    std::string Path(const std::string& name) const { return (folder / name).string(); }

    /// Writes `data` again as one block (and its end record), so edits get good checksums.
    static void Rewrite(const ReplayData& data, const std::string& path) {
        ReplayWriter writer;
        std::string error;
        // ASSERT returns from this helper only: the calling test is marked failed but goes on.
        ASSERT_TRUE(writer.Open(path, data.header, error)) << error;
        // Records go in grouped by kind, not in order of frame; the unchanged copy that the first
        // test replays shows that such a file still plays.
        for (const ReplayInput& in : data.inputs) writer.Input(in.frame, in.event);
        for (const auto& [frame, seconds] : data.frameTimes) writer.FrameTime(frame, seconds);
        for (const auto& [frame, ms] : data.wallClock) writer.WallClock(frame, ms);
        for (const ReplayDigest& d : data.digests) writer.Digest(d);
        for (uint32_t frame : data.matchStarts) writer.MatchStart(frame);
        ASSERT_TRUE(writer.EndBlock(0, data.lastFrame));
        ASSERT_TRUE(writer.Finish(data.endFrame, data.endDigest, data.watchFrom));
    }

    fs::path folder;
};

TEST_F(ReplayTest, ADigestThatDiffersStopsTheReplayAtItsSecondNamingTheFieldAndBothValues) {
    AppOptions record;
    record.headless = true;
    record.autoplay = true;
    record.seed = 7;
    record.seconds = 30;
    record.recordPath = Path("r.rep");
    ASSERT_EQ(RunGame(record), 0);
    ReplayData data;
    std::string error;
    ASSERT_TRUE(ReadReplay(record.recordPath, data, error)) << error;
    // The cases below edit digests[20], so the recording must reach well past it.
    ASSERT_GE(data.digests.size(), 29u);

    // Unchanged, rewritten as one block, it still replays to its end.
    Rewrite(data, Path("same.rep"));
    AppOptions replay;
    replay.headless = true;
    replay.replayPath = Path("same.rep");
    // With the plain copy playing to its end, a failure further down comes from the edit and not
    // from the rewriting.
    EXPECT_EQ(RunGame(replay), 0);

    struct Case {
        const char* what;
        void (*edit)(ReplayDigest&);
        const char* says;
    };
    const Case cases[] = {
        {"position", [](ReplayDigest& d) { d.player.x += 0.5f; }, "player position ("},
        {"health", [](ReplayDigest& d) { d.opponent.health += 7; }, "opponent health "},
        {"ammo", [](ReplayDigest& d) { d.player.ammo += 1; }, "player ammo "},
        {"round", [](ReplayDigest& d) { d.round += 1; }, "round "},
        {"wallet", [](ReplayDigest& d) { d.wallet += 3; }, "wallet "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh copy for each case, so that one field alone differs in the file.
        ReplayData edited = data;
        ReplayDigest& d = edited.digests[20];
        const ReplayDigest before = d;
        c.edit(d);
        Rewrite(edited, Path("edited.rep"));
        Engine::LogCapture log;
        replay.replayPath = Path("edited.rep");
        EXPECT_NE(RunGame(replay), 0);
        int errors = 0;
        std::string line;
        // rfind from position 0 matches only at the start of the line. Exactly one error is
        // expected because the replay stops at the first digest that differs.
        for (const std::string& l : log.Lines())
            if (l.rfind("error: ", 0) == 0) {
                ++errors;
                line = l;
            }
        EXPECT_EQ(errors, 1);
        // The edits leave `second` alone, so the message must name that one, followed by the
        // field.
        EXPECT_NE(line.find("second " + std::to_string(before.second) + ": " + c.says), std::string::npos) << line;
        EXPECT_NE(line.find("(recorded "), std::string::npos) << line;
        EXPECT_EQ(d.Difference(before).empty(), false);
    }
}

// The header's screen density (a window's, which sizes the touch stick) is taken by a headless
// replay; one that is no density stops the replay before it starts, in one line.
TEST_F(ReplayTest, AHeaderDensityIsTakenOrRefusedInOneLine) {
    AppOptions record;
    record.headless = true;
    record.autoplay = true;
    record.seed = 7;
    record.seconds = 3;
    record.recordPath = Path("r.rep");
    ASSERT_EQ(RunGame(record), 0);
    ReplayData data;
    std::string error;
    ASSERT_TRUE(ReadReplay(record.recordPath, data, error)) << error;
    EXPECT_TRUE(data.Value("dpi").empty()) << "a headless run's phone density goes without saying";
    struct Case {
        const char* dpi;
        bool plays;
        // Looked at only in cases that play: a refused header ends the case before the density is
        // read.
        bool known;
    };
    // "guessed" plays on with the density unknown, "160" is taken as given, and "abc", which is no
    // number, and "9999" are both refused.
    const Case cases[] = {{"guessed", true, false}, {"160", true, true}, {"abc", false, true}, {"9999", false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dpi);
        ReplayData edited = data;
        edited.header.emplace_back("dpi", c.dpi);
        Rewrite(edited, Path("dpi.rep"));
        // The density is shared by the whole process: without this reset the 160 of one case could
        // pass for the result of another.
        Engine::Canvas::SetScreenDpi(Engine::Canvas::kUnknownDpi);
        Engine::LogCapture log;
        AppOptions replay;
        replay.headless = true;
        replay.replayPath = Path("dpi.rep");
        EXPECT_EQ(RunGame(replay) == 0, c.plays);
        int errors = 0;
        for (const std::string& l : log.Lines()) errors += l.rfind("error: ", 0) == 0;
        EXPECT_EQ(errors, c.plays ? 0 : 1);
        if (!c.plays) continue;
        EXPECT_EQ(Engine::Canvas::ScreenDpiKnown(), c.known);
        if (c.known) {
            EXPECT_FLOAT_EQ(Engine::Canvas::ScreenDpi(), 160.0f);
        }
    }
    Engine::Canvas::SetScreenDpi(Engine::Canvas::kUnknownDpi);
}

// Difference is asked of the digest at hand and given the recorded one, so its own value comes
// first and the argument's stands in brackets. Equal digests give an empty string.
TEST(ReplayDigestTest, NamesTheFirstFieldThatDiffersWithBothValues) {
    ReplayDigest a;
    a.second = 4;
    // In order x, y, z, health and ammo; the first three are printed together as one position.
    a.player = {1.5f, 0.0f, -2.0f, 90, 3};
    a.opponent = {4.0f, 0.0f, 1.0f, 160, 5};
    a.round = 2;
    a.wallet = 20;
    EXPECT_EQ(a.Difference(a), "");
    ReplayDigest b = a;
    b.opponent.health = 150;
    EXPECT_EQ(a.Difference(b), "opponent health 160 (recorded 150)");
    b = a;
    b.player.z = -2.25f;
    EXPECT_EQ(a.Difference(b), "player position (1.5 0 -2) (recorded (1.5 0 -2.25))");
    b = a;
    b.frame = 9;
    EXPECT_EQ(a.Difference(b), "frame 0 (recorded 9)");
}

TEST(ReplayFileTest, APointerPositionComesBackAsTheSamePixelsOnTheSameScreen) {
    // Set before the events are made, since they hold a position as a share of the screen: 640.3
    // of 1280 pixels is about 0.5002.
    Engine::Canvas::SetScreenSize(Engine::Vec2(1280.0f, 720.0f));
    // Values such as 0.1 and 1/3 have no exact float form, so a loose conversion there and back
    // would show.
    for (const Engine::Vec2 p : {Engine::Vec2(0.1f, 0.2f), Engine::Vec2(640.3f, 359.9f), Engine::Vec2(1279.99f, 1.0f / 3.0f)}) {
        const auto e = Engine::InputEvent::Pointer(Engine::InputEvent::Kind::PointerMove, 1, p,
                                                   Engine::InputEvent::Source::Script);
        EXPECT_EQ(e.Pixels(), p);
        EXPECT_GE(e.x, 0.0);
        EXPECT_LE(e.x, 1.0);
    }
}

// The window's replay keys, as the devices deliver them; nothing else reaches play.
class ReplayViewerTest : public GameSession {};

TEST_F(ReplayViewerTest, KeysOneTwoFourSpaceAndPeriodSetTheSpeedPauseAndStep) {
    ReplayPlayer player;
    ReplayViewer viewer(*world, *platform, player);
    auto press = [](Engine::Key key) {
        Engine::InputEvent e;
        e.kind = Engine::InputEvent::Kind::Key;
        e.code = static_cast<int32_t>(key);
        e.down = true;
        Engine::InputEvents::Deliver(e);
        e.down = false;
        Engine::InputEvents::Deliver(e);
    };
    EXPECT_EQ(viewer.MarkText(), "REPLAY 1x");
    // Each step starts from the state the one before left, so the order counts: Space after Num2
    // pauses with speed 2 kept, Num1 then sets speed 1 without resuming, the next Space resumes,
    // and Period pauses again with one step waiting. W changes nothing.
    const struct {
        Engine::Key key;
        int speed;
        bool paused;
        const char* mark;
    } steps[] = {
        {Engine::Key::Num4, 4, false, "REPLAY 4x"}, {Engine::Key::Num2, 2, false, "REPLAY 2x"},
        {Engine::Key::Space, 2, true, "REPLAY paused"}, {Engine::Key::Num1, 1, true, "REPLAY paused"},
        {Engine::Key::Space, 1, false, "REPLAY 1x"}, {Engine::Key::Period, 1, true, "REPLAY paused"},
        {Engine::Key::W, 1, true, "REPLAY paused"},
    };
    for (const auto& step : steps) {
        press(step.key);
        EXPECT_EQ(viewer.Speed(), step.speed);
        EXPECT_EQ(viewer.Paused(), step.paused);
        EXPECT_EQ(viewer.MarkText(), step.mark);
    }
    // A step plays one frame at once; the devices' keys never reached the game.
    EXPECT_TRUE(viewer.BeforeFrame(1.0f / 60.0f));
    // Runs the frame before asking Input, so a key that had got through would show up.
    world->Frame(1.0f / 60.0f);
    EXPECT_FALSE(Engine::Input::GetKey(Engine::Key::W));
    EXPECT_FALSE(Engine::Input::GetKeyDown(Engine::Key::Space));
}

}  // namespace
