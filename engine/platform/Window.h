#pragma once
// The window and its OpenGL context (GL 3.3 core, or OpenGL ES 3.0 where that is what the
// device offers), and the event pump: each frame's Input stage reads window, keyboard,
// gamepad, mouse and touch events. Keyboard and gamepad events are queued to Input and
// applied at the end of the pump; F11 toggles full screen. Mouse and touch go to the UI
// system's pointer input; focus changes reach World::SetFocus; a close request sets
// QuitRequested().
//
// A headless window opens nothing: no SDL video, no GL; Input() only starts the frame.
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
    /// A GL entry point of the current context, or nullptr.
    static void* GetProcAddress(const char* name);
    void SwapBuffers();

    /// Pointer events go here (nullptr: dropped).
    void SetPointerSink(UISystem* ui) { _ui = ui; }

private:
    Window() = default;
    struct Sdl;
    void HandleEvent(const void* event);
    void UpdateSize();

    World* _world = nullptr;
    UISystem* _ui = nullptr;
    std::unique_ptr<Sdl> _sdl;
    Vec2 _size{0.0f};
    Vec2 _windowToPixels{1.0f};
    bool _headless = true;
    bool _quit = false;
    bool _gles = false;
};

/// Installs the URL opener that hands http(s) addresses to the desktop's browser.
void InstallURLOpener();

/// Registers the platform's component types (none yet); here for symmetry with the others.
void RegisterPlatformTypes();

}  // namespace Engine
