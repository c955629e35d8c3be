/*
 * Collects figures for each match and round by observing the running game, and turns them into
 * JSON text or a file. AfterFrame rebinds pointers and subscriptions to the current manager, level
 * and fighters, then TrackRounds opens or closes a round from their state; event handlers add
 * damage and pickups in between. A Win or Lose action copies the figures gathered in _current to
 * _finished, which is what Json reads. Write puts that text into a temporary file and renames it
 * over the destination, so a reader finds the former file or a complete new one.
 */
#include "app/MatchReport.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "engine/core/Node.h"
#include "engine/core/SceneManager.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "game/core/PickupCounter.h"
#include "game/gameplay/Character.h"
#include "game/match/GameRound.h"
#include "game/match/LevelManager.h"
#include "kit/core/CoinsWallet.h"
#include "kit/core/GameManager.h"

using Lanthorn::Core::GameAction;
using Lanthorn::Core::GameManager;
using Skirmora::Core::LevelManager;
using Skirmora::GamePlay::Character;

namespace {

// A missing manager or wallet counts as 0 coins.
int Coins(const GameManager* manager) {
    return manager && manager->CoinsWallet() ? manager->CoinsWallet()->CurrentValue() : 0;
}

// Whether a hit came from `character`: its own node or one under it (its weapon handler).
bool CameFrom(const Engine::Node* from, const Character* character) {
    // With no source or no character the answer is false, so such damage is credited to nobody.
    return from && character && (from == &character->GetNode() || from->IsChildOf(character->GetNode()));
}

// Seconds and rates to one decimal, the same text on every machine.
std::string Tenths(double value) {
    // NaN and infinity have no JSON number form, so they become 0.0.
    if (!std::isfinite(value)) value = 0.0;
    char text[32];
    // Rounded before printing: 2.25 becomes 22.5, std::round takes that to 23, and the text is
    // 2.3, where printf alone may settle the tie as 2.2.
    std::snprintf(text, sizeof text, "%.1f", std::round(value * 10.0) / 10.0);
    return text;
}

std::string Quoted(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') out += '\\';
        // JSON allows no raw control characters in a string, so they are dropped. Without the
        // cast, bytes from 0x80 up would be negative where char is signed, and UTF-8 text would be
        // lost here.
        if (static_cast<unsigned char>(c) < 0x20) continue;
        out += c;
    }
    return out + "\"";
}

}  // namespace

// The pickup event needs no instance, so one connection made here serves the whole run; the other
// subscriptions depend on objects that come and go, and are made in Follow and Watch.
MatchReport::MatchReport() {
    _pickupSubscription = Skirmora::Core::PickupCounter::OnPickedUp().Connect(this, &MatchReport::OnPickup);
}

MatchReport::~MatchReport() = default;

void MatchReport::Follow(GameManager* manager) {
    if (manager == _gameManager) return;
    _gameManager = manager;
    _actionSubscription = manager ? manager->ONGameAction.Connect(this, &MatchReport::OnGameAction) : Engine::Subscription();
}

// Rebinds one slot when its fighter has changed. The current hit points become the baseline, so
// the first health event is measured from this moment and not from 0.
void MatchReport::Watch(Watched& watched, Character* character, bool isPlayer) {
    if (watched.character == character) return;
    Forget(watched);
    watched.character = character;
    if (!character) return;
    watched.lastHealth = character->CurrentHealth();
    watched.subscription =
        character->ONHealthChanged.Connect([this, isPlayer](int health) { OnHealthChanged(isPlayer, health); });
}

void MatchReport::Forget(Watched& watched) { watched = Watched{}; }

// Each held component is asked for its Object(), so this relies on the component still being alive
// when the notice comes. A nulled pointer also lets the next AfterFrame see a successor as new,
// even one placed at the same address.
void MatchReport::ObjectDestroyed(Engine::SceneObject& object) {
    // Gone objects are dropped; subscriptions to their events lapse with them.
    if (_gameManager && &_gameManager->Object() == &object) _gameManager = nullptr;
    if (_levelManager && &_levelManager->Object() == &object) _levelManager = nullptr;
    if (_player.character && &_player.character->Object() == &object) _player = Watched{};
    if (_opponent.character && &_opponent.character->Object() == &object) _opponent = Watched{};
}

// The order matters: the level names the fighters to watch, and TrackRounds comes last so that it
// sees the level and fighters of this same frame.
void MatchReport::AfterFrame() {
    Follow(GameManager::Instance());
    LevelManager* level = LevelManager::Instance();
    // A changed level drops an open round unfinished. Clearing the activity flag lets a player who
    // is already active in the new level count as just activated.
    if (level != _levelManager) {
        _levelManager = level;
        _roundOpen = false;
        _playerWasActive = false;
    }
    Watch(_player, level ? level->Player() : nullptr, true);
    Watch(_opponent, level ? level->Enemy() : nullptr, false);
    TrackRounds();
}

