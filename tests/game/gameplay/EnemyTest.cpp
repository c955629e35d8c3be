/*
 * Drives an opponent through its state machine in an arena and checks its state, its path, its
 * facing and the values that reach its animator. Build takes the opponent's position, the player's
 * position and, where it matters, a weapon. Usually SetActive(true) then enters the first state,
 * and Frame, Tick and RunUntil advance the world. The `changes` list gathers the announced states,
 * so a test clears it just before the step it examines. Some tests raise events by hand, which
 * checks a reaction without having to stage its cause.
 */
#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/core/Random.h"
#include "game/core/LevelPoint.h"
#include "tests/game/gameplay/EnemyArena.h"

namespace EnemyTests {
namespace {

using Skirmora::Core::LevelPoint;

class EnemyTest : public EnemyArena {};

// The compiler's name for the dynamic type of `object`.
template <class T>
std::string DemangledTypeName(const T& object) {
    int status = 0;
    // __cxa_demangle returns a buffer allocated with malloc that the caller owns, so the deleter
    // has to be std::free; the default delete would be undefined behaviour.
    std::unique_ptr<char, decltype(&std::free)> name(
        abi::__cxa_demangle(typeid(object).name(), nullptr, nullptr, &status), &std::free);
    // A failed demangle gives an empty string, so the comparison of names fails with a readable
    // message instead of building a string from a null pointer.
    return status == 0 && name ? std::string(name.get()) : std::string();
}

TEST_F(EnemyTest, TemplateGivesAnOpponentWithEveryWeaponAndItsFiveStates) {
    // The capture has to exist before Build, so that messages logged while the opponent is put
    // together are in it too.
    Engine::LogCapture log;
    Build({-9, 0, -9}, {0, 0, 40});
    // Leaving out the first letter matches both "Error" and "error" in one search.
    for (const std::string& line : log.Lines()) EXPECT_EQ(line.find("rror"), std::string::npos) << line;

    EXPECT_FALSE(enemy->IsPlayer());
    EXPECT_EQ(enemy->Mover(), mover);
    EXPECT_EQ(enemy->MainEnemy(), player);
    EXPECT_FALSE(agent->updateRotation);
    EXPECT_FLOAT_EQ(mover->StopDistance(), 0.5f);
    EXPECT_EQ(enemy->Weapons().size(), static_cast<size_t>(Skirmora::Combat::WeaponTypeCount));
    ASSERT_NE(enemy->CurrentWeapon(), nullptr);
    EXPECT_EQ(enemy->CurrentWeapon()->WeaponType(), WeaponType::Knife);
    EXPECT_FLOAT_EQ(agent->speed, enemy->MoveSpeed()) << "the start hook's speed reaches the agent";

    // Registered in the order idle, chase, death, last seen, flee; none entered yet.
    const auto& states = enemy->GetStateMachine()->AllStates();
    const std::vector<EnemyStateType> order{EnemyStateType::Idle, EnemyStateType::ChasePlayer, EnemyStateType::Die,
                                            EnemyStateType::LastSeen, EnemyStateType::Flee};
    // This has to be an ASSERT: the loop below indexes `states` by the length of `order` and would
    // read past the end of a shorter list.
    ASSERT_EQ(states.size(), order.size());
    for (size_t i = 0; i < order.size(); ++i) {
        EXPECT_EQ(states[i]->StateType(), order[i]);
        EXPECT_TRUE(states[i]->IsInit());
        EXPECT_EQ(states[i]->Owner(), enemy);
        EXPECT_EQ(states[i]->ToString(), DemangledTypeName(*states[i])) << "log lines name the class";
    }
    EXPECT_EQ(enemy->CurrentState(), nullptr);
    EXPECT_FLOAT_EQ(enemy->fleeState.fleeSpeed, 8.0f);
    EXPECT_FLOAT_EQ(enemy->lastSeenState.rotateDuration, 2.0f);

    // Without a current state it stands still.
    const Engine::Vec3 at = EnemyAt();
    Tick(0.5);
    EXPECT_LT(Flat(EnemyAt(), at), 0.05f);
}

// The player stands about 50 units away, so nothing interrupts the patrol. The evidence is
// gathered inside the RunUntil condition, because the visited list is emptied when a round ends
// and could not be examined afterwards.
TEST_F(EnemyTest, PatrolWalksToPointsNotYetVisitedAndStartsOverAfterAll) {
    Build({-9, 0, -9}, {0, 0, 40});
    enemy->SetActive(true);
    ASSERT_EQ(State(), EnemyStateType::Idle);
    EXPECT_EQ(enemy->CurrentCharacterRotateType(), RotateType::FaceVelocity);
    auto& idle = enemy->idleState;
    ASSERT_NE(idle.levelPath, nullptr) << "the arena's path is found";
    const int count = idle.levelPath->LevelPointsCount();

    // Every point is reached in turn; the first round of picks holds each point once, and
    // the list starts over after the last one.
    std::set<LevelPoint*> reached;
    // A copy of the visited list at the moment it is full. While it is empty the first round is
    // still running, so it also serves as the flag for the two checks that follow.
    std::vector<LevelPoint*> firstRound;
    bool startedOver = false;
    const bool done = RunUntil(
        [&] {
            // The target can be null while no point is chosen, hence the check before it is used.
            LevelPoint* target = idle.ToLevelPoint();
            if (target && glm::distance(EnemyAt(), target->GetNode().Position()) <= 1.0f) reached.insert(target);
            const auto& visited = idle.LevelPointsVisited();
            if (static_cast<int>(visited.size()) == count && firstRound.empty()) firstRound = visited;
            // The list only shrinks when a new round begins, so a size below `count` after it was
            // once full proves the restart. With 6 points, sizes of 6 and later 1 would set this
            // flag.
            if (!firstRound.empty() && static_cast<int>(visited.size()) < count) startedOver = true;
            // Both halves are needed: the visited list shows which points were picked, `reached`
            // shows that the opponent really walked to them. A path without points cannot pass by
            // accident, since `firstRound` would stay empty and the run would time out.
            return startedOver && static_cast<int>(reached.size()) == count;
        },
        90.0);
    ASSERT_TRUE(done) << "reached " << reached.size() << " points";
    // `firstRound` was copied when it had `count` entries, so a set of the same size means that no
    // point was picked twice.
    EXPECT_EQ(static_cast<int>(std::set<LevelPoint*>(firstRound.begin(), firstRound.end()).size()), count);
    EXPECT_EQ(State(), EnemyStateType::Idle);
}

// SetActive enters idle, whose entry already sees the player and switches to the chase from within
// that first change. When the outer change finishes it announces the current state again, so
// ChasePlayer appears twice and Idle not at all.
TEST_F(EnemyTest, SeeingThePlayerOnEntryChasesAtOnceAndClosesIn) {
    Build({-9, 0, 0}, {0, 0, 0});
    // Sight has to be known before activation, because the expectations below look at a switch
    // made inside SetActive, with no frame in between.
    Frame();  // the indicator's first check
    changes.clear();
    enemy->SetActive(true);
    // The nested switch from the idle entry: two announcements of the chase.
    EXPECT_EQ(changes, (std::vector<EnemyStateType>{EnemyStateType::ChasePlayer, EnemyStateType::ChasePlayer}));
    EXPECT_EQ(enemy->GetStateMachine()->OldState()->StateType(), EnemyStateType::Idle);
    EXPECT_FALSE(enemy->idleState.IsActive());
    EXPECT_EQ(enemy->idleState.ToLevelPoint(), nullptr) << "no patrol point chosen";
    EXPECT_EQ(enemy->CurrentCharacterRotateType(), RotateType::FaceEnemy);
    EXPECT_EQ(mover->MoveType(), MoveType::FollowTarget);
    EXPECT_TRUE(enemy->Animator()->GetBool("IsFacingEnemy"));

    const float start = DistanceToPlayer();
    // The chase starts 9 units away and has 5 seconds to come under 2, so an average of 1.4 units
    // a second is enough; the check is about closing in, not about exact speed.
    EXPECT_TRUE(RunUntil([&] { return DistanceToPlayer() < 2.0f; }, 5.0)) << DistanceToPlayer();
    EXPECT_LT(DistanceToPlayer(), start);
    Tick(0.5);
    // It stops at the knife's preferred distance and faces the player (the template's aim
    // offset is 0: any offset would take narrow cones such as the sniper's off the player).
    const float knifeDistance = enemy->CurrentWeapon()->DefaultAttackDistance();
    EXPECT_NEAR(DistanceToPlayer(), knifeDistance, 0.5f);
    const Engine::Vec3 toPlayer = Engine::Normalize(player->GetNode().Position() - EnemyAt());
    const Engine::Vec3 forward = enemy->GetNode().Forward();
    // Both vectors lose their height before the angle is taken, so a difference in level between
    // the two fighters does not count as a facing error.
    EXPECT_NEAR(Engine::Angle(Engine::Vec3(toPlayer.x, 0, toPlayer.z), Engine::Vec3(forward.x, 0, forward.z)), 0.0f, 3.0f);
    EXPECT_EQ(State(), EnemyStateType::ChasePlayer);
}

// Follows one search from start to end: sight is lost, the opponent walks to a remembered point,
// looks around there and returns to patrol. `changes` is cleared once, before sight is lost, so
// the final list must hold exactly LastSeen and then Idle.
TEST_F(EnemyTest, LosingThePlayerSearchesWhereItWasHeadingThenPatrols) {
    Build({-9, 0, 0}, {0, 0, 0});
    Frame();
    enemy->SetActive(true);
    Tick(0.5);
    ASSERT_EQ(State(), EnemyStateType::ChasePlayer);
    // The player runs south and drops out of sight (a dead player is not seen).
    player->velocity = {0, 0, -3};
    // The damage is far beyond the player's health, so one hit is sure to kill. The ASSERT that
    // follows matters because the rest of the test rests on the player being dead and therefore
    // unseen.
    player->Damage(DamageData(1000000, &enemy->GetNode(), player->MainPoint(), DamageRate::None, false));
    ASSERT_FALSE(player->IsAlive());
    changes.clear();
    ASSERT_TRUE(RunUntil([&] { return State() == EnemyStateType::LastSeen; }, 0.5));
    EXPECT_EQ(changes, std::vector<EnemyStateType>{EnemyStateType::LastSeen});
    EXPECT_EQ(enemy->CurrentCharacterRotateType(), RotateType::FaceVelocity) << "the chase's exit";
    const Engine::Vec3 point = enemy->lastSeenState.Point();
    // The player was built at the origin with velocity (0, 0, -3). The search point is expected
    // near (0, 0, -2), ahead of the player along that heading rather than at the spot where it was
    // seen.
    EXPECT_LT(Flat(point, {0, 0, -2}), 0.3f) << point.x << " " << point.z;

    ASSERT_TRUE(RunUntil([&] { return enemy->lastSeenState.StartLookingAround(); }, 6.0));
    // The 0.5 equals the mover's StopDistance checked in the template test; the 0.3 on top is
    // slack for the frame in which it comes to a halt.
    EXPECT_LE(Flat(EnemyAt(), point), 0.5f + 0.3f);
    EXPECT_EQ(enemy->CurrentCharacterRotateType(), RotateType::None);

    // It sweeps rotateSpeed degrees a second for rotateDuration seconds, then patrols.
    const Engine::Vec3 before = enemy->GetNode().Forward();
    // The sweep takes 2 seconds, so a limit of 3 leaves room without hiding a search that never
    // ends.
    ASSERT_TRUE(RunUntil([&] { return State() != EnemyStateType::LastSeen; }, 3.0));
    const float swept = Engine::Angle(before, enemy->GetNode().Forward());
    // 25 degrees a second for 2 seconds gives 50. An angle between two directions never exceeds
    // 180, so a sweep beyond that would need another way of measuring.
    EXPECT_NEAR(swept, 25.0f * 2.0f, 2.0f);
    EXPECT_EQ(State(), EnemyStateType::Idle);
    EXPECT_EQ(changes, (std::vector<EnemyStateType>{EnemyStateType::LastSeen, EnemyStateType::Idle}));
}

// The opponent empties its magazine at a player 5 units away, runs, reloads on the run and returns
// to normal. The event table further down covers the opposite case, where the player is far off
// and an empty magazine leaves the chase in place.
TEST_F(EnemyTest, EmptyMagazineWithThePlayerNearFleesAwayUntilReloaded) {
    Build({-9, 0, 0}, {-4, 0, 0}, WeaponType::AR);
    auto* rifle = enemy->CurrentWeapon();
    ASSERT_EQ(rifle->WeaponType(), WeaponType::AR);
    // Two rounds empty the magazine after a few moments, and a damage of 1 keeps the player alive
    // through them; a dead player would end the chase before the flight could begin.
    rifle->maxBullets = 2;
    rifle->damageAmount = 1;
    // Without the random turn the flight goes straight away from the player, which makes the flee
    // point predictable enough to compare.
    enemy->fleeState.randomAngle = 0.0f;
    Engine::LogCapture log;
    Frame();
    enemy->SetActive(true);
    ASSERT_EQ(State(), EnemyStateType::ChasePlayer);

    ASSERT_TRUE(RunUntil([&] { return State() == EnemyStateType::Flee; }, 5.0));
    EXPECT_TRUE(log.Contains("Has No Bullets"));
    EXPECT_FALSE(enemy->WeaponHandler()->HasBullets());
    EXPECT_FLOAT_EQ(enemy->CurrentSpeed(), 8.0f);
    EXPECT_FLOAT_EQ(agent->speed, 8.0f);
    EXPECT_EQ(enemy->CurrentCharacterRotateType(), RotateType::FaceEnemy);
    // The player stands due east: the flee point is the mesh point nearest (-12, 0, 0).
    const Engine::Vec3 point = enemy->fleeState.NewPoint();
    Engine::Vec3 expected;
    // The raw point may lie off the navigation mesh, so the test looks up the nearest mesh point
    // itself and compares against that.
    ASSERT_TRUE(navigation->SamplePosition({-12, 0, 0}, 10.0f, &expected));
    EXPECT_LT(Flat(point, expected), 0.6f) << point.x << " " << point.z;

    const float start = DistanceToPlayer();
    Tick(0.6);
    // At speed 8 it could cover at most 4.8 units in 0.6 seconds. Asking for more than 1 leaves
    // room for speeding up and for a flee point that is close by.
    EXPECT_GT(DistanceToPlayer(), start + 1.0f) << "it runs away";
    EXPECT_EQ(State(), EnemyStateType::Flee) << "sight changes do not end the flight";

    // A full magazine ends it: a chase again with the player in sight, else a patrol.
    ASSERT_TRUE(RunUntil([&] { return State() != EnemyStateType::Flee; }, 8.0));
    // Where the flight ends decides whether the player is in sight, so both outcomes are valid and
    // the indicator tells which one to expect.
    EXPECT_EQ(State(), enemy->FOVIndicator()->CanSeeTarget() ? EnemyStateType::ChasePlayer : EnemyStateType::Idle);
    EXPECT_FALSE(enemy->WeaponHandler()->HasLessBulletsThanMax());
    // The flee speed was written to both the character and the agent, so both have to be back at
    // the normal speed or the next state would run too fast.
    EXPECT_FLOAT_EQ(enemy->CurrentSpeed(), enemy->MoveSpeed());
    EXPECT_FLOAT_EQ(agent->speed, enemy->MoveSpeed());
}

TEST_F(EnemyTest, DeathStopsTheAgentUntilTheNextRound) {
    Build({-9, 0, 0}, {0, 0, 0});
    Frame();
    enemy->SetActive(true);
    Tick(0.4);
    ASSERT_EQ(State(), EnemyStateType::ChasePlayer);
    // The opponent must really be moving at this point, otherwise the checks that death stops it
    // would pass without proving anything.
    ASSERT_GT(glm::length(enemy->CurrentVelocity()), 0.5f);
    changes.clear();

    EXPECT_TRUE(enemy->Damage(Hit(1000)));
    EXPECT_FALSE(enemy->IsAlive());
    EXPECT_EQ(changes, std::vector<EnemyStateType>{EnemyStateType::Die});
    EXPECT_TRUE(agent->isStopped);
    EXPECT_EQ(mover->MoveType(), MoveType::MoveToPoint) << "OnObjectDie ends the follow";
    EXPECT_FALSE(mover->IsMoving());
    // The destination is now the opponent's own position, so the agent has no path left to walk
    // along if it were to start again.
    EXPECT_LT(Flat(agent->Destination(), EnemyAt()), 1e-4f);
    EXPECT_FALSE(enemy->Animator()->GetBool("IsAlive"));
    EXPECT_FALSE(enemy->indicator->ActiveSelf());

    // Half a second lets any remaining motion settle before the resting position is taken.
    Tick(0.5);
    const Engine::Vec3 at = EnemyAt();
    Tick(1.0);
    EXPECT_LT(Flat(EnemyAt(), at), 0.05f) << "dead, it stays put";
    EXPECT_EQ(State(), EnemyStateType::Die);
    // Events reach the death state, which ignores them all.
    enemy->FOVIndicator()->OnCanSeeTarget.Raise(true);
    enemy->Damage(Hit(1));
    EXPECT_EQ(State(), EnemyStateType::Die);

    // The next round: revived, then activated.
    enemy->Revive(true);
    EXPECT_TRUE(enemy->indicator->ActiveSelf());
    EXPECT_EQ(State(), EnemyStateType::Die) << "revival alone does not leave it";
    enemy->SetActive(true);
    // The player is alive and 9 units away, so activation may lead to idle or straight on to the
    // chase. The test only asks that the death state is left.
    EXPECT_NE(State(), EnemyStateType::Die);
    EXPECT_FALSE(agent->isStopped);
}

// Each row forces a start state, fires one event and reads the state at once, without a frame in
// between, so sight and movement cannot add changes of their own. The player stands far away,
// which is why a full magazine during flight leads to idle.
TEST_F(EnemyTest, EventsChangeStatesOnlyWhereTheRulesSay) {
    Build({-9, 0, -9}, {0, 0, 40});
    enemy->SetActive(true);
    struct Case {
        const char* what;
        EnemyStateType from;
        std::function<void()> event;
        EnemyStateType to;
    };
    // Calling `see` raises nothing yet: it returns a function with the flag stored in it, which
    // the loop runs later. `bullets` works the same way, while the other events take no argument
    // and are used directly.
    auto see = [this](bool v) { return [this, v] { enemy->FOVIndicator()->OnCanSeeTarget.Raise(v); }; };
    auto hit = [this] { enemy->Damage(Hit(1)); };
    auto kill = [this] { enemy->OnKillEnemy(); };
    auto bullets = [this](bool v) { return [this, v] { enemy->WeaponHandler()->OnHasBulletsChanged.Raise(v); }; };
    auto full = [this] { enemy->WeaponHandler()->OnHasFullBullets.Raise(); };
    auto fireArea = [this] { enemy->FOVIndicator()->OnIsInFireArea.Raise(true); };
    // All rows share one opponent, so damage adds up over the table. Four rows hit it, for 1 each,
    // which must not kill it; keep that in mind when adding rows with heavier hits.
    const std::vector<Case> cases{
        {"idle sees", EnemyStateType::Idle, see(true), EnemyStateType::ChasePlayer},
        {"idle hit", EnemyStateType::Idle, hit, EnemyStateType::ChasePlayer},
        {"idle ignores kills", EnemyStateType::Idle, kill, EnemyStateType::Idle},
        {"idle ignores bullets", EnemyStateType::Idle, bullets(false), EnemyStateType::Idle},
        {"idle ignores the fire area", EnemyStateType::Idle, fireArea, EnemyStateType::Idle},
        {"chase loses sight", EnemyStateType::ChasePlayer, see(false), EnemyStateType::LastSeen},
        {"chase kills", EnemyStateType::ChasePlayer, kill, EnemyStateType::Idle},
        {"chase ignores hits", EnemyStateType::ChasePlayer, hit, EnemyStateType::ChasePlayer},
        {"chase out of bullets, player far", EnemyStateType::ChasePlayer, bullets(false), EnemyStateType::ChasePlayer},
        {"chase bullets back", EnemyStateType::ChasePlayer, bullets(true), EnemyStateType::ChasePlayer},
        {"last seen sees", EnemyStateType::LastSeen, see(true), EnemyStateType::ChasePlayer},
        {"last seen hit", EnemyStateType::LastSeen, hit, EnemyStateType::ChasePlayer},
        {"last seen ignores kills", EnemyStateType::LastSeen, kill, EnemyStateType::LastSeen},
        {"flee ignores hits", EnemyStateType::Flee, hit, EnemyStateType::Flee},
        {"flee ignores sight", EnemyStateType::Flee, see(false), EnemyStateType::Flee},
        {"flee full, player far", EnemyStateType::Flee, full, EnemyStateType::Idle},
        {"die ignores sight", EnemyStateType::Die, see(true), EnemyStateType::Die},
    };
    for (const Case& c : cases) {
        enemy->ChangeState(c.from);
        // Entering a state can itself cause a switch, as idle does when it sees the player. The
        // start state is therefore confirmed before the event fires.
        ASSERT_EQ(State(), c.from) << c.what;
        c.event();
        EXPECT_EQ(State(), c.to) << c.what;
    }
}

TEST_F(EnemyTest, ActivatingTwiceReentersIdleAndAHitOnADeadPlayerStillReachesTheState) {
    Build({-9, 0, -9}, {0, 0, 40});
    enemy->SetActive(true);
    changes.clear();
    enemy->SetActive(true);
    EXPECT_EQ(changes, std::vector<EnemyStateType>{EnemyStateType::Idle});
    // Idle is its own predecessor here, which shows that the second activation really left and
    // entered the state again instead of being skipped.
    EXPECT_EQ(enemy->GetStateMachine()->OldState(), &enemy->idleState);

    // Switching off changes neither the state nor the agent.
    enemy->SetActive(false);
    EXPECT_EQ(State(), EnemyStateType::Idle);
    EXPECT_FALSE(agent->isStopped);
    enemy->SetActive(true);

    player->Damage(DamageData(1000000, &enemy->GetNode(), player->MainPoint(), DamageRate::None, false));
    ASSERT_FALSE(player->IsAlive());
    // The hit lands on the opponent while the player is already dead, and the state is read before
    // another frame can change it.
    enemy->Damage(Hit(10));
    EXPECT_EQ(State(), EnemyStateType::ChasePlayer) << "the idle state's OnDamage ran";
}

TEST_F(EnemyTest, FacingThePlayerFeedsWorldAxisMovementToTheAnimation) {
    // The player keeps due east; the opponent walks north while it faces the player.
    Build({3, 0, -8}, {11, 0, -8});
    enemy->SetActive(true);
    enemy->ChangeState(EnemyStateType::LastSeen);  // leaves the facing mode alone
    enemy->SetRotateType(RotateType::FaceEnemy);
    mover->MoveTo({3, 0, 8}, 0.0f, nullptr);
    for (int i = 0; i < 60; ++i) {
        // Moving the player along keeps it exactly due east. If it stayed behind, 8 units of
        // walking north would already turn the direction to it by 45 degrees.
        player->GetNode().SetPosition(EnemyAt() + Engine::Vec3(8, 0, 0));
        Frame();
    }
    EXPECT_NEAR(enemy->Animator()->GetFloat("X"), 0.0f, 0.1f);
    // Walking along world +z gives X 0 and Z 1. Measured relative to a body that faces east, the
    // same walk would be a step to the left, about X -1 and Z 0.
    EXPECT_NEAR(enemy->Animator()->GetFloat("Z"), 1.0f, 0.1f);
    const Engine::Vec3 forward = enemy->GetNode().Forward();
    EXPECT_GT(forward.x, 0.9f) << "it faces east, not north";
}

// With both fighters on one spot the direction between them has zero length, and normalising it
// would yield NaN. One NaN spreads from a position or rotation into later frames, so every frame
// is checked, and ASSERT stops at the first bad value, close to its source.
TEST_F(EnemyTest, PlayerStandingOnTheOpponentGivesNoNaN) {
    Build({-9, 0, 0}, {-9, 0, 0}, WeaponType::AR);
    Frame();
    enemy->SetActive(true);
    for (EnemyStateType type : {EnemyStateType::ChasePlayer, EnemyStateType::Flee, EnemyStateType::LastSeen,
                                EnemyStateType::Idle, EnemyStateType::ChasePlayer}) {
        enemy->ChangeState(type);
        for (int i = 0; i < 60; ++i) {
            // Placed again before each frame, because the opponent may have moved away in the
            // previous one.
            player->GetNode().SetPosition(EnemyAt());
            Frame();
            ASSERT_TRUE(Finite(EnemyAt())) << static_cast<int>(type);
            ASSERT_TRUE(Finite(enemy->GetNode().Rotation())) << static_cast<int>(type);
            ASSERT_TRUE(Finite(enemy->CurrentVelocity()));
            ASSERT_TRUE(Finite(enemy->fleeState.NewPoint()));
            ASSERT_TRUE(Finite(enemy->lastSeenState.Point()));
            ASSERT_TRUE(Finite(agent->Destination()));
            for (const char* f : {"X", "Z", "Speed"}) ASSERT_TRUE(std::isfinite(enemy->Animator()->GetFloat(f))) << f;
        }
    }
}

}  // namespace
}  // namespace EnemyTests

