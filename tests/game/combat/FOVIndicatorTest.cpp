/*
 * Tests when an FOVIndicator sees its target, when it may fire, and when it announces a change.
 * The tests place the enemy and then read the answers in two ways: through direct queries, and
 * through events stored with their game time in seen and fire. Periodic checks run on game time
 * once OnGameOn or the game manager starts them, and Tick drives them from there. The last test
 * covers an AreaDisc that follows a character over the ground.
 */
#include <cmath>
#include <vector>

#include "tests/support/CombatWorld.h"

namespace CombatTests {
namespace {

class FOVIndicatorTest : public CombatWorld {
protected:
    /// Game times and values of the indicator's announcements.
    struct Announcement {
        double time;
        bool value;
    };

    void Record(FOVIndicator& fov) {
        // Events come only when an answer changes, so the length of each list counts changes and
        // not checks.
        fov.OnCanSeeTarget.Subscribe([this](bool v) { seen.push_back({Engine::Time::GameTime(), v}); });
        fov.OnIsInFireArea.Subscribe([this](bool v) { fire.push_back({Engine::Time::GameTime(), v}); });
    }

    void PlaceEnemy(Engine::Vec3 position) {
        enemy.character->GetNode().SetPosition(position);
        // Direct queries may follow without a frame in between, so physics is given the new
        // position here.
        physics->SyncTransforms();
    }

