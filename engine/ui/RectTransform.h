#pragma once
// A layout rectangle: where a user-interface element sits inside its parent's rectangle.
// Units are canvas units (reference pixels); y is up, (0, 0) is the parent's lower left.
//
//   size            = (anchorMax - anchorMin) × parent size + sizeDelta
//   pivot in parent = lerp(anchorMin, anchorMax, pivot) × parent size + anchoredPosition
//
// The node's local scale (x, y) and rotation about z apply around the pivot; the node's
// position is ignored under a canvas (the layout places the element).
#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace Engine {

class TypeRegistry;
class Graphic;
class CanvasGroup;
class Slider;
class Canvas;

/// An axis-aligned rectangle: lower-left corner and size.
struct Rect {
    Vec2 min{0.0f};
    Vec2 size{0.0f};
    float Width() const { return size.x; }
    float Height() const { return size.y; }
    Vec2 Max() const { return min + size; }
    Vec2 Center() const { return min + size * 0.5f; }
    bool Contains(Vec2 p) const { return p.x >= min.x && p.y >= min.y && p.x <= min.x + size.x && p.y <= min.y + size.y; }
};

/// A 2D affine map (columns x, y and the translation).
struct Affine2 {
    Vec2 x{1.0f, 0.0f};
    Vec2 y{0.0f, 1.0f};
    Vec2 t{0.0f};
    Vec2 Apply(Vec2 p) const { return x * p.x + y * p.y + t; }
    Affine2 operator*(const Affine2& o) const { return {x * o.x.x + y * o.x.y, x * o.y.x + y * o.y.y, Apply(o.t)}; }
    /// The inverse map; a degenerate map (zero scale) gives one that sends everything far away.
    Affine2 Inverse() const;
};

class RectTransform final : public Component {
public:
    static void Register(TypeRegistry& registry);

    Vec2 anchorMin{0.5f, 0.5f};
    Vec2 anchorMax{0.5f, 0.5f};
    Vec2 anchoredPosition{0.0f};
    /// Size beyond the anchors' span; with both anchors equal this is the size.
    Vec2 sizeDelta{100.0f, 100.0f};
    /// The point that anchoredPosition places, rotation and scale turn about; 0..1 of the size.
    Vec2 pivot{0.5f, 0.5f};

    /// The rectangle relative to the pivot (Unity's rect): min = -pivot × size.
    Rect GetRect() const;
    Vec2 Size() const;
    /// Rectangle of the parent element, or of the canvas for a canvas root.
    Rect ParentRect() const;
    RectTransform* ParentRectTransform() const;
    /// Map from this element's rectangle (origin at its lower left) to the canvas root
    /// space: screen pixels for a screen canvas, canvas units for a world canvas.
    Affine2 ToCanvasSpace() const;
    /// ToCanvasSpace and Size together, in one walk up the parents.
    void Place(Affine2& toCanvas, Vec2& size) const;
    /// The four corners in canvas root space: lower left, lower right, upper right, upper left.
    void GetCanvasCorners(Vec2 out[4]) const;
    /// Whether a canvas-space point lies inside the rectangle.
    bool ContainsCanvasPoint(Vec2 point) const;

    void SetSizeWithCurrentAnchors(bool horizontal, float size);
    /// Sets anchors and pivot in one step (e.g. all to (1, 0.5) for a right-hand handle).
    void SetAnchorsAndPivot(Vec2 anchorsAndPivot);

    /// Map from this element's rectangle to its parent's, for a parent of `parentSize`.
    Affine2 LocalToParent(Vec2 parentSize) const;
    /// Size for a parent of `parentSize`.
    Vec2 SizeIn(Vec2 parentSize) const { return (anchorMax - anchorMin) * parentSize + sizeDelta; }

protected:
    void OnCreate() override;
    void OnDestroy() override;

private:
    /// The parent element's transform, or nullptr (a canvas is a root; `self` its Canvas).
    const RectTransform* ParentElement(const Canvas* self) const;
    /// This object's Canvas (its first), or nullptr.
    const Canvas* OwnCanvas() const;
    // What OwnCanvas and ParentElement found last, looked for again when the object's or the
    // parent's components change, the parent changes, or what was found is destroyed.
    struct Found {
        uint64_t version = ~uint64_t{0};
        const Canvas* canvas = nullptr;
        uint64_t parentObject = 0;
        uint64_t parentVersion = 0;
        const RectTransform* parent = nullptr;
    };
    mutable Found _found;

    friend class UISystem;
    friend class Graphic;
    friend class CanvasGroup;
    friend class Slider;
    friend class Canvas;
    // Neighbours on the same object, so the layout pass does no component lookups.
    Graphic* _graphic = nullptr;
    CanvasGroup* _group = nullptr;
    Slider* _slider = nullptr;
    Canvas* _canvas = nullptr;
};

}  // namespace Engine
