/*
 * Checks a timed spike trap, a bush that notices the player and a label that turns to the camera,
 * each in the fixture's arena. Trap cases about timing record the spike frame by frame with Run
 * and find the movements with Starts, so they judge game time and not call counts. The bush is
 * read through its flag and the captured log, and the label through its node's directions after
 * one frame.
 */
#include <string>
#include <vector>

#include "engine/core/Time.h"
#include "engine/render/Camera.h"
#include "game/world/BushesField.h"
#include "game/world/RotateToFaceCamera.h"
#include "game/world/TimerTrap.h"
#include "tests/game/world/WorldFixture.h"

namespace WorldTests {
namespace {

using Skirmora::Core::RotateToFaceCamera;
using Skirmora::World::BushesField;
using Skirmora::World::TimerTrap;

class TrapTest : public WorldFixture {
protected:
    // The duration replaces the template's value before any frame has run, so the first wait
    // already uses it.
    TimerTrap& MakeTrap(float duration) {
        std::string error;
        const Engine::Template* source = Engine::Assets::Load<Engine::Template>("templates/world/SpikeTrap", error);
        EXPECT_NE(source, nullptr) << error;
        Engine::SceneObject* object = world->Instantiate(*source);
        object->GetNode().SetPosition({5, 0, -5});
        auto* trap = object->GetComponent<TimerTrap>();
        trap->duration = duration;
        return *trap;
    }

    /// The spike's local height and whether a movement runs, frame by frame from the start.
    struct Sample {
        double t;
        float y;
        bool playing;
    };
    // Times count from the call, and each sample is taken after its frame, so the first is one
    // frame in, not 0. The x and z checks hold the spike to its own vertical axis.
    std::vector<Sample> Run(TimerTrap& trap, double seconds) {
        std::vector<Sample> samples;
        const double t0 = Engine::Time::GameTime();
        const long frames = std::lround(seconds / TestSupport::kFrame);
        for (long i = 0; i < frames; ++i) {
            Frame();
            const Engine::Vec3 p = trap.spike->LocalPosition();
            EXPECT_EQ(p.x, 0.0f);
            EXPECT_EQ(p.z, 0.0f);
            samples.push_back({Engine::Time::GameTime() - t0, p.y, trap.IsPlaying()});
        }
        return samples;
    }

