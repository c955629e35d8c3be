/*
 * Runs a match as a chain of coroutine sequences driven by the game's Start action and the
 * fighters' deaths. StartNewRound opens a round's record, shows an introduction and then releases
 * the fighters. A death records the result and starts either StartNextRound, which closes the
 * round, respawns both fighters and starts StartNewRound again, or, in the last round, EndGame,
 * which pays out and names the winner. Both closings pass through EndCurrentRound, where the
 * weapon for the following round is chosen. The current record, the win counts and the last-round
 * flag link these steps.
 */
#include "game/match/LevelManager.h"

#include <algorithm>
#include <string>

#include "engine/audio/AudioClip.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/core/TypeRegistry.h"
#include "engine/core/World.h"
#include "game/combat/Weapon.h"
#include "game/core/LevelSpawnPoint.h"
#include "game/core/LevelSpawnPointSystem.h"
#include "game/gameplay/Character.h"
#include "game/match/NextRoundPanel.h"
#include "game/match/RoundResultPanel.h"
#include "game/ui/GameUIPanel.h"
#include "kit/core/CoinsWallet.h"
#include "kit/core/GameManager.h"
#include "kit/core/SoundManager.h"

namespace Skirmora::Core {

LevelManager* LevelManager::Instance() {
    const Engine::World* world = Engine::World::CurrentOrNull();
    return world ? In(*world) : nullptr;
}

// The match's one implementation is this manager.
LevelManager* LevelManager::In(const Engine::World& world) {
    // A null service stays null through the cast, so callers such as the camera test the result
    // before using it.
    return static_cast<LevelManager*>(world.Service<Combat::Match>());
}

void LevelManager::Register(Engine::TypeRegistry& registry) {
    registry.Enum<Core::RoundResult>("RoundResult",
                                     {{"Win", RoundResult::Win}, {"Lose", RoundResult::Lose}, {"Equal", RoundResult::Equal}});
    // The round sequences use the fighters, the three panels and the spawn point system without a
    // null test, so these need to stay required fields.
    registry.Component<LevelManager>("LevelManager")
        .RequiredField("player", &LevelManager::player)
        .RequiredField("enemy", &LevelManager::enemy)
        .Field("playDuration", &LevelManager::playDuration)
        .RequiredField("levelSpawnPointSystem", &LevelManager::levelSpawnPointSystem)
        .Field("maxRounds", &LevelManager::maxRounds)
        .RequiredField("roundBeginPanel", &LevelManager::roundBeginPanel)
        .RequiredField("nextRoundPanel", &LevelManager::nextRoundPanel)
        .RequiredField("roundResultPanel", &LevelManager::roundResultPanel)
        .Field("roundStartClip", &LevelManager::roundStartClip)
        .Field("roundWinClip", &LevelManager::roundWinClip)
        .Field("roundLoseClip", &LevelManager::roundLoseClip)
        .Field("firstWeapon", &LevelManager::firstWeapon)
        .RequiredField("weapons", &LevelManager::weapons)
        .Field("allWeapons", &LevelManager::allWeapons)
        .Field("inOrder", &LevelManager::inOrder);
}

void LevelManager::OnCreate() {
    GetWorld().AddService<Combat::Match>(*this);
    // The pool must be filled before the first GetNextWeaponType below: in random mode that call
    // takes firstWeapon out of it, so the opening weapon does not come up again until the pool is
    // refilled.
    FillToUseWeapons();
    for (Combat::Weapon* weapon : weapons) {
        if (!weapon) continue;
        if (!_weaponsDictionary.emplace(weapon->WeaponType(), weapon).second)
            Engine::Log::Warning("LevelManager of " + Object().Path() + ": a second weapon of type " +
                                 std::string(Combat::WeaponTypeName(weapon->WeaponType())) + " is ignored");
    }
    _currentRoundWeaponType = GetNextWeaponType();
    // The match's round records made now: a round start allocates nothing.
    const size_t rounds = static_cast<size_t>(std::clamp(maxRounds, 1, 64));
    // A maxRounds of 0 or less still prepares one record. Above 64 the spares run out, and
    // AddGameRound allocates the rest as they are needed.
    _roundsList.reserve(rounds);
    _spareRounds.reserve(rounds);
    while (_spareRounds.size() < rounds) _spareRounds.push_back(std::make_unique<GameRound>());
}

void LevelManager::OnStart() {
    _gameManager = GetWorld().Service<Lanthorn::Core::GameManager>();
    if (_gameManager) _gameActionSubscription = _gameManager->ONGameAction.Connect(this, &LevelManager::OnGameAction);
    // The fighters raise these synchronously where combat decides them, so the match's
    // bookkeeping runs at the same point of the hit or the death as a direct call would.
    // Subscribed in the start hook only and dropped on disable, as the game action is.
    _playerShotSubscription =
        player->ONShotHit.Connect([this](Core::Health&, int amount) { OnShotHit(*player, amount); });
    _enemyShotSubscription = enemy->ONShotHit.Connect([this](Core::Health&, int amount) { OnShotHit(*enemy, amount); });
    _playerDeathSubscription = player->ONDied.Connect(this, &LevelManager::OnCharacterDie);
    _enemyDeathSubscription = enemy->ONDied.Connect(this, &LevelManager::OnCharacterDie);
}

void LevelManager::OnDisable() {
    _gameActionSubscription.Reset();
    _playerShotSubscription.Reset();
    _enemyShotSubscription.Reset();
    _playerDeathSubscription.Reset();
    _enemyDeathSubscription.Reset();
    _gameManager = nullptr;
}

void LevelManager::OnDestroy() { GetWorld().RemoveService<Combat::Match>(*this); }

Combat::Fighter* LevelManager::PlayerFighter() const { return player; }
Combat::Fighter* LevelManager::EnemyFighter() const { return enemy; }

// Appends without clearing, so it is called on an empty pool. The knife is left out and can reach
// a round only as firstWeapon.
void LevelManager::FillToUseWeapons() {
    for (Combat::WeaponType type : allWeapons)
        if (type != Combat::WeaponType::Knife) _toUseWeapons.push_back(type);
}

// Each call moves the index on, so call it once per round. In order, the pool is read but not used
// up: with four weapons in it, calls 0 to 4 give firstWeapon, then positions 2, 3, 0 and 1.
Combat::WeaponType LevelManager::GetNextWeaponType() {
    const int i = _weaponIndex++;
    if (inOrder) {
        if (i == 0) return firstWeapon;
        if (_toUseWeapons.empty()) return firstWeapon;
        // Positions 0 and 1 are skipped on the first pass; a short pool wraps round.
        return _toUseWeapons[static_cast<size_t>(i + 1) % _toUseWeapons.size()];
    }
    Combat::WeaponType candidate = firstWeapon;
    if (i != 0) {
        if (_toUseWeapons.empty()) FillToUseWeapons();
        // Still empty after a refill means allWeapons lists nothing but knives, or nothing at all.
        if (_toUseWeapons.empty()) return firstWeapon;
        candidate = _toUseWeapons[static_cast<size_t>(Engine::Random::Range(0, static_cast<int>(_toUseWeapons.size())))];
    }
    // Drawing without replacement: a type does not return until the pool has run dry, unless
    // allWeapons lists it twice, as one entry is erased per draw. A firstWeapon that is not in the
    // pool erases nothing.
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
    std::unique_ptr<GameRound> round;
    if (_spareRounds.empty()) {
        round = std::make_unique<GameRound>();
    } else {
        round = std::move(_spareRounds.back());
        _spareRounds.pop_back();
    }
    round->RoundTime = static_cast<float>(playDuration);
    // The raw pointer is taken before the move below empties `round`. It stays valid as the list
    // grows, because the vector moves the owning pointers and not the records.
    _currentGameRound = round.get();
    _roundsList.push_back(std::move(round));
    return *_currentGameRound;
}

// `character` is the one that died, so the player's death counts as an enemy win.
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
    // Saved before the next line replaces it; LastWeapon looks this type up.
    _lastWeaponType = _currentRoundWeaponType;
    _currentRoundWeaponType = GetNextWeaponType();
}

