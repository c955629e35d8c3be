#include <string>
#include <vector>

#include "engine/core/Random.h"
#include "kit/core/GameState.h"
#include "tests/game/match/MatchGame.h"

namespace MatchTests {
namespace {

using Lanthorn::Core::GameState;

class MatchTest : public MatchGame, public ::testing::WithParamInterface<uint32_t> {};

// An idle player's match in the shipped arena ends by itself, whatever the seed: no
// stand-off in which both fighters wait for ever, and every death leads on to the next
// round or to the end of the match.
TEST_P(MatchTest, AnIdlePlayersMatchEndsByItself) {
    Engine::Random::SimulateWallClock(true);
    Engine::Random::Seed(GetParam());
    ASSERT_TRUE(StartMatch());
    GameManager& game = *GameManager::Instance;

    constexpr double kLimit = 900.0;
    constexpr double kLongestStandStill = 20.0;
    double standingStill = 0.0, longestStandStill = 0.0;
    double sinceDeath = -1.0, longestAfterDeath = 0.0;
    Engine::Vec3 playerWas = Player().GetNode().Position(), opponentWas = Opponent().GetNode().Position();
    int healthWas = Player().CurrentHealth() + Opponent().CurrentHealth();
    const long frames = std::lround(kLimit / TestSupport::kFrame);
    long frame = 0;
    for (; frame < frames && game.CurrentGameState() == GameState::InGame; ++frame) {
        Frame();
        const bool fight = Player().IsActive() && Opponent().IsActive() && Player().IsAlive() && Opponent().IsAlive();
        const Engine::Vec3 p = Player().GetNode().Position(), o = Opponent().GetNode().Position();
        const int health = Player().CurrentHealth() + Opponent().CurrentHealth();
        const bool still = glm::distance(p, playerWas) < 1e-3f && glm::distance(o, opponentWas) < 1e-3f &&
                           health == healthWas;
        standingStill = fight && still ? standingStill + TestSupport::kFrame : 0.0;
        longestStandStill = std::max(longestStandStill, standingStill);
        playerWas = p;
        opponentWas = o;
        healthWas = health;
        // From a death until both fighters are active again.
        if (!Player().IsAlive() || !Opponent().IsAlive()) sinceDeath = std::max(sinceDeath, 0.0);
        if (sinceDeath >= 0.0) {
            sinceDeath += TestSupport::kFrame;
            longestAfterDeath = std::max(longestAfterDeath, sinceDeath);
            if (fight) sinceDeath = -1.0;
        }
    }
    const double seconds = frame * TestSupport::kFrame;
    EXPECT_TRUE(game.CurrentGameState() == GameState::Win || game.CurrentGameState() == GameState::Lose)
        << "still in round " << Level().RoundCount() << " after " << seconds << " s";
    EXPECT_EQ(Level().PlayerWinCount() + Level().EnemyWinCount(), Level().maxRounds);
    EXPECT_LT(longestStandStill, kLongestStandStill);
    // Result and introduction of 2 s each, then the fight is on again.
    EXPECT_LT(longestAfterDeath, 2 * LevelManager::PanelSeconds + 0.5);
}

INSTANTIATE_TEST_SUITE_P(Seeds, MatchTest, ::testing::Values(1u, 2u, 3u));

}  // namespace
}  // namespace MatchTests
