#pragma once
// Inside engine/physics only: the Bullet objects behind PhysicsWorld and Collider.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

/// The entries (static boxes or broadphase bounds) whose bounds meet [lo, hi] on `mask`, found
/// once for a whole move: a ray query of the same mask whose own search box lies inside [lo,
/// hi] tests only these, in order, which are all it could find. Stale once the entries change.
struct NearList {
    btVector3 lo{0, 0, 0}, hi{0, 0, 0};
    uint32_t mask = 0;
    uint64_t version = 0;
    bool valid = false;
    std::vector<int> items;
    /// Once FlatBoxes::Pack made it: the items' bounds and groups in lanes, padded to a whole
    /// number of lanes with entries on no layer.
    std::vector<float> loX, loY, loZ, hiX, hiY, hiZ;
    std::vector<uint32_t> group;
    /// Once PackCapsules made them: each item's upright capsule in lanes (its origin, half
    /// height and radius, `capsule` all ones), or none (`capsule` 0, the padding too).
    std::vector<float> atX, atY, atZ, halfHeight, radius;
    std::vector<uint32_t> capsule;
};

/// A basis that turns about y alone: its middle row and column are exactly the identity's, or
/// the identity's upside down.
inline bool TurnsAboutY(const btMatrix3x3& b) {
    return std::abs(b[1][1]) == 1.0f && b[1][0] == 0.0f && b[1][2] == 0.0f && b[0][1] == 0.0f && b[2][1] == 0.0f;
}

/// An object's capsule lanes: its origin, half height and radius, and all ones, when it is an
/// upright capsule turned about y alone (its basis's middle row and column exactly the
/// identity's, or the identity's upside down); else zeros.
struct CapsuleLanes {
    float x = 0.0f, y = 0.0f, z = 0.0f, halfHeight = 0.0f, radius = 0.0f;
    uint32_t capsule = 0u;
    explicit CapsuleLanes(const btCollisionObject* o) {
        const btCollisionShape* shape = o ? o->getCollisionShape() : nullptr;
        if (!shape || shape->getShapeType() != CAPSULE_SHAPE_PROXYTYPE) return;
        const auto& c = static_cast<const btCapsuleShape&>(*shape);
        const btTransform& at = o->getWorldTransform();
        const btMatrix3x3& b = at.getBasis();
        if (c.getUpAxis() != 1 || !TurnsAboutY(b)) return;
        x = at.getOrigin().x(), y = at.getOrigin().y(), z = at.getOrigin().z();
        halfHeight = c.getHalfHeight(), radius = c.getRadius();
        capsule = ~0u;
    }
};

/// Grows `near`'s capsule lanes to hold its items, padded.
inline void GrowCapsuleLanes(NearList& near) {
    const size_t padded = (near.items.size() + 3) / 4 * 4;
    if (near.capsule.size() >= padded) return;  // the lanes only grow
    for (std::vector<float>* a : {&near.atX, &near.atY, &near.atZ, &near.halfHeight, &near.radius})
        a->resize(padded, 0.0f);
    near.capsule.resize(padded, 0u);
}

struct Collider::Body {
    std::unique_ptr<btCollisionShape> shape;
    std::unique_ptr<btCollisionObject> object;  // a btGhostObject for triggers
    glm::mat4 placedAt{0.0f};                   // the object's transform when last placed
    uint64_t placedVersion = 0;                 // its node's transform version then
    bool placed = false;
    // What Place made of placedAt's turn and scale, with the centre and scale it used: a
    // placement that only moves the object (a character walking) reuses them.
    struct Turn {
        btMatrix3x3 basis;
        Vec3 offset{0.0f};  // the shape's origin from the object's
        Vec3 center{0.0f}, scale{0.0f};
        bool known = false;
    } turn;
    Vec3 builtScale{1.0f};
    int layer = 0;
    uint32_t mask = AllLayers;
    int flat = -1;  // its place in FlatStatics, or -1 when Bullet's broadphase holds it
    // A character's static boxes near its moves, found for a box a little wider than one
    // step's: kept while its steps' boxes stay inside and no static box changes.
    NearList motorStatics;
    // What the shape was made from, so that a collider enabled again reuses it unchanged.
    ColliderShape builtShape = ColliderShape::Box;
    Vec3 builtSize{0.0f};
    float builtRadius = 0.0f;
    float builtHeight = 0.0f;
    bool ghost = false;  // `object` is a btGhostObject

    /// Kept from a removal, it can serve a collider (`trigger` or not) enabled again.
    bool Reusable(bool trigger) const;
    /// Its shape is what the collider's fields make at this scale.
    bool SameShape(const Collider& c, Vec3 scale) const;
};

/// out[k] = a[k] / b[k] for k < 3 in one vector division (divps, NEON's fdiv): the same
/// correctly rounded quotients as three scalar ones, without their latency in a row.
inline void Divide3(const float a[3], const float b[3], float out[3]) {
    typedef float Lanes __attribute__((vector_size(16)));
    const Lanes n = {a[0], a[1], a[2], 1.0f};
    const Lanes d = {b[0], b[1], b[2], 1.0f};
    const Lanes q = n / d;
    out[0] = q[0], out[1] = q[1], out[2] = q[2];
}

/// Engine::Normalize(v) to the bit (the same length, the same quotients, in one vector
/// division), inline for the ray queries.
inline Vec3 UnitDirection(Vec3 v) {
    const float len = glm::length(v);
    if (!(len > 1e-6f)) return Vec3(0.0f);
    const float a[3] = {v.x, v.y, v.z}, b[3] = {len, len, len};
    float q[3];
    Divide3(a, b, q);
    return Vec3(q[0], q[1], q[2]);
}

