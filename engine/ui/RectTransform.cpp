#include "engine/ui/RectTransform.h"

#include <cmath>

#include "engine/core/Node.h"
#include "engine/core/SceneObject.h"
#include "engine/core/TypeRegistry.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Slider.h"

namespace Engine {

Affine2 Affine2::Inverse() const {
    const float det = x.x * y.y - y.x * x.y;
    if (std::abs(det) < 1e-12f) return {{0.0f, 0.0f}, {0.0f, 0.0f}, {-1e30f, -1e30f}};
    const float inv = 1.0f / det;
    Affine2 r;
    r.x = Vec2(y.y, -x.y) * inv;
    r.y = Vec2(-y.x, x.x) * inv;
    r.t = -(r.x * t.x + r.y * t.y);
    return r;
}

void RectTransform::Register(TypeRegistry& registry) {
    registry.Component<RectTransform>("RectTransform")
        .Field("anchorMin", &RectTransform::anchorMin)
        .Field("anchorMax", &RectTransform::anchorMax)
        .Field("anchoredPosition", &RectTransform::anchoredPosition)
        .Field("sizeDelta", &RectTransform::sizeDelta)
        .Field("pivot", &RectTransform::pivot);
}

void RectTransform::OnCreate() {
    for (const auto& c : Object().Components()) {
        if (auto* g = dynamic_cast<Graphic*>(c.get()); g && !_graphic) _graphic = g;
        if (auto* g = dynamic_cast<CanvasGroup*>(c.get()); g && !_group) _group = g;
        if (auto* s = dynamic_cast<Slider*>(c.get()); s && !_slider) _slider = s;
        if (auto* k = dynamic_cast<Canvas*>(c.get()); k && !_canvas) _canvas = k;
    }
}

void RectTransform::OnDestroy() {
    _graphic = nullptr;
    _group = nullptr;
    _slider = nullptr;
    _canvas = nullptr;
}

RectTransform* RectTransform::ParentRectTransform() const {
    if (Object().GetComponent<Canvas>()) return nullptr;
    const Node* parent = GetNode().Parent();
    return parent ? parent->Object().GetComponent<RectTransform>() : nullptr;
}

Rect RectTransform::ParentRect() const {
    if (RectTransform* p = ParentRectTransform()) return p->GetRect();
    return Rect{Vec2(0.0f), Canvas::ScreenSize()};
}

Vec2 RectTransform::Size() const {
    if (const Canvas* canvas = Object().GetComponent<Canvas>()) return canvas->CanvasSize();
    const RectTransform* p = ParentRectTransform();
    return SizeIn(p ? p->Size() : Canvas::ScreenSize());
}

Rect RectTransform::GetRect() const {
    const Vec2 size = Size();
    return Rect{-pivot * size, size};
}

Affine2 RectTransform::LocalToParent(Vec2 parentSize) const {
    const Vec2 size = SizeIn(parentSize);
    const Vec2 pivotInParent = glm::mix(anchorMin, anchorMax, pivot) * parentSize + anchoredPosition;
    // Rotation about z: where the node's rotation sends +x, seen in the xy plane.
    const Vec3 xAxis = GetNode().LocalRotation() * Vec3(1.0f, 0.0f, 0.0f);
    float angle = 0.0f;
    if (std::abs(xAxis.x) + std::abs(xAxis.y) > 1e-6f) angle = std::atan2(xAxis.y, xAxis.x);
    const Vec3 scale = GetNode().LocalScale();
    const float c = std::cos(angle), s = std::sin(angle);
    Affine2 m;
    m.x = Vec2(c, s) * scale.x;
    m.y = Vec2(-s, c) * scale.y;
    m.t = pivotInParent - (m.x * (pivot.x * size.x) + m.y * (pivot.y * size.y));
    return m;
}

Affine2 RectTransform::ToCanvasSpace() const {
    if (const Canvas* canvas = Object().GetComponent<Canvas>()) {
        if (canvas->renderMode == CanvasRenderMode::WorldSpace) return Affine2{};
        const float k = canvas->ScaleFactor();
        return Affine2{{k, 0.0f}, {0.0f, k}, {0.0f, 0.0f}};
    }
    if (const RectTransform* p = ParentRectTransform()) return p->ToCanvasSpace() * LocalToParent(p->Size());
    return LocalToParent(Canvas::ScreenSize());
}

void RectTransform::GetCanvasCorners(Vec2 out[4]) const {
    const Affine2 m = ToCanvasSpace();
    const Vec2 s = Size();
    out[0] = m.Apply({0.0f, 0.0f});
    out[1] = m.Apply({s.x, 0.0f});
    out[2] = m.Apply({s.x, s.y});
    out[3] = m.Apply({0.0f, s.y});
}

bool RectTransform::ContainsCanvasPoint(Vec2 point) const {
    const Vec2 local = ToCanvasSpace().Inverse().Apply(point);
    return Rect{Vec2(0.0f), Size()}.Contains(local);
}

void RectTransform::SetSizeWithCurrentAnchors(bool horizontal, float size) {
    const RectTransform* p = ParentRectTransform();
    const Vec2 parentSize = p ? p->Size() : Canvas::ScreenSize();
    const int axis = horizontal ? 0 : 1;
    sizeDelta[axis] = size - (anchorMax[axis] - anchorMin[axis]) * parentSize[axis];
}

void RectTransform::SetAnchorsAndPivot(Vec2 v) {
    anchorMin = v;
    anchorMax = v;
    pivot = v;
}

}  // namespace Engine