namespace EnemyTests {
namespace {

// A standing player is hit wherever it stands: deep in each corner of the arena, and with a
// crate between it and the spot where the opponent would stop for its weapon.
TEST_F(EnemyTest, ReachesAndHitsAPlayerInCornersAndBehindCover) {
    struct Case {
        const char* name;
        Engine::Vec3 enemyAt;
        Engine::Vec3 playerAt;
    };
    const std::vector<Case> cases = {
        {"north-east corner", {4, 0, 4}, {11.55f, 0, 11.55f}},
        {"north-west corner", {-4, 0, 4}, {-11.55f, 0, 11.55f}},
        {"south-east corner", {4, 0, -4}, {11.55f, 0, -11.55f}},
        {"south-west corner", {-4, 0, -4}, {-11.55f, 0, -11.55f}},
        {"behind a crate", {-5, 0, -4}, {-9, 0, -9}},
    };
    // Four weapons and five places make 20 runs. EXPECT is used inside, so one failure does not
    // hide the others, and the trace names the place and the weapon.
    for (WeaponType weapon : {WeaponType::Knife, WeaponType::HandGun, WeaponType::Shotgun, WeaponType::Sniper}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + " with " + std::string(Skirmora::Combat::WeaponTypeName(weapon)));
            // A fresh arena for every case.
            TearDown();
            // The framework has already called SetUp for this test and will call TearDown after
            // it. Tearing down first and then setting up keeps the two calls paired.
            SetUp();
            Build(c.enemyAt, c.playerAt, weapon);
            enemy->SetActive(true);
            // Taken before the first frame runs, so even the earliest hit counts as a loss of
            // health.
            const int before = player->CurrentHealth();
            EXPECT_TRUE(RunUntil([&] { return player->CurrentHealth() < before; }, 60.0))
                << "opponent at (" << EnemyAt().x << ", " << EnemyAt().z << ") in state "
                << static_cast<int>(State());
        }
    }
}

}  // namespace
}  // namespace EnemyTests

