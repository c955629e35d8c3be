#pragma once
// The game's physics layers (SceneObject::Layer) and their masks. Scene files write the
// numbers; code uses these names.
//
//   0  Default     the arena floor (walkable for the navigation bake)
//   8  Obstacle    walls and crates: block movement, sight and shots
//   9  Character   the fighters' capsules
//   10 Bush        bush trigger volumes
//   11 Pickup      coin and heal pickup trigger volumes
//   12 Projectile  projectiles
#include <cstdint>

namespace Skirmora::Core::Layers {

inline constexpr int Default = 0;
inline constexpr int Obstacle = 8;
inline constexpr int Character = 9;
inline constexpr int Bush = 10;
inline constexpr int Pickup = 11;
inline constexpr int Projectile = 12;

constexpr uint32_t Mask(int layer) { return 1u << layer; }
inline constexpr uint32_t ObstacleMask = Mask(Obstacle);

}  // namespace Skirmora::Core::Layers
