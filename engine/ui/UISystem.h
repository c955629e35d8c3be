#pragma once
// The user interface of one world: the layout pass over every canvas, pointer routing to
// the top-most element, tweens, and the draw list the renderer consumes. Runs without a
// window too (headless scripts press buttons through Click).
#include <array>
#include <memory>
#include <utility>
#include <vector>

#include "engine/core/World.h"
#include "engine/ui/PointerEvents.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UIDrawList.h"

namespace Engine {

class Canvas;
class Graphic;
class TweenRunner;

/// One element placed by the last layout pass, in draw order.
struct UIElement {
    RectTransform* rect = nullptr;
    Graphic* graphic = nullptr;
    Canvas* canvas = nullptr;
    /// Element rectangle (origin lower left) → canvas root space.
    Affine2 toCanvas;
    Vec2 size{0.0f};
    /// Product of the enclosing canvas groups' alpha.
    float alpha = 1.0f;
    bool blocksRaycasts = true;
};

class UISystem : public WorldSystem {
public:
    explicit UISystem(World& world);
    ~UISystem() override;

    /// The UI system of `world`: the one added to it, or one made and added now (kept until
    /// the world is gone).
    static UISystem& Of(World& world);

    /// Tweens advance; the layout pass then runs when its result is next read (drawing,
    /// pointers, Elements), so a headless frame that reads nothing lays nothing out.
    void Tween(float dt) override;
    void ObjectDestroyed(SceneObject& object) override;

    /// Places every element of every enabled canvas.
    void Layout();
    const std::vector<UIElement>& Elements() const {
        EnsureLayout();
        return _elements;
    }
    /// Top-most screen element with a raycast target under a screen point, or nullptr.
    const UIElement* Raycast(Vec2 screenPoint) const;
    void BuildDrawList(UIDrawList& out) const;

    /// Pointer input, screen pixels with the origin at the lower left.
    void PointerDown(int pointerId, Vec2 position);
    void PointerMove(int pointerId, Vec2 position);
    void PointerUp(int pointerId, Vec2 position);
    /// A pointer going down and up again at `position` (no drag).
    void Click(Vec2 position);
    /// Clicks the centre of `object`'s rectangle; false when it is not on a screen canvas.
    bool Click(SceneObject& object);
    /// Screen centre of `object`'s rectangle after a layout pass (false when not placed).
    bool ScreenCenter(SceneObject& object, Vec2& out);
    /// Pixels a pointer moves before a drag begins.
    float dragThreshold = 10.0f;
    /// A press on `target` (its pointer-down, click and drag handlers) at `position`
    /// whatever lies on top of it there; the devices' stand-in for a finger.
    void PointerDownOn(int pointerId, SceneObject& target, Vec2 position);
    bool IsDragging(int pointerId) const;
    /// Screen point of `object`'s rectangle at `normalized` (0..1 per axis; 0.5 the centre).
    bool ScreenPoint(SceneObject& object, Vec2 normalized, Vec2& out);

    // Keyboard and gamepad focus. The focusable elements are the pressable ones (a click
    // handler on the element) that show and whose centre nothing covers, ordered top to
    // bottom, then left to right.
    std::vector<SceneObject*> Focusables();
    /// The focused element while it stays focusable; otherwise the first focusable.
    SceneObject* Focused();
    /// Moves the focus `step` places along Focusables(), wrapping round.
    void MoveFocus(int step);
    /// Clicks the focused element; false when there is none.
    bool PressFocused();
    /// A frame around the focused element is drawn (after a key or button was used).
    void SetFocusVisible(bool value) { _focusVisible = value; }
    bool FocusVisible() const { return _focusVisible; }

    TweenRunner& Tweens() { return *_tweens; }

    void AddCanvas(Canvas* canvas);
    void RemoveCanvas(Canvas* canvas);

private:
    struct PointerState {
        int id = 0;
        PointerEventData data;
        SceneObject* pressTarget = nullptr;   // received the down
        SceneObject* clickTarget = nullptr;   // would receive the click
        SceneObject* dragTarget = nullptr;    // receives drag events
        bool dragStarted = false;
        // The drag target's drag handlers in call order, found again when its components
        // change (a handler's priority is fixed): a drag every frame casts nothing.
        static constexpr size_t kDragRoom = 8;
        SceneObject* dragFoundOn = nullptr;
        uint64_t dragFoundVersion = 0;
        size_t dragCount = 0;
        std::array<std::pair<IDragHandler*, Component*>, kDragRoom> dragHandlers{};
    };
    /// Calls the drag handlers of `p`'s drag target.
    void Drag(PointerState& p, const PointerEventData& data);
    PointerState* FindPointer(int id);
    void Press(int pointerId, Vec2 position, SceneObject* target);
    void DrawFocusFrame(UIDrawList& out) const;
    void EnsureLayout() const {
        if (_layoutDue) const_cast<UISystem*>(this)->Layout();
    }
    void Visit(Node& node, Canvas* canvas, const Affine2& parentToCanvas, Vec2 parentSize, float alpha, bool blocks);
    /// Where the next layout pass would place `object` on a screen canvas, found from its own
    /// branch alone (the same arithmetic as Visit), so a reader of one element (the autopilot's
    /// finger on the stick) needs no pass over every canvas.
    enum class Placement { Placed, NotPlaced, NeedsLayout };
    Placement PlaceAlone(SceneObject& object, Affine2& toCanvas, Vec2& size) const;

    std::vector<Canvas*> _canvases;  // each marked with this system's serial while listed
    std::vector<UIElement> _elements;
    std::vector<Canvas*> _order;  // the canvases in layout order (kept to reuse its storage)
    bool _layoutDue = false;
    std::vector<PointerState> _pointers;
    std::unique_ptr<TweenRunner> _tweens;
    SceneObject* _focused = nullptr;
    bool _focusVisible = false;
    uint64_t _serial;  // told apart from every other UI system, even one made where it was
};

}  // namespace Engine
