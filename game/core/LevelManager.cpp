/*
 * Chooses the weapon of each round and keeps the record of rounds and wins. OnCreate fills the
 * pool of weapon types, indexes the weapons by type and draws the first type. After that,
 * AddGameRound opens a round, RecordRoundResult writes its outcome, and AdvanceRoundWeapon moves
 * on to the next type. The draws share _weaponIndex and _toUseWeapons, so each call to
 * GetNextWeaponType uses up a turn.
 */
#include "game/core/LevelManager.h"

#include <algorithm>
#include <string>

#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/SceneObject.h"
#include "engine/core/TypeRegistry.h"
#include "game/combat/Weapon.h"
#include "game/gameplay/Character.h"

namespace Skirmora::Core {

LevelManager* LevelManager::Instance = nullptr;

void LevelManager::Register(Engine::TypeRegistry& registry) {
    registry.Enum<Core::RoundResult>("RoundResult",
                                     {{"Win", RoundResult::Win}, {"Lose", RoundResult::Lose}, {"Equal", RoundResult::Equal}});
    registry.Component<LevelManager>("LevelManager")
        .Field("player", &LevelManager::player)
        .Field("enemy", &LevelManager::enemy)
        .Field("playDuration", &LevelManager::playDuration)
        .Field("maxRounds", &LevelManager::maxRounds)
        .Field("firstWeapon", &LevelManager::firstWeapon)
        .Field("weapons", &LevelManager::weapons)
        .Field("allWeapons", &LevelManager::allWeapons)
        .Field("inOrder", &LevelManager::inOrder);
}

void LevelManager::OnCreate() {
    Instance = this;
    // The pool has to be filled before the draw at the end of this method.
    FillToUseWeapons();
    for (Combat::Weapon* weapon : weapons) {
        if (!weapon) continue;
        // emplace keeps the entry already there, so the first weapon of a type wins.
        if (!_weaponsDictionary.emplace(weapon->WeaponType(), weapon).second)
            Engine::Log::Warning("LevelManager of " + Object().Path() + ": a second weapon of type " +
                                 std::string(Combat::WeaponTypeName(weapon->WeaponType())) + " is ignored");
    }
    _currentRoundWeaponType = GetNextWeaponType();
}

void LevelManager::OnDestroy() {
    // Cleared only if it still points here, so a manager created in the meantime stays registered.
    if (Instance == this) Instance = nullptr;
}

void LevelManager::FillToUseWeapons() {
    for (Combat::WeaponType type : allWeapons)
        if (type != Combat::WeaponType::Knife) _toUseWeapons.push_back(type);
}

Combat::WeaponType LevelManager::GetNextWeaponType() {
    const int i = _weaponIndex++;
    if (inOrder) {
        if (i == 0) return firstWeapon;
        // In this mode the pool never shrinks. With four entries, draws 1, 2, 3 and 4 take
        // positions 2, 3, 0 and 1.
        if (_toUseWeapons.empty()) return firstWeapon;
        // Positions 0 and 1 are skipped on the first pass; a short pool wraps round.
        return _toUseWeapons[static_cast<size_t>(i + 1) % _toUseWeapons.size()];
    }
    Combat::WeaponType candidate = firstWeapon;
    if (i != 0) {
        if (_toUseWeapons.empty()) FillToUseWeapons();
        if (_toUseWeapons.empty()) return firstWeapon;
        candidate = _toUseWeapons[static_cast<size_t>(Engine::Random::Range(0, static_cast<int>(_toUseWeapons.size())))];
    }
    // The drawn type leaves the pool, firstWeapon included, so types do not repeat until the pool
    // is refilled. With A, B and C in the pool and A first, B and C follow in random order. A
    // first weapon outside the pool, such as the knife, removes nothing.
    if (auto it = std::find(_toUseWeapons.begin(), _toUseWeapons.end(), candidate); it != _toUseWeapons.end())
        _toUseWeapons.erase(it);
    return candidate;
}

Combat::Weapon* LevelManager::FindWeapon(Combat::WeaponType type) const {
    auto it = _weaponsDictionary.find(type);
    return it == _weaponsDictionary.end() ? nullptr : it->second;
}

Combat::Weapon* LevelManager::GetRoundWeapon() const {
    Combat::Weapon* weapon = FindWeapon(_currentRoundWeaponType);
    if (!weapon)
        Engine::Log::Warning("LevelManager of " + Object().Path() + " has no weapon of type " +
                             std::string(Combat::WeaponTypeName(_currentRoundWeaponType)));
    return weapon;
}

Combat::Weapon* LevelManager::LastWeapon() const { return FindWeapon(_lastWeaponType); }

GameRound& LevelManager::AddGameRound() {
    // Held by pointer so that _currentGameRound stays valid when the list grows.
    auto round = std::make_unique<GameRound>();
    round->RoundTime = static_cast<float>(playDuration);
    _currentGameRound = round.get();
    _roundsList.push_back(std::move(round));
    return *_currentGameRound;
}

// The character passed in is the loser of the round. Each call counts a win, so it belongs once to
// each round.
void LevelManager::RecordRoundResult(GamePlay::Character& character) {
    if (!_currentGameRound) AddGameRound();
    if (character.IsPlayer()) {
        _enemyWinCount++;
        _currentGameRound->RoundResult = RoundResult::Lose;
    } else {
        _playerWinCount++;
        _currentGameRound->RoundResult = RoundResult::Win;
    }
    _currentGameRound->WinCharacter = character.MainEnemy();
    _currentGameRound->LoseCharacter = &character;
}

void LevelManager::AdvanceRoundWeapon() {
    // Saved before the draw overwrites it; LastWeapon looks it up.
    _lastWeaponType = _currentRoundWeaponType;
    _currentRoundWeaponType = GetNextWeaponType();
}

}  // namespace Skirmora::Core
