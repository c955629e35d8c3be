/*
 * Opens the SDL window with its GL context and turns SDL's events into the engine's input events.
 * Input runs once a frame: it drains SDL's queue through HandleEvent, lets a replay add its
 * events, then has Input apply what was queued. Size, focus and background changes take the same
 * Deliver path as keys and pointers, so a listener or filter sees them too. A headless window has
 * no SDL window or context, which is why many methods test for that first. Each new context raises
 * a generation number, because GL objects made in the old one are gone.
 */
#include "engine/platform/Window.h"

#include <SDL.h>

#ifdef SKIRMORA_SANITIZE
#include <dlfcn.h>
#include <link.h>

#include <cstring>
#endif

#include "engine/core/Application.h"
#include "engine/core/Log.h"
#include "engine/core/PreferenceStore.h"
#include "engine/platform/Haptics.h"
#include "engine/platform/Input.h"
#include "engine/platform/InputEvents.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/UISystem.h"

namespace Engine {

// The window and context stay null in a headless run. mouseDown tells a drag from plain mouse
// movement.
struct Window::Sdl {
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    SDL_GameController* pad = nullptr;
    bool mouseDown = false;
};

namespace {
// Maps scancodes, which name a key's place on the keyboard, so WASD stays in the same spot on any
// layout. Each range relies on both enums being consecutive there. SDL puts 0 after 9 and keeps
// F13 apart from F12, hence the separate cases. An unmapped key becomes Unknown, which InputEvents
// drops when it applies the event.
Key KeyOf(SDL_Scancode s) {
    if (s >= SDL_SCANCODE_A && s <= SDL_SCANCODE_Z) return static_cast<Key>(static_cast<int>(Key::A) + (s - SDL_SCANCODE_A));
    if (s >= SDL_SCANCODE_1 && s <= SDL_SCANCODE_9) return static_cast<Key>(static_cast<int>(Key::Num1) + (s - SDL_SCANCODE_1));
    if (s >= SDL_SCANCODE_F1 && s <= SDL_SCANCODE_F12) return static_cast<Key>(static_cast<int>(Key::F1) + (s - SDL_SCANCODE_F1));
    if (s >= SDL_SCANCODE_F13 && s <= SDL_SCANCODE_F24) return static_cast<Key>(static_cast<int>(Key::F13) + (s - SDL_SCANCODE_F13));
    switch (s) {
        case SDL_SCANCODE_0: return Key::Num0;
        case SDL_SCANCODE_SPACE: return Key::Space;
        case SDL_SCANCODE_RETURN: return Key::Enter;
        case SDL_SCANCODE_ESCAPE: return Key::Escape;
        case SDL_SCANCODE_AC_BACK: return Key::Escape;  // a phone's back button
        case SDL_SCANCODE_TAB: return Key::Tab;
        case SDL_SCANCODE_BACKSPACE: return Key::Backspace;
        case SDL_SCANCODE_LEFT: return Key::Left;
        case SDL_SCANCODE_RIGHT: return Key::Right;
        case SDL_SCANCODE_UP: return Key::Up;
        case SDL_SCANCODE_DOWN: return Key::Down;
        case SDL_SCANCODE_LSHIFT: return Key::LeftShift;
        case SDL_SCANCODE_RSHIFT: return Key::RightShift;
        case SDL_SCANCODE_PERIOD: return Key::Period;
        default: return Key::Unknown;
    }
}

// Returns false for a button the game has no name for and leaves `out` unset, so read it only
// after true.
bool ButtonOf(uint8_t b, GamepadButton& out) {
    switch (b) {
        case SDL_CONTROLLER_BUTTON_A: out = GamepadButton::A; return true;
        case SDL_CONTROLLER_BUTTON_B: out = GamepadButton::B; return true;
        case SDL_CONTROLLER_BUTTON_X: out = GamepadButton::X; return true;
        case SDL_CONTROLLER_BUTTON_Y: out = GamepadButton::Y; return true;
        case SDL_CONTROLLER_BUTTON_START: out = GamepadButton::Start; return true;
        case SDL_CONTROLLER_BUTTON_BACK: out = GamepadButton::Back; return true;
        case SDL_CONTROLLER_BUTTON_DPAD_UP: out = GamepadButton::DPadUp; return true;
        case SDL_CONTROLLER_BUTTON_DPAD_DOWN: out = GamepadButton::DPadDown; return true;
        case SDL_CONTROLLER_BUTTON_DPAD_LEFT: out = GamepadButton::DPadLeft; return true;
        case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: out = GamepadButton::DPadRight; return true;
        default: return false;
    }
}

constexpr InputEvent::Source kDevice = InputEvent::Source::Device;
void Deliver(const InputEvent& e) { InputEvents::Deliver(e); }

// The source stays at its default, Device, so a device filter holds these events back as well.
InputEvent Lifecycle(InputEvent::Kind kind, bool on) {
    InputEvent e;
    e.kind = kind;
    e.down = on;
    return e;
}

InputEvent Pad(InputEvent::Kind kind, int32_t code, bool down) {
    InputEvent e = Lifecycle(kind, down);
    e.code = code;
    return e;
}

// 32767 becomes 1.0. The lowest value, -32768, lands just below -1 and is clamped when Input
// applies it.
InputEvent Axis(GamepadAxis axis, int16_t value) {
    InputEvent e = Pad(InputEvent::Kind::GamepadAxis, static_cast<int32_t>(axis), false);
    e.x = static_cast<float>(value) / 32767.0f;
    return e;
}

#ifdef SKIRMORA_SANITIZE
// Leak reports name the module of each allocation; a driver unloaded at shutdown shows as
// "<unknown module>" and cannot be told from our own code. Sanitizer builds keep the GL
// driver modules loaded until the process ends, so that tools/lsan.supp can name them.
int KeepDriverLoaded(dl_phdr_info* info, size_t, void*) {
    const char* name = info->dlpi_name;
    // The main program usually reports an empty name, and there is nothing to pin for it.
    if (!name || !*name) return 0;
    for (const char* driver : {"dri", "EGL", "GLX", "glapi", "gallium", "LLVM"})
        if (std::strstr(name, driver)) {
            // RTLD_NOLOAD only finds a module that is already loaded, and RTLD_NODELETE then keeps
            // it in memory after its last close.
            dlopen(name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
            break;
        }
    // Zero tells dl_iterate_phdr to go on to the next module.
    return 0;
}
#endif

// Requests OpenGL ES 3.0 or desktop core 3.3. SDL keeps these attributes globally and reads them
// when a window or context is made, so they must be set before either.
void AskFor(bool gles) {
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, gles ? SDL_GL_CONTEXT_PROFILE_ES : SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, gles ? 0 : 3);
}

// Sets the attributes again, since an earlier attempt may have asked for the other kind of
// context.
bool MakeContext(SDL_Window* window, bool gles, SDL_GLContext& out) {
    AskFor(gles);
    out = SDL_GL_CreateContext(window);
#ifdef SKIRMORA_SANITIZE
    // Only now are the driver's modules sure to be loaded, so this is the time to pin them.
    if (out) dl_iterate_phdr(KeepDriverLoaded, nullptr);
#endif
    return out != nullptr;
}

}  // namespace

bool Window::IsPhone() {
    const char* platform = SDL_GetPlatform();
    return SDL_strcmp(platform, "Android") == 0 || SDL_strcmp(platform, "iOS") == 0;
}

// Returns nullptr with `error` set on failure. The order matters: hints and driver choice come
// before SDL_Init, GL attributes before the window, and the window before the context.
std::unique_ptr<Window> Window::Create(const WindowDesc& desc, World& world, std::string& error) {
    std::unique_ptr<Window> w(new Window());
    w->_world = &world;
    w->_headless = desc.headless;
    w->_offscreen = desc.offscreen;
    w->_sdl = std::make_unique<Sdl>();
    // A headless window takes its size from the description and returns before SDL is touched.
    if (desc.headless) {
        w->_size = Vec2(static_cast<float>(desc.width), static_cast<float>(desc.height));
        Canvas::SetScreenSize(w->_size);
        Canvas::SetScreenDpi(Canvas::kUnknownDpi);  // a phone's, as a headless run stands in for one
        return w;
    }
    // The back button comes as a key instead of ending the activity.
    SDL_SetHint(SDL_HINT_ANDROID_TRAP_BACK_BUTTON, "1");
    // Without a display, prefer the EGL offscreen driver over a noisy Wayland attempt.
    if (desc.offscreen) SDL_setenv("SDL_VIDEODRIVER", "offscreen", 1);
    else if (!SDL_getenv("SDL_VIDEODRIVER") && !SDL_getenv("DISPLAY") && !SDL_getenv("WAYLAND_DISPLAY"))
        SDL_setenv("SDL_VIDEODRIVER", "offscreen", 0);
    // An offscreen window starts no controller support, so no gamepad is opened for it.
    const Uint32 systems = desc.offscreen ? SDL_INIT_VIDEO : SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER | SDL_INIT_EVENTS;
    if (SDL_Init(systems) != 0) {
        error = std::string("cannot start SDL video: ") + SDL_GetError();
        return nullptr;
    }
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);  // discs lie only on the ground
    // Asked for before the window opens: that is when SDL picks GLX or EGL on X11.
    const bool esOnly = desc.gles || IsPhone();  // phones have OpenGL ES only
    AskFor(esOnly);
    const Uint32 flags = desc.offscreen ? SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN
                                        : SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    w->_sdl->window = SDL_CreateWindow(desc.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, desc.width,
                                       desc.height, flags);
    if (!w->_sdl->window) {
        error = std::string("cannot open a window: ") + SDL_GetError();
        SDL_Quit();
        return nullptr;
    }
    // Desktop GL is tried first and ES is the fallback; with esOnly set the first attempt is
    // skipped. _gles keeps the outcome so that ResetContext can ask for the same kind.
    if (!esOnly && MakeContext(w->_sdl->window, false, w->_sdl->context)) {
        w->_gles = false;
    } else if (MakeContext(w->_sdl->window, true, w->_sdl->context)) {
        w->_gles = true;
    } else {
        error = std::string(esOnly ? "cannot create an OpenGL ES 3.0 context: "
                                   : "cannot create an OpenGL 3.3 or OpenGL ES 3.0 context: ") +
                SDL_GetError();
        SDL_DestroyWindow(w->_sdl->window);
        SDL_Quit();
        return nullptr;
    }
    // The swap interval applies to the current context, so the context is made current first.
    SDL_GL_MakeCurrent(w->_sdl->window, w->_sdl->context);
    SDL_GL_SetSwapInterval(desc.vsync ? 1 : 0);
    // Canvas gets the real drawable size here, which can differ from the size asked for.
    w->UpdateSize();
    // The result is ignored: a device without a vibrator is no reason to fail.
    Haptics::OpenDevice();
    return w;
}

