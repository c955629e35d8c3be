// Whole headless runs of the real game with the autopilot at the controls: the real scenes,
// the real preference store file, the loopback sound mix. Each run goes through RunGame as
// the executable does; the checks look at the report, the store, the mix and, after every
// frame, at the level manager, its panels and the two fighters.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/SceneFile.h"
#include "engine/core/FieldValue.h"

#include "app/GameRun.h"
#include "engine/core/Node.h"
#include "engine/core/PreferenceStore.h"
#include "engine/core/Time.h"
#include "game/combat/Weapon.h"
#include "game/combat/WeaponHandler.h"
#include "game/combat/WeaponType.h"
#include "game/match/LevelManager.h"
#include "engine/ui/OnScreenJoystick.h"
#include "game/gameplay/Character.h"
#include "game/gameplay/PlayerController.h"
#include "game/ui/GameUIPanel.h"
#include "game/match/NextRoundPanel.h"
#include "game/match/RoundResultPanel.h"

namespace {

namespace fs = std::filesystem;
using Skirmora::Core::LevelManager;

// Game seconds a match may take before the run counts as stuck.
constexpr double kSecondsPerMatch = 600.0;


struct PlayedRun {
    int status = -1;
    std::string report;
    /// The report as read back; null when it is not valid JSON.
    std::shared_ptr<Engine::JsonDocument> json;
    /// One line per game second while an arena is loaded: round, positions, health, ammo.
    std::vector<std::string> digest;
    /// Every opening and closing of a round panel, per arena load: "begin+", "next-", ...
    std::vector<std::vector<std::string>> panels;
    /// Frames in which the on-screen stick was deflected, and rolls begun.
    int stickFrames = 0;
    int rolls = 0;
};

int Int(const Engine::FieldValue& object, const char* key) { return static_cast<int>(object.Get(key).AsInteger()); }

std::string ReadFile(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// Weapon progress of every type: level × 100 + experience, summed.
int StoredWeaponProgress(const fs::path& prefs) {
    std::string error;
    auto store = Engine::PreferenceStore::Open(prefs.string(), error);
    if (!store) return -1;
    int sum = 0;
    for (Skirmora::Combat::WeaponType type : Skirmora::Combat::AllWeaponTypes) {
        const std::string name(Skirmora::Combat::WeaponTypeName(type));
        sum += store->GetInt(name + "Level", 1) * 100 + store->GetInt(name + "Experience", 0);
    }
    return sum;
}

void StoreInt(const fs::path& prefs, const std::string& key, int value) {
    std::string error;
    auto store = Engine::PreferenceStore::Open(prefs.string(), error);
    ASSERT_TRUE(store) << error;
    store->SetInt(key, value);
}

std::string Fighter(const Skirmora::GamePlay::Character* c) {
    if (!c) return "none";
    const Engine::Vec3 p = c->GetNode().Position();
    const Skirmora::Combat::WeaponHandler* handler = c->WeaponHandler();
    char text[160];
    std::snprintf(text, sizeof text, "(%.3f %.3f %.3f) hp %d ammo %d", p.x, p.y, p.z, c->CurrentHealth(),
                  handler ? handler->MaxBullets() - handler->FiredBullets() : -1);
    return text;
}

// The arenas of the game manager's list (its template's mapsName), in order.
std::vector<std::string> Arenas() {
    std::string error;
    const auto manager = Engine::JsonDocument::Parse(std::string(SKIRMORA_TEST_ASSETS) + "/templates/GameManager.json", error);
    std::vector<std::string> names;
    if (!manager) return names;
    const Engine::FieldValue components = manager->RootValue().Get("components");
    for (size_t i = 0; i < components.Size(); ++i)
        if (components.At(i).Has("mapsName")) {
            const Engine::FieldValue maps = components.At(i).Get("mapsName");
            names.clear();
            for (size_t m = 0; m < maps.Size(); ++m) names.push_back(maps.At(m).AsString());
        }
    return names;
}

// The last seconds of a run's digest, to show where a run got stuck.
std::string Tail(const std::vector<std::string>& digest, size_t lines = 8) {
    std::string out;
    for (size_t i = digest.size() > lines ? digest.size() - lines : 0; i < digest.size(); ++i) out += "\n  " + digest[i];
    return out;
}

class AutoplayTest : public ::testing::Test {
protected:
    void SetUp() override {
        // One folder per process: other build trees may run the same test at the same time.
        folder = fs::temp_directory_path() /
                 ("skirmora-autoplay-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) +
                  "-" + std::to_string(getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    void TearDown() override { fs::remove_all(folder); }

    AppOptions Options(const std::string& name, uint32_t seed, int matches) const {
        AppOptions options;
        options.headless = true;
        options.autoplay = true;
        options.seed = seed;
        options.matches = matches;
        options.seconds = kSecondsPerMatch * matches;
        options.prefsPath = (folder / (name + ".db")).string();
        options.logPath = (folder / (name + ".log")).string();
        options.reportPath = (folder / (name + ".json")).string();
        return options;
    }

    PlayedRun Play(const AppOptions& options) {
        PlayedRun run;
        const LevelManager* watched = nullptr;
        bool shown[3] = {false, false, false};
        bool rolling = false;
        run.status = RunGame(options, [&] {
            const LevelManager* level = LevelManager::Instance();
            if (level != watched) {
                watched = level;
                std::fill(std::begin(shown), std::end(shown), false);
                if (level) run.panels.emplace_back();
            }
            if (!level) return;
            const Skirmora::UI::GameUIPanel* panels[3] = {level->roundBeginPanel, level->nextRoundPanel,
                                                          level->roundResultPanel};
            const char* names[3] = {"begin", "next", "result"};
            // Seen once a frame: a panel closed and another opened in the same frame are
            // listed closing first (the flow never shows two at once).
            for (const bool opening : {false, true})
                for (int i = 0; i < 3; ++i) {
                    const bool now = panels[i] && panels[i]->IsActive();
                    if (now == shown[i] || now != opening) continue;
                    run.panels.back().push_back(std::string(names[i]) + (now ? "+" : "-"));
                    shown[i] = now;
                }
            if (const auto* player = dynamic_cast<const Skirmora::GamePlay::PlayerController*>(level->Player())) {
                if (player->joystick && glm::length(player->joystick->Direction()) > 0.1f) ++run.stickFrames;
                run.rolls += player->IsRolling() && !rolling;
                rolling = player->IsRolling();
            }
            if (Engine::Time::FrameCount() % 60 == 0)
                run.digest.push_back("round " + std::to_string(level->RoundCount()) + " player " +
                                     Fighter(level->Player()) + " opponent " + Fighter(level->Enemy()));
        });
        run.report = ReadFile(options.reportPath);
        std::string error;
        run.json = Engine::JsonDocument::ParseText(run.report, options.reportPath, error);
        return run;
    }

    fs::path folder;
};

// The panels of one arena load, as the round flow opens and closes them over three rounds.
const std::vector<std::string> kThreeRounds = {"begin+", "begin-", "result+", "result-", "next+",   "next-",
                                               "result+", "result-", "next+",  "next-",  "result+", "result-"};

// One autoplayed match in the arena of stored index `arena`, from a fresh store.
class ArenaMatch : public AutoplayTest {
protected:
    void PlayIn(int arena, uint32_t seed = 3) {
        name = "arena" + std::to_string(arena) + "seed" + std::to_string(seed);
        options = Options(name, seed, 1);
        StoreInt(options.prefsPath, "CurrentMapNameKey", arena);
        progressBefore = StoredWeaponProgress(options.prefsPath);
        run = Play(options);
        ASSERT_EQ(run.status, 0);
        ASSERT_TRUE(run.json) << run.report;
        ASSERT_EQ(run.json->RootValue().Get("matches").Size(), 1u) << "the match did not end within " << kSecondsPerMatch << " s; last seconds:" << Tail(run.digest);
    }
    Engine::FieldValue Match() const { return run.json->RootValue().Get("matches").At(0); }
    std::string name;
    AppOptions options;
    int progressBefore = 0;
    PlayedRun run;
};

TEST_F(ArenaMatch, EndsByItselfInEachArenaAndPaysItsGemsOnce) {
    const std::vector<std::string> arenas = Arenas();
    ASSERT_GE(arenas.size(), 2u);
    for (int arena = 0; arena < static_cast<int>(arenas.size()); ++arena) {
        SCOPED_TRACE("arena index " + std::to_string(arena));
        PlayIn(arena);
        if (HasFatalFailure()) return;
        const Engine::FieldValue match = Match();
        EXPECT_EQ(match.Get("arena").AsString(), arenas[arena]);
        EXPECT_EQ(match.Get("rounds").Size(), 3u);
        EXPECT_EQ(Int(match, "coinsAfter") - Int(match, "coinsBefore"), Int(match, "gems"));
        std::string error;
        auto store = Engine::PreferenceStore::Open(options.prefsPath, error);
        ASSERT_TRUE(store) << error;
        EXPECT_EQ(store->GetInt("WalletCoins"), Int(match, "coinsAfter")) << "paid again after the match";
    }
}

TEST_F(ArenaMatch, RoundPanelsOpenInTurnAndEachRoundStoresItsWeaponsExperience) {
    const int arenas = static_cast<int>(Arenas().size());
    ASSERT_GE(arenas, 2);
    for (int arena = 0; arena < arenas; ++arena) {
        SCOPED_TRACE("arena index " + std::to_string(arena));
        PlayIn(arena);
        if (HasFatalFailure()) return;
        ASSERT_FALSE(run.panels.empty());
        EXPECT_EQ(run.panels.front(), kThreeRounds) << "an arena without round panels shows none";
        // Each round's result card stores its weapon's experience: 80 for a won round, 60 else.
        int earned = 0;
        const Engine::FieldValue rounds = Match().Get("rounds");
        for (size_t r = 0; r < rounds.Size(); ++r) earned += rounds.At(r).Get("winner").AsString() == "player" ? 80 : 60;
        EXPECT_EQ(StoredWeaponProgress(options.prefsPath) - progressBefore, earned);
    }
}

// Whether a heal is taken depends on being hurt near one, so heals are counted over two
// seeds' matches; every match takes coins.
TEST_F(ArenaMatch, StepsOverCoinsAndHealsInEachArena) {
    const int arenas = static_cast<int>(Arenas().size());
    ASSERT_EQ(arenas, 3);
    for (int arena = 0; arena < arenas; ++arena) {
        int heals = 0;
        for (uint32_t seed : {4u, 5u}) {
            SCOPED_TRACE("arena index " + std::to_string(arena) + ", seed " + std::to_string(seed));
            PlayIn(arena, seed);
            if (HasFatalFailure()) return;
            const Engine::FieldValue pickups = Match().Get("pickups");
            EXPECT_GE(Int(pickups, "coins"), 1);
            heals += Int(pickups, "heals");
        }
        EXPECT_GE(heals, 1) << "arena index " << arena;
    }
}

TEST_F(AutoplayTest, TwentyMatchesEndWithWinsAndLossesAndEveryMatchPaysItsGems) {
    const PlayedRun run = Play(Options("twenty", 1, 20));
    ASSERT_EQ(run.status, 0);
    ASSERT_TRUE(run.json) << run.report;
    const Engine::FieldValue matches = run.json->RootValue().Get("matches");
    ASSERT_EQ(matches.Size(), 20u);
    EXPECT_EQ(Int(run.json->RootValue().Get("summary"), "matches"), 20);
    int wins = 0;
    int previousCoins = -1;
    for (size_t i = 0; i < matches.Size(); ++i) {
        const Engine::FieldValue match = matches.At(i);
        wins += match.Get("result").AsString() == "win";
        EXPECT_EQ(Int(match, "coinsAfter") - Int(match, "coinsBefore"), Int(match, "gems"));
        if (previousCoins >= 0) {
            EXPECT_EQ(Int(match, "coinsBefore"), previousCoins) << "coins moved between matches";
        }
        previousCoins = Int(match, "coinsAfter");
        EXPECT_EQ(match.Get("rounds").Size(), 3u);
    }
    EXPECT_GT(wins, 0) << "the autopilot never won";
    EXPECT_LT(wins, 20) << "the autopilot never lost";
}

TEST_F(AutoplayTest, TheSameSeedPlaysTheSameRun) {
    const PlayedRun first = Play(Options("first", 5, 2));
    const PlayedRun second = Play(Options("second", 5, 2));
    ASSERT_EQ(first.status, 0);
    EXPECT_EQ(first.report, second.report);
    ASSERT_FALSE(first.digest.empty());
    ASSERT_EQ(first.digest.size(), second.digest.size());
    for (size_t i = 0; i < first.digest.size(); ++i) ASSERT_EQ(first.digest[i], second.digest[i]) << "second " << i;
    EXPECT_EQ(ReadFile(folder / "first.log"), ReadFile(folder / "second.log"));
    // The autopilot played through the stick: it steered and it rolled.
    RecordProperty("stickFrames", first.stickFrames);
    RecordProperty("rolls", first.rolls);
    EXPECT_GT(first.stickFrames, 600);
    EXPECT_GT(first.rolls, 0);
    // And the run did fight: someone lost hit points.
    bool hurt = false;
    for (const std::string& line : first.digest) hurt = hurt || line.find("hp 100 ") == std::string::npos;
    EXPECT_TRUE(hurt) << "nobody was ever hit";
}

// The mix as 16-bit samples (the WAV's data chunk).
std::vector<int16_t> Samples(const fs::path& wav) {
    const std::string bytes = ReadFile(wav);
    std::vector<int16_t> out;
    const size_t data = bytes.find("data");
    if (data == std::string::npos || bytes.size() < data + 8) return out;
    out.resize((bytes.size() - data - 8) / 2);
    std::memcpy(out.data(), bytes.data() + data + 8, out.size() * 2);
    return out;
}

TEST_F(AutoplayTest, FightingIsHeardInTheMix) {
    AppOptions fight = Options("fight", 2, 1);
    fight.seconds = 30.0;
    fight.audioWavPath = (folder / "fight.wav").string();
    AppOptions menu = fight;
    menu.autoplay = false;
    menu.prefsPath = (folder / "menu.db").string();
    menu.reportPath.clear();
    menu.audioWavPath = (folder / "menu.wav").string();
    ASSERT_EQ(Play(fight).status, 0);
    ASSERT_EQ(Play(menu).status, 0);
    const std::vector<int16_t> a = Samples(fight.audioWavPath), b = Samples(menu.audioWavPath);
    ASSERT_FALSE(a.empty());
    ASSERT_EQ(a.size(), b.size());
    // 50 ms windows in which the fight's mix is clearly louder than the menu's: shots,
    // strikes and hits, many of them over the 30 s.
    const size_t window = 2400;
    int louder = 0;
    for (size_t start = 0; start + window <= a.size(); start += window) {
        double ea = 0.0, eb = 0.0;
        for (size_t i = start; i < start + window; ++i) {
            ea += static_cast<double>(a[i]) * a[i];
            eb += static_cast<double>(b[i]) * b[i];
        }
        louder += std::sqrt(ea / window) > std::sqrt(eb / window) + 300.0;
    }
    EXPECT_GE(louder, 20) << "the fight's mix is hardly louder than the menu's in " << louder << " windows";
}

}  // namespace
