/*
 * Checks how hits, heals, revivals and regeneration change an object's health, and in which order
 * they are announced. MakeHealth builds an object whose listeners, overrides and die receivers all
 * append to one shared list of strings, so a test can compare the whole sequence and catch
 * missing, extra or misplaced events. Regeneration is driven either by the test class feeding an
 * amount each frame during Tick or by direct calls with chosen amounts. The last tests cover an
 * invalid maximum and amounts at the limits of int.
 */
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "engine/core/Time.h"
#include "game/core/Health.h"
#include "support/TestWorld.h"

namespace {

using Skirmora::Core::DamageData;
using Skirmora::Core::DamageRate;
using Skirmora::Core::HealData;
using Skirmora::Core::Health;

using Events = std::vector<std::string>;

// Opens the protected data, records which overrides ran, and can feed regeneration the
// way a character does every frame.
class TestHealth : public Health {
public:
    using Health::canRevive;
    using Health::initHealth;
    using Health::maxHealth;
    using Health::regeneratingHealthPerSec;

    // Null until MakeHealth has activated the object, so the overrides test it before writing.
    Events* events = nullptr;
    bool feedRegeneration = false;

    void Revive(bool full) override {
        // Recorded before the base call, so the entry comes ahead of whatever events the base
        // raises while reviving.
        if (events) events->push_back(full ? "Revive(full)" : "Revive");
        Health::Revive(full);
    }

protected:
    void Die() override {
        if (events) events->push_back("Die");
        Health::Die();
    }
    void OnUpdate() override {
        // The amount is scaled by game time, so a frozen clock feeds 0, and a dead object is not
        // fed at all.
        if (feedRegeneration && IsAlive()) RegenerateHealth(Engine::Time::DeltaTime() * regeneratingHealthPerSec);
    }
};

// Writes to the list without a null check, so events must be set before the object can die;
// MakeHealth does so as it adds each receiver.
class DieReceiver : public Engine::Component, public Skirmora::Core::IObjectDieReceiver {
public:
    Events* events = nullptr;
    void OnObjectDie(DamageData data) override {
        events->push_back("OnObjectDie " + std::to_string(data.DamageAmount));
    }
};

class HealthTest : public TestSupport::TestWorld {
protected:
    // An object with a Health and two die receivers around a component that is not one.
    TestHealth& MakeHealth(int maxHealth, int initHealth, bool canRevive = false) {
        Engine::SceneObject& object = Make("Target");
        // Kept inactive while it is set up: the limits must be known and the listeners subscribed
        // before activation initialises the health and announces it.
        object.SetActive(false);
        object.AddComponent<DieReceiver>().events = &events;
        TestHealth& health = object.AddComponent<TestHealth>();
        object.AddComponent<Engine::Component>();
        object.AddComponent<DieReceiver>().events = &events;
        health.maxHealth = maxHealth;
        health.initHealth = initHealth;
        health.canRevive = canRevive;
        health.ONHealthChanged.Subscribe([this](int value) { events.push_back("health " + std::to_string(value)); });
        health.ONIsAlive.Subscribe(
            [this](bool alive) { events.push_back(std::string("alive ") + (alive ? "true" : "false")); });
        object.SetActive(true);
        health.events = &events;
        return health;
    }

    // There is no attacker node, so the tests using this also show that a hit does not need one.
    static DamageData Hit(int amount) { return DamageData(amount, nullptr, {1, 2, 3}, DamageRate::None, false); }
    static HealData Heal(int amount) { return HealData(amount, nullptr, {0, 0, 0}); }

