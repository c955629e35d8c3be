#pragma once
// Inside engine/physics only: the Bullet objects behind PhysicsWorld and Collider.
#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

#include <btBulletCollisionCommon.h>
#include <BulletCollision/CollisionDispatch/btGhostObject.h>

#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"

namespace Engine {

inline btVector3 ToBt(Vec3 v) { return btVector3(v.x, v.y, v.z); }
inline Vec3 FromBt(const btVector3& v) { return Vec3(v.x(), v.y(), v.z()); }
inline btQuaternion ToBt(Quat q) { return btQuaternion(q.x, q.y, q.z, q.w); }

inline Collider* ColliderOf(const btCollisionObject* object) {
    return object ? static_cast<Collider*>(object->getUserPointer()) : nullptr;
}

inline int LayerBit(int layer) { return static_cast<int>(1u << (static_cast<unsigned>(layer) & 31u)); }

struct Collider::Body {
    std::unique_ptr<btCollisionShape> shape;
    std::unique_ptr<btCollisionObject> object;  // a btGhostObject for triggers
    glm::mat4 placedAt{0.0f};                   // the object's transform when last placed
    uint64_t placedVersion = 0;                 // its node's transform version then
    bool placed = false;
    Vec3 builtScale{1.0f};
    int layer = 0;
    uint32_t mask = AllLayers;
};

// Only trigger-versus-kinematic pairs reach the broadphase pair cache: they are the only
// ones that make contact events (queries and sweeps do not use the cache).
struct TriggerPairFilter : btOverlapFilterCallback {
    bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override;
};

struct PhysicsWorld::Impl {
    Impl();
    ~Impl();

    struct Pair {
        Collider* trigger = nullptr;
        Collider* other = nullptr;
        bool announced = false;  // its enter was sent
    };
    using PairKey = std::pair<uint64_t, uint64_t>;  // (trigger serial, other serial)

    /// Builds the collider's Bullet object and puts it in the world (again, with `replace`:
    /// its pairs stay).
    void Insert(Collider& collider, bool replace);
    /// Places the collider's Bullet object at its object's transform; rebuilds the shape
    /// when the scale changed and re-inserts it when the layer changed.
    void Place(Collider& collider, bool force);
    /// The transform of the collider's shape for its object at `position`, `rotation`.
    btTransform ShapeTransform(const Collider& collider, Vec3 position, Quat rotation) const;
    const btConvexShape* ConvexShape(const Collider& c) const {
        return static_cast<const btConvexShape*>(c._body->shape.get());
    }
    void SendExit(const Pair& pair);
    void SendEnter(const Pair& pair);

    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher;
    btDbvtBroadphase broadphase;
    btGhostPairCallback ghostCallback;
    TriggerPairFilter filter;
    btCollisionWorld world;

    std::vector<Collider*> colliders;  // registration order
    std::vector<Collider*> triggers;
    // Trigger pairs sorted by key (the order their events go out in), and the lists a step
    // fills again, kept so that a step allocates nothing.
    using PairEntry = std::pair<PairKey, Pair>;
    std::vector<PairEntry> pairs;
    std::vector<PairEntry> currentPairs;
    std::vector<PairKey> enters;
    std::vector<Pair> pendingExits;
    std::vector<PairEntry>::iterator FindPair(std::vector<PairEntry>& list, const PairKey& key) {
        auto it = std::lower_bound(list.begin(), list.end(), key,
                                   [](const PairEntry& e, const PairKey& k) { return e.first < k; });
        return it != list.end() && it->first == key ? it : list.end();
    }
    uint64_t nextSerial = 1;
};

enum class CapsuleCast { Miss, Hit, Unsure };

/// An upright capsule (its core a vertical segment) moving from `from` to `to` against a box
/// at `at` turned about y only: the capsule's centre against the box's core grown by the
/// segment and rounded by both margins, in closed form. The shapes are Bullet's own (cores
/// plus margins) and the cast stops as Bullet's does, a thousandth short of touching, so the
/// answers are those of GJK without its iterations: the fraction `t` of the move, the world
/// normal and the point on the box. Unsure when the box is tilted or the capsule starts
/// touching it.
CapsuleCast CastUprightCapsule(const btCapsuleShape& capsule, const btTransform& from, const btTransform& to,
                               const btBoxShape& box, const btTransform& at, float& t, btVector3& normal,
                               btVector3& point);

/// Two upright capsules, one moving from `from` to `to`, the other still at `at`, in closed
/// form the same way: the moving centre against the other's core grown by both cores' half
/// heights and rounded by both radii. Unsure when either is not upright or they start touching.
CapsuleCast CastUprightCapsules(const btCapsuleShape& moving, const btTransform& from, const btTransform& to,
                                const btCapsuleShape& other, const btTransform& at, float& t, btVector3& normal,
                                btVector3& point);

/// Builds the Bullet shape of a collider for an object of world scale `scale`.
std::unique_ptr<btCollisionShape> MakeShape(const Collider& collider, Vec3 scale);

}  // namespace Engine
