#pragma once
// Sizes an element by the screen's physical density (Canvas::ScreenDpi), for a thumb:
//   - `minimum`: its on-screen size is at least this many millimetres in each direction
//     (a button, a tab); it grows from its scene size, never shrinks below it. For an
//     element whose anchors meet in that direction (its size is its own).
//   - `diameter`: when above 0, its node is scaled so that it is this many millimetres
//     wide on the screen, children and all (the touch stick); where the density is only
//     guessed (a window whose display does not tell it), no wider than `guessedShare` of
//     the screen's short side: the guess is a phone's, and on a 720 px desktop window 22 mm
//     at 400 dpi would take half its height.
// Put it beside the element's RectTransform.
#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace Engine {

class TypeRegistry;
class RectTransform;

class PhysicalSize : public Component {
public:
    static void Register(TypeRegistry& registry);

    Vec2 minimum{9.0f, 9.0f};
    float diameter = 0.0f;
    float guessedShare = 0.0f;  // 0: no bound

    /// Applies both now, for the current screen (the late-frame hook does it each frame).
    void Apply();

protected:
    void OnStart() override;
    void OnLateUpdate() override;

private:
    RectTransform* _rect = nullptr;
    Vec2 _sceneSize{0.0f};
};

}  // namespace Engine