    Events events;
};

TEST_F(HealthTest, CreationClampsInitialHealthAndAnnouncesItWithoutAliveEvent) {
    struct Case {
        int maxHealth, initHealth, expected;
    };
    // An initial 150 is cut to 100 and -5 is raised to 0. Even at 0 the object counts as alive,
    // because death comes from a hit and not from the number alone.
    for (const Case& c : {Case{100, 100, 100}, Case{100, 150, 100}, Case{100, -5, 0}, Case{80, 30, 30}}) {
        events.clear();
        TestHealth& health = MakeHealth(c.maxHealth, c.initHealth);
        EXPECT_EQ(health.CurrentHealth(), c.expected);
        EXPECT_TRUE(health.IsAlive());
        EXPECT_EQ(events, (Events{"health " + std::to_string(c.expected)}));
    }
}

// Each case starts from a created object (its creation event cleared) and runs steps;
// the events of all steps are compared in order.
struct Scenario {
    const char* name;
    int maxHealth, initHealth;
    bool canRevive;
    std::function<void(TestHealth&)> steps;
    Events expected;
};

// A death is expected as the health value, then the Die override, then the alive event, then one
// OnObjectDie for each of the two receivers.
TEST_F(HealthTest, HitsHealsAndRevivalsAnnounceTheHealthFirstAndADeathOncePerLife) {
    const std::vector<Scenario> scenarios = {
        {"a hit that leaves the object alive", 100, 100, false, [](TestHealth& h) { EXPECT_FALSE(h.Damage(Hit(30))); },
         {"health 70"}},
        {"a killing hit", 100, 20, false, [](TestHealth& h) { EXPECT_TRUE(h.Damage(Hit(50))); },
         {"health 0", "Die", "alive false", "OnObjectDie 50", "OnObjectDie 50"}},
        {"a second hit on a dead object", 100, 20, false,
         [](TestHealth& h) {
             h.Damage(Hit(50));
             // A hit on a dead object still returns true, but it raises no events and leaves the
             // data of the killing hit in place.
             EXPECT_TRUE(h.Damage(Hit(7)));
             EXPECT_EQ(h.LastDamageData().DamageAmount, 50);
         },
         {"health 0", "Die", "alive false", "OnObjectDie 50", "OnObjectDie 50"}},
        {"a hit of 0", 100, 60, false, [](TestHealth& h) { EXPECT_FALSE(h.Damage(Hit(0))); }, {"health 60"}},
        {"a negative hit stops at the maximum", 100, 90, false, [](TestHealth& h) { EXPECT_FALSE(h.Damage(Hit(-30))); },
         {"health 100"}},
        {"revival without full health, then a hit of 0 kills again", 100, 10, false,
         [](TestHealth& h) {
             h.Damage(Hit(10));
             // Revival without full health leaves 0 points on a live object. Death is decided by
             // the health after a hit, so even a hit of 0 kills it again and announces a second
             // death.
             h.Revive(false);
             EXPECT_TRUE(h.IsAlive());
             EXPECT_EQ(h.CurrentHealth(), 0);
             EXPECT_TRUE(h.Damage(Hit(0)));
         },
         {"health 0", "Die", "alive false", "OnObjectDie 10", "OnObjectDie 10", "Revive", "alive true", "health 0",
          "Die", "alive false", "OnObjectDie 0", "OnObjectDie 0"}},
        {"full revival of a live object", 100, 40, false, [](TestHealth& h) { h.Revive(true); },
         {"Revive(full)", "alive true", "health 100"}},
        {"a heal on a dead object without canRevive is lost", 100, 5, false,
         [](TestHealth& h) {
             h.Damage(Hit(5));
             h.Heal(Heal(25));
             EXPECT_FALSE(h.IsAlive());
             // The refused heal is not recorded either, so the last heal still has its initial
             // amount of 0.
             EXPECT_EQ(h.LastHealData().HealAmount, 0);
         },
         {"health 0", "Die", "alive false", "OnObjectDie 5", "OnObjectDie 5"}},
        {"a heal on a dead object with canRevive revives through the override", 100, 5, true,
         [](TestHealth& h) {
             h.Damage(Hit(5));
             // The object is revived first, without full health, and then healed from 0, which
             // gives 25 and places the alive event before the health event.
             h.Heal(Heal(25));
             EXPECT_TRUE(h.IsAlive());
             EXPECT_EQ(h.LastHealData().HealAmount, 25);
         },
         {"health 0", "Die", "alive false", "OnObjectDie 5", "OnObjectDie 5", "Revive", "alive true", "health 25"}},
        {"a heal stops at the maximum", 100, 80, false, [](TestHealth& h) { h.Heal(Heal(50)); }, {"health 100"}},
        {"SetHealth at 0 neither kills nor revives", 100, 80, false,
         [](TestHealth& h) {
             // Setting the health directly only clamps and announces it: 0 leaves the object
             // alive, and 500 becomes the maximum of 100.
             h.SetHealth(0);
             EXPECT_TRUE(h.IsAlive());
             h.SetHealth(500);
         },
         {"health 0", "health 100"}},
    };
    for (const Scenario& s : scenarios) {
        SCOPED_TRACE(s.name);
        TestHealth& health = MakeHealth(s.maxHealth, s.initHealth, s.canRevive);
        events.clear();
        s.steps(health);
        // Whole lists are compared, so an unexpected extra event fails a scenario just as a
        // missing one does.
        EXPECT_EQ(events, s.expected);
    }
}

TEST_F(HealthTest, LastDamageDataKeepsTheWholeHit) {
    TestHealth& health = MakeHealth(100, 100);
    Engine::SceneObject& attacker = Make("Attacker");
    // The values differ from those Hit supplies, so a field that was dropped or left at a default
    // would show up.
    health.Damage(DamageData(30, &attacker.GetNode(), {4, 5, 6}, DamageRate::Bad, true));
    const DamageData& last = health.LastDamageData();
    EXPECT_EQ(last.DamageAmount, 30);
    EXPECT_EQ(last.DamagedFrom, &attacker.GetNode());
    EXPECT_EQ(last.DamagePoint, Engine::Vec3(4, 5, 6));
    EXPECT_EQ(last.DamageRate, DamageRate::Bad);
    EXPECT_TRUE(last.IsLast);
    EXPECT_FLOAT_EQ(health.GetHealthPercentage(), 0.7f);
}

TEST_F(HealthTest, ListenerChangingHealthDuringAHitDecidesDeath) {
    TestHealth& health = MakeHealth(100, 10);
    // The listener runs inside Damage, before death is decided. The hit takes 10 to 0, the
    // listener sets 1, and Damage must then judge by the current health. The test for 0 also stops
    // the nested event, which carries 1, from setting the health again.
    health.ONHealthChanged.Subscribe([&health](int value) {
        if (value == 0) health.SetHealth(1);
    });
    EXPECT_FALSE(health.Damage(Hit(10)));
    EXPECT_TRUE(health.IsAlive());
}

class RegenerationTest : public HealthTest {
protected:
    TestHealth& MakeRegenerating(int initHealth) {
        TestHealth& health = MakeHealth(100, initHealth);
        // Both switches are needed: this one lets the health accept regeneration, the next makes
        // the test class supply an amount every frame.
        health.regenerateHealthOverTime = true;
        health.feedRegeneration = true;
        return health;
    }
};

TEST_F(RegenerationTest, OnePointEveryTenSecondsAtTheDefaultRate) {
    TestHealth& health = MakeRegenerating(50);
    // At 0.1 points per second a whole point takes 10 s. The checks fall at 9.9, 10.1, 19.9 and
    // 20.2 s, just before and after each point, which leaves room for frame rounding.
    Tick(9.9);
    EXPECT_EQ(health.CurrentHealth(), 50);
    Tick(0.2);
    EXPECT_EQ(health.CurrentHealth(), 51);
    Tick(9.8);
    EXPECT_EQ(health.CurrentHealth(), 51);
    Tick(0.3);
    EXPECT_EQ(health.CurrentHealth(), 52);
}

TEST_F(RegenerationTest, AHitPausesForASecondAndKeepsTheGatheredFraction) {
    TestHealth& health = MakeRegenerating(50);
    Tick(9.0);
    // A hit of 0 takes no points, so the health stays at 50 and only the pause it starts affects
    // the result.
    health.Damage(Hit(0));
    // The pause ends at 10.0 s with 0.9 gathered; the missing 0.1 takes one more second.
    Tick(1.9);
    EXPECT_EQ(health.CurrentHealth(), 50);
    Tick(0.2);
    EXPECT_EQ(health.CurrentHealth(), 51);
}

TEST_F(RegenerationTest, ThePauseCountsDownWhileRegenerationIsOff) {
    TestHealth& health = MakeRegenerating(50);
    health.regenerateHealthOverTime = false;
    health.Damage(Hit(0));
    // Far longer than the one-second pause. If the pause were held back while regeneration is off,
    // the direct call below would still be blocked and add nothing.
    Tick(10.0);
    EXPECT_EQ(health.CurrentHealth(), 50);
    health.regenerateHealthOverTime = true;
    // Feeding by frame is turned off so that the point gained comes from the direct call alone.
    health.feedRegeneration = false;
    health.RegenerateHealth(1.0f);
    EXPECT_EQ(health.CurrentHealth(), 51);
}

TEST_F(RegenerationTest, AtMostOnePointPerCallAndNoGrowthAtFullHealth) {
    TestHealth& health = MakeRegenerating(50);
    health.feedRegeneration = false;
    // Unused amounts are kept between calls. 3.5 gives one point and leaves 2.5, two calls with 0
    // take that to 1.5 and 0.5, the next finds too little, and adding 0.5 completes another point.
    const std::vector<std::pair<float, int>> calls = {{3.5f, 51}, {0.0f, 52}, {0.0f, 53}, {0.0f, 53}, {0.5f, 54}};
    for (const auto& [amount, expected] : calls) {
        health.RegenerateHealth(amount);
        EXPECT_EQ(health.CurrentHealth(), expected) << "after adding " << amount;
    }
    health.SetHealth(100);
    // At full health the amount is discarded and not stored: had the 5 been kept, the call with 0
    // after dropping to 99 would give a point.
    health.RegenerateHealth(5.0f);
    health.SetHealth(99);
    health.RegenerateHealth(0.0f);
    EXPECT_EQ(health.CurrentHealth(), 99);
}

TEST_F(RegenerationTest, StopsWhileTheGameClockIsFrozen) {
    TestHealth& health = MakeRegenerating(50);
    Engine::Time::SetTimeScale(0.0f);
    // At the default rate 30 s would bring three points, so an unchanged 50 shows that
    // regeneration follows game time.
    Tick(30.0);
    EXPECT_EQ(health.CurrentHealth(), 50);
}

}  // namespace

