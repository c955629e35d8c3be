/*
 * Extends the base panel's showing and hiding with a badge for the final round and a card for the
 * coming round's weapon.
 */
#include "game/match/NextRoundPanel.h"

#include "engine/core/SceneObject.h"
#include "engine/core/TypeRegistry.h"
#include "engine/core/World.h"
#include "game/match/LevelManager.h"
#include "game/ui/WeaponCard.h"

namespace Skirmora::UI {

void NextRoundPanel::Register(Engine::TypeRegistry& registry) {
    registry.Component<NextRoundPanel>("NextRoundPanel")
        .Base<GameUIPanel>()
        .Field("lastRound", &NextRoundPanel::lastRound)
        .Field("weaponCard", &NextRoundPanel::weaponCard);
}

void NextRoundPanel::Activate(bool value, bool isLast) {
    // Picks the one-argument overload, which the class's using-declaration keeps visible beside
    // this one.
    Activate(value);
    if (lastRound) lastRound->SetActive(isLast);
    const Core::LevelManager* level = Core::LevelManager::In(GetWorld());
    if (weaponCard && level) weaponCard->SetWeapon(level->GetRoundWeapon());
}

}  // namespace Skirmora::UI
