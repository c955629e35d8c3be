/*
 * Fits a world box into a part of the screen by moving the camera, never turning it. A late update
 * compares the screen size with the last one framed and solves again only on a change, so changed
 * bounds or areas need a direct call to Frame.
 */
#include "game/core/ArenaCamera.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Node.h"
#include "engine/core/TypeRegistry.h"
#include "engine/render/Camera.h"
#include "engine/ui/Canvas.h"

namespace Skirmora::Core {

void ArenaCamera::Register(Engine::TypeRegistry& registry) {
    registry.Component<ArenaCamera>("ArenaCamera")
        .Field("boundsMin", &ArenaCamera::boundsMin)
        .Field("boundsMax", &ArenaCamera::boundsMax)
        .Field("landscapeArea", &ArenaCamera::landscapeArea)
        .Field("portraitArea", &ArenaCamera::portraitArea);
}

void ArenaCamera::OnCreate() { _camera = GetComponent<Engine::Camera>(); }

void ArenaCamera::OnLateUpdate() {
    const Engine::Vec2 size = Engine::Canvas::ScreenSize();
    if (size == _framedFor) return;
    Frame(size);
}

// A square screen counts as landscape.
Engine::Vec4 ArenaCamera::AreaFor(Engine::Vec2 size) const { return size.y > size.x ? portraitArea : landscapeArea; }

void ArenaCamera::Frame(Engine::Vec2 size) {
    // Written as negated comparisons so that NaN sizes are turned away too.
    if (!_camera || !(size.x > 0.0f) || !(size.y > 0.0f)) return;
    _framedFor = size;
    Engine::Node& node = GetNode();
    const Engine::Vec3 right = node.Right(), up = node.Up(), forward = node.Forward();
    const float tanV = std::tan(glm::radians(_camera->fov) * 0.5f);
    // The field of view is vertical, so the width follows from the aspect: 60 degrees at 1920 by
    // 1080 gives about 0.577 and 1.026.
    const float tanH = tanV * size.x / size.y;
    // Maps 0..1 to -1..1: a left edge of 0.26 becomes -0.48.
    const Engine::Vec4 area = AreaFor(size);
    // The target part in normalised device coordinates.
    const float left = area.x * 2.0f - 1.0f, bottom = area.y * 2.0f - 1.0f;
    const float rightEdge = area.z * 2.0f - 1.0f, top = area.w * 2.0f - 1.0f;
    if (!(rightEdge > left) || !(top > bottom)) return;

    Engine::Vec3 corners[8];
    // Each bit of i picks min or max on one axis: 5 is max x, min y, max z.
    for (int i = 0; i < 8; ++i)
        corners[i] = {i & 1 ? boundsMax.x : boundsMin.x, i & 2 ? boundsMax.y : boundsMin.y,
                      i & 4 ? boundsMax.z : boundsMin.z};
    const Engine::Vec3 centre = (boundsMin + boundsMax) * 0.5f;
    const float radius = glm::length(boundsMax - boundsMin) * 0.5f;

    // Distance back along the view and sideways offsets, refined until the box's projection
    // spans the target part (the projection is not linear in them, a few rounds settle it).
    float distance = radius / std::min(tanV, tanH) + radius;
    float offsetX = 0.0f, offsetY = 0.0f;
    for (int round = 0; round < 40; ++round) {
        const Engine::Vec3 eye = centre + right * offsetX + up * offsetY - forward * distance;
        float minX = 1e9f, maxX = -1e9f, minY = 1e9f, maxY = -1e9f, depth = 0.0f;
        for (const Engine::Vec3& c : corners) {
            const Engine::Vec3 r = c - eye;
            // Keeps corners level with or behind the eye from dividing by zero or flipping sign.
            const float z = std::max(glm::dot(r, forward), 0.01f);
            const float x = glm::dot(r, right) / (z * tanH), y = glm::dot(r, up) / (z * tanV);
            minX = std::min(minX, x);
            maxX = std::max(maxX, x);
            minY = std::min(minY, y);
            maxY = std::max(maxY, y);
            depth += z / 8.0f;
        }
        // The tighter direction decides, so the box fits both ways. At 1.1 the camera backs off by
        // 8% of the mean corner depth; the 0.8 damps each round.
        const float scale = std::max((maxX - minX) / (rightEdge - left), (maxY - minY) / (top - bottom));
        distance = std::max(distance + depth * (scale - 1.0f) * 0.8f, radius * 0.5f);
        // A projection too far right moves the camera right, which shifts the picture left.
        offsetX += ((minX + maxX) - (left + rightEdge)) * 0.5f * depth * tanH * 0.8f;
        offsetY += ((minY + maxY) - (bottom + top)) * 0.5f * depth * tanV * 0.8f;
    }
    // A solution that ran off to infinity or NaN leaves the camera where it was.
    if (!std::isfinite(distance) || !std::isfinite(offsetX) || !std::isfinite(offsetY)) return;
    node.SetPosition(centre + right * offsetX + up * offsetY - forward * distance);
}

}  // namespace Skirmora::Core
