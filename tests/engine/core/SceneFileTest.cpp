/*
 * Tests for loading scenes and templates from JSON: typed fields, references, template copies,
 * error messages, scene switching, kept parses, build plans and type registration. The fixture
 * registers the test components in the global type registry and sets a five-name build list before
 * each of its tests. A test then either loads an asset file through the scene manager or feeds
 * inline text to BuildText, and inspects the objects left in the world. Error tests compare
 * messages with their file name, line and object path, so the layout of the JSON text matters. The
 * registry and the asset root are shared by the whole process, so a test that redirects the root
 * must set it back.
 */
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Animator.h"
#include "engine/core/SceneFile.h"
#include "engine/core/SceneManager.h"
#include "engine/core/TypeRegistry.h"
#include "support/TestWorld.h"

using namespace Engine;

namespace {

// The values leave a gap on purpose for the number form: 3 gives Angry, while 2 lies between two
// valid values and must still be refused.
enum class Mood { Calm = 0, Angry = 3 };

// Read both as a single field and as the elements of a list. A key left out of the file is not an
// error here: in kErrors the element {"name": "a"} passes and only the misspelled 'amout' after it
// is reported, so the defaults below stand for absent keys.
struct Stat {
    std::string name;
    int amount = 0;
    Mood mood = Mood::Calm;
};

// Has no fields of its own. It gives references a second component type to look for, so that an
// object lacking it can be reported.
class Tracker : public Component {};

// Carries the field kinds that the loader is tested with. A member can be set from JSON only if
// Register also names it; a key without a registration is refused as an unknown field. The two
// members that record what the creation hook saw are left out of Register for that reason.
class Gadget : public Component {
public:
    bool flag = false;
    int count = 0;
    // The narrow type brings its own range: 200 is accepted, 256 is refused with the range 0..255
    // instead of wrapping to 0.
    uint8_t small = 0;
    float speed = 0.0f;
    double precise = 0.0;
    std::string label;
    Vec2 size{0.0f};
    Vec3 offset{0.0f};
    // Starts at zero, so the alpha of 1 expected after a three-channel value has to come from the
    // loader and not from this default.
    Color tint{0.0f};
    Color glow{0.0f};
    Quat turn = QuatIdentity;
    Mood mood = Mood::Calm;
    Mood moodByNumber = Mood::Calm;
    Stat stat;
    std::vector<Stat> stats;
    std::vector<std::string> names;
    SceneObject* target = nullptr;
    Node* anchor = nullptr;
    Gadget* peer = nullptr;
    Tracker* tracker = nullptr;
    std::vector<Gadget*> peers;
    // Starts as a non-null pointer so that finding nullptr after a load proves the loader wrote
    // it. With a null default the test could not tell a written null from a skipped field.
    Gadget* spare = this;
    Template* prefab = nullptr;
    AnimatorController* controller = nullptr;

    // What the creation hook saw: references are resolved before any hook runs.
    bool peerSetAtCreate = false;
    // Counts the runs of the creation hook. Tests expect exactly 1, which catches both a hook that
    // was missed and one that ran twice.
    int creates = 0;

    // The strings are the JSON keys and type names, so renaming one breaks the asset files and the
    // expected messages. SetUp calls this before each fixture test on the same global registry, so
    // registering the same names again has to be accepted.
    static void Register(TypeRegistry& r) {
        r.Enum<Mood>("Mood", {{"Calm", Mood::Calm}, {"Angry", Mood::Angry}});
        r.Record<Stat>("Stat").Field("name", &Stat::name).Field("amount", &Stat::amount).Field("mood", &Stat::mood);
        r.Component<Tracker>("Tracker");
        r.Component<Gadget>("Gadget")
            .Field("flag", &Gadget::flag)
            .Field("count", &Gadget::count)
            .Field("small", &Gadget::small)
            .Field("speed", &Gadget::speed)
            .Field("precise", &Gadget::precise)
            .Field("label", &Gadget::label)
            .Field("size", &Gadget::size)
            .Field("offset", &Gadget::offset)
            .Field("tint", &Gadget::tint)
            .Field("glow", &Gadget::glow)
            .Field("turn", &Gadget::turn)
            .Field("mood", &Gadget::mood)
            .Field("moodByNumber", &Gadget::moodByNumber)
            .Field("stat", &Gadget::stat)
            .Field("stats", &Gadget::stats)
            .Field("names", &Gadget::names)
            .Field("target", &Gadget::target)
            .Field("anchor", &Gadget::anchor)
            .Field("peer", &Gadget::peer)
            .Field("tracker", &Gadget::tracker)
            .Field("peers", &Gadget::peers)
            .Field("spare", &Gadget::spare)
            .Field("prefab", &Gadget::prefab)
            .Field("controller", &Gadget::controller);
    }

protected:
    void OnCreate() override {
        ++creates;
        // Samples the pointer at the moment of the hook. Looking at peer after the load would not
        // show whether it was set before or after the hook ran.
        peerSetAtCreate = peer != nullptr;
    }
};

// Positions that went through a rotation and a scale carry rounding errors, so tests compare the
// distance with a small tolerance instead of testing for equality.
float DistanceBetween(Vec3 a, Vec3 b) { return glm::distance(a, b); }

class SceneFileTest : public TestSupport::TestWorld {
protected:
    void SetUp() override {
        TestWorld::SetUp();
        Gadget::Register(TypeRegistry::Global());
        // The place in this list is the build index: Empty 0, Good 1, Second 2, Broken 3, Missing
        // 4. Broken and Missing are listed so that their failures come from the file itself; a
        // name outside the list, such as Elsewhere, fails earlier with a different message.
        // Reordering the names breaks the tests that load by number.
        world->Scenes().SetBuildList({"Empty", "Good", "Second", "Broken", "Missing"});
    }

    // Finds the first object of that name that has no parent, so a child with the same name is
    // passed over. When there is none it records a test failure and returns a newly made object,
    // which keeps the reference valid and lets the test run on.
    SceneObject& Root(const std::string& name) {
        for (SceneObject* o : world->Objects())
            if (o->Name() == name && !o->GetNode().Parent()) return *o;
        ADD_FAILURE() << "no root " << name;
        return Make("missing");
    }

