// The duel workload (two fighters in a walled 24 × 24 arena chasing, patrolling and shooting,
// plus EXTRA projectiles that bounce about forever) on this engine: its World, Bullet colliders,
// character motor, navigation path query and ray queries. Prints microseconds per frame,
// shots and hits for 0, 100 and 1,000 extra projectiles, and heap allocations per frame.
// With --pairs N, N chaser/patroller pairs fight at once (pair 1 is the workload's own; the
// others start along the rows z = -9 and z = 9, each chaser after its own patroller), and the
// figures are for 1 pair and N pairs without extra projectiles.
//
//   duel_bench [--repeat N] [--extra N] [--pairs N]
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "bench/support/AllocationCounter.h"
#include "engine/core/Log.h"
#include "engine/core/Node.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/navigation/NavigationSystem.h"
#include "engine/physics/CharacterMotor.h"
#include "engine/physics/Collider.h"
#include "engine/physics/ICharacterController.h"
#include "engine/physics/PhysicsWorld.h"

namespace {

using Engine::Vec3;

// 60 seconds of play at 60 frames per second. The first frame is not timed, so the averages are
// over 3,599.
constexpr int kFrames = 3600;
constexpr float kFrame = 1.0f / 60.0f;
constexpr int kFloorLayer = 0;
constexpr int kObstacleLayer = 8;
constexpr int kFighterLayer = 9;
// Only layer 8 blocks sight; the floor and the fighters' own capsules do not.
constexpr uint32_t kObstacleMask = 1u << kObstacleLayer;

constexpr float kSpeed = 5.0f;
constexpr float kRange = 10.0f;
// Degrees to either side of the facing, so the whole cone is 45 wide.
constexpr float kCone = 22.5f;
constexpr float kCheckEvery = 0.15f;
constexpr float kFireEvery = 0.3f;
constexpr float kRepathEvery = 0.25f;
// About 0.42 units per frame, which is the length of each projectile's ray.
constexpr float kShotSpeed = 25.0f;
constexpr float kShotLife = 5.0f;
const Vec3 kAim{0.0f, 1.0f, 0.0f};

// Distance on the ground plane; height is ignored.
float Flat(Vec3 a, Vec3 b) { return std::hypot(a.x - b.x, a.z - b.z); }

// Plain data with no scene object or collider behind it, so projectiles cannot hit one another.
struct Shot {
    Vec3 position{0.0f};
    Vec3 velocity{0.0f};
    float life = 0.0f;  // < 0: flies forever
    int owner = -1;     // the firing fighter's place in Duel::fighters; -1: an extra projectile
};

class Fighter;

// The frame logic after the physics step: paths, sights, shots.
struct Duel {
    Engine::PhysicsWorld* physics = nullptr;
    Engine::NavigationSystem* navigation = nullptr;
    // Shot::owner indexes this list, so its order must not change while shots are flying. The
    // world owns the fighters.
    std::vector<Fighter*> fighters;
    std::vector<Shot> shots;
    int fired = 0;
    int hits = 0;
};

// Walks towards the next corner of its path on the character motor, facing its motion.
class Fighter : public Engine::Component, public Engine::ICharacterController {
public:
    int index = 0;  // 0 chases, 1 patrols
    int place = 0;  // in Duel::fighters
    Fighter* other = nullptr;
    Duel* duel = nullptr;
    std::vector<Vec3> corners;
    // The corner being walked to; equal to corners.size() once the path is done.
    size_t corner = 0;
    // The timers start at zero, so the first update already plans a path and checks sight.
    float repath = 0.0f;
    float check = 0.0f;
    float cooldown = 0.0f;
    bool inSight = false;
    int waypoint = 0;
    // Set by the walking code, and read for the rotation, the patroller's sight cone and the point
    // a shot leaves from.
    Vec3 facing{0.0f, 0.0f, 1.0f};
    Engine::CharacterMotor* motor = nullptr;