namespace {

TEST_F(HealthTest, AMaximumBelowOneIsWarnedAboutAndTakenAsOne) {
    // Capturing starts before the object is made, because the warning is logged during its
    // creation.
    Engine::LogCapture log;
    TestHealth& health = MakeHealth(0, 10);
    EXPECT_TRUE(log.Contains("warning: Health of Target: maxHealth must be at least 1, found 0; using 1"));
    // The corrected maximum applies to the initial health too: 10 is cut to 1, and 1 of 1 gives
    // the full percentage.
    EXPECT_EQ(health.CurrentHealth(), 1);
    EXPECT_FLOAT_EQ(health.GetHealthPercentage(), 1.0f);
}

}  // namespace

namespace {

// Sums of hit points and amounts at the ends of the int range clamp instead of wrapping round.
TEST_F(HealthTest, ExtremeAmountsClampForEveryInt) {
    constexpr int kMax = std::numeric_limits<int>::max();
    constexpr int kMin = std::numeric_limits<int>::min();
    struct Case {
        const char* name;
        int maxHealth;
        int initHealth;
        std::function<void(TestHealth&)> step;
        int expectedHealth;
        bool alive;
    };
    // Subtracting the lowest int from 100, or adding the highest to 50, does not fit in an int,
    // and signed overflow is undefined in C++. The results must stop at the maximum instead. The
    // lowest heal takes 50 points down to 0 yet leaves the object alive, since a heal does not
    // kill.
    const std::vector<Case> cases = {
        {"the lowest hit at full health", 100, 100, [](TestHealth& h) { h.Damage(Hit(kMin)); }, 100, true},
        {"the lowest hit at a maximum of INT_MAX", kMax, kMax, [](TestHealth& h) { h.Damage(Hit(kMin)); }, kMax, true},
        {"the highest hit at 1 point", 100, 1, [](TestHealth& h) { h.Damage(Hit(kMax)); }, 0, false},
        {"the highest hit at INT_MAX points", kMax, kMax, [](TestHealth& h) { h.Damage(Hit(kMax)); }, 0, false},
        {"the highest heal at 50 points", 100, 50, [](TestHealth& h) { h.Heal(Heal(kMax)); }, 100, true},
        {"the highest heal at INT_MAX points", kMax, kMax, [](TestHealth& h) { h.Heal(Heal(kMax)); }, kMax, true},
        {"the lowest heal at 50 points", 100, 50, [](TestHealth& h) { h.Heal(Heal(kMin)); }, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestHealth& health = MakeHealth(c.maxHealth, c.initHealth);
        c.step(health);
        EXPECT_EQ(health.CurrentHealth(), c.expectedHealth);
        EXPECT_EQ(health.IsAlive(), c.alive);
    }
}

}  // namespace
