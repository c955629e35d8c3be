// Whole matches played from the keyboard alone: the start button reached with Tab and
// pressed with Enter, a pause and its continuation with Escape, the player steered with
// WASD towards the opponent until the match is won; no game call is made directly. And the
// sound mix of such a match, searched for each event's sound.
#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <set>
#include <vector>

#include "engine/core/Node.h"
#include "engine/core/SceneObject.h"
#include "engine/platform/DeviceControls.h"
#include "engine/render/Camera.h"
#include "engine/ui/UISystem.h"
#include "game/match/LevelManager.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Assets.h"
#include "game/combat/Weapon.h"
#include "game/combat/WeaponHandler.h"
#include "game/gameplay/Character.h"
#include "game/gameplay/PlayerController.h"
#include "kit/core/Settings.h"
#include "kit/core/SoundManager.h"
#include "kit/core/GameManager.h"
#include "kit/ui/Menu.h"
#include "kit/ui/MenuManager.h"
#include "tests/app/GameSession.h"

namespace {

// The keyboard's policy below walks up and stands, which an idle player's balance makes a
// loss; these tests are about the keyboard, so the opponent fights at 100 hit points.
struct OpponentStrength : Skirmora::Core::Health {
    static void Set(Skirmora::Core::Health& health, int hitPoints) {
        health.*(&OpponentStrength::maxHealth) = hitPoints;
        health.*(&OpponentStrength::initHealth) = hitPoints;
    }
};

using Engine::Key;
using Engine::Vec2;
using Engine::Vec3;
using Lanthorn::Core::GameManager;
using Lanthorn::Core::GameState;

class KeyboardMatchTest : public GameSession {
protected:
    GameState State() { return GameManager::Instance()->GameStateMachine().CurrentState(); }

    /// Holds exactly the keys in `keys` from the next frame on.
    void Hold(const std::set<Key>& keys) {
        for (Key k : {Key::W, Key::A, Key::S, Key::D}) {
            const bool want = keys.count(k) > 0;
            if (want != (held.count(k) > 0)) Engine::Input::QueueKey(k, want);
        }
        held = keys;
    }

    /// The movement keys that walk the player towards the opponent, as seen by the camera.
    std::set<Key> Towards(const Vec3& from, const Vec3& to) {
        Engine::Camera* camera = Engine::Camera::Main(Engine::World::Current());
        Vec3 forward = camera ? camera->GetNode().Forward() : Vec3(0, 0, 1);
        Vec3 right = camera ? camera->GetNode().Right() : Vec3(1, 0, 0);
        forward.y = 0.0f;
        right.y = 0.0f;
        Vec3 d = to - from;
        d.y = 0.0f;
        if (glm::length(d) < 1e-3f) return {};
        d = Engine::Normalize(d);
        const Vec2 stick{glm::dot(d, Engine::Normalize(right)), glm::dot(d, Engine::Normalize(forward))};
        std::set<Key> keys;
        if (stick.x > 0.38f) keys.insert(Key::D);
        if (stick.x < -0.38f) keys.insert(Key::A);
        if (stick.y > 0.38f) keys.insert(Key::W);
        if (stick.y < -0.38f) keys.insert(Key::S);
        return keys;
    }

    void PlayOneMatch();

    /// Called just before Enter presses START, and after every frame of the fight.
    std::function<void()> beforeStart;
    std::function<void()> watch;