    // Builds a scene from text; "" when it loads, else the error line.
    std::string BuildText(const std::string& text) {
        std::string error;
        // Text that cannot be parsed gives a null document and the reason in error. That path
        // returns before a scene is created.
        auto doc = JsonDocument::ParseText(text, "Case.json", error);
        if (!doc) return error;
        Scene& scene = world->Scenes().CreateScene("Case");
        try {
            // The whole file is built before the loop body first runs, so all the roots exist when
            // the first one is activated. An exception from either step ends in the same handler.
            for (SceneObject* root : BuildSceneObjects(*world, scene, *doc))
                WorldTestAccess::ActivateBuilt(*world, *root);
        } catch (const SceneLoadError& e) {
            return e.what();
        }
        return "";
    }
};

TEST_F(SceneFileTest, GoodFileBuildsObjectsTransformsAndHierarchy) {
    std::string error;
    // The error is an output argument, streamed into the assertion so that a failed load shows its
    // reason.
    ASSERT_TRUE(world->Scenes().LoadScene("Good", LoadSceneMode::Single, error)) << error;
    SceneObject& root = Root("Root");
    EXPECT_EQ(root.Tag(), "Player");
    EXPECT_EQ(root.Layer(), 8);
    // The root stands at (1, 2, 3), faces +x and has scale 2. A child one unit ahead therefore
    // ends 1 * 2 units further along x, which is where the (3, 2, 3) expected of Arm comes from.
    EXPECT_LT(DistanceBetween(root.GetNode().Position(), {1, 2, 3}), 1e-5f);
    EXPECT_LT(DistanceBetween(root.GetNode().Forward(), WorldRight), 1e-5f);
    EXPECT_LT(DistanceBetween(root.GetNode().LocalScale(), Vec3{2.0f}), 1e-6f);
    // Asserted before the dereferences that follow. Finding Arm/Hand also proves that Arm exists,
    // so one check covers both.
    ASSERT_NE(root.GetNode().Find("Arm/Hand"), nullptr);
    SceneObject& arm = root.GetNode().Find("Arm")->Object();
    SceneObject& hand = root.GetNode().Find("Arm/Hand")->Object();
    // One ahead of a root turned to +x and scaled 2.
    EXPECT_LT(DistanceBetween(arm.GetNode().Position(), {3, 2, 3}), 1e-5f);
    EXPECT_EQ(arm.Tag(), "Untagged");
    EXPECT_TRUE(arm.ActiveInHierarchy());
    // Hand is switched off by itself and was still found by its path, so the lookup must not skip
    // inactive objects.
    EXPECT_FALSE(hand.ActiveSelf());
    EXPECT_EQ(hand.Path(), "Root/Arm/Hand");

    Scene* scene = world->Scenes().ActiveScene();
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(scene->Name(), "Good");
    EXPECT_EQ(scene->BuildIndex(), 1);
    // Only parentless objects count as roots: Root, Other and BigCrate. Their children are reached
    // through the hierarchy.
    ASSERT_EQ(scene->Roots().size(), 3u);
    EXPECT_EQ(scene->Roots()[1]->Object().Name(), "Other");
}

TEST_F(SceneFileTest, FieldsOfEverySupportedKindAreSet) {
    std::string error;
    ASSERT_TRUE(world->Scenes().LoadScene("Good", LoadSceneMode::Single, error)) << error;
    SceneObject& root = Root("Root");
    SceneObject& other = Root("Other");
    auto* g = root.GetComponent<Gadget>();
    ASSERT_NE(g, nullptr);
    EXPECT_TRUE(g->flag);
    EXPECT_EQ(g->count, -7);
    // 200 does not fit a signed byte, so this also shows that the value is handled as unsigned.
    EXPECT_EQ(g->small, 200);
    EXPECT_FLOAT_EQ(g->speed, 2.5f);
    EXPECT_DOUBLE_EQ(g->precise, 0.125);
    EXPECT_EQ(g->label, "say \"hi\"; then go");
    EXPECT_EQ(g->size, Vec2(1, 2));
    EXPECT_EQ(g->offset, Vec3(1, 2, 3));
    EXPECT_EQ(g->tint, Color(1, 0.5f, 0, 1)) << "three channels: opaque";
    EXPECT_EQ(g->glow, Color(0, 0, 1, 0.25f));
    // The rotation is checked by what it does to a vector. A quaternion and its negation describe
    // the same rotation, so comparing the four components could fail on a correct result.
    EXPECT_LT(DistanceBetween(g->turn * WorldForward, WorldRight), 1e-5f);
    EXPECT_EQ(g->mood, Mood::Angry);
    EXPECT_EQ(g->moodByNumber, Mood::Angry);
    EXPECT_EQ(g->stat.name, "hp");
    EXPECT_EQ(g->stat.amount, 10);
    EXPECT_EQ(g->stat.mood, Mood::Angry);
    ASSERT_EQ(g->stats.size(), 2u);
    EXPECT_EQ(g->stats[1].name, "b");
    EXPECT_EQ(g->stats[1].amount, 2);
    EXPECT_EQ(g->stats[1].mood, Mood::Calm);
    EXPECT_EQ(g->names, (std::vector<std::string>{"x", "y"}));

    EXPECT_EQ(g->target, &root.GetNode().Find("Arm/Hand")->Object());
    EXPECT_EQ(g->anchor, root.GetNode().Find("Arm"));
    // A reference in the file names an object; a field of component type receives the component of
    // that type found on the object. Here two fields of different types end up with two components
    // of the same object.
    EXPECT_EQ(g->peer, other.GetComponent<Gadget>());
    EXPECT_EQ(g->tracker, other.GetComponent<Tracker>());
    // The list contains the Gadget that owns it, so a reference back to the component being built
    // must resolve like any other.
    EXPECT_EQ(g->peers, (std::vector<Gadget*>{g, other.GetComponent<Gadget>()}));
    EXPECT_EQ(g->spare, nullptr);
    ASSERT_NE(g->prefab, nullptr);
    EXPECT_EQ(g->prefab->Name(), "templates/Crate");
    ASSERT_NE(g->controller, nullptr);
    EXPECT_EQ(g->controller->states.size(), 2u);

    EXPECT_EQ(g->creates, 1);
    EXPECT_TRUE(g->peerSetAtCreate);
    // The same component that peer points at. It is disabled, so both GetComponent and the
    // reference have to find disabled components too.
    auto* disabled = other.GetComponent<Gadget>();
    EXPECT_FALSE(disabled->Enabled());
    EXPECT_EQ(disabled->label, "other");
}

TEST_F(SceneFileTest, TemplateCopyTakesOverridesAndKeepsItsOwnReferences) {
    std::string error;
    ASSERT_TRUE(world->Scenes().LoadScene("Good", LoadSceneMode::Single, error)) << error;
    SceneObject& crate = Root("BigCrate");
    // The template itself carries the tag Box, as the test of instantiated copies shows, so Pickup
    // can only come from the scene's own entry for this copy.
    EXPECT_EQ(crate.Tag(), "Pickup");
    EXPECT_EQ(crate.Layer(), 3);
    EXPECT_LT(DistanceBetween(crate.GetNode().Position(), {5, 0, 0}), 1e-6f);
    auto* g = crate.GetComponent<Gadget>();
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->label, "crate");
    EXPECT_EQ(g->count, 1);
    // The reference was written inside the template. It must lead to the Lid of this copy, not to
    // an object shared with other copies.
    EXPECT_EQ(g->target, &crate.GetNode().Find("Lid")->Object());
    EXPECT_NE(crate.GetComponent<Tracker>(), nullptr);
    ASSERT_EQ(crate.GetNode().ChildCount(), 2u);
    EXPECT_EQ(crate.GetNode().Child(0)->Object().Name(), "Lid");
    // Children that the scene adds come after those of the template, so Lid keeps index 0.
    EXPECT_EQ(crate.GetNode().Child(1)->Object().Name(), "Extra");
    EXPECT_EQ(g->creates, 1);
}