// Round flow.

void LevelManager::OnGameAction(Lanthorn::Core::GameAction action) {
    if (action == Lanthorn::Core::GameAction::Start) StartSequence(StartNewRound());
}

void LevelManager::OnShotHit(Combat::Fighter& shooter, int amount) {
    if (shooter.IsPlayer()) AddGem(amount);
}

void LevelManager::UpdateScoreUI() { ONScoreChanged.Raise(); }

void LevelManager::UpdateCounterUI() { ONRoundCounterChanged.Raise(); }

// A negative end time means no introduction is running and gives 0, which also lets the camera's
// WantsFight pass its time test. With an end at 12.0, a game time of 10.5 gives 1.5 and one of
// 12.3 is clamped to 0.
double LevelManager::IntroSecondsLeft() const {
    return _introEndsAt < 0.0 ? 0.0 : std::max(0.0, _introEndsAt - Engine::Time::GameTime());
}

Engine::Sequence LevelManager::StartNewRound() {
    AddGameRound();
    _roundCount++;
    // Set before the panel that receives it, and read again when a fighter dies. With maxRounds 3
    // it turns true in the third round; a 2-0 lead does not end the match sooner.
    _isLastRound = _roundCount >= maxRounds;

    UpdateScoreUI();
    ONRoundBegun.Raise();

    const bool firstRound = _roundCount == 1;
    if (firstRound) {
        roundBeginPanel->Activate(true);
        player->ActivateProfileCamera(true);
        enemy->ActivateProfileCamera(true);
    } else {
        nextRoundPanel->Activate(true, _isLastRound);
    }
    UpdateCounterUI();

    // Set before the wait, so that IntroSecondsLeft counts down while this sequence is suspended.
    _introEndsAt = Engine::Time::GameTime() + PanelSeconds;
    co_await Engine::WaitSeconds(PanelSeconds);
    _introEndsAt = -1.0;

    player->StartNextRound();
    enemy->StartNextRound();
    if (firstRound) {
        roundBeginPanel->Activate(false);
        player->ActivateProfileCamera(false);
        enemy->ActivateProfileCamera(false);
    } else {
        nextRoundPanel->Activate(false, _isLastRound);
    }
    player->SetActive(true);
    enemy->SetActive(true);
    PlaySound(roundStartClip);
}

