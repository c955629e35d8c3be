#include "game/ui/CoinFlight.h"

#include <algorithm>

#include "engine/core/Node.h"
#include "engine/core/SceneFile.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/core/TypeRegistry.h"
#include "engine/core/World.h"
#include "engine/render/Camera.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "game/core/PickupCounter.h"

namespace Skirmora::UI {

void CoinFlight::Register(Engine::TypeRegistry& registry) {
    registry.Component<CoinFlight>("CoinFlight")
        .Field("icon", &CoinFlight::icon)
        .Field("target", &CoinFlight::target)
        .Field("seconds", &CoinFlight::seconds);
}

void CoinFlight::OnEnable() {
    _flights.reserve(16);  // more than ever fly at once: launches allocate nothing
    if (icon) GetWorld().Reserve(*icon, 8);
    GetNode().ReserveChildren(16);  // the flying icons are its children
    // Dropped on disable: no flights start while the HUD is hidden.
    _subscription = Core::PickupCounter::OnPickedUpAt().Connect([this](Core::PickupKind kind, Engine::Vec3 where) {
        if (kind == Core::PickupKind::Coin) Launch(where);
    });
}

void CoinFlight::OnDisable() {
    _subscription.Reset();
    for (Flight& f : _flights)
        if (f.object) GetWorld().Destroy(*f.object);
    _flights.clear();
    if (target) target->GetNode().SetLocalScale(Engine::Vec3(1.0f));
    _pop = 0.0f;
}

// The target's centre in this element's own space (canvas units from its lower left).
Engine::Vec2 CoinFlight::TargetPoint() const {
    auto* self = GetComponent<Engine::RectTransform>();
    if (!target || !self) return Engine::Vec2(0.0f);
    Engine::Vec2 c[4];
    target->GetCanvasCorners(c);
    return self->ToCanvasSpace().Inverse().Apply((c[0] + c[2]) * 0.5f);
}

void CoinFlight::Launch(Engine::Vec3 world) {
    auto* self = GetComponent<Engine::RectTransform>();
    Engine::Camera* camera = Engine::Camera::Main(GetWorld());
    if (!icon || !target || !self || !camera) return;
    camera->PrepareView();
    Engine::Vec2 screen;
    if (!camera->WorldToScreen(world + Engine::Vec3(0.0f, 0.75f, 0.0f), Engine::Canvas::ScreenSize(), screen)) return;
    // From the icon's pool: a landed icon flies again, allocating nothing.
    Engine::SceneObject* object = GetWorld().Take(*icon, &GetNode());
    if (!object) return;
    auto* rect = object->GetComponent<Engine::RectTransform>();
    if (!rect) {
        GetWorld().Destroy(*object);
        return;
    }
    rect->anchorMin = rect->anchorMax = Engine::Vec2(0.0f);
    const Engine::Vec2 from = self->ToCanvasSpace().Inverse().Apply(screen);
    rect->anchoredPosition = from;
    _flights.push_back({object, rect, from, 0.0f});
    WakeUpdate();
}

void CoinFlight::OnUpdate() {
    // The unscaled clock: a flight lands even if the game stands still meanwhile.
    const float dt = Engine::Time::UnscaledDeltaTime();
    if (_pop > 0.0f) {
        _pop = std::max(0.0f, _pop - dt);
        const float k = 1.0f + 0.35f * (_pop / 0.2f);
        if (target) target->GetNode().SetLocalScale(Engine::Vec3(k, k, 1.0f));
    }
    if (_flights.empty()) {
        // Nothing flying and the counter's pop over: asleep until the next launch.
        if (_pop <= 0.0f) SleepUpdate();
        return;
    }
    const Engine::Vec2 to = TargetPoint();
    for (Flight& f : _flights) {
        f.t = std::min(1.0f, f.t + dt / std::max(seconds, 0.05f));
        // Eased, along a bow that first lifts the coin a little.
        const float e = f.t * f.t * (3.0f - 2.0f * f.t);
        const Engine::Vec2 mid = (f.from + to) * 0.5f + Engine::Vec2(0.0f, 120.0f);
        const Engine::Vec2 a = f.from + (mid - f.from) * e, b = mid + (to - mid) * e;
        f.rect->anchoredPosition = a + (b - a) * e;
        const float s = 1.2f - 0.5f * e;
        f.object->GetNode().SetLocalScale(Engine::Vec3(s, s, 1.0f));
    }
    for (auto it = _flights.begin(); it != _flights.end();) {
        if (it->t < 1.0f) {
            ++it;
            continue;
        }
        GetWorld().Release(*it->object);
        it = _flights.erase(it);
        ++_landed;
        _pop = 0.2f;
    }
}

}  // namespace Skirmora::UI