/// A ray's inverse direction and signs as its broadphase callback keeps them: BT_LARGE_FLOAT
/// where a component is zero, else its reciprocal; each sign set where the inverse is negative.
/// In vector lanes, the scalar answers to the bit.
inline void RayInverse(Vec3 dir, btVector3& inverse, unsigned int signs[3]) {
    typedef float Lanes __attribute__((vector_size(16)));
    typedef int Mask __attribute__((vector_size(16)));
    const Lanes d = {dir.x, dir.y, dir.z, 1.0f};
    const Lanes one = {1.0f, 1.0f, 1.0f, 1.0f};
    const Lanes large = {BT_LARGE_FLOAT, BT_LARGE_FLOAT, BT_LARGE_FLOAT, BT_LARGE_FLOAT};
    const Mask zero = d == 0.0f;
    const Lanes q = zero ? large : one / (zero ? one : d);
    const Mask negative = q < 0.0f;
    for (int k = 0; k < 3; ++k) {
        inverse[k] = q[k];
        signs[k] = static_cast<unsigned int>(negative[k] & 1);
    }
}

/// In a loop of a few stores per array (a list's padding): keeps the compiler from making
/// each array's stores a call to memset, which costs more than the stores.
inline void KeepStores() { asm volatile("" ::: "memory"); }

