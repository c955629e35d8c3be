// The shipped model files and their playback: skins, clips the fighters' animators name,
// weapons' fire points, foot contacts, broken files. No GL needed.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <set>
#include <string>

#include "engine/core/Animator.h"
#include "engine/core/World.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Model.h"

namespace {

using Engine::AnimatorController;
using Engine::Model;

const std::string kAssets = SKIRMORA_GAME_ASSETS;
const char* const kWeapons[] = {"Knife", "Axe", "HandGun", "Smg", "AR", "Shotgun", "Sniper", "CrossBow", "Bazooka"};
const char* const kFighterAnimators[] = {"Player", "PlayerMelee", "Enemy", "EnemyMelee"};

// A failed load is recorded as a test failure but does not stop the test: null comes back, so the
// tests assert the pointer before using it.
std::unique_ptr<Model> Load(const std::string& name) {
    std::string error;
    auto m = Model::FromFile(kAssets + "/models/" + name + ".glb", error);
    EXPECT_TRUE(m) << error;
    return m;
}

std::unique_ptr<AnimatorController> Controller(const std::string& name) {
    std::string error;
    auto c = AnimatorController::FromFile(kAssets + "/animators/fighters/" + name + ".json", error);
    EXPECT_TRUE(c) << error;
    return c;
}

// Lays the clip over the rest pose, chains the local transforms into model space and takes the
// translation column of the node's matrix. The node must exist in the model: a negative index
// would turn into a huge one in the cast.
Engine::Vec3 NodeAt(const Model& m, const Model::Clip& clip, float time, const char* node) {
    Model::Pose pose;
    m.RestPose(pose);
    m.Sample(clip, time, pose);
    std::vector<glm::mat4> globals;
    m.Globals(pose, globals);
    return Engine::Vec3(globals[static_cast<size_t>(m.FindNode(node))][3]);
}

TEST(ModelTest, TheFighterIsSkinnedWithFewTrianglesAndHasEveryClipItsAnimatorsName) {
    auto fighter = Load("Fighter");
    ASSERT_TRUE(fighter);
    EXPECT_TRUE(fighter->IsSkinned());
    EXPECT_LE(fighter->Joints().size(), static_cast<size_t>(Model::kMaxJoints));
    // Three indices make a triangle, so the limit is 12000 indices.
    EXPECT_LE(fighter->Indices().size() / 3, 4000u);
    for (const auto& v : fighter->Vertices()) {
        EXPECT_NEAR(v.weights.x + v.weights.y + v.weights.z + v.weights.w, 1.0f, 1e-4f);
        // One bad vertex is enough to fail; stopping here keeps a broken file from printing a
        // message for each of its vertices.
        if (HasFailure()) break;
    }
    for (const char* bone : {"Hand.R", "Head", "Foot.R", "Foot.L"}) EXPECT_GE(fighter->FindNode(bone), 0) << bone;
    for (const char* name : kFighterAnimators) {
        SCOPED_TRACE(name);
        auto controller = Controller(name);
        ASSERT_TRUE(controller);
        // A state shows either a single clip or a blend of several. Both kinds are gathered in a
        // set, so a clip shared by several states is looked up once.
        std::set<std::string> named;
        for (const auto& state : controller->states) {
            EXPECT_FALSE(state.motion.Empty()) << state.name << " shows no clip";
            if (!state.motion.clip.empty()) named.insert(state.motion.clip);
            for (const auto& b : state.motion.blend) named.insert(b.clip);
        }
        for (const std::string& clip : named) {
            const Model::Clip* c = fighter->FindClip(clip);
            ASSERT_NE(c, nullptr) << clip;
            EXPECT_GT(c->duration, 0.0f) << clip;
        }
    }
}

TEST(ModelTest, EachWeaponHasTrianglesAndAFirePointAheadOfTheGrip) {
    for (const char* name : kWeapons) {
        SCOPED_TRACE(name);
        auto weapon = Load(std::string("weapons/") + name);
        ASSERT_TRUE(weapon);
        EXPECT_FALSE(weapon->IsSkinned());
        // 36 indices are 12 triangles, as many as a plain box has.
        EXPECT_GE(weapon->Indices().size(), 36u);
        const int fire = weapon->FindNode("FirePoint");
        ASSERT_GE(fire, 0);
        Model::Pose pose;
        weapon->RestPose(pose);
        std::vector<glm::mat4> globals;
        weapon->Globals(pose, globals);
        // Measured at rest in the weapon's own space, whose origin is the grip, with +z as
        // forward.
        EXPECT_GT(globals[static_cast<size_t>(fire)][3].z, 0.2f);
    }
}

// The run's foot events (the player's at 0 and 0.5 of a pass, the opponent's at 0.25 and
// 0.75, its motion shifted to match) land where that foot is planted furthest forward.
TEST(ModelTest, TheRunPlantsEachFootAtItsEvent) {
    auto fighter = Load("Fighter");
    ASSERT_TRUE(fighter);
    const Model::Clip* run = fighter->FindClip("Run");
    ASSERT_NE(run, nullptr);
    for (const char* name : {"Player", "Enemy"}) {
        auto controller = Controller(name);
        const AnimatorController::State* state = controller->FindState("Run");
        ASSERT_NE(state, nullptr);
        ASSERT_EQ(state->events.size(), 2u);
        for (const auto& event : state->events) {
            SCOPED_TRACE(std::string(name) + " " + event.method);
            const bool right = event.method == "RightFoot";
            const char* foot = right ? "Foot.R" : "Foot.L";
            // Event time and offset are fractions of a pass and their sum can leave the range 0 to
            // 1. Taking away the floor wraps it: 0.75 with an offset of 0.5 gives 1.25, which is
            // 0.25 of the clip, and -0.25 would become 0.75.
            const float phase = event.time + state->motion.offset;
            const float at = (phase - std::floor(phase)) * run->duration;
            float front = -1e9f;
            // The furthest reach of the foot over 24 even samples of the pass. Quarter passes fall
            // exactly on samples 0, 6, 12 and 18; the end of the clip is left out, since a looping
            // run is back at its start there.
            for (int i = 0; i < 24; ++i) front = std::max(front, NodeAt(*fighter, *run, run->duration * i / 24.0f, foot).z);
            EXPECT_NEAR(NodeAt(*fighter, *run, at, foot).z, front, 0.01f);
            const char* other = right ? "Foot.L" : "Foot.R";
            EXPECT_LT(NodeAt(*fighter, *run, at, other).z, NodeAt(*fighter, *run, at, foot).z);
        }
    }
}

// A one-shot that must finish (the 0.32 s roll in a 0.1 s state) plays to its end although
// the animator is back in a looping state; death cuts in at once.
TEST(ModelTest, PlaybackFollowsTheAnimatorAndLetsOneShotsFinish) {
    auto fighter = Load("Fighter");
    auto controller = Controller("Player");
    ASSERT_TRUE(fighter && controller);
    // The animator and the renderer are handed raw pointers. The model and controller are declared
    // before the world, so they are destroyed after it.
    Engine::World world;
    auto& o = world.CreateObject("Fighter");
    auto& animator = o.AddComponent<Engine::Animator>();
    animator.SetController(controller.get());
    auto& body = o.AddComponent<Engine::MeshRenderer>();
    body.model = fighter.get();
    body.animator = &animator;
    // Runs both at 60 frames a second, the animator first so that the pose follows the state of
    // the same frame. 0.2 s is about twelve frames.
    auto step = [&](float seconds) {
        for (float t = 0; t < seconds; t += 1.0f / 60.0f) {
            animator.Advance(1.0f / 60.0f);
            body.UpdatePose(1.0f / 60.0f);
        }
    };
    step(0.1f);
    EXPECT_EQ(body.PlayingClip(), "Idle");
    animator.SetTrigger("Dash");
    // The dash state is over after 0.1 s, but 0.2 s into a 0.32 s roll the body still has to
    // finish it.
    step(0.2f);
    EXPECT_EQ(animator.CurrentStateName(), "Idle");
    EXPECT_EQ(body.PlayingClip(), "Roll");
    // Now 0.4 s after the trigger, past the end of the roll.
    step(0.2f);
    EXPECT_EQ(body.PlayingClip(), "Idle");
    animator.SetTrigger("Dash");
    // Only 0.05 s into the second roll, so death has to interrupt it rather than wait.
    step(0.05f);
    animator.SetTrigger("Die");
    step(0.05f);
    EXPECT_EQ(body.PlayingClip(), "Death");
    for (const auto& m : body.JointMatrices())
        for (int c = 0; c < 4; ++c)
            for (int r = 0; r < 4; ++r) ASSERT_TRUE(std::isfinite(m[c][r]));
}

// A weapon hangs on the hand bone as posed; renderers attached to each other in a loop
// are drawn at their own nodes instead of recursing.
TEST(ModelTest, AnAttachedModelFollowsItsBoneAndALoopEnds) {
    auto fighter = Load("Fighter");
    auto knife = Load("weapons/Knife");
    ASSERT_TRUE(fighter && knife);
    Engine::World world;
    auto& body = world.CreateObject("Body");
    // Away from the origin, so a weapon that ignored the body's position would be caught below.
    body.GetNode().SetPosition({2, 0, 3});
    auto& mr = body.AddComponent<Engine::MeshRenderer>();
    mr.model = fighter.get();
    // The weapon's place is read from this pose, so the body is posed first; a step of zero
    // seconds is enough to fill the node matrices.
    mr.UpdatePose(0.0f);
    auto& weapon = world.CreateObject("Weapon");
    auto& wr = weapon.AddComponent<Engine::MeshRenderer>();
    wr.model = knife.get();
    wr.attachTo = &mr;
    wr.bone = "Hand.R";
    wr.UpdatePose(0.0f);
    // Node matrices are in the body's model space. The body is neither turned nor scaled, so
    // adding its position gives the world point.
    const Engine::Vec3 hand = Engine::Vec3(mr.NodeGlobals()[static_cast<size_t>(fighter->FindNode("Hand.R"))][3]);
    const Engine::Vec3 at(wr.ModelToWorld()[3]);
    EXPECT_NEAR(glm::length(at - (hand + Engine::Vec3(2, 0, 3))), 0.0f, 1e-4f);
    Engine::Vec3 muzzle;
    ASSERT_TRUE(wr.NodeWorldPosition("FirePoint", muzzle));
    EXPECT_GT(muzzle.z, at.z + 0.3f);
    mr.attachTo = &wr;  // a loop
    mr.bone = "FirePoint";
    const Engine::Vec3 looped(wr.ModelToWorld()[3]);
    // Where the looped weapon ends up is not pinned down, only that the call returns with finite
    // numbers.
    EXPECT_TRUE(std::isfinite(looped.x) && std::isfinite(looped.y) && std::isfinite(looped.z));
}

// Empty bytes mean that no file is written at all, which makes the missing-file case.
struct BadFile {
    const char* name;
    std::string bytes;
};

TEST(ModelTest, ABrokenOrMissingFileIsOneLineNamingIt) {
    std::string glb;
    {
        std::ifstream in(kAssets + "/models/weapons/Knife.glb", std::ios::binary);
        glb.assign(std::istreambuf_iterator<char>(in), {});
    }
    // Had the knife not been read, its half would be empty too and the truncated case would
    // quietly become a second missing file.
    ASSERT_GT(glb.size(), 200u);
    // The accessor wants three vectors of three 4-byte floats, 36 bytes, from a buffer of 12.
    const std::string pastItsBuffer =
        R"({"asset":{"version":"2.0"},"buffers":[{"byteLength":12,"uri":"data:application/octet-stream;base64,AAAAAAAAAAAAAAAA"}],)"
        R"("bufferViews":[{"buffer":0,"byteLength":12}],"accessors":[{"bufferView":0,"componentType":5126,"count":3,"type":"VEC3"}],)"
        R"("meshes":[{"primitives":[{"attributes":{"POSITION":0}}]}],"nodes":[{"mesh":0}]})";
    // This buffer does hold the 36 bytes its accessor asks for, so the file cannot be refused for
    // its size.
    const std::string nanValue =
        R"({"asset":{"version":"2.0"},"buffers":[{"byteLength":36,"uri":"data:application/octet-stream;base64,AADAfwAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA"}],)"
        R"("bufferViews":[{"buffer":0,"byteLength":36}],"accessors":[{"bufferView":0,"componentType":5126,"count":3,"type":"VEC3"}],)"
        R"("meshes":[{"primitives":[{"attributes":{"POSITION":0}}]}],"nodes":[{"mesh":0}]})";
    const BadFile cases[] = {
        {"missing.glb", ""},
        {"garbage.gltf", "this is not a model\nat all"},
        {"truncated.glb", glb.substr(0, glb.size() / 2)},
        {"past-its-buffer.gltf", pastItsBuffer},
        {"not-a-number.gltf", nanValue},
        {"no-mesh.gltf", R"({"asset":{"version":"2.0"},"nodes":[{"name":"a"}]})"},
    };
    const std::string folder = ::testing::TempDir();
    for (const BadFile& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = folder + "/" + c.name;
        // A file left by an earlier run would otherwise stand in for the missing one.
        std::remove(path.c_str());
        // The temporary stream closes at the end of the statement, so the bytes are on file before
        // the model is loaded.
        if (!c.bytes.empty()) std::ofstream(path, std::ios::binary) << c.bytes;
        std::string error;
        EXPECT_EQ(Model::FromFile(path, error), nullptr);
        EXPECT_NE(error.find(path), std::string::npos) << error;
        EXPECT_EQ(error.find('\n'), std::string::npos) << error;
        // Beyond the path there must be more than four characters, so a bare path with a colon
        // does not pass as a reason.
        EXPECT_GT(error.size(), path.size() + 4) << error;
    }
}

}  // namespace
