#include <algorithm>
#include <cmath>

#include "engine/physics/PhysicsInternal.h"

namespace Engine {

namespace {

// Bullet's casts stop, and count a hit, this far from touching: the cast keeps the same gap.
constexpr float kCastTolerance = 0.001f;

// Entry of the ray o + d s (s in [0, 1]) into the capsule of radius r about segment ab.
bool RayCapsule(const btVector3& o, const btVector3& d, const btVector3& a, const btVector3& b, float r,
              float& s) {
    const btVector3 axis = b - a;
    const float len2 = axis.length2();
    const btVector3 m = o - a;
    const float md = m.dot(axis), nd = d.dot(axis), dd = axis.dot(axis);
    bool found = false;
    s = 2.0f;
    if (len2 > 1e-12f) {
        // The side: points whose distance from the axis line is r, between the ends.
        const float nn = d.length2(), mn = m.dot(d);
        const float qa = dd * nn - nd * nd;
        const float qb = dd * mn - nd * md;
        const float qc = dd * (m.length2() - r * r) - md * md;
        if (qa > 1e-12f) {
            const float disc = qb * qb - qa * qc;
            if (disc >= 0.0f) {
                const float x = (-qb - std::sqrt(disc)) / qa;
                const float along = md + x * nd;
                if (x >= 0.0f && x <= 1.0f && along >= 0.0f && along <= dd) {
                    s = x;
                    found = true;
                }
            }
        }
    }
    for (const btVector3& c : {a, b}) {
        const btVector3 w = o - c;
        const float qa = d.length2(), qb = w.dot(d), qc = w.length2() - r * r;
        const float disc = qb * qb - qa * qc;
        if (qa <= 1e-12f || disc < 0.0f) continue;
        const float x = (-qb - std::sqrt(disc)) / qa;
        if (x >= 0.0f && x <= 1.0f && x < s) {
            s = x;
            found = true;
        }
    }
    return found;
}

}  // namespace

CapsuleCast CastUprightCapsule(const btCapsuleShape& capsule, const btTransform& from, const btTransform& to,
                               const btBoxShape& box, const btTransform& at, float& t, btVector3& normal,
                               btVector3& point) {
    const btMatrix3x3& basis = at.getBasis();
    if (capsule.getUpAxis() != 1 || std::abs(basis[1][1]) < 1.0f - 1e-6f) return CapsuleCast::Unsure;
    const float radius = capsule.getRadius() + box.getMargin() + kCastTolerance;
    btVector3 core = box.getHalfExtentsWithoutMargin();
    core[1] += capsule.getHalfHeight();
    const btVector3 o = basis.transpose() * (from.getOrigin() - at.getOrigin());
    const btVector3 d = basis.transpose() * (to.getOrigin() - from.getOrigin());
    const auto distance2 = [&](const btVector3& p) {
        btVector3 q;
        for (int i = 0; i < 3; ++i) q[i] = std::clamp(p[i], -core[i], core[i]);
        return (p - q).length2();
    };
    if (distance2(o) <= radius * radius * 1.0001f) return CapsuleCast::Unsure;
    // First entry into the box grown by the radius, then the rounded edge or corner there.
    float enter = 0.0f, leave = 1.0f;
    for (int i = 0; i < 3; ++i) {
        const float e = core[i] + radius;
        if (std::abs(d[i]) < 1e-12f) {
            if (std::abs(o[i]) > e) return CapsuleCast::Miss;
            continue;
        }
        float a = (-e - o[i]) / d[i], b = (e - o[i]) / d[i];
        if (a > b) std::swap(a, b);
        enter = std::max(enter, a);
        leave = std::min(leave, b);
        if (enter > leave) return CapsuleCast::Miss;
    }
    const btVector3 p = o + d * enter;
    int outside = 0;
    for (int i = 0; i < 3; ++i) outside += std::abs(p[i]) > core[i];
    float hit = enter;
    if (outside >= 2) {
        // Against the rounded edges: the nearest entry into a capsule about an edge.
        hit = 2.0f;
        for (int axis = 0; axis < 3; ++axis)
            for (int corner = 0; corner < 4; ++corner) {
                btVector3 a, b;
                const int u = (axis + 1) % 3, v = (axis + 2) % 3;
                a[axis] = -core[axis];
                b[axis] = core[axis];
                a[u] = b[u] = (corner & 1) ? core[u] : -core[u];
                a[v] = b[v] = (corner & 2) ? core[v] : -core[v];
                float s = 0.0f;
                if (RayCapsule(o, d, a, b, radius, s)) hit = std::min(hit, s);
            }
        if (hit > 1.0f) return CapsuleCast::Miss;
    }
    const btVector3 centre = o + d * hit;
    btVector3 q;
    for (int i = 0; i < 3; ++i) q[i] = std::clamp(centre[i], -core[i], core[i]);
    btVector3 n = centre - q;
    if (n.length2() < 1e-12f) return CapsuleCast::Unsure;
    n.normalize();
    t = hit;
    normal = basis * n;
    // On the box's rounded surface, as GJK reports it.
    q[1] = std::clamp(centre[1], -(core[1] - capsule.getHalfHeight()), core[1] - capsule.getHalfHeight());
    point = at * (q + n * box.getMargin());
    return CapsuleCast::Hit;
}

CapsuleCast CastUprightCapsules(const btCapsuleShape& moving, const btTransform& from, const btTransform& to,
                                const btCapsuleShape& other, const btTransform& at, float& t, btVector3& normal,
                                btVector3& point) {
    const auto upright = [](const btCapsuleShape& c, const btTransform& x) {
        return c.getUpAxis() == 1 && std::abs(x.getBasis()[1][1]) >= 1.0f - 1e-6f;
    };
    if (!upright(moving, from) || !upright(other, at)) return CapsuleCast::Unsure;
    // Two upright cores are parallel: the moving centre against the other's core grown by
    // both half heights, rounded by both radii (a capsule's margin is its radius).
    const float reach = moving.getHalfHeight() + other.getHalfHeight();
    const float radius = moving.getRadius() + other.getRadius() + kCastTolerance;
    const btVector3 o = from.getOrigin() - at.getOrigin();
    const btVector3 d = to.getOrigin() - from.getOrigin();
    const auto nearest = [reach](const btVector3& p) { return btVector3(0, std::clamp(p.y(), -reach, reach), 0); };
    if ((o - nearest(o)).length2() <= radius * radius * 1.0001f) return CapsuleCast::Unsure;
    // Seen from above, a move that passes wider than the radius (with room for rounding) meets
    // neither the side nor the caps: most neighbours in a crowd.
    const float dd = d.x() * d.x() + d.z() * d.z();
    const float along = dd > 0.0f ? std::clamp(-(o.x() * d.x() + o.z() * d.z()) / dd, 0.0f, 1.0f) : 0.0f;
    const float px = o.x() + d.x() * along, pz = o.z() + d.z() * along;
    if (px * px + pz * pz > radius * radius * 1.001f + 1e-6f) return CapsuleCast::Miss;
    float s = 0.0f;
    if (!RayCapsule(o, d, btVector3(0, -reach, 0), btVector3(0, reach, 0), radius, s)) return CapsuleCast::Miss;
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

}  // namespace Engine
