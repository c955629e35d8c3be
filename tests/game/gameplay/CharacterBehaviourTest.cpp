/*
 * Checks how a player built from its template reacts to hits, death, new rounds, wins and losses,
 * and also its facing, its way through walls and its choice of looks. Most tests start from
 * ArmedPlayer, send a hit made by HitFrom through Damage, and read the outcome off the animator,
 * the haptic counters, the floating numbers, the blood and the knock-back velocity. The enemy that
 * comes with PlayerWorld is the usual attacker, and it has to be alive for a hit to count. Many
 * checks read triggers and counters right after the call, with no frame between.
 */
#include <cmath>
#include <vector>

#include "engine/core/Animator.h"
#include "engine/core/ParticleSystem.h"
#include "engine/render/FloatingNumber.h"
#include "game/combat/FOVIndicator.h"
#include "game/combat/Weapon.h"
#include "game/combat/WeaponHandler.h"
#include "game/core/CharacterBody.h"
#include "game/ui/CharacterWorldUI.h"
#include "tests/game/gameplay/PlayerWorld.h"

namespace {

using Engine::Vec3;
using GameplayTests::PlayerWorld;
using Skirmora::GamePlay::PlayerController;
using Skirmora::Combat::WeaponType;
using Skirmora::Core::DamageData;
using Skirmora::Core::DamageRate;
using RotateType = Skirmora::GamePlay::Character::CharacterRotateType;

class CharacterBehaviourTest : public PlayerWorld {
protected:
    /// The template player at the origin, started, holding its rifle (knock-back 3).
    PlayerController& ArmedPlayer() {
        PlayerController& player = PlayerFromTemplate();
        Frame();
        player.WeaponHandler()->ChangeWeapon(player.Weapons().at(WeaponType::AR));
        blood = player.GetNode().Find("Blood")->Object().GetComponent<Engine::ParticleSystem>();
        // Reset last, so that nothing counted during the set-up is left and the tests can compare
        // with plain totals such as 1 light and 0 medium.
        Engine::Haptics::ResetCounts();
        return player;
    }

    // The attacker goes in by address, so its node has to outlive the use of the hit. The default
    // point is one unit above the origin, where ArmedPlayer's fighter stands.
    DamageData HitFrom(Engine::Node& attacker, int amount, Vec3 point = {0, 1, 0}) {
        return DamageData(amount, &attacker, point, DamageRate::None, false);
    }

    // Counts the numbers in the whole world, whoever was hit, so a test that hurts the enemy first
    // has to compare with an earlier count.
    size_t Numbers() const { return world->FindComponents<Engine::FloatingNumber>().size(); }

