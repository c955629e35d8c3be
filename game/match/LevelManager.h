#pragma once
// The match record of an arena and the round flow that runs the match: the two fighters,
// each round's weapon type, the rounds played, the win counts and the gems collected. It
// follows the fighters' combat events (a player's shot that strikes pays gems, a death ends
// the round) and raises its own for the HUD (MatchHud) to show. One per arena scene, the
// world's Match service. The first round starts on the game manager's
// GameAction::Start; each round is a 2 s introduction, the fight until a death, and 2 s of
// result, all on game time. After the last round the gems go into the coins wallet and the
// game manager wins or loses the game.
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Sequence.h"
#include "game/combat/Match.h"
#include "game/combat/WeaponType.h"
#include "game/match/GameRound.h"

namespace Engine {
class AudioClip;
class TypeRegistry;
class World;
}  // namespace Engine

namespace Lanthorn::Core {
class GameManager;
enum class GameAction : int32_t;
}  // namespace Lanthorn::Core
namespace Skirmora::Combat {
class Weapon;
}
namespace Skirmora::GamePlay {
class Character;
}
namespace Skirmora::UI {
class GameUIPanel;
class NextRoundPanel;
class RoundResultPanel;
}  // namespace Skirmora::UI

namespace Skirmora::Core {

class LevelSpawnPointSystem;

class LevelManager : public Engine::Component, public Combat::Match {
public:
    static void Register(Engine::TypeRegistry& registry);

    /// The level manager of the current world's arena (its Match service); nullptr outside one.
    static LevelManager* Instance();
    /// The same in `world`.
    static LevelManager* In(const Engine::World& world);

    // Scene data.
    /// The player's character (a PlayerController) and the opponent (an Enemy); required.
    GamePlay::Character* player = nullptr;
    GamePlay::Character* enemy = nullptr;
    /// Seconds; copied into each round's RoundTime.
    int playDuration = 60;
    LevelSpawnPointSystem* levelSpawnPointSystem = nullptr;
    /// Rounds in a match.
    int maxRounds = 3;
    UI::GameUIPanel* roundBeginPanel = nullptr;
    UI::NextRoundPanel* nextRoundPanel = nullptr;
    UI::RoundResultPanel* roundResultPanel = nullptr;
    /// Played as a round's fight begins, and as a round (not the last) is won or lost by
    /// the player; the match's own win and loss sounds are the game manager's.
    Engine::AudioClip* roundStartClip = nullptr;
    Engine::AudioClip* roundWinClip = nullptr;
    Engine::AudioClip* roundLoseClip = nullptr;
    /// Weapon type of round 1.
    Combat::WeaponType firstWeapon = Combat::WeaponType::Knife;
    /// One weapon object per weapon type a round can use (shown and levelled by the panels).
    std::vector<Combat::Weapon*> weapons;
    /// The pool of weapon types of a match, in order.
    std::vector<Combat::WeaponType> allWeapons;
    /// Round weapons in list order (true) or at random without repeats (false).
    bool inOrder = true;

    const std::vector<Combat::WeaponType>& AllWeapons() const { return allWeapons; }
    GamePlay::Character* Player() const { return player; }
    GamePlay::Character* Enemy() const { return enemy; }

    // What the match tells its views (MatchHud), raised where their texts change.
    /// The win counts or the gem count changed (also raised as each round begins).
    Engine::Event<> ONScoreChanged;
    /// A round has begun: RoundCount and the win counts before it are to be introduced.
    Engine::Event<> ONRoundBegun;
    /// The round counter is to be shown (as the introduction is up).
    Engine::Event<> ONRoundCounterChanged;

    Combat::Fighter* PlayerFighter() const override;
    Combat::Fighter* EnemyFighter() const override;
    Combat::WeaponType CurrentRoundWeaponType() const override { return _currentRoundWeaponType; }
    Combat::WeaponType LastWeaponType() const { return _lastWeaponType; }
    int GemCount() const { return _gemCount; }
    GameRound* CurrentGameRound() const { return _currentGameRound; }
    int PlayerWinCount() const { return _playerWinCount; }
    int EnemyWinCount() const { return _enemyWinCount; }
    /// Number of the current round, from 1.
    int RoundCount() const { return _roundCount; }
    bool IsLastRound() const { return _isLastRound; }
    /// The last round has been lost by someone: the match's outcome is fixed.
    bool MatchDecided() const { return _matchDecided; }

