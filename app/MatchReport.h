#pragma once
// Figures of every match a run plays, gathered by watching the game: the game manager's
// actions (start, win, lose), the coins wallet, the level manager's round records, the
// fighters' hit points and the pickup notices. Nothing here changes what the game does.
// Written as the JSON match report of --report (README.md).
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/Event.h"
#include "engine/core/World.h"
#include "game/combat/WeaponType.h"

namespace Lanthorn::Core {
class GameManager;
enum class GameAction : int32_t;
}  // namespace Lanthorn::Core
namespace Skirmora::Core {
class LevelManager;
enum class PickupKind : int32_t;
}  // namespace Skirmora::Core
namespace Skirmora::GamePlay {
class Character;
}

struct RoundFigures {
    Skirmora::Combat::WeaponType weapon = Skirmora::Combat::WeaponType::AR;
    bool playerWon = false;
    /// Game seconds from the fighters' activation to the death.
    double seconds = 0.0;
    int damageByPlayer = 0;
    int damageByOpponent = 0;
};

struct MatchFigures {
    std::string arena;
    bool won = false;
    int coinsBefore = 0;
    int coinsAfter = 0;
    int gems = 0;
    int pickedCoins = 0;
    int pickedHeals = 0;
    /// Rounds fought to a death; a round cut short by the match's end is left out.
    std::vector<RoundFigures> rounds;
};

class MatchReport : public Engine::WorldSystem {
public:
    MatchReport();
    ~MatchReport() override;
    MatchReport(const MatchReport&) = delete;
    MatchReport& operator=(const MatchReport&) = delete;

    /// Looks at the game after a frame: follows a new game manager, level manager or fighter,
    /// opens and closes rounds.
    void AfterFrame();
    void ObjectDestroyed(Engine::SceneObject& object) override;

    /// Matches that ended in a win or a loss.
    const std::vector<MatchFigures>& Finished() const { return _finished; }
    int FinishedCount() const { return static_cast<int>(_finished.size()); }
    /// A match has started and not yet ended.
    bool InMatch() const { return _inMatch; }

    /// The report as JSON text, keys in a fixed order; `skill` names the autopilot's skill.
    std::string Json(uint32_t seed, const std::string& skill) const;
    /// Writes Json(seed, skill) to a fresh temporary file beside `path` (made new, never one that is
    /// there, never through a link), syncs it and renames it over `path`; false with a
    /// one-line reason, and whatever is at `path` stays.
    bool Write(const std::string& path, uint32_t seed, const std::string& skill, std::string& error) const;
    /// Checked before a run, so a long run is not played for a report that cannot be
    /// written: `path` is absent or a regular file, is none of the files in `keep` (by
    /// identity: the preference store, say), and a temporary file can be made beside it.
    static bool CanWrite(const std::string& path, const std::vector<std::string>& keep, std::string& error);

private:
    struct Watched {
        Skirmora::GamePlay::Character* character = nullptr;
        Engine::Subscription subscription;
        int lastHealth = 0;
    };
    void Follow(Lanthorn::Core::GameManager* manager);
    void Watch(Watched& watched, Skirmora::GamePlay::Character* character, bool isPlayer);
    void Forget(Watched& watched);
    void OnGameAction(Lanthorn::Core::GameAction action);
    void OnHealthChanged(bool isPlayer, int health);
    void OnPickup(Skirmora::Core::PickupKind kind);
    void TrackRounds();

    Lanthorn::Core::GameManager* _gameManager = nullptr;
    Engine::Subscription _actionSubscription;
    Engine::Subscription _pickupSubscription;
    Skirmora::Core::LevelManager* _levelManager = nullptr;
    Watched _player;
    Watched _opponent;

    bool _inMatch = false;
    MatchFigures _current;
    /// The player was active after the last frame (a round opens when it becomes active).
    bool _playerWasActive = false;
    bool _roundOpen = false;
    RoundFigures _round;
    double _roundStart = 0.0;
    std::vector<MatchFigures> _finished;
};
