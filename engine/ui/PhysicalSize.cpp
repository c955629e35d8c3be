/*
 * Keeps an element at a physical size by converting millimetres to screen pixels and then to the
 * element's own units. OnStart records the transform and its scene size, then Apply runs there and
 * in each late update, so a changed screen or layout is followed. Apply sets the diameter through
 * the node's scale first, and the minimum through sizeDelta second, since the second depends on
 * the first.
 */
#include "engine/ui/PhysicalSize.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Node.h"
#include "engine/core/TypeRegistry.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"

namespace Engine {

void PhysicalSize::Register(TypeRegistry& registry) {
    registry.Component<PhysicalSize>("PhysicalSize")
        .Field("minimum", &PhysicalSize::minimum)
        .Field("diameter", &PhysicalSize::diameter)
        .Field("guessedShare", &PhysicalSize::guessedShare);
}

void PhysicalSize::OnStart() {
    _rect = GetComponent<RectTransform>();
    // Must be read before the first Apply, which may overwrite sizeDelta.
    if (_rect) _sceneSize = _rect->sizeDelta;
    Apply();
}

void PhysicalSize::OnLateUpdate() { Apply(); }

void PhysicalSize::Apply() {
    if (!_rect) return;
    const float perMm = Canvas::PixelsPerMillimetre();
    Node& node = GetNode();
    Affine2 toScreen;
    Vec2 rectSize;
    _rect->Place(toScreen, rectSize);
    if (diameter > 0.0f) {
        // Screen pixels of the element's width at its present scale, then the scale for the
        // wanted width.
        const float pixelsPerUnit = glm::length(toScreen.x);
        const float width = rectSize.x * pixelsPerUnit;
        const Vec3 scale = node.LocalScale();
        if (width > 1e-3f && std::isfinite(width) && scale.x > 1e-6f) {
            float pixels = diameter * perMm;
            if (!Canvas::ScreenDpiKnown() && guessedShare > 0.0f) {
                const Vec2 screen = Canvas::ScreenSize();
                // With a share of 0.25 on a 1280 x 720 screen the width is held to 180 pixels.
                pixels = std::min(pixels, guessedShare * std::min(screen.x, screen.y));
            }
            // The measured width already includes the present scale, so the result settles: scale
            // 1 at 200 pixels with 300 wanted gives 1.5, and the next pass gives 1.5 again.
            const float wanted = scale.x * pixels / width;
            if (std::isfinite(wanted) && std::abs(wanted - scale.x) > 1e-4f * scale.x) {
                node.SetLocalScale({wanted, wanted, scale.z});
                // The new scale changes the pixels per unit that the minimum is computed from.
                toScreen = _rect->ToCanvasSpace();
            }
        }
    }
    if (minimum.x > 0.0f || minimum.y > 0.0f) {
        const float perUnitX = glm::length(toScreen.x), perUnitY = glm::length(toScreen.y);
        // Written negated so that NaN also returns here.
        if (!(perUnitX > 1e-6f) || !(perUnitY > 1e-6f)) return;
        Vec2 size = _rect->sizeDelta;
        // Grows from the scene size, not the current one, so the element can shrink back: with 40
        // units in the scene, 9 mm at 10 pixels per mm and 1.5 pixels per unit, the size is
        // max(40, 60) = 60.
        if (_rect->anchorMin.x == _rect->anchorMax.x) size.x = std::max(_sceneSize.x, minimum.x * perMm / perUnitX);
        if (_rect->anchorMin.y == _rect->anchorMax.y) size.y = std::max(_sceneSize.y, minimum.y * perMm / perUnitY);
        if (glm::length(size - _rect->sizeDelta) > 1e-3f) _rect->sizeDelta = size;
    }
}

}  // namespace Engine