TEST_F(SceneFileTest, InstantiatedTemplateCopiesAreIndependent) {
    std::string error;
    Template* crate = Assets::Load<Template>("templates/Crate", error);
    ASSERT_NE(crate, nullptr) << error;
    auto& holder = Make("Holder");
    // With a parent given, the copy is placed below it and its path becomes Holder/Crate; without
    // one, as for the second copy, it becomes a root with the path Crate.
    SceneObject* a = world->Instantiate(*crate, &holder.GetNode());
    SceneObject* b = world->Instantiate(*crate);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->Path(), "Holder/Crate");
    EXPECT_EQ(b->Path(), "Crate");
    EXPECT_EQ(a->Tag(), "Box");
    // Each copy is compared with its own Lid. If copying only carried the pointer over, at most
    // one of these two checks could hold.
    EXPECT_EQ(a->GetComponent<Gadget>()->target, &a->GetNode().Find("Lid")->Object());
    EXPECT_EQ(b->GetComponent<Gadget>()->target, &b->GetNode().Find("Lid")->Object());
    EXPECT_EQ(a->GetComponent<Gadget>()->creates, 1);
    EXPECT_LT(DistanceBetween(a->GetNode().Find("Lid")->Position(), {0, 1, 0}), 1e-6f);
}

// A mistake inside a template must show when the template is loaded, before anyone makes a copy of
// it. The asset name is given without an extension, while the message names the .json file.
TEST_F(SceneFileTest, BrokenTemplateFailsWhereItIsLoaded) {
    std::string error;
    EXPECT_EQ(Assets::Load<Template>("templates/Broken", error), nullptr);
    EXPECT_EQ(error, Assets::PathOf("templates/Broken.json") +
                         ":5: Broken/Part: expected a whole number, found a string");
    error.clear();
    EXPECT_EQ(Assets::Load<Template>("templates/Nothing", error), nullptr);
    EXPECT_EQ(error, Assets::PathOf("templates/Nothing.json") + ": cannot open the file");
}

struct ErrorCase {
    const char* what;
    const char* text;
    const char* message;
};

// Every error names the file, the line and the object path on one line.
const ErrorCase kErrors[] = {
    {"unknown component type",
     R"({"objects": [
  {"name": "Root", "children": [
    {"name": "Kid",
     "components": [{"type": "Nope"}]}
  ]}
]})",
     "Case.json:4: Root/Kid: unknown component type 'Nope'"},
    {"unknown field",
     R"({"objects": [
  {"name": "Root", "components": [
    {"type": "Gadget", "speed": 1,
     "sped": 2}
  ]}
]})",
     "Case.json:4: Root: unknown field 'sped' of Gadget"},
    {"unknown record field",
     R"({"objects": [
  {"name": "Root", "components": [
    {"type": "Gadget",
     "stats": [{"name": "a"},
               {"name": "b", "amout": 2}]}
  ]}
]})",
     "Case.json:5: Root: unknown field 'amout' of Stat"},
    {"string for a whole number",
     R"({"objects": [
  {"name": "Root",
   "children": [{"name": "Kid", "components": [{"type": "Gadget",
     "count": "three"}]}]}
]})",
     "Case.json:4: Root/Kid: expected a whole number, found a string"},
    {"fraction for a whole number",
     R"({"objects": [{"name": "Root", "components": [{"type": "Gadget",
  "count": 1.5}]}]})",
     "Case.json:2: Root: expected a whole number, found a number"},
    {"short vector",
     R"({"objects": [{"name": "Root", "components": [{"type": "Gadget",
  "offset": [1, 2]}]}]})",
     "Case.json:2: Root: expected an array of 3 numbers, found an array"},
    {"unknown enumeration name",
     R"({"objects": [{"name": "Root", "components": [{"type": "Gadget",
  "mood": "Happy"}]}]})",
     "Case.json:2: Root: 'Happy' is not a value of Mood"},
    {"unknown enumeration number",
     R"({"objects": [{"name": "Root", "components": [{"type": "Gadget",
  "mood": 2}]}]})",
     "Case.json:2: Root: 2 is not a value of Mood"},
    {"number for a reference",
     R"({"objects": [{"name": "Root", "components": [{"type": "Gadget",

  "peer": 5}]}]})",
     "Case.json:3: Root: expected a reference {\"ref\": \"Object/Path\"}, found a number"},
    {"dangling reference",
     R"({"objects": [
  {"name": "Root"},
  {"name": "User", "components": [{"type": "Gadget",
    "target": {"ref": "Root/Nobody"}}]}
]})",
     "Case.json:4: User: reference to 'Root/Nobody' names no object"},
    {"reference to an object without the component",
     R"({"objects": [
  {"name": "Root", "children": [{"name": "Kid", "components": [{"type": "Gadget",
    "tracker": {"ref": "Root"}}]}]}
]})",
     "Case.json:3: Root/Kid: object Root has no component Tracker"},
    {"bad JSON",
     R"({"objects": [
  {"name": "Root"}
  {"name": "Next"}
]})",
     "Case.json:3: not valid JSON: syntax error while parsing array - unexpected '{'; expected ']'"},
    {"unknown object key",
     R"({"objects": [
  {"name": "Root", "children": [
    {"name": "Kid",
     "colour": [1, 0, 0]}
  ]}
]})",
     "Case.json:4: Root/Kid: unknown object key 'colour'"},
    {"lines counted past strings holding quotes and brackets",
     R"({"objects": [
  {"name": "Ro{o}t \"q\" [x]", "components": [{"type": "Gadget", "label": "a:{b}\\\"",
    "count": "x"}]}
]})",
     "Case.json:3: Ro{o}t \"q\" [x]: expected a whole number, found a string"},
    {"key given twice",
     R"({"objects": [
  {"name": "A", "tag": "x", "children": [{"name": "B", "tag": "y"}],
   "tag": "z"},
  {"name": "B"}
]})",
     "Case.json:3: key 'tag' is given twice"},
    {"layer out of range",
     R"({"objects": [
  {"name": "Root",
   "layer": 32}
]})",
     "Case.json:3: Root: layer must be within 0..31"},
    {"number too large for a double",
     R"({"objects": [{"name": "Root",
  "position": [1e309, 0, 0]}]})",
     "Case.json:2: not valid JSON: number overflow parsing '1e309'"},
    {"syntax error keeps its reason",
     R"({"objects": [{"name": "Root",
  "components": [{"type": "Gadget",
  "offset": [N]}]}]})",
     "Case.json:3: not valid JSON: syntax error while parsing value - invalid literal; last read: '\"offset\": [N'"},
    {"huge float for a whole number",
     R"({"objects": [{"name": "Root",
  "layer": 1e300}]})",
     "Case.json:2: Root: 1e+300 is out of range (-2147483648..2147483647)"},
    {"whole number beyond int",
     R"({"objects": [{"name": "Root",
  "layer": 4294967304}]})",
     "Case.json:2: Root: 4294967304 is out of range (-2147483648..2147483647)"},
    {"whole number beyond a byte",
     R"({"objects": [{"name": "Root", "components": [{"type": "Gadget",
  "small": 256}]}]})",
     "Case.json:2: Root: 256 is out of range (0..255)"},
    {"whole number beyond long long",
     R"({"objects": [{"name": "Root", "components": [{"type": "Gadget",
  "count": 18446744073709551615}]}]})",
     "Case.json:2: Root: 1.844674407e+19 is out of range (-2147483648..2147483647)"},
    {"scale that a float cannot hold",
     R"({"objects": [{"name": "Root",
  "scale": 1e39}]})",
     "Case.json:2: Root: 1e+39 is out of range (-1000000000..1000000000)"},
    {"absurd vector element",
     R"({"objects": [{"name": "Root", "components": [{"type": "Gadget",
  "offset": [0, -3e38, 0]}]}]})",
     "Case.json:2: Root: -3e+38 is out of range (-1000000000..1000000000)"},
    {"absurd double",
     R"({"objects": [{"name": "Root", "components": [{"type": "Gadget",
  "precise": 1e300}]}]})",
     "Case.json:2: Root: 1e+300 is out of range (-1000000000..1000000000)"},
    {"huge enumeration number",
     R"({"objects": [{"name": "Root", "components": [{"type": "Gadget",
  "mood": -1e300}]}]})",
     "Case.json:2: Root: -9223372036854775808 is not a value of Mood"},
    {"missing template",
     R"({"objects": [
  {"name": "Root", "children": [{"name": "Copy",
     "template": "templates/Nothing"}]}
]})",
     "Case.json:3: Root/Copy: "},
};

