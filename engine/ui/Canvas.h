#pragma once
// The root of a user-interface tree. A screen canvas covers the window and scales its
// reference resolution to the screen; a world canvas is a flat panel placed by its node
// in the 3D scene (bars floating over a fighter). Its object needs a RectTransform too.
#include <cstdint>

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace Engine {

class TypeRegistry;

enum class CanvasRenderMode { ScreenSpace = 0, WorldSpace = 1 };
enum class CanvasScaleMode { ConstantPixelSize = 0, ScaleWithScreenSize = 1 };

class Canvas final : public Component {
public:
    static void Register(TypeRegistry& registry);

    CanvasRenderMode renderMode = CanvasRenderMode::ScreenSpace;
    CanvasScaleMode scaleMode = CanvasScaleMode::ScaleWithScreenSize;
    /// Canvas units of the design; the screen is scaled to it.
    Vec2 referenceResolution{1080.0f, 1920.0f};
    /// 0 matches the screen width to the reference width, 1 the heights; between blends.
    float matchWidthOrHeight = 0.5f;
    /// Higher orders draw above lower ones and get the pointer first.
    int sortingOrder = 0;

    /// Screen pixels per canvas unit (1 for world canvases).
    float ScaleFactor() const;
    /// The canvas's own rectangle size in canvas units.
    Vec2 CanvasSize() const;

    /// The window size in pixels that screen canvases fill. Set by the platform.
    static void SetScreenSize(Vec2 pixels);
    static Vec2 ScreenSize();
    /// The screen's physical density in pixels per inch, set by the platform from the
    /// display; kUnknownDpi (a phone's) where the display does not tell, or tells nonsense:
    /// then the density is only guessed. A headless run stands in for a phone: it sets
    /// kUnknownDpi as given.
    static constexpr float kUnknownDpi = 400.0f;
    static void SetScreenDpi(float dotsPerInch);
    /// While held, the density stays as it is and SetScreenDpi changes nothing: a replay
    /// watched in a window sizes the touch stick by the recorded density, not the window's.
    static void HoldScreenDpi(bool hold);
    static float ScreenDpi();
    /// Whether the density was given rather than guessed.
    static bool ScreenDpiKnown();
    static float PixelsPerMillimetre();

protected:
    void OnCreate() override;
    void OnDestroy() override;
    void OnEnable() override;
    void OnDisable() override;

private:
    // The last scale worked out and what it was worked out from (the same inputs give the
    // same bits).
    struct ScaleFrom {
        Vec2 screen{0.0f}, reference{0.0f};
        float match = 0.0f;
        float value = 1.0f;
        bool known = false;
    };
    mutable ScaleFrom _scale;
    friend class UISystem;
    // The serial of the UI system whose list of canvases holds this one, or 0.
    uint64_t _listedBy = 0;
};

}  // namespace Engine
