/*
 * Drives the process-wide haptics switch and counters through a fixture that switches impacts on
 * and zeroes the counts before each test, then checks that a request is counted by its kind and
 * again as either played or dropped.
 */
#include <gtest/gtest.h>

#include "engine/platform/Haptics.h"

namespace {

class HapticsTest : public ::testing::Test {
protected:
    void SetUp() override {
        Engine::Haptics::SetEnabled(true);
        Engine::Haptics::ResetCounts();
    }
    // The switch outlives a test, so one that ends with it off would silence those after it.
    void TearDown() override { Engine::Haptics::SetEnabled(true); }
};

TEST_F(HapticsTest, CountsEachKindOfImpact) {
    Engine::Haptics::LightImpact();
    Engine::Haptics::LightImpact();
    Engine::Haptics::MediumImpact();
    const auto& c = Engine::Haptics::GetCounts();
    EXPECT_EQ(c.light, 2u);
    EXPECT_EQ(c.medium, 1u);
    EXPECT_EQ(c.played, 3u);
    EXPECT_EQ(c.dropped, 0u);
}

TEST_F(HapticsTest, SwitchedOffDropsImpactsUntilSwitchedOnAgain) {
    Engine::Haptics::SetEnabled(false);
    EXPECT_FALSE(Engine::Haptics::IsEnabled());
    Engine::Haptics::LightImpact();
    Engine::Haptics::MediumImpact();
    Engine::Haptics::SetEnabled(true);
    Engine::Haptics::MediumImpact();
    const auto& c = Engine::Haptics::GetCounts();
    EXPECT_EQ(c.light, 1u);
    EXPECT_EQ(c.medium, 2u);
    EXPECT_EQ(c.dropped, 2u);
    EXPECT_EQ(c.played, 1u);
}

}  // namespace
