// References a component cannot work without are refused where the scene is loaded, in one
// line naming the file, the line of the component, its object and the field; the shipped
// scenes give all of them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/SceneFile.h"
#include "engine/core/SceneManager.h"
#include "engine/core/World.h"
#include "support/KitWorld.h"
#include "support/TestWorld.h"

namespace {

using RequiredReferencesTest = TestSupport::TestWorld;

// A scene whose level manager, weapon handler and game manager have every required
// reference, one component a line; `replace` swaps one text for another.
std::string Scene(const std::string& find = "", const std::string& replace = "") {
    std::string text = R"({"objects": [
  {"name": "Player", "components": [
    {"type": "PlayerController"},
    {"type": "WeaponHandler", "projectilePoolerPrefab": "templates/projectiles/ProjectilePooler"}]},
  {"name": "Enemy", "components": [{"type": "Enemy"}]},
  {"name": "Spawns", "components": [{"type": "LevelSpawnPointSystem"}]},
  {"name": "UI", "children": [
    {"name": "Begin", "components": [{"type": "GameUIPanel"}]},
    {"name": "Next", "components": [{"type": "NextRoundPanel"}]},
    {"name": "Result", "components": [{"type": "RoundResultPanel"}]}]},
  {"name": "Match", "components": [
    {"type": "LevelManager", "player": {"ref": "Player"}, "enemy": {"ref": "Enemy"}, "levelSpawnPointSystem": {"ref": "Spawns"}, "roundBeginPanel": {"ref": "UI/Begin"}, "nextRoundPanel": {"ref": "UI/Next"}, "roundResultPanel": {"ref": "UI/Result"}, "weapons": [{"ref": "Match/AR"}, {"ref": "Match/Knife"}]},
    {"type": "MatchHud", "levelManager": {"ref": "Match"}}],
   "children": [
    {"name": "AR", "components": [{"type": "Weapon", "weaponType": "AR"}]},
    {"name": "Knife", "components": [{"type": "Weapon", "weaponType": "Knife"}]}]},
  {"name": "Manager", "components": [
    {"type": "SceneLoader"}, {"type": "ScoreManager"}, {"type": "CoinsWallet"}, {"type": "SettingsManager"}, {"type": "SoundManager"},
    {"type": "GameManager", "sceneLoader": {"ref": "Manager"}, "scoreManager": {"ref": "Manager"}, "coinsWallet": {"ref": "Manager"}, "settingsManager": {"ref": "Manager"}, "soundManager": {"ref": "Manager"}}]}
]}
)";
    if (!find.empty()) {
        const size_t at = text.find(find);
        EXPECT_NE(at, std::string::npos) << find;
        if (at != std::string::npos) text.replace(at, find.size(), replace);
    }
    return text;
}

// The line of the first line holding `text`.
int LineOf(const std::string& file, const std::string& text) {
    const size_t at = file.find(text);
    int line = 1;
    for (size_t i = 0; i < at && i < file.size(); ++i) line += file[i] == '\n';
    return line;
}

