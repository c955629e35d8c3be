#pragma once
// The panel shown after every round: "WIN ROUND" or "LOSE ROUND" with its decoration, and
// the card of the weapon just used counting up the round's experience (80 for a won round,
// else 60).
#include "game/ui/GameUIPanel.h"

namespace Engine {
class SceneObject;
class Text;
}  // namespace Engine

namespace Skirmora::UI {

class WeaponCard;

class RoundResultPanel : public GameUIPanel {
public:
    static void Register(Engine::TypeRegistry& registry);

    /// Experience a weapon earns in a round the player won, and in one the player lost.
    static constexpr int WinExperience = 80;
    static constexpr int LoseExperience = 60;

    // Scene data.
    /// The heading.
    Engine::Text* text = nullptr;
    Engine::SceneObject* winItem = nullptr;
    Engine::SceneObject* loseItem = nullptr;
    WeaponCard* card = nullptr;

    /// Shows or hides the panel. Every show (also while shown) refreshes the card with the
    /// level manager's LastWeapon and starts its experience count; showing and hiding both
    /// set the heading and decorations for the current round's winner.
    void Activate(bool value) override;

private:
    bool PlayerWonRound() const;
};

}  // namespace Skirmora::UI