// Everything that needs SDL is closed before SDL_Quit, and the context goes before its window. A
// headless window never started SDL, so it must not shut it down for someone else.
Window::~Window() {
    if (_headless) return;
    Haptics::CloseDevice();
    if (_sdl->pad) SDL_GameControllerClose(_sdl->pad);
    if (_sdl->context) SDL_GL_DeleteContext(_sdl->context);
    if (_sdl->window) SDL_DestroyWindow(_sdl->window);
    SDL_Quit();
}

void* Window::GetProcAddress(const char* name) { return SDL_GL_GetProcAddress(name); }

void Window::SwapBuffers() {
    if (_sdl->window) SDL_GL_SwapWindow(_sdl->window);
}

// Replaces the context with a new one of the same kind. On success the generation goes up, as
// textures, buffers and shaders from the old context no longer exist. On failure nothing can be
// drawn any more, so the window asks to quit.
bool Window::ResetContext() {
    if (_headless) return false;
    if (_sdl->context) SDL_GL_DeleteContext(_sdl->context);
    _sdl->context = nullptr;
    if (!MakeContext(_sdl->window, _gles, _sdl->context) || SDL_GL_MakeCurrent(_sdl->window, _sdl->context) != 0) {
        Log::Error(std::string("the GL context was lost and cannot be made again: ") + SDL_GetError());
        _quit = true;
        return false;
    }
    ++_contextGeneration;
    return true;
}

