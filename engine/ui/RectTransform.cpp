/*
 * Computes where an element lies by walking up its parent elements to a canvas, or to the screen
 * when there is none. Place is the core: it recurses to the root, then on the way back multiplies
 * the maps and works out each size from the parent's. Corners and hit tests build on its result.
 * The canvas and parent lookups behind the walk are cached in _found, while the neighbour pointers
 * set in OnCreate are a separate set kept for the layout pass.
 */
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
    // A map that flattens the plane has no inverse. This one sends every point to (-1e30, -1e30),
    // so hit tests on an element scaled to zero fail without a special case.
    if (std::abs(det) < 1e-12f) return {{0.0f, 0.0f}, {0.0f, 0.0f}, {-1e30f, -1e30f}};
    const float inv = 1.0f / det;
    Affine2 r;
    r.x = Vec2(y.y, -x.y) * inv;
    r.y = Vec2(-y.x, x.x) * inv;
    // Undoes the translation in the inverted axes: scale 2 with translation (10, 0) inverts to
    // scale 0.5 with translation (-5, 0).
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
    // Picks up neighbours that were added before this transform. The first of each kind is kept.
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

const Canvas* RectTransform::OwnCanvas() const {
    const SceneObject& o = Object();
    // A missing canvas is cached as well, so plain elements do not search again until the
    // component version changes.
    if (_found.version != o.ComponentsVersion() || (_found.canvas && _found.canvas->IsDestroyed())) {
        _found.version = o.ComponentsVersion();
        _found.canvas = o.GetComponent<Canvas>();
    }
    return _found.canvas;
}

const RectTransform* RectTransform::ParentElement(const Canvas* self) const {
    // A canvas is the root of its layout, even when its node has a parent.
    if (self) return nullptr;
    const Node* parent = GetNode().Parent();
    if (!parent) return nullptr;
    const SceneObject& p = parent->Object();
    // The id catches a move to another parent, the version a change in that parent's components.
    if (_found.parentObject != p.Id() || _found.parentVersion != p.ComponentsVersion() ||
        (_found.parent && _found.parent->IsDestroyed())) {
        _found.parentObject = p.Id();
        _found.parentVersion = p.ComponentsVersion();
        _found.parent = p.GetComponent<RectTransform>();
    }
    return _found.parent;
}

RectTransform* RectTransform::ParentRectTransform() const {
    return const_cast<RectTransform*>(ParentElement(OwnCanvas()));
}

Rect RectTransform::ParentRect() const {
    if (RectTransform* p = ParentRectTransform()) return p->GetRect();
    return Rect{Vec2(0.0f), Canvas::ScreenSize()};
}

Vec2 RectTransform::Size() const {
    const Canvas* canvas = OwnCanvas();
    if (canvas) return canvas->CanvasSize();
    const RectTransform* p = ParentElement(canvas);
    return SizeIn(p ? p->Size() : Canvas::ScreenSize());
}

Rect RectTransform::GetRect() const {
    const Vec2 size = Size();
    return Rect{-pivot * size, size};
}

Affine2 RectTransform::LocalToParent(Vec2 parentSize) const {
    const Vec2 size = SizeIn(parentSize);
    // The pivot also picks the point between the anchors: anchors 0 and 1 with pivot 0.5 in a
    // parent 800 wide give 400, plus anchoredPosition.
    const Vec2 pivotInParent = glm::mix(anchorMin, anchorMax, pivot) * parentSize + anchoredPosition;
    // Rotation about z: where the node's rotation sends +x, seen in the xy plane.
    // Unrotated (nearly every element) gives angle 0 exactly: cos 1 and sin 0 without the trig.
    const Quat rotation = GetNode().LocalRotation();
    float c = 1.0f, s = 0.0f;
    if (rotation != Quat(1.0f, 0.0f, 0.0f, 0.0f)) {
        const Vec3 xAxis = rotation * Vec3(1.0f, 0.0f, 0.0f);
        float angle = 0.0f;
        // When the rotation turns +x along z, it has no direction left in the plane, and the angle
        // stays 0.
        if (std::abs(xAxis.x) + std::abs(xAxis.y) > 1e-6f) angle = std::atan2(xAxis.y, xAxis.x);
        c = std::cos(angle);
        s = std::sin(angle);
    }
    const Vec3 scale = GetNode().LocalScale();
    Affine2 m;
    m.x = Vec2(c, s) * scale.x;
    m.y = Vec2(-s, c) * scale.y;
    // Moves the origin from the pivot to the lower left corner, so that rotation and scale leave
    // the pivot in place. A size of 100 with pivot 0.5 and scale 2 starts 100 units before the
    // pivot.
    m.t = pivotInParent - (m.x * (pivot.x * size.x) + m.y * (pivot.y * size.y));
    return m;
}

void RectTransform::Place(Affine2& toCanvas, Vec2& size) const {
    const Canvas* canvas = OwnCanvas();
    if (canvas) {
        toCanvas = Affine2{};
        // A world canvas keeps the identity, so its results stay in canvas units. Otherwise the
        // factor turns units into pixels: at 1.5, (100, 40) becomes (150, 60).
        if (canvas->renderMode != CanvasRenderMode::WorldSpace) {
            const float k = canvas->ScaleFactor();
            toCanvas = Affine2{{k, 0.0f}, {0.0f, k}, {0.0f, 0.0f}};
        }
        size = canvas->CanvasSize();
        return;
    }
    const RectTransform* p = ParentElement(canvas);
    if (!p) {
        toCanvas = LocalToParent(Canvas::ScreenSize());
        size = SizeIn(Canvas::ScreenSize());
        return;
    }
    Affine2 parentToCanvas;
    Vec2 parentSize;
    // The parent comes first, because stretched anchors make this element's size and place depend
    // on the parent's size.
    p->Place(parentToCanvas, parentSize);
    toCanvas = parentToCanvas * LocalToParent(parentSize);
    size = SizeIn(parentSize);
}

Affine2 RectTransform::ToCanvasSpace() const {
    Affine2 toCanvas;
    Vec2 size;
    Place(toCanvas, size);
    return toCanvas;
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
    // The point is taken back into the element's own rectangle, so a plain bounds test also holds
    // for rotated and scaled elements.
    const Vec2 local = ToCanvasSpace().Inverse().Apply(point);
    return Rect{Vec2(0.0f), Size()}.Contains(local);
}

void RectTransform::SetSizeWithCurrentAnchors(bool horizontal, float size) {
    const RectTransform* p = ParentRectTransform();
    const Vec2 parentSize = p ? p->Size() : Canvas::ScreenSize();
    const int axis = horizontal ? 0 : 1;
    // Solves SizeIn for sizeDelta: anchors 0 and 1 in a parent of 800 with 600 wanted give -200.
    // The parent size is read now, so a stretched element changes again when its parent does.
    sizeDelta[axis] = size - (anchorMax[axis] - anchorMin[axis]) * parentSize[axis];
}

void RectTransform::SetAnchorsAndPivot(Vec2 v) {
    anchorMin = v;
    anchorMax = v;
    pivot = v;
}

}  // namespace Engine
