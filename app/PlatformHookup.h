#pragma once
// Window, input, rendering and haptics for one run of the app: a window in a normal run,
// nothing but the headless pointer and UI systems with --headless. Destroy it before the
// world it was made for.
#include <memory>
#include <string>

#include "app/AppOptions.h"
#include "engine/core/Math.h"

namespace Engine {
class UISystem;
class World;
}

class PlatformHookup {
public:
    /// Adds the platform systems to `world`; nullptr with a one-line reason on failure.
    static std::unique_ptr<PlatformHookup> Create(const AppOptions& options, Engine::World& world, std::string& error);
    ~PlatformHookup();

    /// The window was closed (or the platform asked to quit).
    bool QuitRequested() const;
    /// Real seconds for the next frame; waits to keep the target frame rate in a window.
    float NextFrameSeconds();
    /// Writes the last rendered frame as PNG; headless, renders one frame offscreen first.
    /// False with a one-line reason when nothing was rendered or there is no renderer.
    bool WriteScreenshot(const std::string& path, std::string& error);
    /// Whether the frames that run now are drawn (a replay watched at 2x or 4x draws some).
    void SetDrawing(bool on);
    /// A frame in which the game stands still: the window's events are read (they reach the
    /// input layer's filter) and the current state is drawn again; about 1/60 s.
    void IdleFrame();
    /// --stats: draws the world as it stands where no window does (headless: offscreen,
    /// through SDL's offscreen driver, made on first use); false with a one-line reason.
    bool DrawOffscreen(std::string& error);
    /// Frames drawn so far, in the window or offscreen.
    uint64_t FramesRendered() const;
    /// GL draw calls and triangles of the last drawn frame.
    void LastFrameCounts(uint64_t& drawCalls, uint64_t& triangles) const;
    /// The screen's size in pixels.
    Engine::Vec2 ScreenSize() const;
    /// The UI system: scripts press buttons with UI().Click(object) or UI().Click(position).
    Engine::UISystem& UI();

private:
    PlatformHookup() = default;
    bool WriteHeadlessScreenshot(const std::string& path, std::string& error);
    struct State;
    std::unique_ptr<State> _state;
};