// The player's change from inactive to active opens a round, and a winner in the current record
// closes it. OnGameAction calls this too; a second call in the same frame adds nothing, because
// _roundOpen is false after the first.
void MatchReport::TrackRounds() {
    if (!_levelManager || !_player.character) return;
    LevelManager& level = *_levelManager;
    // A round is on from the fighters' activation after its introduction to a death.
    const bool active = _player.character->IsActive();
    // The change is required, not just activity: a player still active after the deciding death
    // does not open another round at once.
    if (_inMatch && !_roundOpen && active && !_playerWasActive) {
        _roundOpen = true;
        _round = RoundFigures{};
        _round.weapon = level.CurrentRoundWeaponType();
        _roundStart = Engine::Time::GameTime();
    }
    _playerWasActive = active;
    const Skirmora::Core::GameRound* record = level.CurrentGameRound();
    if (_roundOpen && record && record->WinCharacter) {
        _roundOpen = false;
        // Any winner other than the watched player counts as the opponent.
        _round.playerWon = record->WinCharacter == _player.character;
        _round.seconds = Engine::Time::GameTime() - _roundStart;
        _current.rounds.push_back(_round);
    }
}

// The event brings the new total, so the loss is the difference from the baseline: 100 to 70 is
// 30. The baseline moves before any return, so healing from 70 to 90 and a hit to 80 counts 10.
void MatchReport::OnHealthChanged(bool isPlayer, int health) {
    Watched& hurt = isPlayer ? _player : _opponent;
    const int lost = hurt.lastHealth - health;
    hurt.lastHealth = health;
    if (!_roundOpen || lost <= 0 || !hurt.character) return;
    // Only hits from the other fighter count (not traps).
    const Character* other = isPlayer ? _opponent.character : _player.character;
    if (!CameFrom(hurt.character->LastDamageData().DamagedFrom, other)) return;
    (isPlayer ? _round.damageByOpponent : _round.damageByPlayer) += lost;
}

void MatchReport::OnPickup(Skirmora::Core::PickupKind kind) {
    if (!_inMatch) return;
    if (kind == Skirmora::Core::PickupKind::Coin) ++_current.pickedCoins;
    else ++_current.pickedHeals;
}

// Start clears the figures and notes the opening balance; Win or Lose notes the closing one and
// stores the match. An end without a start is ignored, so a repeated Win or Lose adds no second
// entry.
void MatchReport::OnGameAction(GameAction action) {
    if (action == GameAction::Start) {
        _inMatch = true;
        _current = MatchFigures{};
        // Asked for directly, since _levelManager is refreshed in AfterFrame and may lag behind
        // this action.
        LevelManager* level = LevelManager::Instance();
        if (level && level->Object().GetScene()) _current.arena = level->Object().GetScene()->Name();
        _current.coinsBefore = Coins(_gameManager);
        // Room for the match's rounds now: a round's end allocates nothing.
        if (level) _current.rounds.reserve(static_cast<size_t>(std::clamp(level->maxRounds, 1, 64)));
        _roundOpen = false;
        return;
    }
    if ((action != GameAction::Win && action != GameAction::Lose) || !_inMatch) return;
    // The round that ended the match was closed after the frame of the death.
    TrackRounds();
    _current.won = action == GameAction::Win;
    _current.coinsAfter = Coins(_gameManager);
    _current.gems = LevelManager::Instance() ? LevelManager::Instance()->GemCount() : 0;
    _finished.push_back(_current);
    _inMatch = false;
    _roundOpen = false;
}

// One pass prints the finished matches and sums the totals for the summary. A match still running
// is not included.
std::string MatchReport::Json(uint32_t seed, const std::string& skill) const {
    std::string out = "{\"seed\": " + std::to_string(seed) + ", \"skill\": " + Quoted(skill) + ",\n \"matches\": [";
    int wins = 0;
    int roundCount = 0;
    double roundSeconds = 0.0;
    // Rounds won and fought per weapon type, in the type's order.
    std::map<Skirmora::Combat::WeaponType, std::pair<int, int>> byWeapon;
    for (size_t m = 0; m < _finished.size(); ++m) {
        const MatchFigures& f = _finished[m];
        wins += f.won;
        out += m ? ",\n  " : "\n  ";
        out += "{\"arena\": " + Quoted(f.arena) + ", \"result\": " + (f.won ? "\"win\"" : "\"lose\"") +
               ", \"coinsBefore\": " + std::to_string(f.coinsBefore) + ", \"coinsAfter\": " +
               std::to_string(f.coinsAfter) + ", \"gems\": " + std::to_string(f.gems) +
               ", \"pickups\": {\"coins\": " + std::to_string(f.pickedCoins) +
               ", \"heals\": " + std::to_string(f.pickedHeals) + "},\n   \"rounds\": [";
        for (size_t r = 0; r < f.rounds.size(); ++r) {
            const RoundFigures& round = f.rounds[r];
            out += r ? ",\n    " : "\n    ";
            out += "{\"weapon\": " + Quoted(std::string(Skirmora::Combat::WeaponTypeName(round.weapon))) + ", \"winner\": " +
                   (round.playerWon ? "\"player\"" : "\"opponent\"") + ", \"seconds\": " + Tenths(round.seconds) +
                   ", \"damageByPlayer\": " + std::to_string(round.damageByPlayer) +
                   ", \"damageByOpponent\": " + std::to_string(round.damageByOpponent) + "}";
            ++roundCount;
            roundSeconds += round.seconds;
            // The first round with a weapon creates a pair of zeros. The bindings refer into the
            // map, so the additions below are kept there.
            auto& [won, fought] = byWeapon[round.weapon];
            won += round.playerWon;
            ++fought;
        }
        out += "]}";
    }
    // The guards below give 0.0 where there is no match or round to divide by. Rates keep one
    // decimal: 2 wins in 3 matches read 0.7.
    const double matches = static_cast<double>(_finished.size());
    out += "],\n \"summary\": {\"matches\": " + std::to_string(_finished.size()) +
           ", \"winRate\": " + Tenths(matches > 0 ? wins / matches : 0.0) +
           ", \"meanRoundSeconds\": " + Tenths(roundCount ? roundSeconds / roundCount : 0.0) +
           ", \"winRateByWeapon\": {";
    bool first = true;
    for (const auto& [type, counts] : byWeapon) {
        // An entry exists only once a round was counted, so the divisor is at least 1.
        out += (first ? "" : ", ") + Quoted(std::string(Skirmora::Combat::WeaponTypeName(type))) + ": " +
               Tenths(static_cast<double>(counts.first) / static_cast<double>(counts.second));
        first = false;
    }
    out += "}}}\n";
    return out;
}

