// References a component cannot work without are refused where the scene is loaded, in one
// line naming the file, the line of the component, its object and the field; the shipped
// scenes give all of them, and build the same from the plans their first builds made.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <set>
#include <string>
#include <typeinfo>
#include <vector>

#include "engine/core/SceneFile.h"
#include "engine/core/SceneManager.h"
#include "engine/core/TypeRegistry.h"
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
    // With no `find` the complete scene comes back unchanged, which is what the control test
    // relies on.
    if (!find.empty()) {
        const size_t at = text.find(find);
        // A `find` that no longer occurs in the fixture fails the test here; otherwise the
        // complete scene would be loaded and the case would fail for a misleading reason.
        EXPECT_NE(at, std::string::npos) << find;
        // Just the first occurrence is swapped, so `find` has to be long enough to hit the
        // intended field first.
        if (at != std::string::npos) text.replace(at, find.size(), replace);
    }
    return text;
}

// The line of the first line holding `text`.
int LineOf(const std::string& file, const std::string& text) {
    // Counts the newlines before the match, starting from 1, so a match in the first line gives 1.
    // When `text` is absent, `at` is npos and the size check ends the loop, which yields the
    // number of newlines plus one instead of reading past the end.
    const size_t at = file.find(text);
    int line = 1;
    for (size_t i = 0; i < at && i < file.size(); ++i) line += file[i] == '\n';
    return line;
}

// Each case takes one reference out of the complete scene, builds it and compares the whole
// message, so wording, line and object are all pinned. The cases share one world, which is why a
// refused build must also leave its object count as it was.
TEST_F(RequiredReferencesTest, AFileMissingOneRequiredReferenceIsRefusedInOneLineNamingFileObjectAndField) {
    struct Case {
        const char* file;
        // Takes its comma along so that the rest stays valid JSON: the one after it for a field
        // with others behind it, the one before it for the last field of a component.
        const char* drop;  // text taken out of the complete scene
        const char* put;   // and what stands there instead
        const char* type;  // the component that names the error's line
        const char* object;
        const char* reason;
    };
    // Besides plain omissions, three cases keep the field: an empty `weapons` array and an array
    // with a null entry both count as a missing reference and are reported under the field's name,
    // not an index. The pool case names a template that exists but lacks the needed component, so
    // it has a message of its own.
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
        // The name given to the parser is the one the error has to begin with; no such file is
        // read from disk, as the text is already in memory.
        auto document = Engine::JsonDocument::ParseText(text, c.file, error);
        ASSERT_NE(document, nullptr) << error;
        Engine::Scene& scene = world->Scenes().CreateScene(c.file);
        // Taken anew for each case, since the world carries over from one case to the next.
        const size_t before = world->Objects().size();
        std::string refused;
        // If nothing is thrown, `refused` stays empty and the comparison below fails showing the
        // expected message. An exception of another type is not caught here and fails the test
        // too.
        try {
            Engine::BuildSceneObjects(*world, scene, *document);
        } catch (const Engine::SceneLoadError& e) {
            refused = e.what();
        }
        // The line is looked up in the altered text. The search includes the opening brace, the
        // key and the closing quote, so it finds the component itself and not a field or reference
        // with a similar name. For NoPool.json this gives "NoPool.json:4: Player: ".
        const std::string where = std::string(c.file) + ":" +
                                  std::to_string(LineOf(text, std::string("{\"type\": \"") + c.type + "\"")) + ": " +
                                  c.object + ": ";
        EXPECT_EQ(refused, where + c.reason);
        EXPECT_EQ(refused.find('\n'), std::string::npos);
        // The count is compared after one frame, which leaves room for objects whose removal waits
        // until the frame runs.
        Frame();
        EXPECT_EQ(world->Objects().size(), before) << "a refused scene leaves nothing behind";
    }
}

// The control for the refusals above: it shows that the unaltered fixture builds, so each refusal
// comes from the one text that was swapped.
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
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    // The message should read "Copy.json:2: ", then the place in Player.json, then the tail below.
    EXPECT_EQ(refused.rfind("Copy.json:2: ", 0), 0u) << refused;
    // The line inside the template is deliberately left open, so edits to the template file do not
    // break this test.
    EXPECT_NE(refused.find("Player.json:"), std::string::npos) << refused;
    // The object is named Player, as in the template, although the copy is called Hero.
    const std::string tail = ": Player: WeaponHandler needs its reference 'projectilePoolerPrefab'";
    // Stops the test before the subtraction below can wrap around for a message shorter than the
    // tail.
    ASSERT_GE(refused.size(), tail.size());
    EXPECT_EQ(refused.substr(refused.size() - tail.size()), tail);
}