namespace EnemyTests {
namespace {

// A player that keeps shifting a little (a thumb on the stick, knock-back) behind a wall is
// still reached: the chase goes round the wall instead of waiting at it.
TEST_F(EnemyTest, ChasesRoundAWallAfterAPlayerThatKeepsMoving) {
    struct Case {
        const char* name;
        Engine::Vec3 enemyAt;
        Engine::Vec3 playerAt;
    };
    // The first two cases start only 3.5 units apart with a wall in the way, so an opponent that
    // waits at the wall would fail although it is near. The third starts about 12 units away.
    for (const Case& c : {Case{"round the inner wall", {-4, 0, 1.5f}, {-4, 0, 5}},
                          Case{"round the other inner wall", {3.5f, 0, -3}, {7, 0, -3}},
                          Case{"into a corner behind a crate", {3, 0, 3}, {11.5f, 0, 11.5f}}}) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        Build(c.enemyAt, c.playerAt, WeaponType::Knife);
        enemy->SetActive(true);
        int frame = 0;
        const bool reached = RunUntil(
            [&] {
                // The remainder alternates between 1 and 0, so the offset goes +0.05, -0.05 and so
                // on. It is added to the fixed start position, not to the current one, so the
                // player jitters without drifting away.
                const float wobble = 0.05f * static_cast<float>((++frame % 2) * 2 - 1);
                player->GetNode().SetPosition(c.playerAt + Engine::Vec3(wobble, 0, wobble));
                return DistanceToPlayer() < 2.0f;
            },
            20.0);
        EXPECT_TRUE(reached) << "opponent at (" << EnemyAt().x << ", " << EnemyAt().z << ") in state "
                             << static_cast<int>(State());
    }
}

}  // namespace
}  // namespace EnemyTests