    Vec3 Position() const { return GetNode().Position(); }

    void UpdateRotation(Engine::Quat& rotation, float) override {
        if (facing != Vec3(0.0f)) rotation = Engine::LookRotation(facing);
    }
    // The velocity is rebuilt from nothing on each call, with a constant downward part to hold the
    // fighter to the floor. A step is 5 / 60 = 0.083 units, well inside the 0.2 at which a corner
    // counts as reached, so the fighter does not step over one.
    void UpdateVelocity(Vec3& velocity, float) override {
        velocity = Vec3(0.0f, -1.0f, 0.0f);
        const Vec3 at = Position();
        while (corner < corners.size() && Flat(corners[corner], at) < 0.2f) ++corner;
        // With no corner left it stands still and keeps its last facing.
        if (corner >= corners.size()) return;
        const Vec3 to = corners[corner] - at;
        const Vec3 dir = Engine::Normalize(Vec3(to.x, 0.0f, to.z));
        if (dir == Vec3(0.0f)) return;
        facing = dir;
        velocity += dir * kSpeed;
    }

    // FindPath fills the same vector each time, so its storage is reused. The index must go back
    // to zero with it, or it would point into the old path.
    void Repath(Vec3 goal) {
        duel->navigation->FindPath(Position(), goal, corners);
        corner = 0;
    }

protected:
    // The chaser plans anew on a timer because its goal moves; the patroller plans only on
    // reaching a waypoint. Both then refresh their sight and fire. The opponent must be set before
    // the first frame, as it is dereferenced at once.
    void OnUpdate() override {
        static const Vec3 kPatrol[4] = {{-8, 0, -8}, {8, 0, -8}, {8, 0, 8}, {-8, 0, 8}};
        const float dt = Engine::Time::DeltaTime();
        const Fighter& other = *this->other;
        if (index == 0) {
            repath -= dt;
            if (repath <= 0.0f) {
                // Adding the period instead of assigning it carries the overshoot along: a timer
                // at -0.01 restarts at 0.24, so the average rate holds.
                repath += kRepathEvery;
                Repath(other.Position());
            }
        } else if (corners.empty() || Flat(Position(), kPatrol[waypoint]) < 1.0f) {
            // An empty path means that none has been planned yet or that the last plan gave
            // nothing, so the same waypoint is tried again. Otherwise the fighter has arrived and
            // moves on, from 3 back to 0.
            if (!corners.empty()) waypoint = (waypoint + 1) % 4;
            Repath(kPatrol[waypoint]);
        }

        check -= dt;
        if (check <= 0.0f) {
            check += kCheckEvery;
            // The answer is kept until the next check, so a fighter may still fire for up to 0.15
            // s after losing sight.
            inSight = CanSee(other);
        }
        cooldown -= dt;
        if (inSight && cooldown <= 0.0f) {
            // Assigned, not added, because the cooldown goes on falling while nobody is in sight.
            // After three seconds it stands near -3, and adding 0.3 per shot would fire on about
            // ten frames in a row.
            cooldown = kFireEvery;
            // Half a unit ahead is just outside the fighter's own capsule, whose radius is 0.4.
            // The projectile rays test all layers, the shooter's included.
            const Vec3 from = Position() + kAim + facing * 0.5f;
            // Aims at where the opponent is now, without leading it, so a moving target can be
            // missed.
            const Vec3 dir = Engine::Normalize(other.Position() + kAim - from);
            duel->shots.push_back(Shot{from, dir * kShotSpeed, kShotLife, place});
            ++duel->fired;
        }
    }

private:
    // The cheap tests come first and the ray query last. Only the patroller is bound to a cone;
    // the chaser sees all round.
    bool CanSee(const Fighter& other) const {
        const Vec3 eye = Position() + kAim;
        const Vec3 target = other.Position() + kAim;
        if (glm::distance(eye, target) >= kRange) return false;
        if (index != 0) {
            const Vec3 to = Engine::Normalize(Vec3(target.x - eye.x, 0.0f, target.z - eye.z));
            // A target straight above or below has no flat direction and passes the cone test.
            if (to != Vec3(0.0f) && Engine::Angle(facing, to) >= kCone) return false;
        }
        return !duel->physics->Linecast(eye, target, kObstacleMask);
    }
};

// Moves every projectile after the fighters' frame hooks: a ray over the stretch it flies.
class Projectiles : public Engine::Component {
public:
    Duel* duel = nullptr;

protected:
    // Survivors are packed to the front in place. kept never exceeds i, so a write cannot overrun
    // a shot still to be read, and order is preserved.
    void OnLateUpdate() override {
        const float dt = Engine::Time::DeltaTime();
        auto& shots = duel->shots;
        size_t kept = 0;
        for (size_t i = 0; i < shots.size(); ++i) {
            Shot s = shots[i];
            const Vec3 step = s.velocity * dt;
            Engine::RaycastHit hit;
            // Testing the whole stretch, not just its end point, keeps fast projectiles from
            // skipping over thin colliders.
            if (duel->physics->Raycast(s.position, step, glm::length(step), Engine::AllLayers, &hit)) {
                if (s.owner < 0) {
                    // An extra projectile turns straight back and does not move this frame, so it
                    // shuttles along one line and the load stays constant.
                    s.velocity = -s.velocity;
                } else {
                    // Only the shooter's own opponent scores. A wall, or a fighter of another
                    // pair, ends the shot without a hit.
                    if (hit.object == &duel->fighters[static_cast<size_t>(s.owner)]->other->Object()) ++duel->hits;
                    continue;
                }
            } else {
                s.position += step;
            }
            // Extra projectiles never reach the subtraction, so they do not age; a fired one lasts
            // at most 300 frames.
            if (s.owner >= 0 && (s.life -= dt) <= 0.0f) continue;
            shots[kept++] = s;
        }
        // Shrinking keeps the vector's capacity, so later shots can reuse the room.
        shots.resize(kept);
    }
};

Engine::SceneObject& Box(Engine::World& world, Engine::Node* parent, Vec3 centre, Vec3 size, int layer) {
    Engine::SceneObject& o = world.CreateObject("Box", parent);
    o.SetActive(false);
    o.SetLayer(layer);
    o.GetNode().SetPosition(centre);
    auto& c = o.AddComponent<Engine::Collider>();
    c.size = size;
    o.SetActive(true);
    return o;
}

// The caller must still set the opponent. The size matches the agent the navigation mesh is baked
// for, so planned paths leave room for the capsule.
Fighter& MakeFighter(Engine::World& world, Duel& duel, int index, Vec3 at, int waypoint) {
    Engine::SceneObject& o = world.CreateObject(index == 0 ? "Chaser" : "Patroller");
    o.SetActive(false);
    o.SetLayer(kFighterLayer);
    o.GetNode().SetPosition(at);
    auto& capsule = o.AddComponent<Engine::Collider>();
    capsule.shape = Engine::ColliderShape::Capsule;
    capsule.kind = Engine::ColliderType::Kinematic;
    capsule.radius = 0.4f;
    capsule.height = 1.8f;
    // Half the height, which puts the feet at the object's origin.
    capsule.center = Vec3(0.0f, 0.9f, 0.0f);
    auto& motor = o.AddComponent<Engine::CharacterMotor>();
    auto& fighter = o.AddComponent<Fighter>();
    fighter.index = index;
    fighter.waypoint = waypoint;
    // Taken before the push below, so it equals the index the fighter is about to get.
    fighter.place = static_cast<int>(duel.fighters.size());
    fighter.duel = &duel;
    fighter.motor = &motor;
    motor.SetCharacterController(&fighter);
    o.SetActive(true);
    duel.fighters.push_back(&fighter);
    return fighter;
}

struct Result {
    double microsPerFrame = 0.0;
    double allocationsPerFrame = 0.0;
    int shots = 0;
    int hits = 0;
};

// Builds the whole scene afresh, so no run inherits state from the one before. The inner block
// ends the world and its systems before the clock is reset again.
Result Run(int extra, int pairs) {
    Engine::Time::Reset();
    Engine::Time::SetFixedDeltaTime(kFrame);  // the motors move once per frame
    Result result;
    {
        Engine::PhysicsWorld physics;
        Engine::NavigationSystem navigation;
        // Declared after the two systems it points to, so it is destroyed before them.
        Engine::World world;
        world.AddSystem(&physics);
        world.AddSystem(&navigation);
        Duel duel;
        duel.physics = &physics;
        duel.navigation = &navigation;

        Engine::SceneObject& arena = world.CreateObject("Arena");
        Engine::Node* root = &arena.GetNode();
        // One unit thick and centred at -0.5, so its top is at y = 0.
        Box(world, root, {0, -0.5f, 0}, {24, 1, 24}, kFloorLayer);
        // The walls' inner faces are at 12, the floor's edge, and their length of 26 closes the
        // corners.
        for (const float s : {1.0f, -1.0f}) {
            Box(world, root, {0, 1, 12.5f * s}, {26, 2, 1}, kObstacleLayer);
            Box(world, root, {12.5f * s, 1, 0}, {1, 2, 26}, kObstacleLayer);
            Box(world, root, {7 * s, 0.5f, -3 * s}, {1.5f, 1, 1.5f}, kObstacleLayer);
        }
        Box(world, root, {0, 1, 0}, {6, 2, 1}, kObstacleLayer);
        Box(world, root, {-5, 1, 5}, {1, 2, 5}, kObstacleLayer);
        Box(world, root, {5, 1, -5}, {1, 2, 5}, kObstacleLayer);
        Box(world, root, {3, 0.5f, 7}, {1.5f, 1, 1.5f}, kObstacleLayer);
        Box(world, root, {-3, 0.5f, -7}, {1.5f, 1, 1.5f}, kObstacleLayer);

        Engine::NavMeshBakeSettings settings;
        settings.agentRadius = 0.4f;
        settings.agentHeight = 1.8f;
        settings.walkableLayers = 1u << kFloorLayer;
        settings.obstacleLayers = kObstacleMask;
        // The mesh is made from the arena's colliders, so this must follow the last box. Without a
        // mesh the figures would mean nothing, hence the exit.
        if (!navigation.AddGeometry(settings, Engine::NavMeshGeometry::FromColliders(arena, settings), "duel arena")) {
            std::fprintf(stderr, "duel_bench: the arena's navigation mesh did not bake\n");
            std::exit(1);
        }

        for (int p = 0; p < pairs; ++p) {
            // Pair 0 starts at x = -9 and pair 15, the last that main allows, at x = 9. The
            // spacing of 1.2 leaves 0.4 between neighbouring capsules.
            const float x = -9.0f + 1.2f * static_cast<float>(p);
            Fighter& chaser = MakeFighter(world, duel, 0, {x, 0, -9}, 0);
            Fighter& patroller = MakeFighter(world, duel, 1, {-x, 0, 9}, p % 4);
            chaser.other = &patroller;
            patroller.other = &chaser;
        }
        Engine::SceneObject& flying = world.CreateObject("Projectiles");
        flying.AddComponent<Projectiles>().duel = &duel;

        // The fixed seed gives each repeat the same extra projectiles.
        std::mt19937 random(42);
        std::uniform_real_distribution<float> place(-10.0f, 10.0f);
        std::uniform_real_distribution<float> turn(0.0f, 6.2831853f);
        // The spare 64 cover one pair: a shot every 0.3 s living up to 5 s makes about 17 per
        // fighter. Many pairs may still make the vector grow.
        duel.shots.reserve(static_cast<size_t>(extra) + 64);
        for (int i = 0; i < extra; ++i) {
            // Separate variables fix the order of the draws; as function arguments their order
            // would be unspecified.
            const float x = place(random), z = place(random), a = turn(random);
            duel.shots.push_back(Shot{{x, 1.0f, z}, Vec3(std::sin(a), 0.0f, std::cos(a)) * kShotSpeed, -1.0f, -1});
        }

        world.Frame(kFrame);  // starts the components
        const long long allocationsBefore = AllocationCount();
        const auto start = std::chrono::steady_clock::now();
        for (int f = 1; f < kFrames; ++f) world.Frame(kFrame);
        const auto end = std::chrono::steady_clock::now();
        result.allocationsPerFrame =
            static_cast<double>(AllocationCount() - allocationsBefore) / static_cast<double>(kFrames - 1);
        result.microsPerFrame =
            std::chrono::duration<double, std::micro>(end - start).count() / static_cast<double>(kFrames - 1);
        result.shots = duel.fired;
        result.hits = duel.hits;
        // Must come before the block ends: duel is declared after the world and so dies first,
        // while the components still point to it.
        world.Shutdown();
    }
    Engine::Time::Reset();
    return result;
}

}  // namespace

