/*
 * Holds the screen size and density shared by all canvases, and derives each canvas's scale and
 * size from them. A canvas also links itself to the RectTransform on its object when created and
 * joins the world's UISystem while enabled; destroying and disabling undo these.
 */
#include "engine/ui/Canvas.h"

#include <cmath>
#include <cstring>

#include "engine/core/TypeRegistry.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UISystem.h"

namespace Engine {

namespace {
Vec2 g_screenSize{1280.0f, 720.0f};
}

// At least one pixel each way keeps the logarithms in ScaleFactor finite, even for a minimized
// window of size zero.
void Canvas::SetScreenSize(Vec2 pixels) { g_screenSize = glm::max(pixels, Vec2(1.0f)); }
Vec2 Canvas::ScreenSize() { return g_screenSize; }

namespace {
float g_screenDpi = Canvas::kUnknownDpi;
bool g_screenDpiKnown = true;
bool g_screenDpiHeld = false;
}
void Canvas::SetScreenDpi(float dotsPerInch) {
    if (g_screenDpiHeld) return;
    // NaN, infinities and values outside 50 to 2000 count as unknown and fall back to kUnknownDpi.
    g_screenDpiKnown = std::isfinite(dotsPerInch) && dotsPerInch >= 50.0f && dotsPerInch <= 2000.0f;
    g_screenDpi = g_screenDpiKnown ? dotsPerInch : kUnknownDpi;
}
void Canvas::HoldScreenDpi(bool hold) { g_screenDpiHeld = hold; }
float Canvas::ScreenDpi() { return g_screenDpi; }
bool Canvas::ScreenDpiKnown() { return g_screenDpiKnown; }
// An inch is 25.4 mm, so 400 dots per inch give about 15.7 pixels per millimetre.
float Canvas::PixelsPerMillimetre() { return g_screenDpi / 25.4f; }

void Canvas::Register(TypeRegistry& registry) {
    registry.Enum<CanvasRenderMode>("CanvasRenderMode",
                                    {{"ScreenSpace", CanvasRenderMode::ScreenSpace}, {"WorldSpace", CanvasRenderMode::WorldSpace}});
    registry.Enum<CanvasScaleMode>("CanvasScaleMode", {{"ConstantPixelSize", CanvasScaleMode::ConstantPixelSize},
                                                       {"ScaleWithScreenSize", CanvasScaleMode::ScaleWithScreenSize}});
    registry.Component<Canvas>("Canvas")
        .Field("renderMode", &Canvas::renderMode)
        .Field("scaleMode", &Canvas::scaleMode)
        .Field("referenceResolution", &Canvas::referenceResolution)
        .Field("matchWidthOrHeight", &Canvas::matchWidthOrHeight)
        .Field("sortingOrder", &Canvas::sortingOrder);
}

float Canvas::ScaleFactor() const {
    if (renderMode == CanvasRenderMode::WorldSpace || scaleMode == CanvasScaleMode::ConstantPixelSize) return 1.0f;
    if (referenceResolution.x <= 0.0f || referenceResolution.y <= 0.0f) return 1.0f;
    // Compares bits, so even a NaN input matches itself and the cached value is reused.
    const auto same = [](const auto& a, const auto& b) { return std::memcmp(&a, &b, sizeof a) == 0; };
    if (_scale.known && same(_scale.screen, g_screenSize) && same(_scale.reference, referenceResolution) &&
        same(_scale.match, matchWidthOrHeight))
        return _scale.value;
    // Blend in log space so that halving one side and doubling the other cancel out.
    const float w = std::log2(g_screenSize.x / referenceResolution.x);
    const float h = std::log2(g_screenSize.y / referenceResolution.y);
    // A 1280 by 720 screen against 1080 by 1920 has ratios 1.185 and 0.375; at match 0.5 the
    // result is the square root of their product, 0.667, and CanvasSize gives 1920 by 1080.
    const float value = std::exp2(w + (h - w) * Clamp01(matchWidthOrHeight));
    _scale = ScaleFrom{g_screenSize, referenceResolution, matchWidthOrHeight, value, true};
    return value;
}

Vec2 Canvas::CanvasSize() const {
    if (renderMode == CanvasRenderMode::WorldSpace) {
        const RectTransform* rt = Object().GetComponent<RectTransform>();
        // A world canvas without a RectTransform counts as 100 by 100 units.
        return rt ? rt->sizeDelta : Vec2(100.0f);
    }
    return g_screenSize / ScaleFactor();
}

void Canvas::OnCreate() {
    if (auto* rt = GetComponent<RectTransform>()) rt->_canvas = this;
}

void Canvas::OnDestroy() {
    // Clears the link only if it is still this canvas's own, so another canvas's link survives.
    if (auto* rt = GetComponent<RectTransform>(); rt && rt->_canvas == this) rt->_canvas = nullptr;
}

void Canvas::OnEnable() { UISystem::Of(GetWorld()).AddCanvas(this); }
void Canvas::OnDisable() {
    // Uses FindSystem because the world may have no UISystem at this point; then there is no list
    // to leave.
    if (UISystem* ui = GetWorld().FindSystem<UISystem>()) ui->RemoveCanvas(this);
}

}  // namespace Engine