// Several numbers in the table are picked for how they would go wrong. 4294967304 is 2^32 + 8,
// which cut to 32 bits would be the valid layer 8. -3e38 fits a float but exceeds the limit of
// 1e9. The enumeration number -1e300 is reported as -9223372036854775808, the lowest 64-bit
// integer, so it is clamped before it is compared.
TEST_F(SceneFileTest, ErrorsNameFileLineAndObjectPath) {
    for (const ErrorCase& c : kErrors) {
        const std::string message = BuildText(c.text);
        std::string expected = c.message;
        // Only the missing-template message ends in a blank. The rest of it holds a path that
        // depends on the asset root, so it cannot stand in the constant table.
        if (expected.back() == ' ') expected += Assets::PathOf("templates/Nothing.json") + ": cannot open the file";
        EXPECT_EQ(message, expected) << c.what;
        // Checked on its own because messages may take in wording from the parser or from a nested
        // template load, and each has to stay on one line.
        EXPECT_EQ(message.find('\n'), std::string::npos) << c.what;
        // Nothing is left behind.
        EXPECT_TRUE(world->Objects().empty()) << c.what;
        // Runs after the emptiness check, so a failed build must already have removed its objects
        // when BuildText returns, without waiting for a frame to pass.
        Frame();
    }
}

// The depth limit has to act before anything walks the text recursively, since nesting this deep
// could exhaust the stack. It also has to win over syntax errors: two of these texts are malformed
// and are still expected to report the depth.
TEST_F(SceneFileTest, DeepNestingIsRefusedWithoutRecursing) {
    struct Case {
        const char* what;
        std::string text;
        const char* message;
    };
    std::string children;
    // Each round opens an object and an array, so 20,000 rounds make 40,000 levels and the limit
    // of 100 is passed after about fifty. The closing part supplies only square brackets, so the
    // text never becomes valid JSON.
    for (int i = 0; i < 20000; ++i) children += "{\"name\": \"N\", \"children\": [";
    const Case cases[] = {
        {"arrays 100,000 deep", "{\"objects\": [{\"name\": \"R\",\n\"position\": " + std::string(100000, '[') +
                                    std::string(100000, ']') + "}]}",
         "Case.json:2: nested deeper than 100 levels"},
        {"children 20,000 deep", "{\"objects\": [\n" + children + std::string(20000, ']') + "]}",
         "Case.json:2: nested deeper than 100 levels"},
        {"unclosed", "\n\n" + std::string(100000, '{'), "Case.json:3: nested deeper than 100 levels"},
    };
    for (const Case& c : cases) EXPECT_EQ(BuildText(c.text), c.message) << c.what;
    // Brackets inside strings do not count.
    EXPECT_EQ(BuildText("{\"objects\": [{\"name\": \"" + std::string(500, '[') + "\"}]}"), "");
}

// Covers a template that contains itself and two that contain each other. Both must end in an
// error instead of loading without end.
TEST_F(SceneFileTest, TemplateThatNamesItselfFailsShortly) {
    struct Case {
        const char* name;
        const char* message;
    };
    const Case cases[] = {
        {"templates/Self", ":3: Self/Again: template 'templates/Self' names itself"},
        {"templates/LoopA", ":3: LoopA/B: " /* then LoopB's own line */},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_EQ(Assets::Load<Template>(c.name, error), nullptr) << c.name;
        // Searching backwards from position 0 can only match at the very start, so this is a test
        // for a prefix. What follows the prefix is left open because LoopA's message continues
        // with the line from LoopB.
        EXPECT_EQ(error.rfind(Assets::PathOf(std::string(c.name) + ".json") + c.message, 0), 0u) << error;
        // Bounds the length so that a message which grew by one path for each round of the loop
        // would be noticed.
        EXPECT_LT(error.size(), 300u) << error;
    }
    std::string error;
    // Loads LoopA a second time after it has already failed above. The failure must be reported
    // again, and the chain repeats the first name at its end to show where the loop closes.
    Assets::Load<Template>("templates/LoopA", error);
    EXPECT_NE(error.find("templates name each other in a loop: templates/LoopA -> templates/LoopB -> templates/LoopA"),
              std::string::npos)
        << error;
}

