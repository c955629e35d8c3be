/*
 * Fills the round result panel from the level manager's current round record, so the record must
 * already hold the winner when the panel is shown.
 */
#include "game/match/RoundResultPanel.h"

#include "engine/core/SceneObject.h"
#include "engine/core/TypeRegistry.h"
#include "engine/core/World.h"
#include "engine/ui/Text.h"
#include "game/gameplay/Character.h"
#include "game/match/GameRound.h"
#include "game/match/LevelManager.h"
#include "game/ui/WeaponCard.h"

namespace Skirmora::UI {

void RoundResultPanel::Register(Engine::TypeRegistry& registry) {
    registry.Component<RoundResultPanel>("RoundResultPanel")
        .Base<GameUIPanel>()
        .Field("text", &RoundResultPanel::text)
        .Field("winItem", &RoundResultPanel::winItem)
        .Field("loseItem", &RoundResultPanel::loseItem)
        .Field("card", &RoundResultPanel::card);
}

bool RoundResultPanel::PlayerWonRound() const {
    const Core::LevelManager* manager = Core::LevelManager::In(GetWorld());
    const Core::GameRound* round = manager ? manager->CurrentGameRound() : nullptr;
    // With no level manager, no round or no recorded winner the answer is false, and the panel
    // reads as a lost round.
    return round && round->WinCharacter && round->WinCharacter->IsPlayer();
}

void RoundResultPanel::Activate(bool value) {
    GameUIPanel::Activate(value);
    const bool won = PlayerWonRound();
    // Guarded by value, so that hiding the panel does not count the experience a second time.
    if (value && card && Core::LevelManager::In(GetWorld())) {
        // The next round's weapon is chosen before this panel goes up, so the one just used is
        // LastWeapon.
        card->SetWeapon(Core::LevelManager::In(GetWorld())->LastWeapon());
        card->AddExperience(won ? WinExperience : LoseExperience);
    }
    if (text) text->SetText(won ? "WIN ROUND" : "LOSE ROUND");
    if (winItem) winItem->SetActive(won);
    if (loseItem) loseItem->SetActive(!won);
}

}  // namespace Skirmora::UI
