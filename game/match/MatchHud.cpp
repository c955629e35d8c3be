/*
 * Copies the match's numbers into the HUD's texts when the level manager announces a change. The
 * start hook ties one handler to each of three events. The events carry no values, so a handler
 * reads the current counts back from the level manager. Nothing is polled, so a text keeps its
 * last value until its event is raised again.
 */
#include "game/match/MatchHud.h"

#include <string>

#include "engine/core/TypeRegistry.h"
#include "engine/ui/Text.h"
#include "game/match/LevelManager.h"

namespace Skirmora::Core {

void MatchHud::Register(Engine::TypeRegistry& registry) {
    // Only levelManager is required, because OnStart uses it without a test; the handlers test
    // each text before writing to it.
    registry.Component<MatchHud>("MatchHud")
        .RequiredField("levelManager", &MatchHud::levelManager)
        .Field("timerText", &MatchHud::timerText)
        .Field("roundText", &MatchHud::roundText)
        .Field("playerScoreText", &MatchHud::playerScoreText)
        .Field("enemyScoreText", &MatchHud::enemyScoreText)
        .Field("scoreTextRoundBeginPanel", &MatchHud::scoreTextRoundBeginPanel)
        .Field("gemText", &MatchHud::gemText);
}

// Subscribed in the start hook only (the scene's references are set by then) and dropped on
// disable: a disabled HUD leaves its texts as they are.
void MatchHud::OnStart() {
    _scoreSubscription = levelManager->ONScoreChanged.Connect(this, &MatchHud::ShowScore);
    _roundBegunSubscription = levelManager->ONRoundBegun.Connect(this, &MatchHud::ShowRoundBegun);
    _roundCounterSubscription = levelManager->ONRoundCounterChanged.Connect(this, &MatchHud::ShowRoundCounter);
}

void MatchHud::OnDisable() {
    _scoreSubscription.Reset();
    _roundBegunSubscription.Reset();
    _roundCounterSubscription.Reset();
}

void MatchHud::ShowScore() {
    if (enemyScoreText) enemyScoreText->SetText(std::to_string(levelManager->EnemyWinCount()));
    if (playerScoreText) playerScoreText->SetText(std::to_string(levelManager->PlayerWinCount()));
    if (gemText) gemText->SetText("Gems " + std::to_string(levelManager->GemCount()));
}

// With round 1 won by the player, the start of round 2 writes "2" and "1-0".
void MatchHud::ShowRoundBegun() {
    if (roundText) roundText->SetText(std::to_string(levelManager->RoundCount()));
    if (scoreTextRoundBeginPanel)
        scoreTextRoundBeginPanel->SetText(std::to_string(levelManager->PlayerWinCount()) + "-" +
                                          std::to_string(levelManager->EnemyWinCount()));
}

void MatchHud::ShowRoundCounter() {
    // This text holds the round counter, not a time.
    if (timerText) timerText->SetText("ROUND " + std::to_string(levelManager->RoundCount()));
}

}  // namespace Skirmora::Core