int main(int argc, char** argv) {
    int repeat = 7;
    int pairs = 0;
    std::vector<int> extras = {0, 100, 1000};
    // Options are read as flag and value; a flag without a value is ignored. atoi turns a
    // non-number into 0, which becomes 1 repeat, 0 extras or 1 pair.
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--repeat") == 0) repeat = std::max(1, std::atoi(argv[i + 1]));
        else if (std::strcmp(argv[i], "--extra") == 0) extras = {std::max(0, std::atoi(argv[i + 1]))};
        else if (std::strcmp(argv[i], "--pairs") == 0) pairs = std::clamp(std::atoi(argv[i + 1]), 1, 16);
    }
    Engine::Log::SetStderr(false);
    // Interleaving would mix the cases' caches; the median of repeats is steady enough.
    const auto median = [repeat](int extra, int pairCount) {
        std::vector<Result> runs;
        for (int r = 0; r < repeat; ++r) runs.push_back(Run(extra, pairCount));
        std::sort(runs.begin(), runs.end(),
                  [](const Result& a, const Result& b) { return a.microsPerFrame < b.microsPerFrame; });
        // The fourth fastest of seven, or the slower of the middle two for an even count. The
        // whole result is returned, so shots, hits and allocations come from the run whose time is
        // shown.
        return runs[runs.size() / 2];
    };
    if (pairs > 0) {
        std::printf("%8s %12s %8s %8s %14s\n", "pairs", "us/frame", "shots", "hits", "allocs/frame");
        double one = 0.0;
        // One pair goes first because the ratio below divides by its time.
        for (const int n : {1, pairs}) {
            const Result m = median(0, n);
            std::printf("%8d %12.3f %8d %8d %14.2f\n", n, m.microsPerFrame, m.shots, m.hits, m.allocationsPerFrame);
            if (n == 1) one = m.microsPerFrame;
            else std::printf("%8s %12.1fx the cost of 1 pair\n", "", m.microsPerFrame / one);
            if (pairs == 1) break;
        }
        return 0;
    }
    std::printf("%8s %12s %8s %8s %14s\n", "extra", "us/frame", "shots", "hits", "allocs/frame");
    double base = 0.0;
    for (const int extra : extras) {
        const Result m = median(extra, 1);
        std::printf("%8d %12.3f %8d %8d %14.2f\n", extra, m.microsPerFrame, m.shots, m.hits, m.allocationsPerFrame);
        // The cost per projectile needs the zero case as its baseline, so it is left out when
        // --extra gives some other count: with 20 us for none and 120 us for 1,000, it prints 0.1.
        if (extra == 0) base = m.microsPerFrame;
        else if (extras.front() == 0)
            std::printf("%8s %12.4f us per extra projectile\n", "", (m.microsPerFrame - base) / extra);
    }
    return 0;
}