// A phone sends both a "will enter" and a "did enter" event, and minimising leads here too; the
// flag lets only the first one act. The event goes out before the checkpoint, so values committed
// while it is handled are saved as well.
void Window::EnterBackground() {
    if (_background) return;
    _background = true;
    Deliver(Lifecycle(InputEvent::Kind::Background, true));
    // The app may be ended without another word: every committed value into the main file.
    Prefs::Store(_world).Checkpoint();
}

// Takes over a context that SDL has made current in place of ours. False means there is none or it
// is the one already held, so the generation does not rise for nothing.
bool Window::AdoptCurrentContext() {
    SDL_GLContext current = SDL_GL_GetCurrentContext();
    if (!current || current == _sdl->context) return false;
    _sdl->context = current;
    ++_contextGeneration;
    return true;
}

// Does nothing without an earlier EnterBackground. The context and size are put right before the
// event goes out, so whatever resumes on it finds both ready.
void Window::LeaveBackground() {
    if (!_background) return;
    _background = false;
    if (!_headless) {
        // SDL may have replaced a lost context on its own (Android); else check ours.
        if (!AdoptCurrentContext() && SDL_GL_MakeCurrent(_sdl->window, _sdl->context) != 0) {
            // Making our own context current failed, so it is treated as lost.
            ResetContext();
        }
        UpdateSize();
    }
    Deliver(Lifecycle(InputEvent::Kind::Background, false));
}

