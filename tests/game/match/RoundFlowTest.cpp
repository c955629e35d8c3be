// The round flow on the engine clock: a match of scripted deaths between two fighters, with
// the real round panels and the game manager.
#include <string>
#include <vector>

#include "engine/core/Time.h"
#include "game/ui/WeaponCard.h"
#include "kit/core/CoinsWallet.h"
#include "tests/game/match/RoundWorld.h"

namespace {

using Lanthorn::Core::GameAction;
using Skirmora::Core::RoundResult;
using namespace RoundTests;

class RoundFlowTest : public RoundWorld {
protected:
    /// Starts the game and plays the introduction of round 1.
    void StartMatch() {
        Frame();  // start hooks: the level manager follows the game manager
        gameManager->StartGame();
        Tick(kPanel + 0.1);
    }

    /// Kills the round's loser, then waits out the result (and the next introduction).
    void PlayRound(bool playerWins) {
        (playerWins ? enemy : player)->Kill();
        Tick(level->IsLastRound() ? kPanel + 0.1 : 2 * kPanel + 0.1);
    }
};

struct MatchCase {
    const char* name;
    int maxRounds;
    std::vector<bool> playerWins;
    bool matchWon;
};

class MatchOutcomeTest : public RoundFlowTest, public ::testing::WithParamInterface<MatchCase> {};

TEST_P(MatchOutcomeTest, EveryRoundIsPlayedAndTheMoreWinsTakeTheMatch) {
    const MatchCase& c = GetParam();
    MakeLevelManager(c.maxRounds);
    const int coinsBefore = gameManager->CoinsWallet()->CurrentValue();
    StartMatch();
    level->AddGem(15);

    std::vector<WeaponType> fought;
    for (size_t round = 0; round < c.playerWins.size(); ++round) {
        SCOPED_TRACE("round " + std::to_string(round + 1));
        ASSERT_TRUE(player->IsActive() && enemy->IsActive());
        ASSERT_TRUE(player->IsAlive() && enemy->IsAlive());
        EXPECT_EQ(level->RoundCount(), static_cast<int>(round) + 1);
        fought.push_back(level->CurrentRoundWeaponType());
        EXPECT_FALSE(Has(GameAction::Win) || Has(GameAction::Lose));
        EXPECT_EQ(gameManager->CoinsWallet()->CurrentValue(), coinsBefore);
        PlayRound(c.playerWins[round]);
    }

    // The rounds as recorded.
    ASSERT_EQ(level->Rounds().size(), c.playerWins.size());
    int playerWins = 0;
    for (size_t i = 0; i < c.playerWins.size(); ++i) {
        const auto& round = *level->Rounds()[i];
        playerWins += c.playerWins[i];
        EXPECT_EQ(round.RoundResult, c.playerWins[i] ? RoundResult::Win : RoundResult::Lose);
        EXPECT_EQ(round.WinCharacter, c.playerWins[i] ? player : enemy);
        EXPECT_EQ(round.LoseCharacter, c.playerWins[i] ? enemy : player);
        EXPECT_EQ(round.RoundTime, 60.0f);
    }
    EXPECT_EQ(level->PlayerWinCount(), playerWins);
    EXPECT_EQ(level->EnemyWinCount(), static_cast<int>(c.playerWins.size()) - playerWins);

    // Knife first, then the pool's entries from position 2; one more choice after the last round.
    const std::vector<WeaponType> order = {WeaponType::Knife, WeaponType::Shotgun, WeaponType::HandGun, WeaponType::Smg};
    EXPECT_EQ(fought, std::vector<WeaponType>(order.begin(), order.begin() + static_cast<long>(fought.size())));
    EXPECT_EQ(level->LastWeaponType(), order[fought.size() - 1]);
    EXPECT_EQ(level->CurrentRoundWeaponType(), order[fought.size()]);

    // Each round's weapon earned 80 for a won round and 60 for a lost one, counted on the card.
    for (size_t i = 0; i < fought.size(); ++i)
        EXPECT_EQ(WeaponOf(fought[i])->WeaponExperience(), c.playerWins[i] ? 80 : 60) << "round " << i + 1;

    // The match's end: gems paid in once, the game manager told, the fighters told.
    EXPECT_EQ(gameManager->CoinsWallet()->CurrentValue(), coinsBefore + 15);
    EXPECT_EQ(Has(GameAction::Win), c.matchWon);
    EXPECT_EQ(Has(GameAction::Lose), !c.matchWon);
    EXPECT_EQ(actions.back(), c.matchWon ? GameAction::Win : GameAction::Lose);
    TestFighter* winner = c.matchWon ? player : enemy;
    TestFighter* loser = c.matchWon ? enemy : player;
    ASSERT_GE(calls.size(), 4u);
    const std::vector<std::string> tail(calls.end() - 4, calls.end());
    EXPECT_EQ(tail, (std::vector<std::string>{winner->Object().Name() + " WinGame", loser->Object().Name() + " LoseGame",
                                              "Enemy EndGame", "Player EndGame"}));
    // Only the rounds before the last cheer their winner.
    int cheers = 0;
    for (size_t i = 0; i + 1 < c.playerWins.size(); ++i) cheers++;
    EXPECT_EQ(Count("Player WinRound") + Count("Enemy WinRound"), cheers);

    Tick(5.0);
    EXPECT_EQ(gameManager->CoinsWallet()->CurrentValue(), coinsBefore + 15);
    EXPECT_EQ(level->Rounds().size(), c.playerWins.size());
}

INSTANTIATE_TEST_SUITE_P(Matches, MatchOutcomeTest,
                         ::testing::Values(MatchCase{"TwoOneWins", 3, {true, false, true}, true},
                                           MatchCase{"OneTwoLoses", 3, {false, true, false}, false},
                                           MatchCase{"TwoNilStillPlaysTheThird", 3, {true, true, false}, true},
                                           MatchCase{"EvenCountsLose", 2, {true, false}, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(RoundFlowTest, TheHudWritesWhatTheMatchRaisesWhileEnabled) {
    MakeLevelManager();
    Frame();
    level->AddGem(20);
    level->AddGem(20);
    EXPECT_EQ(level->GemCount(), 40);
    EXPECT_EQ(hud->gemText->text, "Gems 40");
    EXPECT_EQ(hud->playerScoreText->text, "0");
    // The player's strikes pay, the opponent's do not; each pays also on a dead target.
    enemy->Kill();
    player->ONShotHit.Raise(*enemy, 7);
    enemy->ONShotHit.Raise(*player, 9);
    EXPECT_EQ(level->GemCount(), 47);
    EXPECT_EQ(hud->gemText->text, "Gems 47");
    EXPECT_EQ(hud->playerScoreText->text, "1");
    // Disabled, the HUD no longer follows; the match still counts.
    hud->SetEnabled(false);
    level->AddGem(1);
    EXPECT_EQ(level->GemCount(), 48);
    EXPECT_EQ(hud->gemText->text, "Gems 47");
}

TEST_F(RoundFlowTest, PanelsAndFightersFollowTheRoundTimes) {
    MakeLevelManager();
    Frame();
    gameManager->StartGame();

    // Round 1: the round-begin panel and both profile cameras for 2 s.
    EXPECT_TRUE(roundBegin->IsActive());
    EXPECT_FALSE(nextRound->IsActive());
    EXPECT_TRUE(player->profileCamera->ActiveSelf() && enemy->profileCamera->ActiveSelf());
    EXPECT_EQ(hud->timerText->text, "ROUND 1");
    EXPECT_EQ(hud->roundText->text, "1");
    EXPECT_EQ(hud->scoreTextRoundBeginPanel->text, "0-0");
    EXPECT_EQ(calls, (std::vector<std::string>{"Player ProfileCamera on", "Enemy ProfileCamera on"}));
    Tick(kPanel - 0.1);
    EXPECT_TRUE(roundBegin->IsActive());
    EXPECT_FALSE(player->IsActive() || enemy->IsActive());
    Tick(0.2);
    EXPECT_FALSE(roundBegin->IsActive());
    EXPECT_EQ(calls, (std::vector<std::string>{"Player ProfileCamera on", "Enemy ProfileCamera on", "Player StartNextRound",
                                               "Enemy StartNextRound", "Player ProfileCamera off",
                                               "Enemy ProfileCamera off", "Player SetActive", "Enemy SetActive"}));
    EXPECT_FALSE(player->profileCamera->ActiveSelf() || enemy->profileCamera->ActiveSelf());

    // The player wins round 1: the result panel for 2 s with the knife's card counting 80.
    calls.clear();
    enemy->Kill();
    EXPECT_EQ(calls, (std::vector<std::string>{"Player RoundEnd", "Enemy RoundEnd", "Player WinRound"}));
    EXPECT_TRUE(result->IsActive());
    EXPECT_EQ(result->text->text, "WIN ROUND");
    EXPECT_TRUE(result->winItem->ActiveSelf());
    EXPECT_FALSE(result->loseItem->ActiveSelf());
    EXPECT_EQ(result->card->CardWeapon(), WeaponOf(WeaponType::Knife));
    EXPECT_EQ(hud->playerScoreText->text, "1");
    EXPECT_EQ(hud->enemyScoreText->text, "0");
    Tick(kPanel - 0.1);
    EXPECT_TRUE(result->IsActive());
    EXPECT_FALSE(nextRound->IsActive());
    Tick(0.2);
    EXPECT_FALSE(result->IsActive());

    // Round 2: the next-round panel with the shotgun's card, no last-round badge.
    EXPECT_TRUE(nextRound->IsActive());
    EXPECT_FALSE(nextRound->lastRound->ActiveSelf());
    EXPECT_EQ(nextRound->weaponCard->CardWeapon(), WeaponOf(WeaponType::Shotgun));
    EXPECT_EQ(hud->timerText->text, "ROUND 2");
    EXPECT_EQ(hud->scoreTextRoundBeginPanel->text, "1-0");
    EXPECT_EQ(Count("Player ProfileCamera on"), 0);  // round 1's introduction only
    Tick(kPanel);
    EXPECT_FALSE(nextRound->IsActive());
    EXPECT_TRUE(player->IsActive() && enemy->IsActive());

    // The opponent wins round 2; round 3 is announced as the last one.
    player->Kill();
    EXPECT_EQ(result->text->text, "LOSE ROUND");
    EXPECT_TRUE(result->loseItem->ActiveSelf());
    EXPECT_EQ(result->card->CardWeapon(), WeaponOf(WeaponType::Shotgun));
    Tick(kPanel + 0.1);
    EXPECT_TRUE(nextRound->IsActive());
    EXPECT_TRUE(nextRound->lastRound->ActiveSelf());
    EXPECT_TRUE(level->IsLastRound());
    EXPECT_EQ(hud->scoreTextRoundBeginPanel->text, "1-1");
    EXPECT_EQ(nextRound->weaponCard->CardWeapon(), WeaponOf(WeaponType::HandGun));
    Tick(kPanel);

    // The last round: no cheer, the result panel, then the match's end.
    calls.clear();
    enemy->Kill();
    EXPECT_EQ(calls, (std::vector<std::string>{"Player RoundEnd", "Enemy RoundEnd"}));
    EXPECT_TRUE(result->IsActive());
    Tick(kPanel - 0.1);
    EXPECT_FALSE(Has(GameAction::Win));
    Tick(0.2);
    EXPECT_FALSE(result->IsActive());
    EXPECT_TRUE(Has(GameAction::Win));
    EXPECT_FALSE(nextRound->IsActive());
    EXPECT_EQ(level->RoundCount(), 3);
}

TEST_F(RoundFlowTest, TheOpponentRespawnsFarFromThePlayersNewSpot) {
    MakeLevelManager();
    StartMatch();
    // The player falls near South: it goes to North, and the opponent to the point farthest
    // from North (South), not from where the player fell.
    calls.clear();
    player->Kill();
    Tick(kPanel + 0.1);
    EXPECT_EQ(Count("Player ReSpawn North"), 1);
    EXPECT_EQ(Count("Enemy ReSpawn South"), 1);
    EXPECT_EQ(player->GetNode().Position(), Engine::Vec3(0.0f, 0.0f, 10.0f));
    EXPECT_EQ(enemy->GetNode().Position(), Engine::Vec3(0.0f, 0.0f, -10.0f));
    // After the last round nobody is put anywhere.
    Tick(kPanel);
    enemy->Kill();
    Tick(2 * kPanel + 0.1);
    player->Kill();
    Tick(3 * kPanel);
    EXPECT_EQ(Count("Player ReSpawn North") + Count("Player ReSpawn South") + Count("Player ReSpawn East"), 2);
    EXPECT_TRUE(Has(GameAction::Lose));
}

TEST_F(RoundFlowTest, PanelsStayUpWhileTheClockIsStopped) {
    MakeLevelManager();
    Frame();
    gameManager->StartGame();
    Engine::Time::SetTimeScale(0.0f);
    Tick(10.0);
    EXPECT_TRUE(roundBegin->IsActive());
    EXPECT_FALSE(player->IsActive());
    Engine::Time::SetTimeScale(1.0f);
    Tick(kPanel + 0.1);
    EXPECT_TRUE(player->IsActive());

    enemy->Kill();
    Engine::Time::SetTimeScale(0.0f);
    Tick(10.0);
    EXPECT_TRUE(result->IsActive());
    EXPECT_FALSE(nextRound->IsActive());
    Engine::Time::SetTimeScale(1.0f);
    Tick(kPanel + 0.1);
    EXPECT_FALSE(result->IsActive());
    EXPECT_TRUE(nextRound->IsActive());
}

TEST_F(RoundFlowTest, OnlyTheStartActionStartsTheMatch) {
    MakeLevelManager();
    Frame();
    for (GameAction action : {GameAction::End, GameAction::Lose, GameAction::Win, GameAction::Restart,
                              GameAction::Pause, GameAction::PauseContinue})
        gameManager->ONGameAction.Raise(action);
    Tick(3.0);
    EXPECT_EQ(level->RoundCount(), 0);
    EXPECT_FALSE(roundBegin->IsActive());
    gameManager->ONGameAction.Raise(GameAction::Start);
    EXPECT_EQ(level->RoundCount(), 1);
    EXPECT_TRUE(roundBegin->IsActive());
}

TEST_F(RoundFlowTest, ADeathDuringAnIntroductionCancelsIt) {
    MakeLevelManager();
    Frame();
    gameManager->StartGame();
    Tick(1.0);  // halfway through round 1's introduction
    enemy->Kill();
    Tick(kPanel + 0.1);
    // Round 1's introduction never activated anyone; round 2's has begun.
    EXPECT_EQ(Count("Player StartNextRound"), 0);
    EXPECT_EQ(Count("Player SetActive"), 0);
    EXPECT_EQ(level->RoundCount(), 2);
    EXPECT_EQ(level->PlayerWinCount(), 1);
    EXPECT_TRUE(nextRound->IsActive());
    Tick(kPanel);
    EXPECT_EQ(Count("Player SetActive"), 1);
    EXPECT_EQ(Count("Enemy StartNextRound"), 1);
    EXPECT_TRUE(enemy->IsAlive());
}

// Deaths after the last round's loser is known (a revived fighter killed again, during the
// result or after the match) change nothing: the match ends and pays once.
TEST_F(RoundFlowTest, ALaterDeathInTheLastRoundNeitherCountsNorPaysAgain) {
    MakeLevelManager(3);
    const int coinsBefore = gameManager->CoinsWallet()->CurrentValue();
    StartMatch();
    level->AddGem(15);
    PlayRound(true);
    PlayRound(false);
    ASSERT_TRUE(level->IsLastRound());
    enemy->Kill();
    EXPECT_TRUE(level->MatchDecided());
    for (double wait : {kPanel / 2, kPanel + 0.1, 5.0}) {
        SCOPED_TRACE("killed again after " + std::to_string(wait) + " s");
        Tick(wait);
        for (TestFighter* fighter : {player, enemy}) {
            fighter->Revive(true);
            fighter->Kill();
        }
    }
    Tick(5.0);
    EXPECT_EQ(gameManager->CoinsWallet()->CurrentValue(), coinsBefore + 15);
    EXPECT_EQ(level->PlayerWinCount(), 2);
    EXPECT_EQ(level->EnemyWinCount(), 1);
    EXPECT_EQ(level->Rounds().size(), 3u);
    int ends = 0;
    for (GameAction a : actions) ends += a == GameAction::Win || a == GameAction::Lose;
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(Count("Player WinGame"), 1);
    EXPECT_EQ(Count("Enemy EndGame"), 1);
}

}  // namespace