    // Null until ArmedPlayer has run; a test that calls PlayerFromTemplate directly has no emitter
    // here.
    Engine::ParticleSystem* blood = nullptr;
};

TEST_F(CharacterBehaviourTest, TheTemplateCarriesOneWeaponPerTypeAndEveryPart) {
    PlayerController& player = PlayerFromTemplate();
    Frame();
    // The weapons are keyed by type, so a full count leaves no type without a weapon.
    EXPECT_EQ(player.Weapons().size(), static_cast<size_t>(Skirmora::Combat::WeaponTypeCount));
    for (const auto& [type, weapon] : player.Weapons()) {
        SCOPED_TRACE(Skirmora::Combat::WeaponTypeName(type));
        // Melee weapons hold a controller of their own (another swing clip); in play it
        // must be the same machine: parameters, states, timings, events and transitions.
        const Engine::AnimatorController* mine = weapon->Animator();
        const Engine::AnimatorController* first = player.Animator()->Controller();
        ASSERT_NE(mine, nullptr);
        // The sizes are asserted, not just expected, because the loops index both lists with one
        // counter and would read past the end of a shorter one.
        ASSERT_EQ(mine->parameters.size(), first->parameters.size());
        for (size_t i = 0; i < mine->parameters.size(); ++i) {
            EXPECT_EQ(mine->parameters[i].name, first->parameters[i].name);
            EXPECT_EQ(mine->parameters[i].type, first->parameters[i].type);
        }
        EXPECT_EQ(mine->defaultState, first->defaultState);
        ASSERT_EQ(mine->states.size(), first->states.size());
        for (size_t i = 0; i < mine->states.size(); ++i) {
            const auto &a = mine->states[i], &b = first->states[i];
            EXPECT_EQ(a.name, b.name);
            EXPECT_EQ(a.duration, b.duration);
            EXPECT_EQ(a.loop, b.loop);
            ASSERT_EQ(a.events.size(), b.events.size());
            for (size_t e = 0; e < a.events.size(); ++e) {
                EXPECT_EQ(a.events[e].method, b.events[e].method);
                EXPECT_EQ(a.events[e].time, b.events[e].time);
            }
            ASSERT_EQ(a.transitions.size(), b.transitions.size());
            // Compared in order: the same targets listed in a different order fail.
            for (size_t t = 0; t < a.transitions.size(); ++t) EXPECT_EQ(a.transitions[t].to, b.transitions[t].to);
        }
        EXPECT_EQ(mine->anyState.size(), first->anyState.size());
        if (weapon->WeaponFireType() == Skirmora::Combat::WeaponFireType::Shooter) {
            EXPECT_NE(weapon->projectile, nullptr);
        }
    }
    EXPECT_NE(player.FOVIndicator(), nullptr);
    EXPECT_NE(player.WeaponHandler(), nullptr);
    EXPECT_NE(player.motor, nullptr);
    // The link has to run both ways: the player knows its motor, and the motor has to name this
    // very player as its controller.
    EXPECT_EQ(player.motor->CharacterController(), &player);
    EXPECT_NE(player.damageNumber, nullptr);
    EXPECT_NE(player.bloodEffect, nullptr);
    EXPECT_NE(player.characterUI, nullptr);
    EXPECT_EQ(player.Object().Layer(), Skirmora::Core::Layers::Character);
    EXPECT_TRUE(player.GetNode().Find("ProfileCamera")->Object().ActiveSelf());  // shown at start
    EXPECT_TRUE(player.Animator()->GetBool("IsAlive"));
}

TEST_F(CharacterBehaviourTest, ASurvivedHitReactsInFull) {
    PlayerController& player = ArmedPlayer();
    const DamageData hit = HitFrom(enemy->GetNode(), 30);
    // Damage tells whether the fighter is dead after the call, not whether the hit landed: 30 of
    // 100 health gives false, 150 gives true, and so does a further 10 on the fallen.
    EXPECT_FALSE(player.Damage(hit));
    EXPECT_EQ(player.CurrentHealth(), 70);
    EXPECT_TRUE(player.Animator()->GetTrigger("Damage"));
    EXPECT_EQ(Engine::Haptics::GetCounts().light, 1u);
    EXPECT_EQ(Engine::Haptics::GetCounts().medium, 0u);
    const auto numbers = world->FindComponents<Engine::FloatingNumber>();
    ASSERT_EQ(numbers.size(), 1u);
    // The number shows the damage dealt, 30, not the 70 health left.
    EXPECT_EQ(numbers[0]->value, 30);
    EXPECT_EQ(numbers[0]->GetNode().Position(), player.MainPoint());
    // Away from the attacker (at z = 30), scaled by the rifle's knock-back.
    EXPECT_LT(glm::distance(player.NockBackVelocity(), Vec3(0, 0, -3)), 1e-5f);
    // b is the unit vector from the hit point towards the attacker, here mostly along +z. The
    // blood starts half a unit to the other side of the point, near z = -0.5, and faces back along
    // b.
    const Vec3 b = Engine::Normalize(enemy->GetNode().Position() - hit.DamagePoint);
    ASSERT_NE(blood, nullptr);
    EXPECT_TRUE(blood->IsEmitting());
    EXPECT_LT(glm::distance(blood->GetNode().Position(), hit.DamagePoint - 0.5f * b), 1e-4f);
    EXPECT_LT(glm::distance(blood->GetNode().Forward(), b), 1e-4f);
    EXPECT_EQ(player.CurrentCharacterRotateType(), RotateType::FaceEnemy);
}

TEST_F(CharacterBehaviourTest, AKillingHitDropsTheFighterWithOneStrongBuzzAndHitsOnTheFallenStillShowAndPush) {
    PlayerController& player = ArmedPlayer();
    player.SetActive(true);
    Frame();
    // 150 is more than the full 100 health, so one blow kills. The death replaces the lighter
    // reaction: Die instead of the Damage trigger, one medium vibration instead of a light one.
    EXPECT_TRUE(player.Damage(HitFrom(enemy->GetNode(), 150)));
    EXPECT_FALSE(player.IsAlive());
    EXPECT_FALSE(player.Animator()->GetTrigger("Damage"));
    EXPECT_TRUE(player.Animator()->GetTrigger("Die"));
    EXPECT_FALSE(player.Animator()->GetBool("IsAlive"));
    EXPECT_EQ(Engine::Haptics::GetCounts().light, 0u);
    EXPECT_EQ(Engine::Haptics::GetCounts().medium, 1u);
    EXPECT_EQ(Numbers(), 1u);
    EXPECT_LT(glm::distance(player.NockBackVelocity(), Vec3(0, 0, -3)), 1e-5f);
    EXPECT_TRUE(blood->IsEmitting());
    EXPECT_EQ(player.MoveDirection(), Vec3(0.0f));
    // Walking and push are kept apart: the motor's base velocity is zero while the knock-back of
    // the same blow is still (0, 0, -3).
    EXPECT_EQ(player.motor->BaseVelocity, Vec3(0.0f));
    EXPECT_EQ(player.CurrentCharacterRotateType(), RotateType::FaceVelocity);  // dead: no turn to the opponent

    // Hit again while dead (the opponent lives): no vibration, but number and push.
    Engine::Haptics::ResetCounts();
    // Clears the first blow's push, so that the (0, 0, -3) below can only come from the second.
    // The amount of damage does not change its length: 150 and 10 both give 3.
    player.NockBack(Vec3(0.0f));
    EXPECT_TRUE(player.Damage(HitFrom(enemy->GetNode(), 10)));
    EXPECT_EQ(Engine::Haptics::GetCounts().light + Engine::Haptics::GetCounts().medium, 0u);
    EXPECT_EQ(Numbers(), 2u);
    EXPECT_LT(glm::distance(player.NockBackVelocity(), Vec3(0, 0, -3)), 1e-5f);
}

TEST_F(CharacterBehaviourTest, ADeathIsReportedOnceBetweenItsAnimationAndTheVibration) {
    PlayerController& player = ArmedPlayer();
    player.SetActive(true);
    Frame();
    // The state is copied inside the handler, since what matters is how things stood at the moment
    // of the report, not after Damage has returned.
    struct Seen {
        Skirmora::Combat::Fighter* fighter;
        bool alive, dieTrigger, isAliveBool;
        uint32_t vibrations;
    };
    std::vector<Seen> seen;
    // Declared after seen, so it is destroyed before the vector its handler writes to.
    Engine::Subscription follow = player.ONDied.Connect([&](Skirmora::Combat::Fighter& f) {
        seen.push_back({&f, player.IsAlive(), player.Animator()->GetTrigger("Die"), player.Animator()->GetBool("IsAlive"),
                        Engine::Haptics::GetCounts().medium});
    });
    EXPECT_TRUE(player.Damage(HitFrom(enemy->GetNode(), 150)));
    ASSERT_EQ(seen.size(), 1u);
    // The death shows (trigger and bool set), the vibration has not come yet.
    EXPECT_EQ(seen[0].fighter, &player);
    EXPECT_FALSE(seen[0].alive);
    EXPECT_TRUE(seen[0].dieTrigger);
    EXPECT_FALSE(seen[0].isAliveBool);
    EXPECT_EQ(seen[0].vibrations, 0u);
    // Together with the 0 seen by the handler this fixes the order: the report comes first, then
    // the one medium vibration, both within the same Damage call.
    EXPECT_EQ(Engine::Haptics::GetCounts().medium, 1u);
    // A hit on the dead is no second death.
    EXPECT_TRUE(player.Damage(HitFrom(enemy->GetNode(), 10)));
    EXPECT_EQ(seen.size(), 1u);
}

TEST_F(CharacterBehaviourTest, NoReactionWhileTheOpponentIsDead) {
    PlayerController& player = ArmedPlayer();
    // The enemy's own death may vibrate and show a number, so the counters are reset and the
    // numbers counted only after it.
    enemy->Damage(HitFrom(player.GetNode(), 1000));
    ASSERT_FALSE(enemy->IsAlive());
    Engine::Haptics::ResetCounts();
    const size_t numbersBefore = Numbers();
    // Stopped by hand, so that an emitter found running below could only have been started by the
    // refused hit.
    blood->Stop();
    // False here means that the hit was refused: the health stays at 100, where a survived hit
    // would have lowered it.
    EXPECT_FALSE(player.Damage(HitFrom(enemy->GetNode(), 30)));
    EXPECT_EQ(player.CurrentHealth(), 100);
    EXPECT_FALSE(player.Animator()->GetTrigger("Damage"));
    EXPECT_EQ(Engine::Haptics::GetCounts().light + Engine::Haptics::GetCounts().medium, 0u);
    EXPECT_EQ(Numbers(), numbersBefore);
    EXPECT_EQ(player.NockBackVelocity(), Vec3(0.0f));
    EXPECT_FALSE(blood->IsEmitting());
    // The refused hit still turns the player to its opponent.
    EXPECT_EQ(player.CurrentCharacterRotateType(), RotateType::FaceEnemy);
}

TEST_F(CharacterBehaviourTest, AnAttackerStraightAbovePushesNothing) {
    PlayerController& player = ArmedPlayer();
    Engine::SceneObject& above = Make("Above");
    // Straight over the player at the origin, the attacker has no horizontal offset. Normalizing
    // that zero vector would divide by zero and give NaN, so the push has to come out as zero
    // instead.
    above.GetNode().SetPosition({0, 5, 0});
    EXPECT_FALSE(player.Damage(HitFrom(above.GetNode(), 5)));
    const Vec3 push = player.NockBackVelocity();
    EXPECT_FALSE(std::isnan(push.x) || std::isnan(push.y) || std::isnan(push.z));
    EXPECT_EQ(push, Vec3(0.0f));
}

TEST_F(CharacterBehaviourTest, FacingFollowsSightAndSurvivedHitsWhenAsked) {
    PlayerController& player = ArmedPlayer();
    Skirmora::Core::FOVIndicator& fov = *player.FOVIndicator();
    // The sight event is raised directly, so the test depends on the player's answer to it and not
    // on where the enemy stands.
    fov.OnCanSeeTarget.Raise(true);
    EXPECT_EQ(player.CurrentCharacterRotateType(), RotateType::FaceEnemy);
    EXPECT_TRUE(player.Animator()->GetBool("IsFacingEnemy"));
    fov.OnCanSeeTarget.Raise(false);
    EXPECT_EQ(player.CurrentCharacterRotateType(), RotateType::FaceVelocity);
    // Set to None first, so that the FaceVelocity below has to be written by the second event and
    // cannot be left over from the first.
    player.SetRotateType(RotateType::None);
    fov.OnCanSeeTarget.Raise(false);
    EXPECT_EQ(player.CurrentCharacterRotateType(), RotateType::FaceVelocity);
    fov.OnIsInFireArea.Raise(true);
    EXPECT_TRUE(player.Animator()->GetBool("IsInAttackArea"));

    // With the flag off even a survived hit, 5 of 100 health, leaves the facing as it was; by
    // default it turns the player to the enemy.
    player.faceEnemyIfGotShoot = false;
    player.Damage(HitFrom(enemy->GetNode(), 5));
    EXPECT_EQ(player.CurrentCharacterRotateType(), RotateType::FaceVelocity);
}

TEST_F(CharacterBehaviourTest, RecoilPushesStraightBack) {
    PlayerController& player = ArmedPlayer();
    // Turned to +x, so that back means -x: a recoil of 2 gives (-2, 0, 0). A push along a fixed
    // world axis would not pass.
    player.GetNode().SetRotation(Engine::LookRotation({1, 0, 0}));
    player.WeaponHandler()->OnFire.Raise();
    EXPECT_LT(glm::distance(player.NockBackVelocity(), Vec3(-2, 0, 0)), 1e-5f);  // the rifle's recoil
}

TEST_F(CharacterBehaviourTest, ANewRoundRevivesTheFallenAtFullHealthFacingWhereItMoves) {
    PlayerController& player = ArmedPlayer();
    Engine::Animator& animator = *player.Animator();
    player.Damage(HitFrom(enemy->GetNode(), 150));
    ASSERT_FALSE(player.IsAlive());
    // Death leaves the player at FaceVelocity, so another value is set here to show that the new
    // round itself changes it back.
    player.SetRotateType(RotateType::FaceEnemy);

    player.StartNextRound();
    EXPECT_TRUE(player.IsAlive());
    EXPECT_EQ(player.CurrentHealth(), 100);
    EXPECT_TRUE(animator.GetTrigger("Revive"));
    EXPECT_EQ(player.CurrentCharacterRotateType(), RotateType::FaceVelocity);
    // Called into the fight it shows the revival again (a fighter who did not fall too).
    animator.ResetTrigger("Revive");
    player.SetActive(true);
    EXPECT_TRUE(animator.GetTrigger("Revive"));
}

TEST_F(CharacterBehaviourTest, ARoundsEndCutsARollShortAndTakesTheFighterOutOfTheFight) {
    PlayerController& player = ArmedPlayer();
    Engine::Animator& animator = *player.Animator();
    player.SetActive(true);
    player.Roll();
    // No frame passes after Roll, so RoundEnd has to end the roll and also withdraw its Dash
    // trigger, which could otherwise still start the clip.
    player.RoundEnd();
    EXPECT_FALSE(player.IsRolling());
    EXPECT_FALSE(animator.GetTrigger("Dash"));
    EXPECT_FALSE(player.IsActive());
}

TEST_F(CharacterBehaviourTest, ARoundsWinShowsTheRoundsClipAndALostMatchWithdrawsIt) {
    PlayerController& player = ArmedPlayer();
    Engine::Animator& animator = *player.Animator();
    player.SetRotateType(RotateType::FaceEnemy);
    player.WinRound();
    EXPECT_TRUE(animator.GetTrigger("Win"));
    // Both wins set the same Win trigger; MatchWon tells the clips apart, 0 for a round and 1 for
    // the match.
    EXPECT_EQ(animator.GetFloat("MatchWon"), 0.0f);  // a round's win shows the round's clip
    EXPECT_EQ(player.CurrentCharacterRotateType(), RotateType::FaceVelocity);
    player.LoseGame();
    EXPECT_FALSE(animator.GetTrigger("Win"));
}

TEST_F(CharacterBehaviourTest, AMatchsWinShowsItsOwnClipWithoutTheBarsAndItsEndTheWinCamera) {
    PlayerController& player = ArmedPlayer();
    Engine::Animator& animator = *player.Animator();
    player.SetActive(true);
    // Set by hand, so that finding it false below shows that WinGame cleared it.
    animator.SetBool("IsInAttackArea", true);
    player.WinGame();
    EXPECT_FALSE(player.IsActive());
    EXPECT_TRUE(animator.GetTrigger("Win"));
    EXPECT_EQ(animator.GetFloat("MatchWon"), 1.0f);  // and the match's its own
    EXPECT_FALSE(animator.GetBool("IsInAttackArea"));
    // Only the bars over the fighter are hidden; the fighter's own object has to stay active to
    // show the win.
    EXPECT_FALSE(player.characterUI->Object().ActiveSelf());
    EXPECT_TRUE(player.Object().ActiveSelf());

    Engine::SceneObject& winCamera = player.GetNode().Find("WinCamera")->Object();
    // WinGame leaves this camera off; it is EndGame that switches it on.
    EXPECT_FALSE(winCamera.ActiveSelf());
    player.EndGame();
    EXPECT_TRUE(winCamera.ActiveSelf());
}

TEST_F(CharacterBehaviourTest, ThePlayerFromItsTemplateCrossesTheArenaButNotAWall) {
    Floor();
    // Centred on x = 4 and 0.2 thick, so the face towards the player is at x = 3.9.
    Box("Wall", {4.0f, 1.0f, 0.0f}, {0.2f, 2.0f, 10.0f}, Skirmora::Core::Layers::Obstacle);
    enemy->GetNode().SetPosition({0.0f, 0.0f, 100.0f});
    PlayerController& player = PlayerFromTemplate();
    Frame();
    player.SetActive(true);
    Stick({1, 0});
    Tick(1.0);
    player.Roll();  // a fast roll into the wall does not get through either
    Tick(2.0);
    const Vec3 at = player.GetNode().Position();
    // The lower bound proves that the player really walked up to the wall. The upper one keeps its
    // centre 0.4 short of the face: 4 - 0.1 - 0.4 = 3.5, plus a small tolerance.
    EXPECT_GT(at.x, 3.0f);
    EXPECT_LT(at.x, 4.0f - 0.1f - 0.4f + 1e-3f);
    EXPECT_NEAR(at.y, 0.0f, 0.05f);
    EXPECT_NEAR(at.z, 0.0f, 0.05f);

    // Back across the open floor the other way.
    Stick({0, 0});
    Frame();
    Stick({-1, 0});
    Tick(1.0);
    // The walk back starts beyond x = 3, so passing -0.5 takes more than 3.5 units in this one
    // second: the wall must not hold the player.
    EXPECT_LT(player.GetNode().Position().x, -0.5f);
}

TEST_F(CharacterBehaviourTest, ARandomLookShowsTheBodyAndHeadOfOneIndex) {
    // A fixed seed makes the pick the same on each run; the checks accept either index.
    Engine::Random::Seed(7);
    Engine::SceneObject& object = Make("Looks");
    // Kept inactive while the parts are added, so that the choice is made with both lists filled.
    object.SetActive(false);
    auto& body = object.AddComponent<Skirmora::Core::CharacterBody>();
    body.chooseRandomly = true;
    for (int i = 0; i < 2; ++i) {
        // Each pass adds one body and one head, so equal positions in the two lists belong
        // together.
        for (auto* list : {&body.bodies, &body.heads}) {
            Engine::SceneObject& part = Make("Part", &object.GetNode());
            part.SetActive(false);
            list->push_back(&part.AddComponent<Skirmora::Core::BodyPart>());
        }
    }
    object.SetActive(true);
    Frame();
    ASSERT_NE(body.CurrentBody(), nullptr);
    size_t index = body.CurrentBody() == body.bodies[0] ? 0 : 1;
    EXPECT_EQ(body.CurrentHead(), body.heads[index]);
    EXPECT_TRUE(body.bodies[index]->Object().ActiveSelf());
    EXPECT_TRUE(body.heads[index]->Object().ActiveSelf());
    // With two entries, 1 - index is the other one: 0 gives 1 and 1 gives 0. The look not chosen
    // has to stay hidden.
    EXPECT_FALSE(body.bodies[1 - index]->Object().ActiveSelf());
    EXPECT_FALSE(body.heads[1 - index]->Object().ActiveSelf());

    // With no parts listed and no random choice asked for, both current parts stay null.
    Engine::SceneObject& fixed = Make("Fixed");
    auto& still = fixed.AddComponent<Skirmora::Core::CharacterBody>();
    Frame();
    EXPECT_EQ(still.CurrentBody(), nullptr);
    EXPECT_EQ(still.CurrentHead(), nullptr);
}

}  // namespace
