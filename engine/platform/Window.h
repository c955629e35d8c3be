#pragma once
// The window and its OpenGL context (GL 3.3 core, or OpenGL ES 3.0 when asked for or when
// that is all the device offers), and the event pump: each frame's Input stage reads
// window, keyboard, gamepad, mouse, touch and application events. Mouse and touch go to
// the UI system's pointer input (keyboard and gamepad events are queued to Input and apply
// at the end of the pump; F11 toggles full screen); focus changes reach World::SetFocus; a close request
// sets QuitRequested(). A phone's back button is Key::Escape.
//
// Going to the background (a phone's home button, a minimised window) runs
// World::SetInBackground(true) and flushes the preference store; coming back runs it with
// false after making sure the GL context is alive (a lost one is made anew and
// ContextGeneration() counts up, so the renderer rebuilds what it had uploaded).
//
// A headless window opens no video and no GL and starts nothing of SDL; when SDL's event
// queue runs anyway (a test started it), it pumps it, so application events pushed there
// reach it as they would a window.
#include <cstdint>
#include <memory>
#include <string>

#include "engine/core/Math.h"
#include "engine/core/World.h"

namespace Engine {

class UISystem;

struct WindowDesc {
    std::string title = "Skirmora";
    /// Pixels; 1080 × 2400 for a portrait phone.
    int width = 1280;
    int height = 720;
    bool headless = false;
    /// Wait for the display's refresh on swap.
    bool vsync = true;
    /// Draw without a display (SDL's offscreen driver, EGL): for one-off frames of a
    /// headless run. Such a window reads no events.
    bool offscreen = false;
    /// Ask for OpenGL ES 3.0 only (phones always do).
    bool gles = false;
};

class Window : public WorldSystem {
public:
    /// Opens the window (or the headless stand-in); nullptr with a one-line reason.
    static std::unique_ptr<Window> Create(const WindowDesc& desc, World& world, std::string& error);
    ~Window() override;

    void Input() override;

    bool IsHeadless() const { return _headless; }
    bool QuitRequested() const { return _quit; }
    void RequestQuit() { _quit = true; }
    /// Drawable size in pixels.
    Vec2 Size() const { return _size; }
    /// The context is OpenGL ES (shaders take "#version 300 es").
    bool IsGLES() const { return _gles; }
    /// Counts up each time the GL context was made anew; what was uploaded to the old one is gone.
    uint32_t ContextGeneration() const { return _contextGeneration; }
    /// Drops the GL context and makes a new one, as when a device loses it; false with
    /// the reason logged (the window then asks to quit).
    bool ResetContext();
    /// Between going to the background and coming back: nothing may be drawn.
    bool InBackground() const { return _background; }
    /// A GL entry point of the current context, or nullptr.
    static void* GetProcAddress(const char* name);
    /// Whether the game runs on a phone (Android, iOS): OpenGL ES only, a vibration motor.
    static bool IsPhone();
    void SwapBuffers();

    /// Pointer events go here (nullptr: dropped).
    void SetPointerSink(UISystem* ui) { _ui = ui; }

private:
    Window() = default;
    struct Sdl;
    void HandleEvent(const void* event);
    void UpdateSize();
    void EnterBackground();
    void LeaveBackground();
    /// A context SDL made current in place of ours (after losing it) becomes ours, and the
    /// generation counts up; false when ours is still the current one (or none is).
    bool AdoptCurrentContext();

    World* _world = nullptr;
    UISystem* _ui = nullptr;
    std::unique_ptr<Sdl> _sdl;
    Vec2 _size{0.0f};
    Vec2 _windowToPixels{1.0f};
    bool _headless = true;
    bool _offscreen = false;  // a hidden surface a headless run draws on
    bool _quit = false;
    bool _gles = false;
    bool _background = false;
    uint32_t _contextGeneration = 0;
};

/// Installs the URL opener that hands http(s) addresses to the desktop's browser.
void InstallURLOpener();

/// Registers the platform's component types (none yet); here for symmetry with the others.
void RegisterPlatformTypes();

}  // namespace Engine
