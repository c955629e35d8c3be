#include "game/match/RoundWeaponCard.h"

#include "engine/core/SceneObject.h"
#include "engine/core/TypeRegistry.h"
#include "engine/core/World.h"
#include "game/match/LevelManager.h"
#include "game/ui/WeaponCard.h"

namespace Skirmora::UI {

void RoundWeaponCard::Register(Engine::TypeRegistry& registry) {
    registry.Component<RoundWeaponCard>("RoundWeaponCard").Field("card", &RoundWeaponCard::card);
}

void RoundWeaponCard::OnEnable() {
    _shownRound = -1;
    Show();
}

void RoundWeaponCard::OnUpdate() { Show(); }

void RoundWeaponCard::Show() {
    if (!card) return;
    const Core::LevelManager* level = Core::LevelManager::In(GetWorld());
    const int round = level ? level->RoundCount() : 0;
    if (round == _shownRound) return;
    _shownRound = round;
    // A new round has begun: its weapon type is the level manager's current one.
    Combat::Weapon* weapon = round > 0 ? level->GetRoundWeapon() : nullptr;
    // Shown first: a card created on its first activation starts from its scene weapon.
    card->Object().SetActive(weapon != nullptr);
    if (weapon) card->SetWeapon(weapon);
}

}  // namespace Skirmora::UI
