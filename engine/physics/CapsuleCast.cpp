#include <algorithm>
#include <cmath>

#include "engine/physics/PhysicsInternal.h"

namespace Engine {

namespace {

// Bullet's casts stop, and count a hit, this far from touching: the cast keeps the same gap.
constexpr float kCastTolerance = 0.001f;

// The entry's candidates, each its own arithmetic: the side of the capsule about segment ab,
// and the sphere about end a (true and its `s`, else false). None depends on another, so
// inlined together their square roots and quotients overlap.
[[gnu::always_inline]] inline bool RaySide(const btVector3& o, const btVector3& d, const btVector3& a,
                                           const btVector3& b, float r, float& s) {
    const auto root = [](float disc) { return std::sqrt(disc < 0.0f ? 0.0f : disc); };
    const btVector3 axis = b - a;
    const float len2 = axis.length2();
    const btVector3 m = o - a;
    const float md = m.dot(axis), nd = d.dot(axis), dd = axis.dot(axis);
    const float nn = d.length2(), mn = m.dot(d);
    const float qa = dd * nn - nd * nd;
    const float qb = dd * mn - nd * md;
    const float qc = dd * (m.length2() - r * r) - md * md;
    const float disc = qb * qb - qa * qc;
    const float x = (-qb - root(disc)) / qa;
    const float along = md + x * nd;
    if (!(len2 > 1e-12f && qa > 1e-12f && disc >= 0.0f && x >= 0.0f && x <= 1.0f && along >= 0.0f && along <= dd))
        return false;
    s = x;
    return true;
}
[[gnu::always_inline]] inline bool RayEnd(const btVector3& o, const btVector3& d, const btVector3& a, float r,
                                          float& s) {
    const auto root = [](float disc) { return std::sqrt(disc < 0.0f ? 0.0f : disc); };
    const btVector3 wa = o - a;
    const float ea = d.length2(), fa = wa.dot(d), ga = wa.length2() - r * r;
    const float discA = fa * fa - ea * ga;
    const float xa = (-fa - root(discA)) / ea;
    if (!(!(ea <= 1e-12f || discA < 0.0f) && xa >= 0.0f && xa <= 1.0f)) return false;
    s = xa;
    return true;
}

// The side's entry, then a nearer end's (one not chosen may be NaN or infinite).
[[gnu::always_inline]] inline bool EnterCapsule(const btVector3& o, const btVector3& d, const btVector3& a,
                                                const btVector3& b, float r, float& s) {
    float side = 2.0f, endA = 2.0f, endB = 2.0f;
    const bool bySide = RaySide(o, d, a, b, r, side);
    const bool byA = RayEnd(o, d, a, r, endA);
    const bool byB = RayEnd(o, d, b, r, endB);
    bool found = false;
    s = 2.0f;
    if (bySide) {
        s = side;
        found = true;
    }
    if (byA && endA < s) {
        s = endA;
        found = true;
    }
    if (byB && endB < s) {
        s = endB;
        found = true;
    }
    return found;
}

}  // namespace

bool RayCapsule(const btVector3& o, const btVector3& d, const btVector3& a, const btVector3& b, float r, float& s) {
    return EnterCapsule(o, d, a, b, r, s);
}

namespace {

// Three floats, and the products btMatrix3x3 makes of them, written out (x, y, z in turn, a
// dot product summed from x on): what btVector3 computes, without its fourth lane and loops.
struct Floats3 {
    float x, y, z;
};
[[gnu::always_inline]] inline Floats3 Minus(const btVector3& a, const btVector3& b) {
    return {a.x() - b.x(), a.y() - b.y(), a.z() - b.z()};
}
[[gnu::always_inline]] inline float Dot(float a, float b, float c, const Floats3& v) {
    return a * v.x + b * v.y + c * v.z;
}
// basis.transpose() * v
[[gnu::always_inline]] inline Floats3 Untransform(const btMatrix3x3& m, const Floats3& v) {
    return {Dot(m[0].x(), m[1].x(), m[2].x(), v), Dot(m[0].y(), m[1].y(), m[2].y(), v),
            Dot(m[0].z(), m[1].z(), m[2].z(), v)};
}
// basis * v
[[gnu::always_inline]] inline Floats3 Transform(const btMatrix3x3& m, const Floats3& v) {
    return {Dot(m[0].x(), m[0].y(), m[0].z(), v), Dot(m[1].x(), m[1].y(), m[1].z(), v),
            Dot(m[2].x(), m[2].y(), m[2].z(), v)};
}
[[gnu::always_inline]] inline float Gap(float p, float core) { return p - std::clamp(p, -core, core); }
// One axis of the entry into the grown box; false: missed.
[[gnu::always_inline]] inline bool Slab(float o, float d, float grown, float& enter, float& leave) {
    if (std::abs(d) < 1e-12f) return !(std::abs(o) > grown);
    float near = (-grown - o) / d, far = (grown - o) / d;
    if (near > far) std::swap(near, far);
    enter = std::max(enter, near);
    leave = std::min(leave, far);
    return !(enter > leave);
}

}  // namespace

CapsuleCast CastUprightCapsule(const btCapsuleShape& capsule, const btTransform& from, const btTransform& to,
                               const btBoxShape& box, const btTransform& at, float& t, btVector3& normal,
                               btVector3& point) {
    const btMatrix3x3& basis = at.getBasis();
    if (capsule.getUpAxis() != 1 || std::abs(basis[1][1]) < 1.0f - 1e-6f) return CapsuleCast::Unsure;
    const float radius = capsule.getRadius() + box.getMargin() + kCastTolerance;
    const btVector3& half = box.getHalfExtentsWithoutMargin();
    const Floats3 core{half.x(), half.y() + capsule.getHalfHeight(), half.z()};
    // Into the box's frame.
    const Floats3 o = Untransform(basis, Minus(from.getOrigin(), at.getOrigin()));
    const Floats3 d = Untransform(basis, Minus(to.getOrigin(), from.getOrigin()));
    {
        const float gx = Gap(o.x, core.x), gy = Gap(o.y, core.y), gz = Gap(o.z, core.z);
        if (gx * gx + gy * gy + gz * gz <= radius * radius * 1.0001f) return CapsuleCast::Unsure;
    }
    // First entry into the box grown by the radius, then the rounded edge or corner there.
    float enter = 0.0f, leave = 1.0f;
    if (!Slab(o.x, d.x, core.x + radius, enter, leave) || !Slab(o.y, d.y, core.y + radius, enter, leave) ||
        !Slab(o.z, d.z, core.z + radius, enter, leave))
        return CapsuleCast::Miss;
    const int outside = int(std::abs(o.x + d.x * enter) > core.x) + int(std::abs(o.y + d.y * enter) > core.y) +
                        int(std::abs(o.z + d.z * enter) > core.z);
    float hit = enter;
    if (outside >= 2) {
        // Against the rounded edges: the nearest entry into a capsule about an edge.
        const btVector3 ov(o.x, o.y, o.z), dv(d.x, d.y, d.z), cv(core.x, core.y, core.z);
        // The least of RayCapsule's answers for the twelve edges: of their sides, and of the
        // eight corners' spheres once each (every corner ends three edges, the same floats).
        hit = 2.0f;
        for (int axis = 0; axis < 3; ++axis)
            for (int corner = 0; corner < 4; ++corner) {
                btVector3 a, b;
                const int u = (axis + 1) % 3, v = (axis + 2) % 3;
                a[axis] = -cv[axis];
                b[axis] = cv[axis];
                a[u] = b[u] = (corner & 1) ? cv[u] : -cv[u];
                a[v] = b[v] = (corner & 2) ? cv[v] : -cv[v];
                float s = 0.0f;
                if (RaySide(ov, dv, a, b, radius, s)) hit = std::min(hit, s);
            }
        for (int corner = 0; corner < 8; ++corner) {
            const btVector3 a((corner & 1) ? cv[0] : -cv[0], (corner & 2) ? cv[1] : -cv[1],
                              (corner & 4) ? cv[2] : -cv[2]);
            float s = 0.0f;
            if (RayEnd(ov, dv, a, radius, s)) hit = std::min(hit, s);
        }
        if (hit > 1.0f) return CapsuleCast::Miss;
    }
    const Floats3 centre{o.x + d.x * hit, o.y + d.y * hit, o.z + d.z * hit};
    Floats3 q{std::clamp(centre.x, -core.x, core.x), std::clamp(centre.y, -core.y, core.y),
              std::clamp(centre.z, -core.z, core.z)};
    Floats3 n{centre.x - q.x, centre.y - q.y, centre.z - q.z};
    const float length2 = n.x * n.x + n.y * n.y + n.z * n.z;
    if (length2 < 1e-12f) return CapsuleCast::Unsure;
    const float inverse = 1.0f / std::sqrt(length2);  // btVector3::normalize
    n = {n.x * inverse, n.y * inverse, n.z * inverse};
    t = hit;
    const Floats3 world = Transform(basis, n);
    normal.setValue(world.x, world.y, world.z);
    // On the box's rounded surface, as GJK reports it.
    const float top = core.y - capsule.getHalfHeight();
    q.y = std::clamp(centre.y, -top, top);
    const float margin = box.getMargin();
    const Floats3 on = Transform(basis, {q.x + n.x * margin, q.y + n.y * margin, q.z + n.z * margin});
    const btVector3& origin = at.getOrigin();
    point.setValue(on.x + origin.x(), on.y + origin.y(), on.z + origin.z());
    return CapsuleCast::Hit;
}

CapsuleCast CastUprightCapsules(const btCapsuleShape& moving, const btTransform& from, const btTransform& to,
                                const btCapsuleShape& other, const btTransform& at, float& t, btVector3& normal,
                                btVector3& point) {
    const CapsuleCast first = UprightCapsulesMeet(moving, from, to, other, at);
    if (first != CapsuleCast::Hit) return first;
    return CastMeetingUprightCapsules(moving, from, to, other, at, t, normal, point);
}

CapsuleCast CastMeetingUprightCapsules(const btCapsuleShape& moving, const btTransform& from, const btTransform& to,
                                       const btCapsuleShape& other, const btTransform& at, float& t,
                                       btVector3& normal, btVector3& point) {
    // Two upright cores are parallel: the moving centre against the other's core grown by
    // both half heights, rounded by both radii (a capsule's margin is its radius).
    const float reach = moving.getHalfHeight() + other.getHalfHeight();
    const float radius = moving.getRadius() + other.getRadius() + kCastTolerance;
    const btVector3 o = from.getOrigin() - at.getOrigin();
    const btVector3 d = to.getOrigin() - from.getOrigin();
    const auto nearest = [reach](const btVector3& p) { return btVector3(0, std::clamp(p.y(), -reach, reach), 0); };
    float s = 0.0f;
    // RayCapsule inline: its ends known here.
    if (!EnterCapsule(o, d, btVector3(0, -reach, 0), btVector3(0, reach, 0), radius, s)) return CapsuleCast::Miss;
    const btVector3 centre = o + d * s;
    btVector3 n = centre - nearest(centre);
    if (n.length2() < 1e-12f) return CapsuleCast::Unsure;
    n.normalize();
    t = s;
    normal = n;
    // On the other's surface, level with the moving centre as far as the other's core reaches.
    const float h = other.getHalfHeight();
    const float y = std::clamp(centre.y(), -h, h);
    point = at.getOrigin() + btVector3(0, y, 0) + n * other.getRadius();
    return CapsuleCast::Hit;
}

bool MayPenetrate(const btCapsuleShape& capsule, const btTransform& at, const btCollisionObject& other) {
    // Far wider than GJK's error; a resting capsule keeps a skin of 0.02 from what it stands on.
    constexpr float kApart = 0.005f;
    const btTransform& there = other.getWorldTransform();
    if (capsule.getUpAxis() != 1 || std::abs(at.getBasis()[1][1]) < 1.0f - 1e-6f ||
        std::abs(there.getBasis()[1][1]) < 1.0f - 1e-6f)
        return true;
    const btCollisionShape* shape = other.getCollisionShape();
    // The distance between the capsule's core segment and the other's core (a box's extents
    // without margin, a capsule's segment), against both margins.
    btVector3 core;
    float margins = capsule.getRadius();
    switch (shape->getShapeType()) {
        case BOX_SHAPE_PROXYTYPE: {
            const auto* box = static_cast<const btBoxShape*>(shape);
            core = box->getHalfExtentsWithoutMargin();
            margins += box->getMargin();
            break;
        }
        case CAPSULE_SHAPE_PROXYTYPE: {
            const auto* c = static_cast<const btCapsuleShape*>(shape);
            if (c->getUpAxis() != 1) return true;
            core = btVector3(0, c->getHalfHeight(), 0);
            margins += c->getRadius();
            break;
        }
        default:
            return true;
    }
    const btVector3 o = there.getBasis().transpose() * (at.getOrigin() - there.getOrigin());
    const float dx = std::max(std::abs(o.x()) - core.x(), 0.0f);
    const float dy = std::max(std::abs(o.y()) - capsule.getHalfHeight() - core.y(), 0.0f);
    const float dz = std::max(std::abs(o.z()) - core.z(), 0.0f);
    const float reach = margins + kApart;
    return dx * dx + dy * dy + dz * dz <= reach * reach;
}

Touch TriggerTouch(const btCollisionObject& trigger, const btCollisionObject& other) {
    // Far wider than GJK's error of distance and EPA's of depth at these sizes.
    constexpr float kSure = 0.005f;
    const btCollisionShape* shape = other.getCollisionShape();
    if (shape->getShapeType() != CAPSULE_SHAPE_PROXYTYPE) return Touch::Unsure;
    const auto& capsule = static_cast<const btCapsuleShape&>(*shape);
    const btTransform& at = other.getWorldTransform();
    if (capsule.getUpAxis() != 1 || !TurnsAboutY(at.getBasis())) return Touch::Unsure;
    // The distance from the capsule's core (a vertical segment) to the trigger's core (a point,
    // or a box less its margin), against both margins.
    const btTransform& there = trigger.getWorldTransform();
    const btCollisionShape* zone = trigger.getCollisionShape();
    btVector3 o = at.getOrigin() - there.getOrigin();
    btVector3 core(0, 0, 0);
    float margins = capsule.getRadius();
    switch (zone->getShapeType()) {
        case SPHERE_SHAPE_PROXYTYPE:
            margins += static_cast<const btSphereShape*>(zone)->getRadius();
            break;
        case BOX_SHAPE_PROXYTYPE: {
            if (!TurnsAboutY(there.getBasis())) return Touch::Unsure;
            const auto* box = static_cast<const btBoxShape*>(zone);
            core = box->getHalfExtentsWithoutMargin();
            margins += box->getMargin();
            o = there.getBasis().transpose() * o;
            break;
        }
        default:
            return Touch::Unsure;
    }
    const float dx = std::max(std::abs(o.x()) - core.x(), 0.0f);
    const float dy = std::max(std::abs(o.y()) - capsule.getHalfHeight() - core.y(), 0.0f);
    const float dz = std::max(std::abs(o.z()) - core.z(), 0.0f);
    const float distance2 = dx * dx + dy * dy + dz * dz;
    const float apart = margins + kSure, overlap = margins - kSure;
    if (!(distance2 <= apart * apart)) return std::isfinite(distance2) ? Touch::No : Touch::Unsure;
    if (overlap > 0.0f && distance2 < overlap * overlap) return Touch::Yes;
    return Touch::Unsure;
}

}  // namespace Engine