using ShippedScenesTest = KitWorld;

// A missing required reference would make the load fail; the frame afterwards also runs the loaded
// components once.
TEST_F(ShippedScenesTest, GiveEveryRequiredReference) {
    for (const char* name : {"Splash", "Menu", "Arena1", "Arena2", "Arena3"}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(LoadScene(name));
        Frame();
    }
}

// Writes a value as text for comparison only, calling itself for array entries and object members.
// An object with a = [1, 2] becomes {a:[1,2,],}; the trailing commas do no harm because both sides
// have them.
std::string Describe(const Engine::FieldValue& v) {
    if (v.IsNull()) return "null";
    if (v.IsBool()) return v.AsBool() ? "true" : "false";
    if (v.IsNumber()) {
        char text[40];
        // Seventeen significant digits tell any two different doubles apart, so a value changed in
        // its last bit still shows up.
        std::snprintf(text, sizeof text, "%.17g", v.AsNumber());
        return text;
    }
    if (v.IsString()) return '"' + v.AsString() + '"';
    std::string out = v.IsArray() ? "[" : "{";
    for (size_t i = 0; i < v.Size(); ++i)
        out += v.IsArray() ? Describe(v.At(i)) + "," : std::string(v.KeyAt(i)) + ":" + Describe(v.ValueAt(i)) + ",";
    return out + (v.IsArray() ? "]" : "}");
}

// Every field read while it lives, in order: where the load stands (its path and object),
// the type and field, the value and its line. It wraps the readers of `types`' fields and
// puts them back when it goes. Plain values (FieldInfo::plainAt) are left out: a plan copies
// them in without a read (PlainValues compares what they hold).
class FieldReads {
public:
    // Changes the global registry, so it affects loads in any world until the destructor runs.
    // `_saved` keeps pointers into `info.fields` and the readers capture `this`; hence neither the
    // field lists nor this object may move in the meantime.
    explicit FieldReads(const std::set<const Engine::TypeInfo*>& types) {
        for (const Engine::TypeInfo* t : types) {
            Engine::TypeInfo& info = Engine::TypeRegistry::Global().Define(t->name, t->type);
            for (Engine::FieldInfo& f : info.fields) {
                _saved.push_back({&f, f.read});
                // The capture copies the original reader before the assignment replaces it;
                // without that copy the wrapper would end up calling itself.
                f.read = [this, read = f.read, name = info.name + "." + f.name, plain = static_cast<bool>(f.plainAt)](
                             void* target, const Engine::FieldValue& v, Engine::LoadContext& ctx) {
                    // Leaves plain fields out of the log, but they are still passed on to their
                    // reader below. A build from files reads them and a build from a plan does
                    // not, so logging them would make the lists differ.
                    if (!plain)
                        lines.push_back(ctx.currentPath + " | " + (ctx.currentObject ? ctx.currentObject->Path() : "-") +
                                        " | " + name + " = " + Describe(v) + " @" + std::to_string(v.Line()));
                    // Called after the line is logged, so reads that this one sets off are listed
                    // behind it.
                    read(target, v, ctx);
                };
            }
        }
    }
    // Restores the original readers; a log made later would otherwise wrap these wrappers, which
    // hold a pointer to a destroyed object.
    ~FieldReads() {
        for (auto& [field, read] : _saved) field->read = std::move(read);
    }
    std::vector<std::string> lines;

private:
    std::vector<std::pair<Engine::FieldInfo*, decltype(Engine::FieldInfo::read)>> _saved;
};

// The bytes of every plain field of every component of `world`, objects in creation order.
std::vector<std::string> PlainValues(const Engine::World& world) {
    std::vector<std::string> out;
    for (const Engine::SceneObject* o : world.Objects())
        for (const auto& c : o->Components())
            for (const Engine::TypeInfo* t : Engine::TypeRegistry::Global().TypesOf(*c))
                for (const Engine::FieldInfo& f : t->fields) {
                    // Fields without `plainAt` go through their readers in both builds and are
                    // covered by FieldReads.
                    if (!f.plainAt) continue;
                    // Unsigned bytes keep the hex at two digits, since a negative char would be
                    // widened and print as ffffff80. On a little-endian machine a float of 1.0
                    // gives " 00 00 80 3f".
                    const auto* bytes = static_cast<const unsigned char*>(f.plainAt(c.get()));
                    std::string line = o->Path() + " | " + t->name + "." + f.name + " =";
                    for (size_t i = 0; i < f.plainSize; ++i) {
                        char hex[4];
                        std::snprintf(hex, sizeof hex, " %02x", bytes[i]);
                        line += hex;
                    }
                    out.push_back(line);
                }
    return out;
}