// In a template copy, "components" may be an object that sets fields on what the template brings.
// The key "Gadget" addresses the root of the copy, "Arm:Gadget" the child Arm. The reference
// "Other" is found from the scene's roots, while "./Arm" starts at the copy itself.
TEST_F(SceneFileTest, TemplateCopySetsFieldsOfItsComponents) {
    const std::string message = BuildText(R"({"objects": [
  {"name": "Other", "components": [{"type": "Gadget", "label": "other"}]},
  {"template": "templates/Rig", "name": "BigRig",
   "components": {"Gadget": {"count": 7, "peer": {"ref": "Other"}, "anchor": {"ref": "./Arm"}},
                  "Arm:Gadget": {"label": "long arm", "enabled": false}}}
]})");
    ASSERT_EQ(message, "");
    SceneObject& rig = Root("BigRig");
    SceneObject& arm = rig.GetNode().Find("Arm")->Object();
    auto* g = rig.GetComponent<Gadget>();
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(rig.Components().size(), 1u) << "fields are set, no component is added";
    EXPECT_EQ(g->count, 7);
    EXPECT_EQ(g->label, "rig") << "fields not named keep the template's values";
    EXPECT_EQ(g->target, &arm) << "the template's own references stay";
    EXPECT_EQ(g->peer, Root("Other").GetComponent<Gadget>());
    EXPECT_EQ(g->anchor, &arm.GetNode());
    EXPECT_TRUE(g->peerSetAtCreate) << "references are set before the creation hook";
    EXPECT_EQ(g->creates, 1);
    auto* armGadget = arm.GetComponent<Gadget>();
    EXPECT_EQ(armGadget->label, "long arm");
    // The scene entry for Arm does not mention speed, so 2 is the template's value surviving
    // beside the changed label.
    EXPECT_FLOAT_EQ(armGadget->speed, 2.0f);
    // The key "enabled" works next to the registered fields although Gadget registers no field of
    // that name.
    EXPECT_FALSE(armGadget->Enabled());
}

// A copy without a name of its own appears in messages under the template's name, Rig. With a key
// such as "Arm:Gadget" the path extends to the child, giving Root/Rig/Arm. The Tracker case sets
// no fields at all and still fails, because the component must exist even when there is nothing to
// write.
TEST_F(SceneFileTest, TemplateCopyFieldErrorsNameFileLineAndObjectPath) {
    const ErrorCase cases[] = {
        {"unknown component type",
         R"({"objects": [
  {"template": "templates/Rig", "components": {
    "Gizmo": {"count": 2}}}
]})",
         "Case.json:3: Rig: unknown component type 'Gizmo'"},
        {"component the copy does not have",
         R"({"objects": [
  {"template": "templates/Rig", "name": "R", "components": {
    "Tracker": {}}}
]})",
         "Case.json:3: R: the template copy has no component Tracker here"},
        {"object the copy does not have",
         R"({"objects": [
  {"template": "templates/Rig", "components": {
    "Leg:Gadget": {"count": 2}}}
]})",
         "Case.json:3: Rig: the template copy has no object 'Leg'"},
        {"unknown field",
         R"({"objects": [
  {"name": "Root", "children": [{"template": "templates/Rig", "components": {"Arm:Gadget": {
    "count": 2,
    "sped": 1}}}]}
]})",
         "Case.json:4: Root/Rig/Arm: unknown field 'sped' of Gadget"},
        {"value of the wrong kind",
         R"({"objects": [
  {"template": "templates/Rig", "components": {"Gadget": {
    "count": "many"}}}
]})",
         "Case.json:3: Rig: expected a whole number, found a string"},
        {"fields not an object",
         R"({"objects": [
  {"template": "templates/Rig", "components": {
    "Gadget": [1, 2]}}
]})",
         "Case.json:3: Rig: the fields of Gadget must be an object, found an array"},
        {"dangling reference",
         R"({"objects": [
  {"template": "templates/Rig", "components": {"Gadget": {
    "peer": {"ref": "Nobody"}}}}
]})",
         "Case.json:3: Rig: reference to 'Nobody' names no object"},
        {"object form on a plain object",
         R"({"objects": [
  {"name": "Plain",
   "components": {"Gadget": {"count": 2}}}
]})",
         "Case.json:3: Plain: \"components\" must be an array, found an object"},
    };
    for (const ErrorCase& c : cases) {
        EXPECT_EQ(BuildText(c.text), c.message) << c.what;
        EXPECT_TRUE(world->Objects().empty()) << c.what;
        Frame();
    }
}

// The new scene has to be read successfully before the old one is given up. Single mode is the
// telling case, since on success it would replace what is loaded.
TEST_F(SceneFileTest, FailedLoadLeavesTheLoadedScenesAlone) {
    std::string error;
    ASSERT_TRUE(world->Scenes().LoadScene("Second", LoadSceneMode::Single, error)) << error;
    struct Case {
        const char* name;
        std::string message;
    };
    const Case cases[] = {
        {"Broken", Assets::PathOf("scenes/Broken.json") + ":5: Bad: unknown component type 'NoSuchType'"},
        {"Missing", Assets::PathOf("scenes/Missing.json") + ": cannot open the file"},
        {"Elsewhere", "scene 'Elsewhere' is not in the build list"},
    };
    for (const Case& c : cases) {
        for (LoadSceneMode mode : {LoadSceneMode::Single, LoadSceneMode::Additive}) {
            error.clear();
            EXPECT_FALSE(world->Scenes().LoadScene(c.name, mode, error));
            EXPECT_EQ(error, c.message);
            // Removal of replaced objects can wait until a frame runs, so the checks come after
            // one. Looking at once could miss objects already marked to go.
            Frame();
            // Asserted, not merely expected, because the next line reads element 0.
            ASSERT_EQ(world->Objects().size(), 1u) << c.name;
            EXPECT_EQ(world->Objects()[0]->Name(), "Second");
            EXPECT_EQ(world->Scenes().LoadedScenes().size(), 1u);
        }
    }
    // The five names in the list have indices 0 to 4, so 9 names no scene. The message must
    // replace the text still held in error from the loop.
    EXPECT_FALSE(world->Scenes().LoadScene(9, LoadSceneMode::Single, error));
    EXPECT_EQ(error, "no scene has build index 9");
}

