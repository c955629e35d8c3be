#include "game/match/NextRoundPanel.h"

#include "engine/core/SceneObject.h"
#include "engine/core/TypeRegistry.h"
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
    Activate(value);
    if (lastRound) lastRound->SetActive(isLast);
    if (weaponCard && Core::LevelManager::Instance) weaponCard->SetWeapon(Core::LevelManager::Instance->GetRoundWeapon());
}

}  // namespace Skirmora::UI