// Every object of `world` in creation order: place, looks of the node, components in order.
std::vector<std::string> Objects(const Engine::World& world) {
    std::vector<std::string> out;
    for (const Engine::SceneObject* o : world.Objects()) {
        const Engine::Node& n = o->GetNode();
        char transform[256];
        // Hexadecimal floats are printed without rounding, so equal text means equal transforms.
        // Ten floats with their separators fit well within the 256 characters.
        std::snprintf(transform, sizeof transform, "%a %a %a | %a %a %a %a | %a %a %a", n.LocalPosition().x,
                      n.LocalPosition().y, n.LocalPosition().z, n.LocalRotation().x, n.LocalRotation().y,
                      n.LocalRotation().z, n.LocalRotation().w, n.LocalScale().x, n.LocalScale().y, n.LocalScale().z);
        // The id is part of the line, so both builds must also hand out the same ids. The object's
        // own switch and its state in the hierarchy are separate: one switched on under a parent
        // that is off reads "on hidden".
        std::string line = std::to_string(o->Id()) + " " + o->Path() + " tag " + o->Tag() + " layer " +
                           std::to_string(o->Layer()) + (o->ActiveSelf() ? " on " : " off ") +
                           (o->ActiveInHierarchy() ? "shown " : "hidden ") + transform + " |";
        for (const auto& c : o->Components()) {
            const auto& component = *c;  // typeid of a plain reference: clang warns of one of *c
            line += std::string(" ") + typeid(component).name() + (component.Enabled() ? "" : "(off)");
        }
        out.push_back(line);
    }
    return out;
}

// A scene's (and its template copies') later builds follow the plans their first builds
// made: the same objects, components and field reads, in the same order, as from the files,
// and the same bytes in every plain field.
TEST_F(ShippedScenesTest, BuildFromTheirPlansAsFromTheirFiles) {
    const char* const names[] = {"Splash", "Menu", "Arena1", "Arena2", "Arena3"};
    std::set<const Engine::TypeInfo*> types;
    // A first pass over all the scenes collects the types in use, because FieldReads has to wrap
    // their readers before the scene that is measured gets loaded.
    for (const char* name : names) {
        ASSERT_TRUE(LoadScene(name));
        for (const Engine::SceneObject* o : world->Objects())
            for (const auto& c : o->Components())
                for (const Engine::TypeInfo* t : Engine::TypeRegistry::Global().TypesOf(*c)) types.insert(t);
    }
    for (const char* name : names) {
        SCOPED_TRACE(name);
        // Index 0 holds the build from the files, index 1 the build from the plans.
        std::vector<std::string> reads[2], objects[2], plains[2];
        for (int build = 0; build < 2; ++build) {
            // A change of the registry's layout drops every plan: the first build reads the files.
            if (build == 0) Engine::TypeRegistry::Global().LayoutChanged();
            // Each build starts in a new world, so ids and object order begin equally and nothing
            // of the earlier build is counted. The services, systems and build list belong to the
            // world and have to be set up again before the scene loads.
            world = std::make_unique<Engine::World>();
            world->AddService(*prefs);
            AddSystems();
            std::string error;
            ASSERT_TRUE(world->Scenes().LoadBuildList("scenes/build.json", error)) << error;
            // Created just before the load, so it records this scene alone, and destroyed at the
            // end of the pass, so the second build gets unwrapped readers to start from.
            FieldReads log(types);
            ASSERT_TRUE(LoadScene(name));
            reads[build] = log.lines;
            objects[build] = Objects(*world);
            plains[build] = PlainValues(*world);
        }
        // Two empty lists would compare as equal; these lower bounds make sure that there was
        // something to compare.
        EXPECT_GT(reads[0].size(), 20u);
        EXPECT_GT(objects[0].size(), 5u);
        EXPECT_GT(plains[0].size(), 20u);
        for (const auto* lists : {reads, objects, plains}) {
            // A difference in length is reported by itself, and the loop then compares the part
            // both lists have.
            EXPECT_EQ(lists[0].size(), lists[1].size());
            for (size_t i = 0; i < std::min(lists[0].size(), lists[1].size()); ++i)
                if (lists[0][i] != lists[1][i]) {
                    // Stops at the first difference of a list, since one missing or extra line
                    // shifts the ones behind it.
                    ADD_FAILURE() << "from the file:  " << lists[0][i] << "\nfrom the plan: " << lists[1][i];
                    break;
                }
        }
    }
}

}  // namespace