/// Four lanes of floats and of compare results (SSE2 on x86-64, NEON on aarch64).
typedef float Float4 __attribute__((vector_size(16)));
typedef int Int4 __attribute__((vector_size(16)));
inline Float4 Load4(const float* p) {
    Float4 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
inline Int4 Load4(const uint32_t* p) {
    Int4 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
inline Float4 Splat4(float x) { return Float4{x, x, x, x}; }
/// The lanes set, as bits 0-3 (lane k's bit k).
inline unsigned Bits4(Int4 m) {
#if defined(__SSE2__)
    return static_cast<unsigned>(_mm_movemask_ps(_mm_castsi128_ps(reinterpret_cast<__m128i>(m))));
#else
    return static_cast<unsigned>((m[0] & 1) | (m[1] & 2) | (m[2] & 4) | (m[3] & 8));
#endif
}
/// Calls visit(j), in order, for each j < n whose lane is set in `lanes(k)` (the lanes of
/// entries k to k + 3). By 64 at a time: every group's lanes first, with no call between them
/// (their splats stay in registers), then the visits.
template <class Lanes, class Visit>
[[gnu::always_inline]] inline void VisitSetLanes(size_t n, const Lanes& lanes, const Visit& visit) {
    for (size_t first = 0; first < n; first += 64) {
        const size_t end = std::min(n, first + 64);
        uint64_t found = 0;
        for (size_t k = first; k < end; k += 4) found |= static_cast<uint64_t>(Bits4(lanes(k))) << (k - first);
        if (end - first < 64) found &= (uint64_t{1} << (end - first)) - 1u;
        for (; found != 0; found &= found - 1u) visit(first + static_cast<size_t>(__builtin_ctzll(found)));
    }
}
/// Whether any lane is set.
inline bool Any4(Int4 m) {
#if defined(__SSE2__)
    return _mm_movemask_ps(_mm_castsi128_ps(reinterpret_cast<__m128i>(m))) != 0;
#else
    uint64_t halves[2];
    std::memcpy(halves, &m, sizeof halves);
    return (halves[0] | halves[1]) != 0u;
#endif
}

/// A ray query's search (the broadphase's ray walk): the ray from `from` up to `lambdaMax`
/// with the inverse direction and signs of its ray callback, the extent of the shape it moves
/// about the ray's origin (zero for a plain ray), and the box about it all that a candidate's
/// bounds must meet first. Worked out once for the static boxes and the broadphase's bounds.
struct RaySearch {
    RaySearch(const btVector3& from, const btVector3& inverse, const unsigned int signs[3], float lambdaMax,
              const btVector3& extentMin, const btVector3& extentMax);
    /// A plain ray's search (zero extents) along the unit direction `dir`: the same candidates
    /// as the constructor's with RayInverse's inverse and signs, its box from the ray's end
    /// point, a product rather than a quotient (the slack covers either rounding). The inverse
    /// and signs are worked out only for a candidate whose bounds meet the box (few rays have one).
    static RaySearch Ray(const btVector3& from, const btVector3& dir, float lambdaMax) {
        RaySearch s;
        s.from = from, s.direction = dir, s.lambdaMax = lambdaMax;
        s.inverted = false;
        s.extentMin = s.extentMax = btVector3(0, 0, 0);
        // In lanes: the ends' smaller and larger, std::min's and std::max's choices, less and
        // plus the slack.
        const Float4 start = {from[0], from[1], from[2], 0.0f};
        const Float4 end = start + Float4{dir[0], dir[1], dir[2], 0.0f} * Splat4(lambdaMax);
        const Float4 slack = Splat4(1e-3f + 1e-5f * lambdaMax);
        const Float4 lo = (end < start ? end : start) - slack, hi = (start < end ? end : start) + slack;
        std::memcpy(s.lo, &lo, sizeof s.lo);
        std::memcpy(s.hi, &hi, sizeof s.hi);
        return s;
    }
    /// Whether `near` holds all a search of `mask` could find in entries of `version`.
    bool Within(const NearList& near, uint64_t version, uint32_t mask) const;
    /// Lane k set when entry k's bounds (four at each pointer) meet the search box and its
    /// group is on `mask`: RayMeets' first tests, its rejects joined, for four entries at once.
    [[gnu::always_inline]] Int4 Meets4(const float* loX, const float* loY, const float* loZ, const float* hiX, const float* hiY,
                const float* hiZ, const uint32_t* group, uint32_t mask) const {
        const Int4 zero = {0, 0, 0, 0};
        const auto m = static_cast<int>(mask);
        const Int4 reject = (Load4(loX) > Splat4(hi[0])) | (Load4(hiX) < Splat4(lo[0])) |
                            (Load4(loZ) > Splat4(hi[2])) | (Load4(hiZ) < Splat4(lo[2])) |
                            (Load4(loY) > Splat4(hi[1])) | (Load4(hiY) < Splat4(lo[1])) |
                            ((Load4(group) & Int4{m, m, m, m}) == zero);
        return ~reject;
    }
    /// The rest of RayMeets: btRayAabb2 on the bounds btDbvt::rayTestInternal makes of a leaf
    /// with these bounds, as the broadphase tests it.
    bool Crosses(float loX, float loY, float loZ, float hiX, float hiY, float hiZ) const {
        Invert();
        const btVector3 bounds[2] = {btVector3(loX, loY, loZ) - extentMax, btVector3(hiX, hiY, hiZ) - extentMin};
        btScalar tmin = 1.0f;
        return btRayAabb2(from, inverse, signs, bounds, tmin, 0.0f, lambdaMax);
    }

    /// Crosses for four entries' bounds at once (lane k set when entry k passes), the same
    /// arithmetic lane by lane: the same answers.
    [[gnu::always_inline]] Int4 Crosses4(Float4 loX, Float4 loY, Float4 loZ, Float4 hiX, Float4 hiY, Float4 hiZ) const {
        Invert();
        // btRayAabb2 on [lo - extentMax, hi - extentMin], its early returns as rejects.
        const Float4 minX = loX - Splat4(extentMax.x()), maxX = hiX - Splat4(extentMin.x());
        const Float4 minY = loY - Splat4(extentMax.y()), maxY = hiY - Splat4(extentMin.y());
        const Float4 minZ = loZ - Splat4(extentMax.z()), maxZ = hiZ - Splat4(extentMin.z());
        const Float4 fx = Splat4(from.x()), fy = Splat4(from.y()), fz = Splat4(from.z());
        const Float4 ix = Splat4(inverse.x()), iy = Splat4(inverse.y()), iz = Splat4(inverse.z());
        Float4 tmin = ((signs[0] ? maxX : minX) - fx) * ix;
        Float4 tmax = ((signs[0] ? minX : maxX) - fx) * ix;
        const Float4 tymin = ((signs[1] ? maxY : minY) - fy) * iy;
        const Float4 tymax = ((signs[1] ? minY : maxY) - fy) * iy;
        Int4 reject = (tmin > tymax) | (tymin > tmax);
        tmin = tymin > tmin ? tymin : tmin;
        tmax = tymax < tmax ? tymax : tmax;
        const Float4 tzmin = ((signs[2] ? maxZ : minZ) - fz) * iz;
        const Float4 tzmax = ((signs[2] ? minZ : maxZ) - fz) * iz;
        reject |= (tmin > tzmax) | (tzmin > tmax);
        tmin = tzmin > tmin ? tzmin : tmin;
        tmax = tzmax < tmax ? tzmax : tmax;
        return ~reject & (tmin < Splat4(lambdaMax)) & (tmax > Splat4(0.0f));
    }

    btVector3 from;
    mutable btVector3 inverse;  // with the signs, worked out on first use for Ray's searches
    btVector3 extentMin, extentMax;
    mutable unsigned int signs[3];
    float lambdaMax;
    float lo[4] = {0, 0, 0, 0}, hi[4] = {0, 0, 0, 0};  // the last of each unused

private:
    btVector3 direction{0, 0, 0};  // Ray's unit direction
    mutable bool inverted = true;  // `inverse` and `signs` are set
    void Invert() const {
        if (inverted) return;
        RayInverse(FromBt(direction), inverse, signs);
        inverted = true;
    }
    RaySearch() = default;
};

/// Boxes' bounds on layers as flat arrays, one per coordinate, padded to whole vector lanes
/// (padding on no layer, empty): the queries the static boxes and the broadphase's bounds share.
class FlatBoxes {
public:
    /// The boxes on `mask` whose bounds, grown by a moving shape's extent [extentMin,
    /// extentMax] about the ray's origin, the ray from `from` meets before `lambdaMax`, in
    /// order, into `out`: the broadphase's test of a leaf, with the inverse direction and signs
    /// of its ray callback (zero extents for a plain ray).
    void RayCandidates(const btVector3& from, const btVector3& inverse, const unsigned int signs[3], float lambdaMax,
                       const btVector3& extentMin, const btVector3& extentMax, uint32_t mask,
                       std::vector<int>& out, const NearList* near = nullptr) const;
    void RayCandidates(const RaySearch& search, uint32_t mask, std::vector<int>& out,
                       const NearList* near = nullptr) const;
    /// The boxes near [lo, hi] on `mask` into `near`, for RayCandidates.
    void Near(const btVector3& lo, const btVector3& hi, uint32_t mask, NearList& near) const;
    /// Overlapping's test of one box, without the layer.
    bool Meets(int box, const btVector3& lo, const btVector3& hi) const;
    /// The boxes on `mask` whose bounds meet [lo, hi] (the broadphase's overlap test), in
    /// order, into `out`.
    void Overlapping(const btVector3& lo, const btVector3& hi, uint32_t mask, std::vector<int>& out) const;
    /// Changes with every box added, moved or removed.
    uint64_t Version() const { return _version; }

    /// `visit(box)` for each box RayCandidates lists, in order: of all boxes, or of the `n`
    /// boxes at `items` (in order, holding every box that could pass).
    template <class Visit>
    void VisitRayCandidates(const RaySearch& search, uint32_t mask, Visit&& visit) const {
        // Four entries' bounds at once (the padding is on no layer): most rays pass none.
        const size_t lanes = (_count + 3) / 4 * 4;  // within the padding
        for (size_t i = 0; i < lanes; i += 4) {
            const Int4 meets = search.Meets4(&_loX[i], &_loY[i], &_loZ[i], &_hiX[i], &_hiY[i], &_hiZ[i], &_group[i], mask);
            if (!Any4(meets)) continue;
            for (size_t k = i; k < i + 4; ++k)
                if (meets[k - i] && search.Crosses(_loX[k], _loY[k], _loZ[k], _hiX[k], _hiY[k], _hiZ[k]))
                    visit(static_cast<int>(k));
        }
    }
    template <class Visit>
    void VisitRayCandidates(const RaySearch& search, uint32_t mask, const int* items, size_t n, Visit&& visit) const {
        for (size_t k = 0; k < n; ++k)
            if (RayMeets(static_cast<size_t>(items[k]), search, mask)) visit(items[k]);
    }

    /// Copies the bounds and groups of `near`'s items into its lanes, for VisitPacked.
    void Pack(NearList& near) const {
        const size_t n = near.items.size(), padded = (n + 3) / 4 * 4;
        if (near.group.size() < padded) {  // the lanes only grow
            for (std::vector<float>* a : {&near.loX, &near.loY, &near.loZ, &near.hiX, &near.hiY, &near.hiZ})
                a->resize(padded, 0.0f);
            near.group.resize(padded, 0u);
        }
        for (size_t j = 0; j < n; ++j) {
            const auto i = static_cast<size_t>(near.items[j]);
            near.loX[j] = _loX[i], near.loY[j] = _loY[i], near.loZ[j] = _loZ[i];
            near.hiX[j] = _hiX[i], near.hiY[j] = _hiY[i], near.hiZ[j] = _hiZ[i];
            near.group[j] = _group[i];
        }
        for (size_t j = n; j < padded; ++j) {
            near.loX[j] = near.loY[j] = near.loZ[j] = near.hiX[j] = near.hiY[j] = near.hiZ[j] = 0.0f;
            near.group[j] = 0u;
            KeepStores();
        }
    }
    /// The list's VisitRayCandidates for a packed `near` (its bounds as when packed: a search
    /// Within it), four entries at a time: the same boxes in the same order.
    template <class Visit>
    static void VisitPacked(const RaySearch& search, uint32_t mask, const NearList& near, Visit&& visit) {
        const size_t n = near.items.size();
        for (size_t k = 0; k < n; k += 4) {
            Int4 pass = search.Meets4(&near.loX[k], &near.loY[k], &near.loZ[k], &near.hiX[k], &near.hiY[k],
                                      &near.hiZ[k], &near.group[k], mask);
            if (!Any4(pass)) continue;
            pass &= search.Crosses4(Load4(&near.loX[k]), Load4(&near.loY[k]), Load4(&near.loZ[k]),
                                    Load4(&near.hiX[k]), Load4(&near.hiY[k]), Load4(&near.hiZ[k]));
            for (size_t j = k; j < std::min(n, k + 4); ++j)
                if (pass[j - k]) visit(near.items[j]);
        }
    }

protected:
    /// The search's test of box i: its bounds meet the search box, it is on `mask`, and
    /// btRayAabb2 on the bounds btDbvt::rayTestInternal makes of a leaf passes, as the
    /// broadphase tests it. Scalar, with the sides across the floor first, for a list of a few.
    [[gnu::always_inline]] bool RayMeets(size_t i, const RaySearch& search, uint32_t mask) const {
        const float* lo = search.lo;
        const float* hi = search.hi;
        if (_loX[i] > hi[0] || _hiX[i] < lo[0] || _loZ[i] > hi[2] || _hiZ[i] < lo[2]) return false;
        if (_loY[i] > hi[1] || _hiY[i] < lo[1] || (_group[i] & mask) == 0u) return false;
        return search.Crosses(_loX[i], _loY[i], _loZ[i], _hiX[i], _hiY[i], _hiZ[i]);
    }

    uint64_t _version = 0;
    size_t _count = 0, _padded = 0;  // boxes, and the arrays' length: a multiple of the lanes
    std::vector<uint32_t> _group;
    std::vector<float> _loX, _loY, _loZ, _hiX, _hiY, _hiZ;
    mutable std::vector<float> _scratch;  // a pass's result per box, _padded long
};

/// The static boxes (walls, floors, crates: an arena has a few dozen) as flat arrays, one
/// array per coordinate, that rays and the motor's sweeps and overlap tests go through in
/// one pass the compiler vectorises. They are not in Bullet's broadphase; their Bullet
/// objects stay for the narrowphase. Rays give what the broadphase walk gave, to the bit: the
/// same bounds test and the same arithmetic per box (for a box moved since it was added, the
/// broadphase's bounds were its own padded guess; here they are exact).
class FlatStatics : public FlatBoxes {
public:
    /// Whether a collider belongs here: a static, non-trigger box.
    static bool Takes(const Collider& c);
    /// Appends the collider (its body placed); `Update` after it moves or changes shape.
    void Add(Collider& c);
    void Update(const Collider& c);
    void Remove(Collider& c);
    size_t Size() const { return _colliders.size(); }
    Collider* At(size_t i) const { return _colliders[i]; }
    btCollisionObject* Object(int i) const;

    /// Of `candidates`, the box the unit ray from `origin` enters first, nearer than `best`, or
    /// -1; `best` becomes its distance. One pass over all boxes, with the ray query's own
    /// arithmetic per box (PhysicsWorld.cpp).
    int Raycast(const btVector3& origin, const btVector3& dir, const std::vector<int>& candidates, float& best) const;

    /// A grid cell's boxes: its slots from `first` on, a multiple of four (the last padded with
    /// boxes on no layer), holding `boxes` boxes in order.
    struct CellSlots {
        size_t first = 0, slots = 0, boxes = 0;
    };
    /// The boxes a short ray may meet, through a grid of cells over the floor plane (x, z):
    /// when the search box lies in one cell's bounds, that cell's boxes, which hold every box
    /// whose bounds meet the search box, and true; else false.
    bool Cell(const RaySearch& search, CellSlots& cell) const {
        PrepareGrid();
        // The cell of the search box's low corner, if its grown bounds hold the whole box.
        const float fx = (search.lo[0] - _gridX) * _inverseCellX;
        const float fz = (search.lo[2] - _gridZ) * _inverseCellZ;
        if (!(fx >= 0.0f && fz >= 0.0f && fx < static_cast<float>(_cellsX) && fz < static_cast<float>(_cellsZ)))
            return false;
        const auto x = static_cast<size_t>(fx), z = static_cast<size_t>(fz);
        if (!(search.lo[0] >= _edgeX[2 * x] && search.hi[0] <= _edgeX[2 * x + 1] && search.lo[2] >= _edgeZ[2 * z] &&
              search.hi[2] <= _edgeZ[2 * z + 1]))
            return false;
        const size_t c = z * static_cast<size_t>(_cellsX) + x;
        cell.first = _cellStart[c];
        cell.slots = _cellStart[c + 1] - _cellStart[c];
        cell.boxes = _cellBoxes[c];
        return true;
    }
    /// `visit(box)` for each of the cell's boxes RayCandidates lists, in order: four at once
    /// from the cell's own copy of their bounds.
    template <class Visit>
    void VisitRayCandidates(const RaySearch& search, uint32_t mask, const CellSlots& cell, Visit&& visit) const {
        for (size_t s = cell.first; s < cell.first + cell.slots; s += 4) {
            const Int4 meets = search.Meets4(&_slotLoX[s], &_slotLoY[s], &_slotLoZ[s], &_slotHiX[s], &_slotHiY[s],
                                             &_slotHiZ[s], &_slotGroup[s], mask);
            if (!Any4(meets)) continue;
            for (size_t k = s; k < s + 4; ++k)
                if (meets[k - s] &&
                    search.Crosses(_slotLoX[k], _slotLoY[k], _slotLoZ[k], _slotHiX[k], _slotHiY[k], _slotHiZ[k]))
                    visit(_slotBox[k]);
        }
    }
    using FlatBoxes::VisitRayCandidates;

    /// Makes the grid again if the boxes changed since (else the first ray after does).
    void PrepareGrid() const {
        if (_gridVersion != _version) BuildGrid();
    }

private:
    void BuildGrid() const;
    void Write(size_t i, const Collider& c);
    void Resize(size_t count);

    std::vector<Collider*> _colliders;
    // The shape's origin and basis (row-major) and half extents with margin, as Bullet
    // computes them; the layer bit and bounds are the base's.
    std::vector<float> _px, _py, _pz;
    std::vector<float> _m00, _m01, _m02, _m10, _m11, _m12, _m20, _m21, _m22;
    std::vector<float> _hx, _hy, _hz;
    // The grid, made again after the boxes changed: cells along x and z, the low corner,
    // reciprocal cell sizes, each cell's grown bounds (low, high) per axis, and the boxes each
    // cell's bounds meet, in order, as slots (cell c's from _cellStart[c] on, _cellBoxes[c] of
    // them boxes): each slot's box and a copy of its bounds and layer bit.
    mutable uint64_t _gridVersion = ~uint64_t{0};
    mutable int _cellsX = 0, _cellsZ = 0;
    mutable float _gridX = 0.0f, _gridZ = 0.0f, _inverseCellX = 1.0f, _inverseCellZ = 1.0f;
    mutable std::vector<float> _edgeX, _edgeZ;
    mutable std::vector<uint32_t> _cellStart, _cellBoxes, _cellFill;
    mutable std::vector<float> _slotLoX, _slotLoY, _slotLoZ, _slotHiX, _slotHiY, _slotHiZ;
    mutable std::vector<uint32_t> _slotGroup;
    mutable std::vector<int> _slotBox;
};

/// The bounds of the colliders in Bullet's broadphase (by their place in the world's array) as
/// flat arrays, for queries that test them all in one vector pass rather than walk Bullet's
/// tree: the broadphase's bounds of each (the tree's leaves are padded guesses around them),
/// kept by the physics world as colliders move, come and go.
class FlatBounds : public FlatBoxes {
public:
    void Resize(size_t count);
    void Set(size_t i, const btVector3& lo, const btVector3& hi, uint32_t group);
    /// Keeps entry i's capsule lanes (CapsuleLanes) of its object as placed now.
    void SetCapsule(size_t i, const btCollisionObject& object) {
        if (i >= _count) return;
        const CapsuleLanes c(&object);
        _atX[i] = c.x, _atY[i] = c.y, _atZ[i] = c.z, _halfHeight[i] = c.halfHeight, _radius[i] = c.radius;
        _capsule[i] = c.capsule;
    }
    /// PackCapsules from the lanes kept: the same lanes while the entries' objects are placed
    /// as when last kept.
    void PackCapsules(NearList& near) const {
        GrowCapsuleLanes(near);
        const size_t n = near.items.size(), padded = (n + 3) / 4 * 4;
        for (size_t j = 0; j < n; ++j) {
            const auto i = static_cast<size_t>(near.items[j]);
            near.atX[j] = _atX[i], near.atY[j] = _atY[i], near.atZ[j] = _atZ[i];
            near.halfHeight[j] = _halfHeight[i], near.radius[j] = _radius[i], near.capsule[j] = _capsule[i];
        }
        for (size_t j = n; j < padded; ++j) {
            near.atX[j] = near.atY[j] = near.atZ[j] = near.halfHeight[j] = near.radius[j] = 0.0f;
            near.capsule[j] = 0u;
            KeepStores();
        }
    }
    size_t Count() const { return _count; }

private:
    std::vector<float> _atX, _atY, _atZ, _halfHeight, _radius;
    std::vector<uint32_t> _capsule;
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
    /// ShapeTransform(collider, position, QuatIdentity), to the bit, from the collider's
    /// UprightOffset (which changes only with its centre and scale): what the motor's sweeps
    /// build several times a step.
    static Vec3 UprightOffset(const Collider& c) {
        const Vec3 scale = c._body ? c._body->builtScale : Vec3(1.0f);
        return QuatIdentity * (c.center * scale);
    }
    static btTransform UprightTransform(Vec3 offset, Vec3 position) {
        // The basis of ToBt(QuatIdentity): the identity, its zeros all +0.
        return btTransform(btMatrix3x3(1, 0, 0, 0, 1, 0, 0, 0, 1), ToBt(position + offset));
    }
    const btConvexShape* ConvexShape(const Collider& c) const {
        return static_cast<const btConvexShape*>(c._body->shape.get());
    }
    void Send(const ContactEvent& event);

    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher;
    btDbvtBroadphase broadphase;
    btGhostPairCallback ghostCallback;
    TriggerPairFilter filter;
    btCollisionWorld world;

    std::vector<Collider*> colliders;  // registration order
    FlatStatics statics;
    /// Static boxes go to `statics` (tests turn it off to compare with the broadphase).
    bool flatStatics = true;
    /// Adds or drops a collider's Bullet object where it belongs: the broadphase or `statics`.
    void Enter(Collider& collider);
    void Leave(Collider& collider);
    /// Queries meet the broadphase's colliders in one pass over their bounds (a world holds a
    /// few dozen) rather than by a walk of Bullet's tree, which stays for the trigger pairs.
    /// Tests turn it off to compare with the tree walk.
    bool flatQueries = true;
    /// The broadphase's ray walk (btDbvtBroadphase::rayTest): `cb.process` for each collider
    /// whose bounds, grown by the moving extent [extentMin, extentMax] about the ray's origin,
    /// the ray meets before `cb.m_lambda_max`, of those on `mask` (the callback would refuse
    /// the rest), in the world's order. The bounds are the broadphase's own, which its tree's
    /// leaves hold: what the tree leaves out, so does this; what it offers beyond could not
    /// be hit (the bounds of a moved collider are grown by more than a cast's tolerance).
    void RayTest(const btVector3& from, const btVector3& to, btBroadphaseRayCallback& cb,
                 const btVector3& extentMin, const btVector3& extentMax, uint32_t mask,
                 const NearList* near = nullptr);
    /// The same, with the search (made of the same ray, extents and callback) already worked out.
    void RayTest(const RaySearch& search, const btVector3& to, btBroadphaseRayCallback& cb, uint32_t mask,
                 const NearList* near = nullptr);
    /// `visit(object)` for each collider in the broadphase whose bounds meet [lo, hi].
    template <class Visit>
    void Overlapping(const btVector3& lo, const btVector3& hi, Visit&& visit) {
        if (!flatQueries) {
            struct Tree : btBroadphaseAabbCallback {
                explicit Tree(Visit& v) : visit(v) {}
                bool process(const btBroadphaseProxy* proxy) override {
                    visit(static_cast<btCollisionObject*>(proxy->m_clientObject));
                    return true;
                }
                Visit& visit;
            } tree(visit);
            broadphase.aabbTest(lo, hi, tree);
            return;
        }
        bounds.Overlapping(lo, hi, AllLayers, boundsCandidates);
        const btCollisionObjectArray& objects = world.getCollisionObjectArray();
        for (const int i : boundsCandidates) visit(objects[i]);
    }
    FlatBounds bounds;
    std::vector<int> boundsCandidates;
    /// The broadphase's bounds of the object into `bounds`; `UpdateAabb`
    /// moves the object in the broadphase too; `RefreshBounds` takes all again (after objects
    /// came or went, or Bullet updated them all).
    void WriteBounds(const btCollisionObject& object);
    void UpdateAabb(btCollisionObject& object) {
        world.updateSingleAabb(&object);
        WriteBounds(object);
    }
    void RefreshBounds();
    // Static boxes near a query: the motor's and the rays', kept so that queries allocate nothing.
    std::vector<int> flatCandidates;
    std::vector<int> rayCandidates;
    // The broadphase colliders near the move of the motor stepping now.
    NearList motorBounds;
    std::vector<Collider*> triggers;
    // Trigger pairs in contact, sorted by key (the order their events go out in), and the list
    // a step fills again, kept so that a step allocates nothing.
    using PairEntry = std::pair<PairKey, Pair>;
    std::vector<PairEntry> pairs;
    std::vector<PairEntry> currentPairs;
    // The steps' events; those before `nextEvent` are sent (or being sent). Emptied once all are.
    std::vector<ContactEvent> events;
    size_t nextEvent = 0;
    std::vector<Pair> endedScratch;  // Remove's, kept so that it allocates nothing
    void ReservePairs();
    std::vector<PairEntry>::iterator FindPair(std::vector<PairEntry>& list, const PairKey& key) {
        auto it = std::lower_bound(list.begin(), list.end(), key,
                                   [](const PairEntry& e, const PairKey& k) { return e.first < k; });
        return it != list.end() && it->first == key ? it : list.end();
    }
    uint64_t nextSerial = 1;
};

enum class CapsuleCast { Miss, Hit, Unsure };

/// The entry of the ray o + d s (s in [0, 1]) into the capsule of radius r about segment ab:
/// true and its `s`, else false (`s` 2).
bool RayCapsule(const btVector3& o, const btVector3& d, const btVector3& a, const btVector3& b, float r, float& s);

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

/// CastUprightCapsules after its first tests (UprightCapsulesMeet) gave Hit: the cast alone.
CapsuleCast CastMeetingUprightCapsules(const btCapsuleShape& moving, const btTransform& from, const btTransform& to,
                                       const btCapsuleShape& other, const btTransform& at, float& t,
                                       btVector3& normal, btVector3& point);

/// CastUprightCapsules' first tests, which need no cast: Unsure as it is, Miss when seen from
/// above the move passes wider than both radii (with room for rounding: most neighbours in a
/// crowd), Hit when the cast is to be worked out.
[[gnu::always_inline]] inline CapsuleCast UprightCapsulesMeet(const btCapsuleShape& moving, const btTransform& from, const btTransform& to,
                                       const btCapsuleShape& other, const btTransform& at) {
    constexpr float kCastTolerance = 0.001f;  // CapsuleCast.cpp's
    const auto upright = [](const btCapsuleShape& c, const btTransform& x) {
        return c.getUpAxis() == 1 && std::abs(x.getBasis()[1][1]) >= 1.0f - 1e-6f;
    };
    if (!upright(moving, from) || !upright(other, at)) return CapsuleCast::Unsure;
    const float reach = moving.getHalfHeight() + other.getHalfHeight();
    const float radius = moving.getRadius() + other.getRadius() + kCastTolerance;
    const btVector3 o = from.getOrigin() - at.getOrigin();
    const btVector3 d = to.getOrigin() - from.getOrigin();
    if ((o - btVector3(0, std::clamp(o.y(), -reach, reach), 0)).length2() <= radius * radius * 1.0001f)
        return CapsuleCast::Unsure;
    const float dd = d.x() * d.x() + d.z() * d.z();
    const float along = dd > 0.0f ? std::clamp(-(o.x() * d.x() + o.z() * d.z()) / dd, 0.0f, 1.0f) : 0.0f;
    const float px = o.x() + d.x() * along, pz = o.z() + d.z() * along;
    if (px * px + pz * pz > radius * radius * 1.001f + 1e-6f) return CapsuleCast::Miss;
    return CapsuleCast::Hit;
}

/// The upright capsules (turned about y alone) among `near`'s packed items (`objects` are the world's, by the
/// items' places) into its capsule lanes, for PassesBy4; the items' shapes and transforms as
/// when its bounds were packed.
inline void PackCapsules(NearList& near, const btCollisionObjectArray& objects) {
    GrowCapsuleLanes(near);
    const size_t n = near.items.size(), padded = (n + 3) / 4 * 4;
    for (size_t j = 0; j < padded; ++j) {
        const CapsuleLanes c(j < n ? objects[near.items[j]] : nullptr);
        near.atX[j] = c.x, near.atY[j] = c.y, near.atZ[j] = c.z;
        near.halfHeight[j] = c.halfHeight, near.radius[j] = c.radius, near.capsule[j] = c.capsule;
    }
}

/// Lane k set when the upright capsule of half height `halfHeight` and radius `radius` at
/// `origin` (unturned) is surely apart from the packed capsule k by more than MayPenetrate's
/// reach: its test without the other's turn about y (which changes the offset's length by a
/// few roundings, far less than the room to spare). MayPenetrate would answer false for each.
/// Clear for items that are no upright capsule.
[[gnu::always_inline]] inline Int4 SurelyApart4(const NearList& near, size_t k, const btVector3& origin,
                                                float halfHeight, float radius) {
    constexpr float kApart = 0.005f;  // MayPenetrate's
    constexpr float kSpare = 1e-4f;
    const Float4 reach = Splat4(radius) + Load4(&near.radius[k]) + Splat4(kApart + kSpare);
    const Float4 ox = Splat4(origin.x()) - Load4(&near.atX[k]);
    const Float4 oy = Splat4(origin.y()) - Load4(&near.atY[k]);
    const Float4 oz = Splat4(origin.z()) - Load4(&near.atZ[k]);
    const Float4 ay = (oy < Splat4(0.0f) ? -oy : oy) - Splat4(halfHeight) - Load4(&near.halfHeight[k]);
    const Float4 dy = ay < Splat4(0.0f) ? Splat4(0.0f) : ay;
    return (ox * ox + dy * dy + oz * oz > reach * reach) & Load4(&near.capsule[k]);
}

/// Lane k set when the upright capsule of half height `halfHeight` and radius `radius`, moving
/// from `from` by `d`, surely passes by the packed capsule k: UprightCapsulesMeet's arithmetic
/// lane by lane, set only where it answers Miss with room to spare (so a compiler's other
/// rounding in lanes never drops one it would cast). Clear for items that are no upright capsule.
[[gnu::always_inline]] inline Int4 PassesBy4(const NearList& near, size_t k, const btVector3& from, const btVector3& d, float halfHeight,
                      float radius) {
    constexpr float kCastTolerance = 0.001f;  // CapsuleCast.cpp's
    constexpr float kSpare = 1.0f + 1.0f / 4096.0f;
    const Float4 reach = Splat4(halfHeight) + Load4(&near.halfHeight[k]);
    const Float4 r = Splat4(radius) + Load4(&near.radius[k]) + Splat4(kCastTolerance);
    const Float4 ox = Splat4(from.x()) - Load4(&near.atX[k]);
    const Float4 oy = Splat4(from.y()) - Load4(&near.atY[k]);
    const Float4 oz = Splat4(from.z()) - Load4(&near.atZ[k]);
    // Starts in contact: Unsure, never passed by.
    Float4 cy = oy < -reach ? -reach : oy;
    cy = reach < cy ? reach : cy;
    const Float4 qy = oy - cy;
    const Float4 start = ox * ox + qy * qy + oz * oz;
    const Int4 touching = start <= r * r * Splat4(1.0001f) * Splat4(kSpare);
    // The nearest the centre comes, seen from above.
    const float dd = d.x() * d.x() + d.z() * d.z();
    Float4 along = Splat4(0.0f);
    if (dd > 0.0f) {
        along = -(ox * Splat4(d.x()) + oz * Splat4(d.z())) / Splat4(dd);
        along = along < Splat4(0.0f) ? Splat4(0.0f) : along;
        along = Splat4(1.0f) < along ? Splat4(1.0f) : along;
    }
    const Float4 px = ox + Splat4(d.x()) * along, pz = oz + Splat4(d.z()) * along;
    const Int4 apart = px * px + pz * pz > (r * r * Splat4(1.001f) + Splat4(1e-6f)) * Splat4(kSpare);
    return apart & ~touching & Load4(&near.capsule[k]);
}

/// Whether Bullet's contact test of an upright capsule at `at` and `other` could find them
/// interpenetrating. False only when, in closed form, an upright box's or capsule's surface is
/// clearly apart from the capsule's (by more than any error of GJK's distance): a contact test
/// that would find nothing is left out. True for every other shape.
bool MayPenetrate(const btCapsuleShape& capsule, const btTransform& at, const btCollisionObject& other);

enum class Touch { No, Yes, Unsure };

/// What Bullet's contact test of a trigger and a collider finds, in closed form where that is
/// sure: an upright capsule (turned about y alone) against a sphere, or against a box turned
/// about y alone, whose surfaces are clearly apart (No) or clearly overlap (Yes), by more than
/// any error of GJK's and EPA's; Unsure for every other shape and for surfaces about touching.
Touch TriggerTouch(const btCollisionObject& trigger, const btCollisionObject& other);

/// `capsule.getAabb(at, lo, hi)` for an `at` whose basis is the identity (an upright
/// transform, see ShapeAabb), from its origin.
inline void UprightCapsuleAabb(const btCapsuleShape& capsule, const btVector3& origin, btVector3& lo, btVector3& hi) {
    // Whole, not an element written after: a later load of the vector waits on no narrow store.
    const float r = capsule.getRadius(), reach = r + capsule.getHalfHeight();
    const int up = capsule.getUpAxis();
    const btVector3 extent(up == 0 ? reach : r, up == 1 ? reach : r, up == 2 ? reach : r);
    lo = origin - extent;
    hi = origin + extent;
}

/// `shape.getAabb(at, lo, hi)`, to the bit; for a capsule whose basis has only 0 and ±1 in
/// its rows' places (upright, unturned, as the motor casts it) without the virtual call and
/// the basis product, whose extra terms are all +0 there.
inline void ShapeAabb(const btCollisionShape& shape, const btTransform& at, btVector3& lo, btVector3& hi) {
    const btMatrix3x3& b = at.getBasis();
    if (shape.getShapeType() == CAPSULE_SHAPE_PROXYTYPE && std::abs(b[0][0]) == 1.0f && std::abs(b[1][1]) == 1.0f &&
        std::abs(b[2][2]) == 1.0f && b[0][1] == 0.0f && b[0][2] == 0.0f && b[1][0] == 0.0f && b[1][2] == 0.0f &&
        b[2][0] == 0.0f && b[2][1] == 0.0f) {
        UprightCapsuleAabb(static_cast<const btCapsuleShape&>(shape), at.getOrigin(), lo, hi);
        return;
    }
    shape.getAabb(at, lo, hi);
}

/// Grows the bounds [lo, hi] of a shape by its move `motion` without turning, as Bullet's
/// calculateTemporalAabb does with no spin.
inline void AddLinearMotion(const btVector3& motion, btVector3& lo, btVector3& hi) {
    // A positive component grows the high bound, any other the low one; the angular term,
    // zero, is added to the high bounds (turning a -0 into +0, as there). Each bound written
    // whole, so that a later load of it waits on no narrow store.
    const float mx = motion.x(), my = motion.y(), mz = motion.z();
    lo.setValue(mx > 0.0f ? lo.x() : lo.x() + mx, my > 0.0f ? lo.y() : lo.y() + my, mz > 0.0f ? lo.z() : lo.z() + mz);
    hi.setValue(hi.x() + (mx > 0.0f ? mx : 0.0f), hi.y() + (my > 0.0f ? my : 0.0f), hi.z() + (mz > 0.0f ? mz : 0.0f));
}

/// The bounds of `shape` at `start` moved by `motion` without turning: Bullet's
/// calculateTemporalAabb with no spin, to the bit, without its bounding-sphere work for a
/// zero angular term.
inline void LinearSweptAabb(const btCollisionShape& shape, const btTransform& start, const btVector3& motion,
                            btVector3& lo, btVector3& hi) {
    ShapeAabb(shape, start, lo, hi);
    AddLinearMotion(motion, lo, hi);
}

/// Builds the Bullet shape of a collider for an object of world scale `scale`.
std::unique_ptr<btCollisionShape> MakeShape(const Collider& collider, Vec3 scale);

}  // namespace Engine
