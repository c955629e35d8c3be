/*
 * Fills the game's part of the global type registry by calling one registration function after
 * another. Each class supplies its own name and fields, as FOVIndicator::Register does, so only
 * the list is kept here. Nothing is returned; the registry carries the result.
 */
#include "game/GameTypes.h"

#include "engine/core/TypeInfo.h"
#include "game/combat/FOVIndicator.h"
#include "game/combat/HitEffects.h"
#include "game/combat/Projectile.h"
#include "game/combat/ProjectilePooler.h"
#include "game/combat/Weapon.h"
#include "game/combat/WeaponFireAnimation.h"
#include "game/combat/WeaponHandler.h"
#include "game/match/ArenaCamera.h"
#include "game/core/CharacterBody.h"
#include "game/core/Health.h"
#include "game/core/Map.h"
#include "game/gameplay/Character.h"
#include "game/gameplay/Enemy.h"
#include "game/gameplay/EnemyMover.h"
#include "game/gameplay/PlayerController.h"
#include "game/match/LevelManager.h"
#include "game/match/MatchHud.h"
#include "game/match/NextRoundPanel.h"
#include "game/match/RoundResultPanel.h"
#include "game/match/RoundWeaponCard.h"
#include "game/match/SightFade.h"
#include "game/match/WinGamePanel.h"
#include "game/ui/CharacterWorldUI.h"
#include "game/ui/CoinFlight.h"
#include "game/ui/EnemyIndicator.h"
#include "game/ui/FightOnly.h"
#include "game/ui/GameUIPanel.h"
#include "game/ui/GameUIPanelAnimator.h"
#include "game/ui/HealthBar.h"
#include "game/ui/HitFlash.h"
#include "game/ui/PlayerJoyStick.h"
#include "game/ui/WeaponBulletsBar.h"
#include "game/ui/WeaponCard.h"
#include "game/world/WorldTypes.h"

namespace Skirmora {

// No flag stops a second run, unlike in RegisterUITypes: each call goes through the whole list
// again, so a Register added here has to tolerate being repeated.
void RegisterGameTypes() {
    // The same global object that RegisterUITypes passes round, so interface types and game types
    // end up in one registry.
    [[maybe_unused]] Engine::TypeRegistry& registry = Engine::TypeRegistry::Global();
    // Each area adds its own Register calls here.
    Core::Health::Register(registry);
    Core::ArenaCamera::Register(registry);
    Core::SightFade::Register(registry);
    Combat::Weapon::Register(registry);
    GamePlay::Character::Register(registry);
    GamePlay::PlayerController::Register(registry);
    Core::BodyPart::Register(registry);
    Core::CharacterBody::Register(registry);
    UI::CharacterWorldUI::Register(registry);
    GamePlay::EnemyMover::Register(registry);
    GamePlay::Enemy::Register(registry);
    Core::LevelManager::Register(registry);
    Core::MatchHud::Register(registry);
    // A free function rather than a class's own Register, so what it registers is not named in
    // this list.
    Core::RegisterLevelLayoutTypes(registry);
    Combat::Projectile::Register(registry);
    Combat::HitEffects::Register(registry);
    Combat::Axe::Register(registry);
    Combat::ProjectilePooler::Register(registry);
    Combat::WeaponHandler::Register(registry);
    // Called without the registry, as GameUIPanelAnimation is further down, so the local reference
    // plays no part in it.
    GamePlay::WeaponFireAnimation::Register();
    Core::FOVIndicator::Register(registry);
    // AreaDiscAnchor, from the same header, has no entry: AreaDisc::OnCreate adds it from code and
    // scene files are not meant to name it.
    Core::AreaDisc::Register(registry);
    UI::PlayerJoyStick::Register(registry);
    UI::WeaponCard::Register(registry);
    UI::GameUIPanel::Register(registry);
    UI::FightOnly::Register(registry);
    UI::GameUIPanelAnimator::Register(registry);
    UI::GameUIPanelAnimation::Register();
    UI::NextRoundPanel::Register(registry);
    UI::RoundResultPanel::Register(registry);
    UI::RoundWeaponCard::Register(registry);
    UI::WinGamePanel::Register(registry);
    UI::HealthBar::Register(registry);
    UI::HitFlash::Register(registry);
    UI::CoinFlight::Register(registry);
    UI::WeaponBulletsBar::Register(registry);
    UI::EnemyIndicator::Register(registry);
    World::RegisterWorldTypes(registry);
}

}  // namespace Skirmora
