#pragma once
// Math conventions of the whole game: y is up, +z is forward, +x is right.
// Rotations are unit quaternions; angles in the API are degrees unless named *Radians.
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace Engine {

using Vec2 = glm::vec2;
using Vec3 = glm::vec3;
using Vec4 = glm::vec4;
using Quat = glm::quat;

/// RGBA colour, each channel 0..1.
using Color = glm::vec4;

inline constexpr Vec3 WorldUp{0.0f, 1.0f, 0.0f};
inline constexpr Vec3 WorldForward{0.0f, 0.0f, 1.0f};
inline constexpr Vec3 WorldRight{1.0f, 0.0f, 0.0f};
inline const Quat QuatIdentity{1.0f, 0.0f, 0.0f, 0.0f};

/// Unit vector along v; a (near-)zero vector gives zero, never NaN.
Vec3 Normalize(Vec3 v);
Vec2 Normalize(Vec2 v);

/// Rotation whose forward (+z) looks along forward, with up as close to `up` as it can.
/// A (near-)zero forward keeps `current`.
Quat LookRotation(Vec3 forward, Vec3 up = WorldUp, Quat current = QuatIdentity);
/// The same rotation for a caller whose current rotation costs something to read: false,
/// `out` untouched, where LookRotation would need `current` (forward near zero or along up).
bool LookRotationWithoutCurrent(Vec3 forward, Vec3 up, Quat& out);

/// Rotation of `degrees` about `axis` (normalised here).
Quat AngleAxis(float degrees, Vec3 axis);

/// Rotation from Euler angles in degrees, applied z, then x, then y.
Quat Euler(Vec3 degrees);

/// Spherical interpolation, t clamped to 0..1.
Quat Slerp(Quat from, Quat to, float t);

/// Signed angle in degrees from `from` to `to` in the plane, counter-clockwise positive.
float SignedAngle(Vec2 from, Vec2 to);

/// Unsigned angle in degrees between two vectors; 0 when either is zero.
float Angle(Vec3 from, Vec3 to);

/// Moves `current` towards `target` by at most `maxDelta` (straight line).
Vec3 MoveTowards(Vec3 current, Vec3 target, float maxDelta);

float Clamp01(float v);

/// std::fmod(x, period) bit for bit; cheaper for 0 <= x < 2^29 periods (where the number of
/// whole periods times the period, with its float's 24 bits, is exact in a double).
double FmodByFloat(double x, float period);

}  // namespace Engine