TEST_F(SceneFileTest, SingleLoadReplacesAndAdditiveLoadAdds) {
    int loaded = 0;
    std::vector<std::string> names;
    world->Scenes().SceneLoaded.Subscribe([&](Scene& s, LoadSceneMode mode) {
        ++loaded;
        // Name and mode are kept in order of arrival, so one comparison at the end checks the
        // number, the order and the mode of the announcements.
        names.push_back(s.Name() + (mode == LoadSceneMode::Single ? ":single" : ":additive"));
    });
    std::string error;
    ASSERT_TRUE(world->Scenes().LoadScene(1, LoadSceneMode::Single, error)) << error;
    ASSERT_TRUE(world->Scenes().LoadScene("Second", LoadSceneMode::Additive, error)) << error;
    EXPECT_EQ(world->Scenes().LoadedScenes().size(), 2u);
    // An additive load leaves the active scene as it was: Good keeps index 1 although Second was
    // loaded later.
    EXPECT_EQ(world->Scenes().ActiveSceneBuildIndex(), 1);
    EXPECT_EQ(world->Objects().size(), 8u);  // Root, Arm, Hand, Other, BigCrate, Lid, Extra, Second
    EXPECT_EQ(Root("Second").GetScene()->Name(), "Second");

    ASSERT_TRUE(world->Scenes().LoadScene("Empty", LoadSceneMode::Single, error)) << error;
    EXPECT_EQ(world->Scenes().LoadedScenes().size(), 1u);
    EXPECT_EQ(world->Scenes().ActiveSceneBuildIndex(), 0);
    // The old components can no longer be found right after the load, but the object list is only
    // expected to be empty after the frame that follows.
    EXPECT_EQ(world->FindComponent<Gadget>(true), nullptr);
    Frame();
    EXPECT_TRUE(world->Objects().empty());
    EXPECT_EQ(names, (std::vector<std::string>{"Good:single", "Second:additive", "Empty:single"}));
    EXPECT_EQ(world->Scenes().BuildIndexOf("Second"), 2);
    // A name outside the list gives -1, which cannot be mistaken for an index because those start
    // at 0.
    EXPECT_EQ(world->Scenes().BuildIndexOf("Elsewhere"), -1);
}

TEST_F(SceneFileTest, AsyncLoadProgressesOverFramesAndAnnouncesOnce) {
    int loaded = 0;
    world->Scenes().SceneLoaded.Subscribe([&](Scene&, LoadSceneMode) { ++loaded; });
    auto op = world->Scenes().LoadSceneAsync("Good", LoadSceneMode::Single);
    // Entry 0 is the progress before any frame has run, so entry i belongs to the end of frame i.
    // The checks after the loop rely on this numbering.
    std::vector<float> progress{op->Progress()};
    int doneAt = -1;
    // The fixed bound ends the loop even if the load never finishes. Frames after completion are
    // run as well, so that a second announcement would show in the count.
    for (int frame = 1; frame <= 10; ++frame) {
        Frame();
        progress.push_back(op->Progress());
        // The sign test keeps the first frame in which the operation was done; later frames also
        // report done and would overwrite it.
        if (op->IsDone() && doneAt < 0) {
            doneAt = frame;
            // Activated in this frame: hooks ran, objects are there.
            EXPECT_EQ(Root("Root").GetComponent<Gadget>()->creates, 1);
        }
        if (!op->IsDone()) {
            // While the load is in progress its components may exist, but this search must not
            // find them.
            EXPECT_EQ(world->FindComponent<Gadget>(), nullptr) << "not yet active at frame " << frame;
        }
    }
    // Also catches a load that never finished, since doneAt is then still -1. It is asserted
    // because the loop over earlier frames below uses it as its bound.
    ASSERT_GT(doneAt, 1) << "spread over more than one frame";
    EXPECT_EQ(loaded, 1);
    EXPECT_FALSE(op->Failed());
    EXPECT_EQ(progress.front(), 0.0f);
    EXPECT_EQ(progress.back(), 1.0f);
    for (size_t i = 1; i < progress.size(); ++i) EXPECT_GE(progress[i], progress[i - 1]);
    // Full progress must not be shown early. If the load is done in frame 3, entries 0, 1 and 2
    // have to be below 1.
    for (int i = 0; i < doneAt; ++i) EXPECT_LT(progress[i], 1.0f);
    EXPECT_EQ(world->Scenes().ActiveScene()->Name(), "Good");
}

TEST_F(SceneFileTest, AsyncLoadsRunInTurnAndFailuresAreReported) {
    LogCapture log;
    auto additive = world->Scenes().LoadSceneAsync(2, LoadSceneMode::Additive);
    auto broken = world->Scenes().LoadSceneAsync("Broken", LoadSceneMode::Additive);
    auto outside = world->Scenes().LoadSceneAsync("Elsewhere", LoadSceneMode::Additive);
    // An index outside the list fails during the call, so it is checked before any time passes.
    // The other three requests are checked only after the tick.
    auto noIndex = world->Scenes().LoadSceneAsync(17, LoadSceneMode::Single);
    EXPECT_TRUE(noIndex->Failed());
    EXPECT_EQ(noIndex->Error(), "no scene has build index 17");
    // Has to give enough frames for the three waiting requests to be handled one after the other.
    Tick(0.5);
    EXPECT_TRUE(additive->IsDone());
    for (const auto& op : {broken, outside}) {
        EXPECT_TRUE(op->Failed());
        // A failed operation is never done, so code that waits for one has to look at Failed as
        // well as IsDone or it would wait forever.
        EXPECT_FALSE(op->IsDone());
    }
    EXPECT_EQ(broken->Error(), Assets::PathOf("scenes/Broken.json") + ":5: Bad: unknown component type 'NoSuchType'");
    // The last error belongs to Elsewhere, which was requested after Broken. The bad index was
    // reported at the call, so its message has been overtaken by then.
    EXPECT_EQ(world->Scenes().LastError(), "scene 'Elsewhere' is not in the build list");
    EXPECT_TRUE(log.Contains("error: scene 'Elsewhere' is not in the build list"));
    EXPECT_TRUE(log.Contains("error: " + broken->Error()));
    // Only the additive load of Second succeeded; the failed requests before and after it must add
    // no objects.
    ASSERT_EQ(world->Objects().size(), 1u);
    EXPECT_EQ(world->Objects()[0]->Name(), "Second");
}

TEST_F(SceneFileTest, BuildListIsReadFromAFile) {
    std::string error;
    EXPECT_FALSE(world->Scenes().LoadBuildList("scenes/NoList.json", error));
    EXPECT_EQ(error, Assets::PathOf("scenes/NoList.json") + ": cannot open the file");
    EXPECT_FALSE(world->Scenes().LoadBuildList("scenes/Empty.json", error));
    EXPECT_EQ(error, Assets::PathOf("scenes/Empty.json") + ":1: the build list needs a \"scenes\" array of names");
    // The list in force stays.
    EXPECT_EQ(world->Scenes().BuildList().size(), 5u);
}