    std::vector<Announcement> seen;
    std::vector<Announcement> fire;
};

// The angle runs from +z towards +x: 0 degrees gives (0, height, distance) and 90 gives (distance,
// height, 0). The height comes on top of the distance.
Engine::Vec3 AtAngle(float degrees, float distance, float height = 0.0f) {
    const float r = degrees * 3.14159265358979f / 180.0f;
    return {std::sin(r) * distance, height, std::cos(r) * distance};
}

TEST_F(FOVIndicatorTest, SeesWithinItsRadiusAndFiresOnlyInTheConeWithAClearLine) {
    struct Case {
        const char* name;
        Engine::Vec3 enemy;
        int blocker;  // 0 none, 1 a crate on the obstacle layer, 2 a box on another layer
        bool see;
        bool fire;
    };
    // A 45 degree cone reaches 22.5 degrees to either side, so 22 fires and 22.6 does not. Seeing
    // needs a distance strictly below 10 and ignores direction and obstacles; firing also needs
    // the cone and a line free of the obstacle layer.
    const Case cases[] = {
        {"open space", {0, 0, 5}, 0, true, true},
        {"behind a crate", {0, 0, 5}, 1, true, false},
        {"a box off the obstacle layer", {0, 0, 5}, 2, true, true},
        {"exactly at the see radius", {0, 0, 10}, 0, false, false},
        {"9.9 away behind a crate", {0, 0, 9.9f}, 1, true, false},
        {"22 degrees off a 45 degree cone", AtAngle(22.0f, 5.0f), 0, true, true},
        {"22.6 degrees off", AtAngle(22.6f, 5.0f), 0, true, false},
        {"22 degrees off and one metre higher", AtAngle(22.0f, 5.0f, 1.0f), 0, true, true},
        {"behind", {0, 0, -5}, 0, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NewWorld();
        MakePair(20.0f);
        PlaceEnemy(c.enemy);
        if (c.blocker != 0) {
            // Stands across the line at z = 2.5, in front of enemies at z = 5 and z = 9.9.
            Engine::SceneObject& box = MakeWall({0.0f, 1.0f, 2.5f}, {2.0f, 3.0f, 0.5f});
            if (c.blocker == 2) box.SetLayer(Layers::Default);
            physics->SyncTransforms();
        }
        EXPECT_EQ(player.fov->CanSeeTarget(), c.see);
        EXPECT_EQ(player.fov->CanShootTarget(), c.fire);
        // The checks announce the same answers.
        Record(*player.fov);
        // The first check runs inside this call, so no Tick is needed. The answers start as false,
        // so a false result announces nothing and its list stays empty.
        player.fov->OnGameOn(true);
        EXPECT_EQ(player.fov->IsSeeingTarget(), c.see);
        EXPECT_EQ(player.fov->IsInFireArea(), c.fire);
        EXPECT_EQ(seen.size(), c.see ? 1u : 0u);
        EXPECT_EQ(fire.size(), c.fire ? 1u : 0u);
        // The lists belong to the fixture and outlive NewWorld, so they are emptied for the next
        // case.
        seen.clear();
        fire.clear();
    }
}

TEST_F(FOVIndicatorTest, ChecksEveryPointFifteenSecondsOfGameTime) {
    MakePair(20.0f);
    Record(*player.fov);
    const double start = Engine::Time::GameTime();
    player.fov->OnGameOn(true);  // the first check runs at once
    // Moved after the immediate check, which found the enemy out of range, so the next check at
    // 0.15 s is the first that can announce it: nothing by 0.1 s, one event by 0.2 s.
    PlaceEnemy({0, 0, 5});
    Tick(0.1);
    EXPECT_TRUE(seen.empty());
    Tick(0.1);
    ASSERT_EQ(seen.size(), 1u);
    // A check falls on a frame, so its time may be one frame off; the factor 1.01 leaves room for
    // rounding.
    EXPECT_NEAR(seen[0].time - start, 0.15, 1.01 * TestSupport::kFrame);
    PlaceEnemy({0, 0, 20});
    Tick(0.3);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_FALSE(seen[1].value);
    EXPECT_NEAR(seen[1].time - seen[0].time, 0.15, 1.01 * TestSupport::kFrame);

    // Frozen clock: no checks until it runs again.
    Engine::Time::SetTimeScale(0.0f);
    PlaceEnemy({0, 0, 5});
    const size_t before = seen.size();
    // Two seconds of running time would hold 13 checks, and the enemy is already in range, so a
    // check that ran would be noticed.
    Tick(2.0);
    EXPECT_EQ(seen.size(), before);
    Engine::Time::SetTimeScale(1.0f);
    Tick(0.2);
    EXPECT_EQ(seen.size(), before + 1);
}

TEST_F(FOVIndicatorTest, ADeadOpponentTurnsBothAnswersOffAtTheNextCheck) {
    MakePair(5.0f);
    Record(*player.fov);
    player.fov->OnGameOn(true);
    ASSERT_TRUE(player.fov->IsInFireArea());
    enemy.character->SetHealth(1);
    // One point of damage at one point of health kills. The enemy does not move, so only its death
    // can change the answers.
    enemy.character->Damage({1, &player.character->GetNode(), {}, {}, false});
    Tick(0.2);
    ASSERT_EQ(seen.size(), 2u);
    ASSERT_EQ(fire.size(), 2u);
    EXPECT_FALSE(seen[1].value);
    EXPECT_FALSE(fire[1].value);
}

TEST_F(FOVIndicatorTest, FollowsTheGameManagerWithOneCheckingSequence) {
    Lanthorn::Core::GameManager& manager = MakeGameManager();
    MakePair(20.0f);
    Record(*player.fov);
    Tick(0.5);
    PlaceEnemy({0, 0, 5});
    Tick(0.5);
    EXPECT_TRUE(seen.empty());  // idle until a game is on

    // Counting sequences shows that a second start does not add another checking loop and that
    // switching the game off ends none.
    const size_t sequencesBefore = world->Sequences().Count();
    manager.SetIsGameOn(true);
    EXPECT_EQ(seen.size(), 1u);
    const size_t sequencesOne = world->Sequences().Count();
    manager.SetIsGameOn(true);
    manager.SetIsGameOn(false);  // leaves the checks running
    EXPECT_EQ(world->Sequences().Count(), sequencesOne);
    EXPECT_EQ(sequencesOne, sequencesBefore + 2);  // one for each indicator
    // Answers are kept over a restart: nothing new to announce.
    EXPECT_EQ(seen.size(), 1u);
    // The game is off by now, but the checks go on, so leaving the radius is still announced.
    PlaceEnemy({0, 0, 20});
    Tick(0.2);
    EXPECT_EQ(seen.size(), 2u);

    // Disabled: the checks end and the game manager is no longer followed.
    player.fov->SetEnabled(false);
    Tick(0.3);
    PlaceEnemy({0, 0, 5});
    // Enabling alone does not bring the subscription back: with the enemy in range and the game
    // on, no event is added.
    player.fov->SetEnabled(true);
    manager.SetIsGameOn(true);
    Tick(0.5);
    EXPECT_EQ(seen.size(), 2u);
}

TEST_F(FOVIndicatorTest, AnAreaDiscFollowsAcrossTheGroundOnly) {
    MakePair(20.0f);
    Engine::SceneObject& discObject = Make("AreaDisc", &player.character->GetNode());
    discObject.GetNode().SetLocalPosition({0.0f, 0.05f, 0.0f});
    // The disc takes its character from the parent it is created under and then detaches, so the
    // character's rotation no longer turns it.
    auto& area = discObject.AddComponent<Skirmora::Core::AreaDisc>();
    EXPECT_EQ(area.Character(), player.character);
    EXPECT_EQ(discObject.GetNode().Parent(), nullptr);
    const Engine::Quat rotation = discObject.GetNode().Rotation();

    player.character->GetNode().SetPosition({3.0f, 2.0f, 4.0f});
    player.character->GetNode().SetRotation(Engine::Euler({0.0f, 90.0f, 0.0f}));
    Frame();
    // x and z follow the character at (3, 2, 4), while y keeps the disc's own 0.05.
    EXPECT_EQ(discObject.GetNode().Position(), Engine::Vec3(3.0f, 0.05f, 4.0f));
    EXPECT_EQ(discObject.GetNode().Rotation(), rotation);

    // The character goes away: the disc stays where it was.
    enemy.character->SetMainEnemy(nullptr);
    world->Destroy(player.character->Object());
    Frame();
    EXPECT_EQ(area.Character(), nullptr);
    Frame();
    EXPECT_EQ(discObject.GetNode().Position(), Engine::Vec3(3.0f, 0.05f, 4.0f));
}

}  // namespace
}  // namespace CombatTests