TEST_F(RequiredReferencesTest, AFileMissingOneRequiredReferenceIsRefusedInOneLineNamingFileObjectAndField) {
    struct Case {
        const char* file;
        const char* drop;  // text taken out of the complete scene
        const char* put;   // and what stands there instead
        const char* type;  // the component that names the error's line
        const char* object;
        const char* reason;
    };
    const std::vector<Case> cases = {
        {"NoPlayer.json", R"("player": {"ref": "Player"}, )", "", "LevelManager", "Match",
         "LevelManager needs its reference 'player'"},
        {"NoEnemy.json", R"("enemy": {"ref": "Enemy"}, )", "", "LevelManager", "Match",
         "LevelManager needs its reference 'enemy'"},
        {"NoSpawns.json", R"("levelSpawnPointSystem": {"ref": "Spawns"}, )", "", "LevelManager", "Match",
         "LevelManager needs its reference 'levelSpawnPointSystem'"},
        {"NoBegin.json", R"("roundBeginPanel": {"ref": "UI/Begin"}, )", "", "LevelManager", "Match",
         "LevelManager needs its reference 'roundBeginPanel'"},
        {"NoNext.json", R"("nextRoundPanel": {"ref": "UI/Next"}, )", "", "LevelManager", "Match",
         "LevelManager needs its reference 'nextRoundPanel'"},
        {"NoResult.json", R"("roundResultPanel": {"ref": "UI/Result"}, )", "", "LevelManager", "Match",
         "LevelManager needs its reference 'roundResultPanel'"},
        {"NoWeapons.json", R"([{"ref": "Match/AR"}, {"ref": "Match/Knife"}])", "[]", "LevelManager", "Match",
         "LevelManager needs its reference 'weapons'"},
        {"WeaponGap.json", R"({"ref": "Match/Knife"})", "null", "LevelManager", "Match",
         "LevelManager needs its reference 'weapons'"},
        {"HudWithoutMatch.json", R"(, "levelManager": {"ref": "Match"})", "", "MatchHud", "Match",
         "MatchHud needs its reference 'levelManager'"},
        {"NoPool.json", R"(, "projectilePoolerPrefab": "templates/projectiles/ProjectilePooler")", "", "WeaponHandler",
         "Player", "WeaponHandler needs its reference 'projectilePoolerPrefab'"},
        {"PoollessPool.json", "templates/projectiles/ProjectilePooler", "templates/projectiles/Bullet", "WeaponHandler",
         "Player", "WeaponHandler pool template templates/projectiles/Bullet has no ProjectilePooler on its own object"},
        {"NoLoader.json", R"("sceneLoader": {"ref": "Manager"}, )", "", "GameManager", "Manager",
         "GameManager needs its reference 'sceneLoader'"},
        {"NoScore.json", R"("scoreManager": {"ref": "Manager"}, )", "", "GameManager", "Manager",
         "GameManager needs its reference 'scoreManager'"},
        {"NoCoins.json", R"("coinsWallet": {"ref": "Manager"}, )", "", "GameManager", "Manager",
         "GameManager needs its reference 'coinsWallet'"},
        {"NoSettings.json", R"("settingsManager": {"ref": "Manager"}, )", "", "GameManager", "Manager",
         "GameManager needs its reference 'settingsManager'"},
        {"NoSound.json", R"(, "soundManager": {"ref": "Manager"})", "", "GameManager", "Manager",
         "GameManager needs its reference 'soundManager'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string text = Scene(c.drop, c.put);
        std::string error;
        auto document = Engine::JsonDocument::ParseText(text, c.file, error);
        ASSERT_NE(document, nullptr) << error;
        Engine::Scene& scene = world->Scenes().CreateScene(c.file);
        const size_t before = world->Objects().size();
        std::string refused;
        try {
            Engine::BuildSceneObjects(*world, scene, *document);
        } catch (const Engine::SceneLoadError& e) {
            refused = e.what();
        }
        const std::string where = std::string(c.file) + ":" +
                                  std::to_string(LineOf(text, std::string("{\"type\": \"") + c.type + "\"")) + ": " +
                                  c.object + ": ";
        EXPECT_EQ(refused, where + c.reason);
        EXPECT_EQ(refused.find('\n'), std::string::npos);
        Frame();
        EXPECT_EQ(world->Objects().size(), before) << "a refused scene leaves nothing behind";
    }
}

TEST_F(RequiredReferencesTest, TheCompleteFixtureLoads) {
    std::string error;
    auto document = Engine::JsonDocument::ParseText(Scene(), "Complete.json", error);
    ASSERT_NE(document, nullptr) << error;
    Engine::Scene& scene = world->Scenes().CreateScene("Complete");
    EXPECT_NO_THROW(Engine::BuildSceneObjects(*world, scene, *document));
}

TEST_F(RequiredReferencesTest, ATemplateCopyIsNamedWhereTheFilePlacesItThenInsideTheTemplate) {
    const std::string text =
        "{\"objects\": [\n"
        "  {\"template\": \"templates/fighters/Player\", \"name\": \"Hero\",\n"
        "   \"components\": {\"WeaponHandler\": {\"projectilePoolerPrefab\": null}}}\n"
        "]}\n";
    std::string error;
    auto document = Engine::JsonDocument::ParseText(text, "Copy.json", error);
    ASSERT_NE(document, nullptr) << error;
    Engine::Scene& scene = world->Scenes().CreateScene("Copy");
    std::string refused;
    try {
        Engine::BuildSceneObjects(*world, scene, *document);
    } catch (const Engine::SceneLoadError& e) {
        refused = e.what();
    }
    EXPECT_EQ(refused.rfind("Copy.json:2: ", 0), 0u) << refused;
    EXPECT_NE(refused.find("Player.json:"), std::string::npos) << refused;
    const std::string tail = ": Player: WeaponHandler needs its reference 'projectilePoolerPrefab'";
    ASSERT_GE(refused.size(), tail.size());
    EXPECT_EQ(refused.substr(refused.size() - tail.size()), tail);
}

using ShippedScenesTest = KitWorld;

TEST_F(ShippedScenesTest, GiveEveryRequiredReference) {
    for (const char* name : {"Splash", "Menu", "Arena1", "Arena2", "Arena3"}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(LoadScene(name));
        Frame();
    }
}

}  // namespace