// A file is parsed once while its bytes stay the same; changed bytes are parsed again, and
// a failure is reported each time and never kept.
TEST(JsonDocumentTest, AKeptParseFollowsTheFilesBytes) {
    // The process id keeps test processes that run at the same time from writing to the same file.
    const std::string path = ::testing::TempDir() + "/kept-" + std::to_string(::getpid()) + ".json";
    struct Case {
        std::string text;
        bool sameAsBefore;  // the document parsed for the step before is returned
        long long value;    // "v", or -1 when the file is refused
        std::string error;
    };
    // The steps build on each other, so their order matters. Adding only a newline to {"v": 2}
    // must give a new document although the value is the same, because bytes are compared and not
    // meaning. The faulty text appears twice in a row to show that its error is reported both
    // times.
    const Case cases[] = {
        {"{\"v\": 1}", false, 1, ""},
        {"{\"v\": 1}", true, 1, ""},
        {"{\"v\": 2}", false, 2, ""},
        {"{\"v\": 2}\n", false, 2, ""},
        {"{\"v\":\n 3,,}", false, -1, path + ":2: "},
        {"{\"v\":\n 3,,}", false, -1, path + ":2: "},
        {"{\"v\": 2}\n", false, 2, ""},
        {"", false, -1, path + ":1: "},
    };
    // Holding the previous document keeps it alive, so a new one cannot be placed at the same
    // address and the pointer comparison below means what it says. After a refused file this is
    // null, and the next document then counts as different.
    std::shared_ptr<const JsonDocument> before;
    for (const Case& c : cases) {
        {
            // Binary mode keeps the bytes as written, and truncation removes the rest of a longer
            // earlier text. The enclosing block closes the stream, so the contents are written out
            // before the file is parsed.
            std::ofstream out(path, std::ios::binary | std::ios::trunc);
            out << c.text;
        }
        std::string error;
        std::shared_ptr<const JsonDocument> doc = JsonDocument::ParseKept(path, error);
        if (c.value < 0) {
            EXPECT_EQ(doc, nullptr) << c.text;
            // Compares only as many characters as the case gives. For faulty files that is the
            // path and the line; the parser's wording after them is left open.
            EXPECT_EQ(error.substr(0, c.error.size()), c.error) << c.text;
        } else {
            ASSERT_NE(doc, nullptr) << c.text << ": " << error;
            EXPECT_EQ(doc->RootValue().Get("v").AsInteger(), c.value) << c.text;
            EXPECT_EQ(doc == before, c.sameAsBefore) << c.text;
        }
        before = doc;
    }
    std::remove(path.c_str());
    std::string error;
    // With the file removed the call must fail, whatever was parsed from this path before.
    EXPECT_EQ(JsonDocument::ParseKept(path, error), nullptr);
    EXPECT_EQ(error, path + ": cannot open the file");
}

// Members by key and by place: the first of a key, in file order, lines kept.
TEST(JsonDocumentTest, MembersAreFoundByKeyAndByPlace) {
    std::string error;
    const auto doc = JsonDocument::ParseText(
        "{\"b\": 1,\n \"a\": [2],\n \"a key longer than sixteen\": \"x\",\n \"\": null}", "Members.json", error);
    ASSERT_NE(doc, nullptr) << error;
    const FieldValue root = doc->RootValue();
    struct Case {
        const char* key;
        bool has;
        size_t at;
        int line;
    };
    const Case cases[] = {{"b", true, 0, 1}, {"a", true, 1, 2}, {"a key longer than sixteen", true, 2, 3},
                          {"", true, 3, 4},  {"c", false, 0, 0}, {"a key longer than sixteen!", false, 0, 0},
                          {"B", false, 0, 0}};
    ASSERT_EQ(root.Size(), 4u);
    for (const Case& c : cases) {
        EXPECT_EQ(root.Has(c.key), c.has) << c.key;
        if (!c.has) {
            // Asking for an absent key throws instead of giving an empty value, so callers with
            // optional keys have to ask Has first.
            EXPECT_ANY_THROW(root.Get(c.key)) << c.key;
            continue;
        }
        EXPECT_EQ(root.KeyAt(c.at), c.key);
        EXPECT_EQ(root.Get(c.key).Line(), c.line) << c.key;
        EXPECT_EQ(root.ValueAt(c.at).Line(), c.line) << c.key;
        EXPECT_EQ(root.ValueAt(c.at).Kind(), root.Get(c.key).Kind()) << c.key;
    }
    // There are four members, so 4 is the first place past the end.
    EXPECT_ANY_THROW(root.KeyAt(4));
    // These two values are an array and a number. Has must answer false for something that cannot
    // have members, without throwing.
    EXPECT_FALSE(root.Get("a").Has("a"));
    EXPECT_FALSE(root.Get("b").Has("b"));
}

}  // namespace

// [SECTION] Plans: an object's next builds follow what its first build found

namespace {

class PlanProbe : public Component {
public:
    int n = 0;
};
// Has the same layout as PlanProbe and differs only in its type. A build that kept using the old
// type would read the same number, so the test has to ask which component is present.
class PlanProbeTaken : public Component {
public:
    int n = 0;
};
// Given more fields after a plan was made: enough that its list of fields moves.
class PlanGrows : public Component {
public:
    int a = 0;
};

// The first root of `doc`, built into a new scene of `world`.
SceneObject* BuildPlanCase(World& world, const JsonDocument& doc) {
    // Builds without activating anything, and lets load errors pass to the caller, which the
    // template test below relies on. The result is null when the document has no objects.
    Scene& scene = world.Scenes().CreateScene("PlanCase");
    const std::vector<SceneObject*> roots = BuildSceneObjects(world, scene, doc);
    return roots.empty() ? nullptr : roots.front();
}

}  // namespace

