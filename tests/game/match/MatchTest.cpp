#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/Assets.h"
#include "engine/core/Random.h"
#include "engine/physics/CharacterMotor.h"
#include "game/gameplay/PlayerController.h"
#include "kit/core/GameState.h"
#include "tests/game/match/MatchGame.h"

namespace MatchTests {
namespace {

using Lanthorn::Core::GameState;

struct MatchCase {
    int arena;
    uint32_t seed;
};

class MatchTest : public MatchGame, public ::testing::WithParamInterface<MatchCase> {};

// An idle player's match in the shipped arena ends by itself, whatever the seed: no
// stand-off in which both fighters wait for ever, and every death leads on to the next
// round or to the end of the match.
TEST_P(MatchTest, AnIdlePlayersMatchEndsByItself) {
    Engine::Random::Seed(GetParam().seed);
    prefs->SetInt("CurrentMapNameKey", GetParam().arena);
    ASSERT_TRUE(StartMatch());
    GameManager& game = *GameManager::Instance();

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

INSTANTIATE_TEST_SUITE_P(ArenasAndSeeds, MatchTest,
                         ::testing::Values(MatchCase{0, 1}, MatchCase{0, 2}, MatchCase{0, 3}, MatchCase{1, 1},
                                           MatchCase{1, 2}, MatchCase{1, 3}, MatchCase{2, 1}, MatchCase{2, 2},
                                           MatchCase{2, 3}));

}  // namespace
}  // namespace MatchTests

namespace MatchTests {
namespace {

// The mix of a match against the mix of the same seconds spent in the menu: what the match
// adds holds the weapons' fire and hit sounds and the footsteps, each found where it starts.
class MatchSoundTest : public MatchGame {
protected:
    struct Run {
        std::vector<float> mix;
        std::vector<size_t> frameStarts;  // first sample of every frame's mix
        std::vector<std::string> weapons;  // the rounds' weapon types, in the order fought
    };

    Run Record(bool startGame, double seconds) {
        Run run;
        EXPECT_TRUE(Boot());
        Tick(1.0);
        if (startGame) GameManager::Instance()->StartGame();
        const long frames = std::lround(seconds / TestSupport::kFrame);
        for (long i = 0; i < frames; ++i) {
            run.frameStarts.push_back(run.mix.size());
            Frame();
            if (const LevelManager* level = LevelManager::Instance()) {
                const std::string type(Skirmora::Combat::WeaponTypeName(level->CurrentRoundWeaponType()));
                if (run.weapons.empty() || run.weapons.back() != type) run.weapons.push_back(type);
            }
            const auto samples = audio->LastSamples();
            run.mix.insert(run.mix.end(), samples.begin(), samples.end());
        }
        return run;
    }

