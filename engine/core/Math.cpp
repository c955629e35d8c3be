#include "engine/core/Math.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Engine {

namespace {
constexpr float kEpsilon = 1e-6f;
}

Vec3 Normalize(Vec3 v) {
    const float len = glm::length(v);
    return len > kEpsilon ? v / len : Vec3{0.0f};
}

Vec2 Normalize(Vec2 v) {
    const float len = glm::length(v);
    return len > kEpsilon ? v / len : Vec2{0.0f};
}

namespace {
Quat FromAxes(Vec3 x, Vec3 z) {
    const Vec3 y = glm::cross(z, x);
    return glm::normalize(glm::quat_cast(glm::mat3(x, y, z)));
}
}  // namespace

bool LookRotationWithoutCurrent(Vec3 forward, Vec3 up, Quat& out) {
    const Vec3 z = Normalize(forward);
    if (z == Vec3{0.0f}) return false;
    // World up is a unit vector already: normalising gives it back bit for bit.
    const bool worldUp = std::memcmp(&up, &WorldUp, sizeof up) == 0;
    const Vec3 x = glm::cross(worldUp ? WorldUp : Normalize(up), z);
    const float length = glm::length(x);
    if (length < kEpsilon) return false;
    // Normalize(x), with the length already known.
    out = FromAxes(length > kEpsilon ? x / length : Vec3{0.0f}, z);
    return true;
}

Quat LookRotation(Vec3 forward, Vec3 up, Quat current) {
    Quat q;
    if (LookRotationWithoutCurrent(forward, up, q)) return q;
    const Vec3 z = Normalize(forward);
    if (z == Vec3{0.0f}) return current;
    // Looking straight along `up`: any right vector will do; keep the current one.
    Vec3 x = current * WorldRight;
    x = Normalize(x - z * glm::dot(x, z));
    if (x == Vec3{0.0f}) x = Normalize(glm::cross(WorldForward, z));
    if (x == Vec3{0.0f}) x = WorldRight;
    return FromAxes(x, z);
}

Quat AngleAxis(float degrees, Vec3 axis) {
    const Vec3 a = Normalize(axis);
    if (a == Vec3{0.0f}) return QuatIdentity;
    return glm::angleAxis(glm::radians(degrees), a);
}

Quat Euler(Vec3 degrees) {
    return AngleAxis(degrees.y, WorldUp) * AngleAxis(degrees.x, WorldRight) *
           AngleAxis(degrees.z, WorldForward);
}

Quat Slerp(Quat from, Quat to, float t) {
    return glm::normalize(glm::slerp(from, to, Clamp01(t)));
}

float SignedAngle(Vec2 from, Vec2 to) {
    if (glm::length(from) < kEpsilon || glm::length(to) < kEpsilon) return 0.0f;
    const float cross = from.x * to.y - from.y * to.x;
    const float dot = from.x * to.x + from.y * to.y;
    return glm::degrees(std::atan2(cross, dot));
}

float Angle(Vec3 from, Vec3 to) {
    const Vec3 a = Normalize(from);
    const Vec3 b = Normalize(to);
    if (a == Vec3{0.0f} || b == Vec3{0.0f}) return 0.0f;
    return glm::degrees(std::acos(std::clamp(glm::dot(a, b), -1.0f, 1.0f)));
}

Vec3 MoveTowards(Vec3 current, Vec3 target, float maxDelta) {
    const Vec3 d = target - current;
    const float len = glm::length(d);
    if (len <= maxDelta || len < kEpsilon) return target;
    return current + d / len * maxDelta;
}

float Clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }

double FmodByFloat(double x, float period) {
    const double p = period;
    if (!(x >= 0.0) || !(p > 0.0) || !(x < p * 536870912.0)) return std::fmod(x, p);
    if (x < p) return x;  // -0 included
    // The whole periods k with k·p <= x < (k+1)·p: both products are exact (at most 29 + 24
    // bits), so the compares are too; the quotient's rounding can put the guess one off.
    double k = std::floor(x / p);
    if (k * p > x) k -= 1.0;
    else if ((k + 1.0) * p <= x) k += 1.0;
    // x − k·p is then exact, as k >= 1 makes k·p >= x / 2 (Sterbenz).
    return x - k * p;
}

}  // namespace Engine