    std::set<Key> held;
    std::vector<Vec3> corners;
};

TEST_F(KeyboardMatchTest, AMatchIsWonWithTheKeyboardAlone) {
    // Two seeds: a clean sweep and a match where the opponent takes a round.
    for (uint32_t seed : {0u, 2u}) {
        SCOPED_TRACE(::testing::Message() << "seed " << seed);
        if (seed != 0u) {
            TearDown();
            Start(seed);
        }
        PlayOneMatch();
        if (HasFatalFailure()) return;
    }
}

void KeyboardMatchTest::PlayOneMatch() {
    using Lanthorn::UI::MenuName;
    ASSERT_TRUE(FramesUntil([&] { return GameManager::Instance() && MenuOpen(MenuName::Start); }, 15.0))
        << "the start menu opens";
    Engine::UISystem& ui = platform->UI();
    ASSERT_TRUE(FramesUntil([&] { return ui.Focused() != nullptr; }, 5.0)) << "the loading cover fades out";
    // The start menu lies over the arena's joystick: the arrows move the focus, not the player.
    EXPECT_EQ(world->FindSystem<Engine::DeviceControls>()->DrivenJoystick(), nullptr);

    // Tab walks the focus round the start menu's buttons; Enter presses START.
    Engine::SceneObject* start = nullptr;
    std::set<std::string> visited;
    for (int i = 0; i < 8 && !start; ++i) {
        Tap(Key::Tab);
        Engine::SceneObject* focused = ui.Focused();
        ASSERT_NE(focused, nullptr);
        // Round the menu once, then stop at START.
        if (visited.count(focused->Name()) && focused->Name() == "StartButton") start = focused;
        visited.insert(focused->Name());
    }
    ASSERT_NE(start, nullptr) << "Tab reaches the start button";
    EXPECT_EQ(visited, (std::set<std::string>{"StartButton", "SettingsButton", "ShopButton"}));
    EXPECT_TRUE(ui.FocusVisible());
    if (beforeStart) beforeStart();
    Tap(Key::Enter);
    ASSERT_TRUE(FramesUntil([&] { return State() == GameState::InGame; }, 5.0)) << "Enter pressed START";

    ASSERT_TRUE(FramesUntil([&] { return Skirmora::Core::LevelManager::Instance() != nullptr; }, 10.0));
    // Before the first round revives it.
    ASSERT_NE(Skirmora::Core::LevelManager::Instance()->Enemy(), nullptr);
    OpponentStrength::Set(*Skirmora::Core::LevelManager::Instance()->Enemy(), 100);
    // Escape pauses, and again continues.
    for (int i = 0; i < 120; ++i) Frame();
    Tap(Key::Escape);
    EXPECT_EQ(State(), GameState::Pause);
    EXPECT_TRUE(MenuOpen(MenuName::Pause));
    Tap(Key::Escape);
    EXPECT_EQ(State(), GameState::InGame);
    EXPECT_FALSE(MenuOpen(MenuName::Pause));

    // Walk at the opponent until close, then stand and let the weapon fire.
    const bool ended = FramesUntil(
        [&] {
            if (watch) watch();
            const GameState s = State();
            if (s == GameState::Win || s == GameState::Lose) return true;
            auto* level = Skirmora::Core::LevelManager::Instance();
            auto* player = level ? level->Player() : nullptr;
            auto* enemy = level ? level->Enemy() : nullptr;
            if (!player || !enemy) {
                Hold({});
                return false;
            }
            const Vec3 a = player->GetNode().Position(), b = enemy->GetNode().Position();
            // Along the navigation mesh round the walls, to the next corner of the path.
            Vec3 next = b;
            if (navigation->FindPath(a, b, corners) != Engine::NavMeshPathStatus::Invalid && corners.size() >= 2)
                next = glm::length(corners[1] - a) > 0.3f || corners.size() < 3 ? corners[1] : corners[2];
            Hold(glm::length(b - a) > 2.5f ? Towards(a, next) : std::set<Key>{});
            return false;
        },
        600.0);
    Hold({});
    ASSERT_TRUE(ended) << "the match ended within ten minutes";
    EXPECT_EQ(State(), GameState::Win);
    EXPECT_TRUE(FramesUntil([&] { return MenuOpen(MenuName::Win); }, 5.0));
}

// [SECTION] The sound mix

// Normalised correlation of `clip`'s opening with the mix at the best lag in [from, to).
// `skip` leaves out the clip's first samples (where another sound of the moment covers it).
float BestMatch(const std::vector<float>& mix, const std::vector<float>& whole, long from, long to, long skip) {
    if (skip >= long(whole.size())) return 0.0f;
    const std::vector<float> clip(whole.begin() + skip, whole.end());
    from += skip;
    to += skip;
    const size_t n = std::min<size_t>(clip.size(), 1024);
    double clipEnergy = 0.0;
    for (size_t i = 0; i < n; ++i) clipEnergy += double(clip[i]) * clip[i];
    float best = 0.0f;
    // Through plain pointers: the sanitizer build compiles the tests unoptimised.
    const float* c = clip.data();
    for (long lag = std::max(0L, from); lag < to && lag + long(n) <= long(mix.size()); ++lag) {
        double dot = 0.0, energy = 0.0;
        const float* m = mix.data() + lag;
        for (size_t i = 0; i < n; ++i) {
            dot += double(m[i]) * c[i];
            energy += double(m[i]) * m[i];
        }
        if (energy > 1e-9 && clipEnergy > 1e-9) best = std::max(best, float(dot / std::sqrt(energy * clipEnergy)));
    }
    return best;
}

TEST_F(KeyboardMatchTest, EachSoundIsInTheMixWhenItsEventHappens) {
    using Lanthorn::Core::SettingsValueType;
    static constexpr long kFrame = 800;  // samples of one 1/60 s frame at 48 kHz
    struct Heard {
        std::string sound;
        long at;  // mix sample where the event was seen
        long window;
    };
    std::vector<Heard> events;
    auto note = [&](const std::string& sound, long window) {
        events.push_back({sound, long(mix.size()), window});
    };

    recordMix = true;
    // The ambience alone while the menu shows; then off, so each effect stands out.
    ASSERT_TRUE(FramesUntil([&] { return GameManager::Instance() && MenuOpen(Lanthorn::UI::MenuName::Start); }, 15.0));
    for (int i = 0; i < 60; ++i) Frame();
    float ambientPeak = 0.0f;
    for (size_t i = mix.size() - 60 * kFrame; i < mix.size(); ++i) ambientPeak = std::max(ambientPeak, std::fabs(mix[i]));
    EXPECT_GT(ambientPeak, 0.01f) << "the ambient loop plays under the menu";
    auto* settings = GameManager::Instance()->SettingsManager();
    settings->GetSettingsBoolValue(SettingsValueType::SoundAmbient)->SetValue(false);
    for (int i = 0; i < 30; ++i) Frame();

    beforeStart = [&] { note("Click", 3 * kFrame); };
    bool active = false, rolling = false, walking = false, rolled = false, won = false;
    float winPitch = 1.0f, losePitch = 1.0f;
    bool alive[2] = {true, true};
    int wins[2] = {0, 0}, health[2] = {-1, -1}, fired = 0;
    std::map<std::string, int> fireHeard, hitHeard;
    watch = [&] {
        auto* level = Skirmora::Core::LevelManager::Instance();
        if (!level || !level->Player() || !level->Enemy()) return;
        Skirmora::GamePlay::Character* fighters[2] = {level->Player(), level->Enemy()};
        auto* player = static_cast<Skirmora::GamePlay::PlayerController*>(fighters[0]);
        if (player->IsActive() && !active) note("RoundStart", 4 * kFrame);
        active = player->IsActive();
        if (active && !rolled && glm::length(player->CurrentVelocity()) > 1.0f) {
            if (!walking) note("Footstep", 90 * kFrame);
            walking = true;
            // One roll, from the keyboard, once the player walks.
            Engine::Input::QueueKey(Key::Space, true);
            rolled = true;
        } else if (rolled) {
            Engine::Input::QueueKey(Key::Space, false);
        }
        if (player->IsRolling() && !rolling) note("Roll", 4 * kFrame);
        rolling = player->IsRolling();
        for (int f = 0; f < 2; ++f) {
            Skirmora::GamePlay::Character* c = fighters[f];
            if (alive[f] && !c->IsAlive()) note("Death", 4 * kFrame);
            alive[f] = c->IsAlive();
            Skirmora::Combat::Weapon* weapon = c->CurrentWeapon();
            // The player's hits on the opponent: the weapon's impact.
            if (f == 1 && weapon && health[1] >= 0 && c->CurrentHealth() < health[1]) {
                Skirmora::Combat::Weapon* shooter = fighters[0]->CurrentWeapon();
                if (shooter && shooter->ProjectileHitClip() && hitHeard[shooter->ProjectileHitClip()->Name()]++ < 2)
                    note(shooter->ProjectileHitClip()->Name(), 3 * kFrame);
            }
            health[f] = c->CurrentHealth();
        }
        const int firedNow = fighters[0]->WeaponHandler() ? fighters[0]->WeaponHandler()->FiredBullets() : 0;
        Skirmora::Combat::Weapon* weapon = fighters[0]->CurrentWeapon();
        if (firedNow > fired && weapon && weapon->FireClip() && fireHeard[weapon->FireClip()->Name()]++ < 2)
            note(weapon->FireClip()->Name(), 3 * kFrame);
        fired = firedNow;
        // A round but the last is won or lost with its own sound; the match with the game's.
        if (level->PlayerWinCount() > wins[0] && !level->IsLastRound()) note("RoundWin", 6 * kFrame);
        if (level->EnemyWinCount() > wins[1] && !level->IsLastRound()) note("RoundLose", 6 * kFrame);
        wins[0] = level->PlayerWinCount();
        wins[1] = level->EnemyWinCount();
        if (State() == GameState::Win && !won) {
            note("Win", 6 * kFrame);
            // The coins paid just before leave their random pitch on the effects' source.
            winPitch = GameManager::Instance()->SoundManager()->sfxAudioSource->Pitch();
        }
        won = won || State() == GameState::Win;
    };
    PlayOneMatch();
    ASSERT_FALSE(HasFatalFailure());
    watch = nullptr;
    // A lost match, the next one, sounds its loss.
    GameManager::Instance()->RestartGame();
    ASSERT_TRUE(FramesUntil([&] { return MenuOpen(Lanthorn::UI::MenuName::Start); }, 10.0));
    for (int i = 0; i < 60; ++i) Frame();
    GameManager::Instance()->StartGame();
    for (int i = 0; i < 30; ++i) Frame();
    note("Lose", 6 * kFrame);
    losePitch = GameManager::Instance()->SoundManager()->sfxAudioSource->Pitch();
    GameManager::Instance()->LoseGame();
    for (int i = 0; i < 60; ++i) Frame();

    // Each kind of event has its sound in the mix within its window (at least once: shots,
    // impacts and deaths of one moment cover one another).
    std::map<std::string, float> best;
    for (const Heard& e : events) {
        std::vector<std::string> candidates;
        if (e.sound == "Footstep") candidates = {"audio/Footstep1", "audio/Footstep2", "audio/Footstep3"};
        else candidates = {e.sound.rfind("audio/", 0) == 0 ? e.sound : "audio/" + e.sound};
        // The match's win comes with the coins' sound; its later notes stand alone.
        const long skip = e.sound == "Win" ? 24000 : 0;
        const std::string kind = e.sound.substr(e.sound.rfind('/') + 1);
        for (const std::string& name : candidates) {
            std::string error;
            Engine::AudioClip* clip = Engine::Assets::Load<Engine::AudioClip>(name, error);
            ASSERT_NE(clip, nullptr) << error;
            std::vector<float> samples = clip->Samples();
            // A fixed-pitch effect plays at the pitch the last random one left on the source.
            const float pitch = kind == "Win" ? winPitch : kind == "Lose" ? losePitch : 1.0f;
            if (pitch != 1.0f) {
                std::vector<float> played;
                for (double t = 0.0; t + 1.0 < double(samples.size()); t += pitch) {
                    const size_t i = size_t(t);
                    const float f = float(t - double(i));
                    played.push_back(samples[i] * (1.0f - f) + samples[i + 1] * f);
                }
                samples.swap(played);
            }
            best[kind] = std::max(best[kind], BestMatch(mix, samples, e.at - 2 * kFrame, e.at + e.window, skip));
        }
    }
    std::set<std::string> found;
    for (const auto& [kind, match] : best)
        if (match > 0.6f) found.insert(kind);
    for (const char* expected : {"Click", "RoundStart", "Footstep", "Roll", "Death", "RoundWin", "Win", "Lose"})
        EXPECT_TRUE(found.count(expected)) << expected << " was not heard";
    EXPECT_TRUE(std::any_of(found.begin(), found.end(), [](const std::string& n) { return n.rfind("Fire", 0) == 0; }));
    EXPECT_TRUE(std::any_of(found.begin(), found.end(), [](const std::string& n) { return n.rfind("Hit", 0) == 0; }));
}

}  // namespace
