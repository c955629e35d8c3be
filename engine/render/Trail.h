#pragma once
// A short bright streak behind a moving object (a bullet): the path its node took over
// the last `seconds`, drawn as a ribbon facing the camera that thins and fades towards
// its tail. Enabling it again (a pooled projectile's body shown anew) starts it empty.
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace Engine {

class TypeRegistry;

class Trail : public Component {
public:
    static void Register(TypeRegistry& registry);

    float seconds = 0.08f;
    /// Metres across at the head.
    float width = 0.08f;
    Color color{1.0f, 0.95f, 0.7f, 1.0f};

    struct Point {
        Vec3 position;
        float age;
    };
    /// Newest last.
    const std::vector<Point>& Points() const { return _points; }

protected:
    void OnEnable() override;
    void OnLateUpdate() override;

private:
    static constexpr size_t kMaxPoints = 32;
    std::vector<Point> _points;
};

}  // namespace Engine
