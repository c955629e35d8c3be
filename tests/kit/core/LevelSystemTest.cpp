/*
 * Checks how the level system reads its stored progress and moves on after a win. Each test fills
 * the preferences first and then calls Make, which sets the two options before Reset so that both
 * are in force when the progress is read.
 */
#include "engine/core/PreferenceStore.h"
#include "kit/core/LevelSystem.h"
#include "support/TestWorld.h"

using Lanthorn::Core::LevelSystem;

namespace {

class LevelSystemTest : public TestSupport::TestWorld {
protected:
    LevelSystem& Make(bool loop = true, bool continues = true) {
        auto& o = world->CreateObject("Levels");
        auto& levels = o.AddComponent<LevelSystem>();
        levels.loopLevels = loop;
        levels.useContinuesLevels = continues;
        levels.Reset();
        return levels;
    }
};

TEST_F(LevelSystemTest, FreshDeviceStartsAtTheFirstLevel) {
    auto& levels = Make();
    EXPECT_EQ(levels.CurrentLevelIndex(), 1);
    EXPECT_EQ(levels.CurrentLevelContinuesIndex(), 1);
    EXPECT_EQ(levels.CurrentLevelName(), "Level 1");
    // Reading the default level does not store it; the key stays absent.
    EXPECT_FALSE(prefs->HasKey(LevelSystem::CurrentLevelKey));
}

TEST_F(LevelSystemTest, WinsAdvanceLoopOrStayAtTheTop) {
    struct Case {
        bool loop;
        int stored;
        int expected;
        bool allDone;
    };
    // There are five levels. Looping turns 5 into 1 and reports all levels done; without looping 5
    // stays 5 and still reports it. Going from 4 to 5 only reaches the last level, so nothing is
    // reported.
    for (const Case& c : {Case{true, 2, 3, false}, Case{true, 5, 1, true}, Case{false, 5, 5, true},
                          Case{false, 4, 5, false}}) {
        prefs->SetInt(LevelSystem::CurrentLevelKey, c.stored);
        prefs->SetInt(LevelSystem::CurrentLevelContinuesKey, 5);
        auto& levels = Make(c.loop);
        int done = 0;
        levels.ONAllLevelsDone.Subscribe([&] { ++done; });
        levels.WinCurrentLevel();
        EXPECT_EQ(prefs->GetInt(LevelSystem::CurrentLevelKey), c.expected) << c.loop << " " << c.stored;
        EXPECT_EQ(prefs->GetInt(LevelSystem::CurrentLevelContinuesKey), 6);
        EXPECT_EQ(done, c.allDone ? 1 : 0);
    }
}

TEST_F(LevelSystemTest, ContinuesCounterIsLeftAloneWhenNotUsed) {
    prefs->SetInt(LevelSystem::CurrentLevelContinuesKey, 9);
    auto& levels = Make(true, false);
    levels.WinCurrentLevel();
    // With the counter switched off it reads 0, while the stored 9 survives the win.
    EXPECT_EQ(levels.CurrentLevelContinuesIndex(), 0);
    EXPECT_EQ(prefs->GetInt(LevelSystem::CurrentLevelContinuesKey), 9);
    EXPECT_EQ(levels.CurrentLevelContinuesName(), "Level 0");
}

}  // namespace