    /// Game times at which movements started.
    static std::vector<double> Starts(const std::vector<Sample>& s) {
        // A start is a playing sample after a still one, or a playing first sample. Still,
        // playing, playing, still, playing gives two starts; movements with no still sample
        // between them would count as one.
        std::vector<double> starts;
        for (size_t i = 0; i < s.size(); ++i)
            if (s[i].playing && (i == 0 || !s[i - 1].playing)) starts.push_back(s[i].t);
        return starts;
    }
};

TEST_F(TrapTest, OneSecondTrapIsFullyUpAfterAFifthAndBackAfterTwoFifths) {
    TimerTrap& trap = MakeTrap(1.0f);
    const auto s = Run(trap, 3.3);
    const auto starts = Starts(s);
    // The first movement comes after a full period, not at once: starts near 1, 2 and 3 s fit into
    // 3.3 s.
    ASSERT_EQ(starts.size(), 3u);
    for (size_t k = 0; k < starts.size(); ++k) EXPECT_NEAR(starts[k], 1.0 * (k + 1), 0.04);
    // −1 means not seen yet. The spike also rests at 0 before it rises, so the way back is looked
    // for only once the top was reached; a top never reached fails the check below.
    double fullyUp = -1, backDown = -1;
    for (const Sample& x : s) {
        if (x.t < starts[0]) {
            EXPECT_EQ(x.y, 0.0f) << "at rest before the first movement";
        }
        if (fullyUp < 0 && x.y == 1.0f) fullyUp = x.t;
        if (fullyUp > 0 && backDown < 0 && x.y == 0.0f) backDown = x.t;
        EXPECT_GE(x.y, 0.0f);
        EXPECT_LE(x.y, 1.0f);
    }
    EXPECT_NEAR(fullyUp - starts[0], 0.2, 0.04);
    EXPECT_NEAR(backDown - starts[0], 0.4, 0.05);
}

TEST_F(TrapTest, ShortPeriodSkipsCallsWhileTheSpikeMoves) {
    TimerTrap& trap = MakeTrap(0.1f);
    const auto s = Run(trap, 3.0);
    const auto starts = Starts(s);
    // Even at the widest gap allowed below, 0.55 s, starts at 0.1, 0.65, 1.2, 1.75, 2.3 and 2.85 s
    // make six, so five leaves room.
    ASSERT_GE(starts.size(), 5u);
    for (size_t k = 1; k < starts.size(); ++k) {
        const double gap = starts[k] - starts[k - 1];
        EXPECT_GT(gap, 0.4) << "a movement is never cut short";
        EXPECT_LT(gap, 0.4 + 0.1 + 0.05) << "the first call after the end starts the next";
    }
}

TEST_F(TrapTest, PausedGameHoldsTheSpike) {
    TimerTrap& trap = MakeTrap(1.0f);
    // The movement starts at about 1.0 s and rises for 0.2 s, so the pause catches the spike half
    // way up.
    Tick(1.1);
    ASSERT_TRUE(trap.IsPlaying());
    const float y = trap.spike->LocalPosition().y;
    Engine::Time::SetTimeScale(0.0f);
    Tick(2.0);
    EXPECT_EQ(trap.spike->LocalPosition().y, y);
    Engine::Time::SetTimeScale(1.0f);
    // More than the 0.3 s or so the movement has left, yet short of the next start at about 2 s.
    Tick(0.5);
    EXPECT_EQ(trap.spike->LocalPosition().y, 0.0f);
}

TEST_F(TrapTest, ATrapWithoutASpikeWarnsAndStaysStill) {
    Engine::LogCapture log;
    Engine::SceneObject& o = Make("BareTrap");
    auto& trap = o.AddComponent<TimerTrap>();
    trap.duration = 0.2f;
    Tick(2.0);
    trap.UseTrap();
    EXPECT_FALSE(trap.IsPlaying());
    bool warned = false;
    for (const std::string& line : log.Lines()) warned = warned || line.find("no spike") != std::string::npos;
    EXPECT_TRUE(warned);
}

TEST_F(TrapTest, ADisabledTrapStopsAfterItsRunningWait) {
    TimerTrap& trap = MakeTrap(0.5f);
    Tick(0.25);
    trap.SetEnabled(false);
    const auto s = Run(trap, 3.0);
    // The wait already running may still end in one movement; an enabled trap would start about
    // six in this time.
    EXPECT_LE(Starts(s).size(), 1u);
}

TEST_F(TrapTest, RisingSpikesNeverHurtAFighterStandingOnThem) {
    TimerTrap& trap = MakeTrap(0.3f);
    player->GetNode().SetPosition(trap.GetNode().Position());
    const auto s = Run(trap, 3.0);
    ASSERT_GE(Starts(s).size(), 3u);  // the spikes rose through the fighter, again and again
    // The fixture sets regeneration to 0, so a hit could not have healed again unseen.
    EXPECT_EQ(player->CurrentHealth(), 100);
}

class BushTest : public WorldFixture {};

TEST_F(BushTest, NoticesThePlayerWalkingInAndOutAndNothingElse) {
    std::string error;
    const Engine::Template* source = Engine::Assets::Load<Engine::Template>("templates/world/Bush", error);
    ASSERT_NE(source, nullptr) << error;
    Engine::SceneObject* object = world->Instantiate(*source);
    object->GetNode().SetPosition({6, 0, 0});
    auto* bush = object->GetComponent<BushesField>();
    ASSERT_NE(bush, nullptr);
    Frame();

    Engine::LogCapture log;
    Touch(*enemy, {6, 0, 0});
    EXPECT_FALSE(bush->IsPlayerInside());
    EXPECT_TRUE(log.Lines().empty()) << "the opponent entering: nothing";

    // The opponent is still inside, so the flag must answer to the player alone.
    Touch(*player, {6.5f, 0, 0.5f});
    EXPECT_TRUE(bush->IsPlayerInside());
    EXPECT_EQ(log.Lines(), std::vector<std::string>{"hjg"});
    Touch(*player, {-8, 0, -8});
    EXPECT_FALSE(bush->IsPlayerInside());
    EXPECT_EQ(log.Lines().size(), 1u) << "walking out writes nothing";
    EXPECT_EQ(player->CurrentHealth(), 100);

    // See-through: sight and shots pass through it.
    enemy->GetNode().SetPosition({8, 0, 8});
    Tick(0.05);
    // The line starts at x = 3, clear of the middle wall that ends at x = 1, and crosses the bush
    // at x = 6.
    EXPECT_FALSE(Engine::Physics::Linecast(*world, {3, 1, 0}, {9, 1, 0}));
}

class FaceCameraTest : public WorldFixture {
protected:
    RotateToFaceCamera& MakeFacer(Engine::Vec3 camAt, Engine::Vec3 at) {
        Engine::SceneObject& cam = Make("Main Camera");
        camera = &cam;
        cam.SetTag("MainCamera");
        cam.GetNode().SetPosition(camAt);
        cam.AddComponent<Engine::Camera>();
        Engine::SceneObject& label = Make("Label");
        label.GetNode().SetPosition(at);
        return label.AddComponent<RotateToFaceCamera>();
    }
    Engine::SceneObject* camera = nullptr;
};

struct FaceCase {
    const char* name;
    Engine::Vec3 axis;
    bool reverse;
    Engine::Vec3 expectedForward;
};

TEST_F(FaceCameraTest, TurnsAlongTheWeightedDirectionToTheCamera) {
    // Camera 3 east and 4 up of the label.
    const FaceCase cases[] = {
        {"all axes", {1, 1, 1}, false, {0.6f, 0.8f, 0.0f}},
        {"upright", {1, 0, 1}, false, {1.0f, 0.0f, 0.0f}},
        {"reverse", {1, 1, 1}, true, {-0.6f, -0.8f, 0.0f}},
        {"upright reverse", {1, 0, 1}, true, {-1.0f, 0.0f, 0.0f}},
    };
    for (const FaceCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The offset to the camera is (3, 4, 0), of length 5, so the direction is (0.6, 0.8, 0).
        // An axis of (1, 0, 1) drops the 4 and leaves (1, 0, 0); reverse flips the sign.
        RotateToFaceCamera& facer = MakeFacer({3, 5, 2}, {0, 1, 2});
        facer.axis = c.axis;
        facer.reverse = c.reverse;
        Frame();
        const Engine::Node& n = facer.GetNode();
        EXPECT_NEAR(glm::distance(n.Forward(), c.expectedForward), 0.0f, 1e-4f);
        EXPECT_GT(n.Up().y, 0.0f) << "up as near world up as it can be";
        if (c.axis.y == 0.0f) {
            EXPECT_NEAR(n.Up().y, 1.0f, 1e-4f) << "stays upright";
        }
        Engine::WorldTestAccess::DestroyNow(*world, facer.Object());
        // The next round makes its own camera, and two tagged MainCamera would leave it unclear
        // which one the label faces.
        Engine::WorldTestAccess::DestroyNow(*world, *camera);
    }
}

TEST_F(FaceCameraTest, ZeroDirectionKeepsTheRotation) {
    RotateToFaceCamera& facer = MakeFacer({0, 1, 2}, {0, 1, 2});
    const Engine::Quat before = Engine::Euler({0, 30, 0});
    facer.GetNode().SetRotation(before);
    Frame();
    const Engine::Quat after = facer.GetNode().Rotation();
    // A quaternion and its negative are the same rotation, so the dot product may be 1 or −1.
    EXPECT_NEAR(std::fabs(glm::dot(after, before)), 1.0f, 1e-5f);
    // Now the label stands apart from the camera, and only the zero weights make the direction
    // vanish.
    facer.axis = {0, 0, 0};
    facer.GetNode().SetPosition({4, 4, 4});
    Frame();
    EXPECT_NEAR(std::fabs(glm::dot(facer.GetNode().Rotation(), before)), 1.0f, 1e-5f);
}

}  // namespace
}  // namespace WorldTests