    void AddGem(int amount) override {
        _gemCount += amount;
        UpdateScoreUI();
    }
    /// Makes the next weapon choice. The first is firstWeapon. In order, choice i (from 0)
    /// is the usable pool's entry i + 1, wrapping round a short pool; at random, a pool
    /// entry not chosen yet this match, the pool refilled once every type has been used.
    Combat::WeaponType GetNextWeaponType();
    /// CurrentRoundWeaponType.
    Combat::WeaponType GetNextWeapon() const { return _currentRoundWeaponType; }
    /// The weapon object of CurrentRoundWeaponType; nullptr (with a warning) when the
    /// scene has none.
    Combat::Weapon* GetRoundWeapon() const;
    /// The weapon object of LastWeaponType, or nullptr.
    Combat::Weapon* LastWeapon() const;

    // Round bookkeeping, as the round flow does it.
    /// Opens a new round record (RoundTime = playDuration) and makes it CurrentGameRound.
    GameRound& AddGameRound();
    /// Records the death of `character` in CurrentGameRound (opened first if there is none):
    /// the other side's win count, RoundResult, WinCharacter (its MainEnemy) and LoseCharacter.
    void RecordRoundResult(GamePlay::Character& character);
    /// LastWeaponType = CurrentRoundWeaponType; then the next round's type is chosen.
    void AdvanceRoundWeapon();

    /// The usable pool: allWeapons without Knife, less the random choices made so far.
    const std::vector<Combat::WeaponType>& ToUseWeapons() const { return _toUseWeapons; }
    /// Every round of the match so far, in order.
    const std::vector<std::unique_ptr<GameRound>>& Rounds() const { return _roundsList; }

    // Round flow.
    /// Seconds of game time that the introduction and the result panels stay up.
    static constexpr double PanelSeconds = 2.0;
    /// Game seconds until the fighters of the round being introduced are activated; 0 when
    /// no introduction is up. The camera shows the whole arena until shortly before.
    double IntroSecondsLeft() const;
    /// The notice of a death, once per death of either fighter (their ONDied, raised inside
    /// Character::Die): records the round, then ends the match after the last round or moves
    /// on to the next one (cancelling any sequence of the level manager still running).
    void OnCharacterDie(Combat::Fighter& character);
    /// Raises ONScoreChanged: the HUD shows the win counts and the gems.
    void UpdateScoreUI();
    void PlaySound(Engine::AudioClip* clip);
    /// Raises ONRoundCounterChanged: the HUD shows "ROUND " + RoundCount.
    void UpdateCounterUI();
    /// Begins a round: a new record, the introduction panel for 2 s, both fighters revived
    /// and re-equipped, then activated (player first).
    Engine::Sequence StartNewRound();

protected:
    void OnCreate() override;
    /// Follows the game manager's ONGameAction and both fighters' combat events.
    void OnStart() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    void OnGameAction(Lanthorn::Core::GameAction action);
    /// A shot of `shooter` struck: the player's shots pay their damage in gems, whether the
    /// target was alive or not.
    void OnShotHit(Combat::Fighter& shooter, int amount);
    /// The next weapon chosen, both fighters stopped, the round's winner cheering (not
    /// after the last round) and the result panel up for 2 s.
    Engine::Sequence EndCurrentRound();
    /// The round ended, both fighters put on spawn points far apart, the next round begun.
    Engine::Sequence StartNextRound();
    /// The round ended, the gems paid into the coins wallet, the match won or lost.
    Engine::Sequence EndGame();

    Lanthorn::Core::GameManager* _gameManager = nullptr;
    Engine::Subscription _gameActionSubscription;
    Engine::Subscription _playerShotSubscription;
    Engine::Subscription _enemyShotSubscription;
    Engine::Subscription _playerDeathSubscription;
    Engine::Subscription _enemyDeathSubscription;

    Combat::Weapon* FindWeapon(Combat::WeaponType type) const;
    void FillToUseWeapons();

    std::map<Combat::WeaponType, Combat::Weapon*> _weaponsDictionary;
    Combat::WeaponType _currentRoundWeaponType = Combat::WeaponType::AR;
    double _introEndsAt = -1.0;  // game time; below 0 when no introduction is up
    Combat::WeaponType _lastWeaponType = Combat::WeaponType::AR;
    int _gemCount = 0;
    GameRound* _currentGameRound = nullptr;
    int _playerWinCount = 0;
    int _enemyWinCount = 0;
    int _roundCount = 0;
    bool _isLastRound = false;
    bool _matchDecided = false;
    int _weaponIndex = 0;
    std::vector<std::unique_ptr<GameRound>> _roundsList;
    std::vector<std::unique_ptr<GameRound>> _spareRounds;  // made as the arena starts, fresh
    std::vector<Combat::WeaponType> _toUseWeapons;
};

}  // namespace Skirmora::Core