// A plan holds the types and fields its first build found by name; a registration that can
// change what a name finds makes the next build look them up again.
TEST_F(SceneFileTest, PlansFollowTheRegistryWhenItChanges) {
    TypeRegistry& r = TypeRegistry::Global();
    r.Component<PlanProbe>("PlanProbe").Field("n", &PlanProbe::n);
    r.Component<PlanGrows>("PlanGrows").Field("a", &PlanGrows::a);
    std::string error;
    const auto doc = JsonDocument::ParseText(
        R"({"objects": [{"name": "P", "components": [{"type": "PlanProbe", "n": 2}, {"type": "PlanGrows", "a": 5}]}]})",
        "Plan.json", error);
    ASSERT_NE(doc, nullptr) << error;
    // The first round looks names up and makes the plan, the second builds from it. Both have to
    // give the same result.
    for (int build = 0; build < 2; ++build) {
        SceneObject* p = BuildPlanCase(*world, *doc);
        ASSERT_NE(p, nullptr);
        ASSERT_NE(p->GetComponent<PlanProbe>(), nullptr);
        EXPECT_EQ(p->GetComponent<PlanProbe>()->n, 2);
        EXPECT_EQ(p->GetComponent<PlanGrows>()->a, 5);
    }
    // The name now finds another type, and the other type's fields have moved.
    r.Component<PlanProbeTaken>("PlanProbe").Field("n", &PlanProbeTaken::n);
    TypeBuilder<PlanGrows> grows = r.Component<PlanGrows>("PlanGrows");
    // The added fields, more0 to more23, all write to the same member, which is harmless because
    // the document never names them. They are there to make the list of fields grow, so that a
    // field position remembered from before is no longer good.
    for (int i = 0; i < 24; ++i) grows.Field("more" + std::to_string(i), &PlanGrows::a);
    grows.Field("a", &PlanGrows::a);
    for (int build = 0; build < 2; ++build) {
        SceneObject* p = BuildPlanCase(*world, *doc);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->GetComponent<PlanProbe>(), nullptr);
        ASSERT_NE(p->GetComponent<PlanProbeTaken>(), nullptr);
        EXPECT_EQ(p->GetComponent<PlanProbeTaken>()->n, 2);
        ASSERT_NE(p->GetComponent<PlanGrows>(), nullptr);
        EXPECT_EQ(p->GetComponent<PlanGrows>()->a, 5);
    }
}

// A copy's fields of its template's components are checked at every build: a template that
// changed on disk since (loaded again after the cache was cleared) fails as it would fresh.
TEST_F(SceneFileTest, PlannedTemplateCopiesCheckTheTemplateTheyFind) {
    // The process id gives each test process its own folder, so parallel runs do not replace each
    // other's template.
    const std::string folder = ::testing::TempDir() + "skirmora-plan-" + std::to_string(getpid());
    std::filesystem::create_directories(folder + "/templates");
    const std::string templatePath = folder + "/templates/PlanBox.json";
    auto writeTemplate = [&](const char* text) {
        // The stream is closed when the lambda returns, so the new text is on disk before the next
        // load.
        std::ofstream out(templatePath, std::ios::binary | std::ios::trunc);
        out << text;
    };
    writeTemplate(R"({"name": "Box", "children": [{"name": "Lid", "components": [{"type": "Gadget", "count": 1}]}]})");
    // Redirects asset lookups for the whole process, so the end of the test has to put the usual
    // folder back.
    Assets::SetRoot(folder);
    std::string error;
    const auto doc = JsonDocument::ParseText(
        "{\"objects\": [{\"template\": \"templates/PlanBox\",\n"
        " \"components\": {\"Lid:Gadget\": {\"count\": 7}}}]}",
        "PlanCopy.json", error);
    ASSERT_NE(doc, nullptr) << error;
    for (int build = 0; build < 2; ++build) {
        SceneObject* box = BuildPlanCase(*world, *doc);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->GetNode().Find("Lid")->Object().GetComponent<Gadget>()->count, 7);
    }
    // The template now has a child called Hinge in place of Lid, so the path in the unchanged
    // document leads nowhere.
    writeTemplate(R"({"name": "Box", "children": [{"name": "Hinge", "components": [{"type": "Gadget"}]}]})");
    // Drops the loaded template so that the next build reads the changed file. Without this the
    // old copy with its Lid could still be used.
    Assets::Clear();
    std::string refused;
    try {
        BuildPlanCase(*world, *doc);
    } catch (const SceneLoadError& e) {
        refused = e.what();
    }
    EXPECT_EQ(refused, "PlanCopy.json:2: Box: the template copy has no object 'Lid'");
    // Cleared before the root is set back, so that nothing loaded from the temporary folder is
    // handed to a later test under the same name.
    Assets::Clear();
    Assets::SetRoot(SKIRMORA_TEST_ASSETS);
    std::filesystem::remove_all(folder);
}

namespace {
struct Shape {
    std::string name;
};
struct Square : Shape {
    float side = 0.0f;
};
}  // namespace

TEST(TypeRegistryTest, BaseMustBeRegisteredFirstInTheSameRegistry) {
    // A registry of its own, so these registrations neither use nor change the global one.
    TypeRegistry early;
    EXPECT_THROW(early.Record<Square>("Square").Base<Shape>(), RegistrationError);
    // A base known only to another registry does not count.
    TypeRegistry other;
    other.Record<Shape>("Shape");
    EXPECT_THROW(early.Record<Square>("Square").Base<Shape>(), RegistrationError);
    early.Record<Shape>("Shape").Field("name", &Shape::name);
    // The same registration that was refused twice now succeeds. The earlier failures must not
    // have left the name Square unusable.
    early.Record<Square>("Square").Base<Shape>().Field("side", &Square::side);
    // The field was registered on Shape only, so finding it through Square shows that a type's
    // lookup includes its base.
    EXPECT_NE(early.Find("Square")->FindField("name"), nullptr);
}

// Required fields add up along the base: Square needs name from Shape as well as its own side. A
// missing field is reported at the line where the record starts, since it has no line itself, and
// under the type being read, Square, even when the base declares it. An unknown key is reported at
// its own line, 2 in the case with 'colour'.
TEST(TypeRegistryTest, RecordsRefuseUnknownKeysAndMissingRequiredOnes) {
    TypeRegistry registry;
    registry.Record<Shape>("Shape").Field("name", &Shape::name).Required({"name"});
    registry.Record<Square>("Square").Base<Shape>().Field("side", &Square::side).Required({"side"});
    const struct {
        const char* text;
        const char* error;
    } cases[] = {
        {R"({"name": "a", "side": 2})", ""},
        {R"({"type": "Square", "name": "a", "side": 2})", ""},
        {"{\n\"side\": 2}", "Case.json:1: missing field 'name' of Square"},
        {"{\"name\": \"a\"}", "Case.json:1: missing field 'side' of Square"},
        {"{\"name\": \"a\", \"side\": 2,\n\"colour\": 1}", "Case.json:2: unknown field 'colour' of Square"},
        {"[1]", "Case.json:1: expected an object of Square fields, found an array"},
    };
    for (const auto& c : cases) {
        std::string error;
        auto doc = JsonDocument::ParseText(c.text, "Case.json", error);
        ASSERT_TRUE(doc) << error;
        LoadContext context(*doc, nullptr, nullptr);
        Square square;
        try {
            // The last argument lists keys that are allowed although they are not fields. That is
            // why the case containing "type" passes while 'colour' is refused.
            detail::ReadRecordFields(&square, *registry.Find("Square"), doc->RootValue(), context, {"type"});
        } catch (const SceneLoadError& e) {
            error = e.what();
        }
        EXPECT_EQ(error, c.error) << c.text;
        // An empty error means the read succeeded. Only then is the value checked, since a refused
        // record may be partly filled.
        if (error.empty()) {
            EXPECT_EQ(square.side, 2.0f);
        }
    }
}