// Reads the size in pixels and in window units, which differ on high-density screens: a drawable
// 1600 wide in a window 800 wide gives a factor of 2. Mouse positions and the density are scaled
// by it. A zero window size gives a factor of 1 and avoids a division by zero.
void Window::UpdateSize() {
    int pw = 0, ph = 0, ww = 0, wh = 0;
    SDL_GL_GetDrawableSize(_sdl->window, &pw, &ph);
    SDL_GetWindowSize(_sdl->window, &ww, &wh);
    _size = Vec2(static_cast<float>(pw), static_cast<float>(ph));
    _windowToPixels = Vec2(ww > 0 ? static_cast<float>(pw) / static_cast<float>(ww) : 1.0f,
                           wh > 0 ? static_cast<float>(ph) / static_cast<float>(wh) : 1.0f);
    Canvas::SetScreenSize(_size);
    // SDL's density is per window unit; the drawable may have more pixels than that.
    float dpi = 0.0f;
    const int display = SDL_GetWindowDisplayIndex(_sdl->window);
    // An unknown density becomes 0.
    if (display < 0 || SDL_GetDisplayDPI(display, &dpi, nullptr, nullptr) != 0) dpi = 0.0f;
    // A hidden surface drawing for a headless run leaves that run's density as it is.
    if (!_offscreen) Canvas::SetScreenDpi(dpi > 0.0f ? dpi * _windowToPixels.x : 0.0f);
    // Canvas already has the size, and InputEvents does not apply a device's ScreenSize; the event
    // is there for listeners such as a recording.
    InputEvent size = Lifecycle(InputEvent::Kind::ScreenSize, false);
    size.x = _size.x;
    size.y = _size.y;
    Deliver(size);
}