namespace {

// Refuses a destination that is there and is not a regular file: a folder, a device, a pipe.
bool DestinationUsable(const std::string& path, std::string& error) {
    struct stat st{};
    // stat follows symbolic links: a link to a regular file is accepted, and one that leads
    // nowhere gives ENOENT and counts as absent.
    if (::stat(path.c_str(), &st) != 0) {
        if (errno == ENOENT) return true;
        error = "--report: cannot use " + path + ": " + std::strerror(errno);
        return false;
    }
    if (S_ISREG(st.st_mode)) return true;
    error = "--report: " + path + (S_ISDIR(st.st_mode) ? " is a folder" : " is not a regular file");
    return false;
}

// Makes a fresh file beside `path`: O_EXCL, so nothing that is there (a file, a planted
// link) is opened or truncated. -1 with the reason; `temporary` names it.
int MakeTemporary(const std::string& path, std::string& temporary, std::string& error) {
    static unsigned counter = 0;
    for (int attempt = 0; attempt < 100; ++attempt) {
        temporary = path + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
        const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd >= 0) return fd;
        // Only a name already taken is worth another try; a missing folder, say, would fail for
        // every name.
        if (errno != EEXIST) break;
    }
    error = "--report: cannot write " + temporary + ": " + std::strerror(errno);
    return -1;
}

// write may take fewer bytes than offered, so the loop goes on from `done`: if 4096 of 10000 bytes
// are taken, the next call offers 5904.
bool WriteAll(int fd, const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

bool MatchReport::CanWrite(const std::string& path, const std::vector<std::string>& keep, std::string& error) {
    if (!DestinationUsable(path, error)) return false;
    struct stat target{};
    // Device and inode identify a file whatever name leads to it, so a hard link is recognised
    // too. An absent target has no identity to compare.
    if (::stat(path.c_str(), &target) == 0) {
        for (const std::string& other : keep) {
            struct stat st{};
            if (::stat(other.c_str(), &st) == 0 && st.st_dev == target.st_dev && st.st_ino == target.st_ino) {
                error = "--report: " + path + " is the file " + other + "; the report would replace it";
                return false;
            }
        }
    }
    std::string temporary;
    // Making a real file shows that the folder exists and takes new files, which looking at `path`
    // cannot tell.
    const int fd = MakeTemporary(path, temporary, error);
    if (fd < 0) return false;
    ::close(fd);
    ::unlink(temporary.c_str());
    return true;
}

bool MatchReport::Write(const std::string& path, uint32_t seed, const std::string& skill, std::string& error) const {
    if (!DestinationUsable(path, error)) return false;
    std::string temporary;
    const int fd = MakeTemporary(path, temporary, error);
    if (fd < 0) return false;
    bool written = WriteAll(fd, Json(seed, skill)) && ::fsync(fd) == 0;
    // Saved at once, since close and the later calls may change errno.
    int why = errno;
    // close can report a delayed write error; its reason is used only if nothing failed before it.
    if (::close(fd) != 0 && written) {
        written = false;
        why = errno;
    }
    if (!written) {
        error = "--report: cannot write " + temporary + ": " + std::strerror(why);
        ::unlink(temporary.c_str());
        return false;
    }
    // Looked at again: the run may have been long.
    if (!DestinationUsable(path, error)) {
        ::unlink(temporary.c_str());
        return false;
    }
    // Done last, when the data is synced and closed. rename acts on the name itself: where `path`
    // is a symbolic link, the link is replaced and its target stays.
    if (std::rename(temporary.c_str(), path.c_str()) != 0) {
        error = "--report: cannot rename " + temporary + " to " + path + ": " + std::strerror(errno);
        ::unlink(temporary.c_str());
        return false;
    }
    return true;
}