    /// The best normalised correlation of `clip` with `residual` over the frame starts.
    static double BestMatch(const std::vector<float>& residual, const std::vector<size_t>& starts,
                            const std::string& clip) {
        std::string error;
        const auto* asset = Engine::Assets::Load<Engine::AudioClip>("audio/" + clip, error);
        EXPECT_NE(asset, nullptr) << error;
        if (!asset) return 0.0;
        const std::vector<float>& c = asset->Samples();
        double clipNorm = 0.0;
        for (float v : c) clipNorm += double(v) * v;
        double best = 0.0;
        // Through plain pointers: the sanitizer build compiles the tests unoptimised.
        const float* clipAt = c.data();
        const size_t n = c.size();
        for (size_t start : starts) {
            if (start + n > residual.size()) break;
            double dot = 0.0, norm = 0.0;
            const float* r = residual.data() + start;
            for (size_t i = 0; i < n; ++i) {
                dot += double(r[i]) * clipAt[i];
                norm += double(r[i]) * r[i];
            }
            if (norm > 0.0) best = std::max(best, dot / std::sqrt(norm * clipNorm));
        }
        return best;
    }
};

TEST_F(MatchSoundTest, FireHitAndFootstepSoundsReachTheMix) {
    Engine::Random::Seed(1);
    const Run menu = Record(false, 30.0);
    TearDown();
    SetUp();
    Engine::Random::Seed(1);
    const Run match = Record(true, 30.0);
    ASSERT_EQ(menu.mix.size(), match.mix.size());

    std::vector<float> residual(match.mix.size());
    double added = 0.0;
    for (size_t i = 0; i < residual.size(); ++i) {
        residual[i] = match.mix[i] - menu.mix[i];
        added += std::fabs(residual[i]);
    }
    EXPECT_GT(added / static_cast<double>(residual.size()), 1e-3) << "the match adds sound to the menu's mix";

    // Where a clip starts alone the correlation is near 1; overlapping sounds lower it. The
    // first round is fought with the knife, the second with the seed's pick.
    ASSERT_GE(match.weapons.size(), 2u);
    EXPECT_EQ(match.weapons[0], "Knife");
    const std::string second = match.weapons[1];
    for (const std::string& clip : {std::string("FireKnife"), "Fire" + second, "Hit" + second,
                                    std::string("Footstep1"), std::string("Footstep2")})
        EXPECT_GT(BestMatch(residual, match.frameStarts, clip), 0.5) << clip;
    // A weapon not fought with yet, as a check that the measure tells sounds apart.
    for (const char* unused : {"Sniper", "Bazooka"}) {
        if (std::find(match.weapons.begin(), match.weapons.end(), unused) != match.weapons.end()) continue;
        EXPECT_LT(BestMatch(residual, match.frameStarts, std::string("Fire") + unused), 0.4) << unused;
        break;
    }
}

}  // namespace
}  // namespace MatchTests

namespace MatchTests {
namespace {

// The shipped player pressed into a corner of an arena (the outer corners, the inner corners
// of the second arena's L-shaped walls, the ends of the third arena's lane walls) is found
// and hit by the opponent.
struct Corner {
    int arena;
    Engine::Vec3 at;
};

class CornerTest : public MatchGame, public ::testing::WithParamInterface<Corner> {};

TEST_P(CornerTest, TheOpponentReachesAPlayerInACorner) {
    prefs->SetInt("CurrentMapNameKey", GetParam().arena);
    ASSERT_TRUE(StartMatch());
    ASSERT_NE(world->Scenes().ActiveScene(), nullptr);
    EXPECT_EQ(world->Scenes().ActiveScene()->Name(), "Arena" + std::to_string(GetParam().arena + 1));
    const Engine::Vec3 corner = GetParam().at;
    auto& player = dynamic_cast<Skirmora::GamePlay::PlayerController&>(Player());
    ASSERT_TRUE(RunUntil([&] { return player.IsActive(); }, 5.0));
    ASSERT_NE(player.motor, nullptr);
    player.motor->SetPosition(corner);
    Frame();
    EXPECT_LT(glm::distance(player.GetNode().Position(), corner), 0.3f) << "the corner is free to stand in";
    const int before = player.CurrentHealth();
    EXPECT_TRUE(RunUntil([&] { return player.CurrentHealth() < before || !player.IsAlive(); }, 60.0))
        << "opponent at (" << Opponent().GetNode().Position().x << ", " << Opponent().GetNode().Position().z << ")";
}

INSTANTIATE_TEST_SUITE_P(Corners, CornerTest,
                         ::testing::Values(Corner{0, {11.5f, 0.0f, 11.5f}}, Corner{0, {-11.5f, 0.0f, 11.5f}},
                                           Corner{0, {11.5f, 0.0f, -11.5f}}, Corner{0, {-11.5f, 0.0f, -11.5f}},
                                           Corner{1, {11.5f, 0.0f, 11.5f}}, Corner{1, {-11.5f, 0.0f, -11.5f}},
                                           Corner{1, {-4.3f, 0.0f, -6.55f}}, Corner{1, {4.3f, 0.0f, 6.55f}},
                                           Corner{2, {11.5f, 0.0f, -11.5f}}, Corner{2, {-11.5f, 0.0f, 11.5f}},
                                           Corner{2, {-3.55f, 0.0f, -7.8f}}, Corner{2, {3.55f, 0.0f, 7.8f}}));

}  // namespace
}  // namespace MatchTests
