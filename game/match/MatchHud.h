#pragma once
// The fight's texts: the round counter ("ROUND N"), the win counts, the gems ("Gems N") and
// the round introduction's number and score ("P-E"). It follows the level manager's events
// and writes nothing of its own; every text is optional.
#include "engine/core/Component.h"
#include "engine/core/Event.h"

namespace Engine {
class Text;
class TypeRegistry;
}  // namespace Engine

namespace Skirmora::Core {

class LevelManager;

class MatchHud : public Engine::Component {
public:
    static void Register(Engine::TypeRegistry& registry);

    // Scene data.
    /// The match shown; required.
    LevelManager* levelManager = nullptr;
    /// "ROUND " + RoundCount.
    Engine::Text* timerText = nullptr;
    /// RoundCount, on the introduction.
    Engine::Text* roundText = nullptr;
    /// The win counts.
    Engine::Text* playerScoreText = nullptr;
    Engine::Text* enemyScoreText = nullptr;
    /// "{PlayerWinCount}-{EnemyWinCount}", on the introduction.
    Engine::Text* scoreTextRoundBeginPanel = nullptr;
    /// "Gems " + GemCount, the gems collected in this match.
    Engine::Text* gemText = nullptr;

protected:
    /// Follows levelManager's ONScoreChanged, ONRoundBegun and ONRoundCounterChanged.
    void OnStart() override;
    void OnDisable() override;

private:
    void ShowScore();
    void ShowRoundBegun();
    void ShowRoundCounter();

    Engine::Subscription _scoreSubscription;
    Engine::Subscription _roundBegunSubscription;
    Engine::Subscription _roundCounterSubscription;
};

}  // namespace Skirmora::Core