void LevelManager::PlaySound(Engine::AudioClip* clip) {
    if (Lanthorn::Core::SoundManager* sound = GetWorld().Service<Lanthorn::Core::SoundManager>()) sound->PlaySfx(clip);
}

void LevelManager::OnCharacterDie(Combat::Fighter& fighter) {
    auto* character = dynamic_cast<GamePlay::Character*>(&fighter);
    if (!character) return;
    // Once the last round has a loser the match is decided: a later death (a revived
    // fighter killed again) neither counts nor ends and pays the match a second time.
    if (_matchDecided) return;
    // Recorded before the score event is raised, so its listeners read the new totals.
    RecordRoundResult(*character);
    UpdateScoreUI();
    // A death during the introduction may stop StartNewRound in the middle of its wait, before it
    // clears this itself.
    _introEndsAt = -1.0;
    if (_isLastRound) {
        _matchDecided = true;
        StartSequence(EndGame());
        return;
    }
    // Must come before the start below, or it would stop the new sequence as well.
    StopAllSequences();
    StartSequence(StartNextRound());
}

Engine::Sequence LevelManager::EndCurrentRound() {
    // From here on GetRoundWeapon names the coming round's weapon and LastWeapon the one just
    // fought with, even while the result panel is still up.
    AdvanceRoundWeapon();
    player->RoundEnd();
    enemy->RoundEnd();
    // The last round skips this cheer and its clip; EndGame calls WinGame and LoseGame on the
    // fighters instead.
    if (!_isLastRound && _currentGameRound && _currentGameRound->WinCharacter) {
        _currentGameRound->WinCharacter->WinRound();
        PlaySound(_currentGameRound->WinCharacter == player ? roundWinClip : roundLoseClip);
    }
    roundResultPanel->Activate(true);
    co_await Engine::WaitSeconds(PanelSeconds);
    roundResultPanel->Activate(false);
}

Engine::Sequence LevelManager::StartNextRound() {
    co_await EndCurrentRound();
    player->ReSpawn(levelSpawnPointSystem->GetSpawnPointFarFrom(player->GetNode().Position()));
    // Far from where the player has just been put, not from where it fell.
    enemy->ReSpawn(levelSpawnPointSystem->GetSpawnPointFarFrom(player->GetNode().Position()));
    // Started as a sequence of its own and not awaited, so this one finishes here and rounds do
    // not nest inside each other.
    StartSequence(StartNewRound());
}

Engine::Sequence LevelManager::EndGame() {
    co_await EndCurrentRound();
    Lanthorn::Core::GameManager* gameManager = GetWorld().Service<Lanthorn::Core::GameManager>();
    // The gems are paid whether the match is won or lost, once the result panel has closed.
    if (gameManager) gameManager->CoinsWallet()->Add(_gemCount);
    GamePlay::Character* winner = enemy;
    GamePlay::Character* loser = player;
    // The player needs strictly more wins: a 1-1 match over two rounds goes to the enemy, the
    // default set above. Without a game manager the fighters are still told their results.
    if (_playerWinCount > _enemyWinCount) {
        if (gameManager) gameManager->WinGame();
        winner = player;
        loser = enemy;
    } else if (gameManager) {
        gameManager->LoseGame();
    }
    winner->WinGame();
    loser->LoseGame();
    enemy->EndGame();
    player->EndGame();
}

}  // namespace Skirmora::Core