// Pointer events act while SDL's queue is being drained; keys and gamepad events act only at
// BeginFrame. Anything that asks for this frame's presses must therefore come after that call.
void Window::Input() {
    // Headless, SDL runs only if someone else started its event queue (tests do).
    if (!_headless || SDL_WasInit(SDL_INIT_EVENTS) != 0) {
        SDL_Event e;
        while (SDL_PollEvent(&e)) HandleEvent(&e);
    }
    // A replay's recorded device events arrive where the devices' would.
    InputEvents::Pump();
    // Device events queued while pumping apply now, for the whole frame.
    Input::BeginFrame();
    if (!_headless && Input::ActionDown(Action::ToggleFullScreen)) {
        // The desktop flag includes the bit of ordinary full screen, so the non-zero test
        // recognises both kinds.
        const bool full = (SDL_GetWindowFlags(_sdl->window) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
        if (SDL_SetWindowFullscreen(_sdl->window, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP) != 0)
            Log::Warning(std::string("cannot switch full screen: ") + SDL_GetError());
        // Updates the size now, so this frame does not run with the old one until SDL's size event
        // arrives.
        UpdateSize();
    }
}

// `raw` must point to an SDL_Event. Positions are converted with the size from the last
// UpdateSize.
void Window::HandleEvent(const void* raw) {
    const SDL_Event& e = *static_cast<const SDL_Event*>(raw);
    // Pointer positions: pixels with the origin at the lower left.
    auto mouse = [this](int x, int y) {
        // SDL counts y downwards in window units: with a factor of 2 and a height of 1200 pixels,
        // y = 100 becomes 1200 - 200 = 1000.
        return Vec2(static_cast<float>(x) * _windowToPixels.x, _size.y - static_cast<float>(y) * _windowToPixels.y);
    };
    // Touches arrive as 0..1 of the window, so they need the pixel size only: y = 0.25 at a height
    // of 1200 becomes 900.
    auto finger = [this](float x, float y) { return Vec2(x * _size.x, _size.y - y * _size.y); };
    switch (e.type) {
        case SDL_QUIT: _quit = true; break;
        // Both events lead to the same call; the second finds the flag set and does nothing.
        case SDL_APP_WILLENTERBACKGROUND:
        case SDL_APP_DIDENTERBACKGROUND: EnterBackground(); break;
        case SDL_APP_DIDENTERFOREGROUND: LeaveBackground(); break;
        case SDL_APP_TERMINATING:
            // Saved right here, because the system may end the process before the main loop sees
            // _quit.
            Prefs::Store(_world).Checkpoint();
            _quit = true;
            break;
        case SDL_APP_LOWMEMORY:
            Log::Warning("the system is low on memory: giving back the preference store's cache");
            Prefs::Store(_world).ReleaseMemory();
            break;
        case SDL_RENDER_DEVICE_RESET:
            // SDL made a new context for us after losing the old one.
            if (!_headless) AdoptCurrentContext();
            break;
        case SDL_WINDOWEVENT:
            // There is no SDL window to measure or react to, and UpdateSize needs one.
            if (_headless) break;
            if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) UpdateSize();
            else if (e.window.event == SDL_WINDOWEVENT_MINIMIZED) EnterBackground();
            else if (e.window.event == SDL_WINDOWEVENT_RESTORED) LeaveBackground();
            else if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) Deliver(Lifecycle(InputEvent::Kind::Focus, true));
            else if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) Deliver(Lifecycle(InputEvent::Kind::Focus, false));
            else if (e.window.event == SDL_WINDOWEVENT_CLOSE) _quit = true;
            break;
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            // Auto-repeat is dropped here, so a held key is one press for listeners and filters
            // too.
            if (!e.key.repeat) InputEvents::KeyEvent(KeyOf(e.key.keysym.scancode), e.type == SDL_KEYDOWN, kDevice);
            break;
        case SDL_CONTROLLERAXISMOTION:
            // Only the pad opened by this window is heard. Events carry an instance id, so it is
            // compared with the open pad's.
            if (!_sdl->pad || SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(_sdl->pad)) != e.caxis.which) break;
            if (e.caxis.axis == SDL_CONTROLLER_AXIS_LEFTX)
                Deliver(Axis(GamepadAxis::LeftX, e.caxis.value));
            else if (e.caxis.axis == SDL_CONTROLLER_AXIS_LEFTY)
                Deliver(Axis(GamepadAxis::LeftY, e.caxis.value));
            break;
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP: {
            if (!_sdl->pad || SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(_sdl->pad)) != e.cbutton.which) break;
            GamepadButton button;
            if (ButtonOf(e.cbutton.button, button))
                Deliver(Pad(InputEvent::Kind::GamepadButton, static_cast<int32_t>(button), e.type == SDL_CONTROLLERBUTTONDOWN));
            break;
        }
        case SDL_MOUSEBUTTONDOWN:
            // SDL also makes mouse events out of touches; those are skipped because the finger
            // events below already report them, and each touch would count twice.
            if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;
            _sdl->mouseDown = true;
            InputEvents::PointerDown(-1, mouse(e.button.x, e.button.y), kDevice);
            break;
        case SDL_MOUSEMOTION:
            // Movement with no button held is not a drag and is not passed on.
            if (e.motion.which == SDL_TOUCH_MOUSEID || !_sdl->mouseDown) break;
            InputEvents::PointerMove(-1, mouse(e.motion.x, e.motion.y), kDevice);
            break;
        case SDL_MOUSEBUTTONUP:
            if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;
            _sdl->mouseDown = false;
            InputEvents::PointerUp(-1, mouse(e.button.x, e.button.y), kDevice);
            break;
        case SDL_FINGERDOWN:
            // Cuts SDL's 64-bit finger id to 31 bits, so it is never negative and cannot clash
            // with the mouse's -1 or the ids below it. Down, motion and up must use the same mask,
            // or a release would not match its press.
            InputEvents::PointerDown(static_cast<int>(e.tfinger.fingerId & 0x7fffffff), finger(e.tfinger.x, e.tfinger.y), kDevice);
            break;
        case SDL_FINGERMOTION:
            InputEvents::PointerMove(static_cast<int>(e.tfinger.fingerId & 0x7fffffff), finger(e.tfinger.x, e.tfinger.y), kDevice);
            break;
        case SDL_FINGERUP:
            InputEvents::PointerUp(static_cast<int>(e.tfinger.fingerId & 0x7fffffff), finger(e.tfinger.x, e.tfinger.y), kDevice);
            break;
        case SDL_CONTROLLERDEVICEADDED:
            // The first pad to open is kept, and others are ignored while it stays connected. Here
            // `which` is a device index, as SDL_GameControllerOpen expects; in the removal event
            // it is an instance id.
            if (!_sdl->pad) {
                _sdl->pad = SDL_GameControllerOpen(e.cdevice.which);
                if (_sdl->pad) Deliver(Pad(InputEvent::Kind::GamepadConnected, 0, true));
            }
            break;
        case SDL_CONTROLLERDEVICEREMOVED:
            if (_sdl->pad && SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(_sdl->pad)) == e.cdevice.which) {
                SDL_GameControllerClose(_sdl->pad);
                _sdl->pad = nullptr;
                // Makes Input release the pad's buttons and centre its stick, since the pad can no
                // longer report that itself.
                Deliver(Pad(InputEvent::Kind::GamepadConnected, 0, false));
            }
            break;
        default: break;
    }
}

// Gives Application a way to open links through SDL. The opener returns false and logs SDL's
// reason when the link cannot be opened.
void InstallURLOpener() {
    Application::SetURLOpener([](const std::string& url) {
        if (SDL_OpenURL(url.c_str()) != 0) {
            Log::Warning("cannot open " + url + ": " + SDL_GetError());
            return false;
        }
        return true;
    });
}

void RegisterPlatformTypes() {}

}  // namespace Engine
