/*
 * Wires window, input, UI and rendering into a world and supplies the frame timing for one run.
 * Create builds the parts in the order they depend on each other and adds them as systems; the
 * destructor takes them out in reverse. Whether `renderer` is set tells the two modes apart: with
 * it, frames follow the real clock and are drawn in the window; without it, time advances in fixed
 * steps and drawing happens on request, offscreen. State owns these parts but holds the world and
 * the UI system as plain pointers.
 */
#include "app/PlatformHookup.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "engine/core/Application.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/platform/DeviceControls.h"
#include "engine/platform/InputEvents.h"
#include "engine/platform/Window.h"
#include "engine/render/Renderer.h"
#include "engine/ui/UISystem.h"
#include "engine/ui/UITypes.h"

// Members are destroyed in reverse order of declaration, so each renderer goes before the window
// it was created from. Keep that order when adding parts.
struct PlatformHookup::State {
    Engine::World* world = nullptr;
    Engine::UISystem* ui = nullptr;
    std::unique_ptr<Engine::Window> window;
    std::unique_ptr<Engine::DeviceControls> controls;
    std::unique_ptr<Engine::Renderer> renderer;
    // A headless run's offscreen drawing for --stats, made on first use.
    std::unique_ptr<Engine::Window> offscreenWindow;
    std::unique_ptr<Engine::Renderer> offscreenRenderer;
    std::chrono::steady_clock::time_point lastFrame;
    bool firstFrame = true;
    // Whether the renderer is among the world's systems; SetDrawing keeps the two in step.
    bool drawing = true;
};

std::unique_ptr<PlatformHookup> PlatformHookup::Create(const AppOptions& options, Engine::World& world,
                                                       std::string& error) {
    Engine::RegisterUITypes();
    Engine::RegisterRenderTypes();
    Engine::RegisterPlatformTypes();

    std::unique_ptr<PlatformHookup> hookup(new PlatformHookup());
    hookup->_state = std::make_unique<State>();
    State& s = *hookup->_state;
    s.world = &world;
    Engine::WindowDesc desc;
    desc.headless = options.headless;
    desc.gles = options.gles;
    // Later settings win: portrait replaces the default size, and an explicit size with both sides
    // above 0 replaces either.
    if (options.portrait) {
        desc.width = 1080;
        desc.height = 2400;
    }
    if (options.screenWidth > 0 && options.screenHeight > 0) {
        desc.width = options.screenWidth;
        desc.height = options.screenHeight;
    }
    s.window = Engine::Window::Create(desc, world, error);
    if (!s.window) return nullptr;
    // The window pumps input first; the UI system takes its pointer events.
    world.AddSystem(s.window.get());
    s.ui = &Engine::UISystem::Of(world);
    s.window->SetPointerSink(s.ui);
    Engine::InputEvents::SetTargets(&world, s.ui);
    // Keyboard and gamepad act through the touch controls, after the window's events.
    s.controls = std::make_unique<Engine::DeviceControls>(*s.ui);
    world.AddSystem(s.controls.get());
    if (!options.headless) {
        s.renderer = Engine::Renderer::Create(*s.window, world, s.ui, error);
        // Returning here also destroys `hookup`, and its destructor clears the InputEvents targets
        // set above.
        if (!s.renderer) {
            world.RemoveSystem(s.controls.get());
            world.RemoveSystem(s.window.get());
            return nullptr;
        }
        world.AddSystem(s.renderer.get());
        Engine::InstallURLOpener();
    }
    return hookup;
}

// Also runs when Create gives up half way, so each part is checked before use.
PlatformHookup::~PlatformHookup() {
    if (!_state) return;
    // Cleared first, so that no event is sent to a world or UI system whose platform parts are
    // being removed.
    Engine::InputEvents::SetTargets(nullptr, nullptr);
    if (_state->renderer) _state->world->RemoveSystem(_state->renderer.get());
    if (_state->controls) _state->world->RemoveSystem(_state->controls.get());
    if (_state->window) _state->world->RemoveSystem(_state->window.get());
    if (_state->renderer) Engine::Application::SetURLOpener(nullptr);
}

bool PlatformHookup::QuitRequested() const { return _state->window && _state->window->QuitRequested(); }

// Without a renderer each frame lasts 1/60 s whatever the machine's speed. With one, this waits
// until the frame is due and returns the time measured.
float PlatformHookup::NextFrameSeconds() {
    constexpr float kHeadless = 1.0f / 60.0f;
    if (!_state->renderer) return kHeadless;
    using Clock = std::chrono::steady_clock;
    const int fps = Engine::Time::TargetFrameRate();
    // There is no earlier frame to measure from, so the first one, or the first after IdleFrame,
    // gets a nominal 1/60 s and starts the clock.
    if (_state->firstFrame) {
        _state->firstFrame = false;
        _state->lastFrame = Clock::now();
        return kHeadless;
    }
    // At 60 frames a second the step is 16666 microseconds, counted from the last frame, so the
    // work done since then is part of it. A time already past means no wait, as does a rate of 0
    // or less.
    if (fps > 0) std::this_thread::sleep_until(_state->lastFrame + std::chrono::microseconds(1000000 / fps));
    const auto now = Clock::now();
    // The limits below turn a stall of 2.5 s into 0.1 s and a measured 0 into 0.0001 s, so the
    // result stays positive.
    const float seconds = std::chrono::duration<float>(now - _state->lastFrame).count();
    _state->lastFrame = now;
    // A long stall (a dragged window, a breakpoint) counts as one slow frame, not a jump.
    return std::clamp(seconds, 0.0001f, 0.1f);
}

bool PlatformHookup::WriteScreenshot(const std::string& path, std::string& error) {
    if (!_state->renderer) return WriteHeadlessScreenshot(path, error);
    if (_state->renderer->FramesRendered() == 0) {
        error = "no frame was rendered";
        return false;
    }
    return _state->renderer->WriteScreenshot(path, error);
}

// The offscreen window and renderer are kept for later calls, which lets FramesRendered and
// LastFrameCounts report on them.
bool PlatformHookup::DrawOffscreen(std::string& error) {
    State& s = *_state;
    if (s.renderer) return true;  // the window draws every frame
    if (!s.offscreenRenderer) {
        Engine::WindowDesc desc;
        desc.width = static_cast<int>(s.window->Size().x);
        desc.height = static_cast<int>(s.window->Size().y);
        desc.vsync = false;
        desc.offscreen = true;
        std::string reason;
        s.offscreenWindow = Engine::Window::Create(desc, *s.world, reason);
        if (s.offscreenWindow) s.offscreenRenderer = Engine::Renderer::Create(*s.offscreenWindow, *s.world, s.ui, reason);
        // The window is dropped together with the failed renderer, so the next call starts from
        // nothing again.
        if (!s.offscreenRenderer) {
            s.offscreenWindow.reset();
            error = "no renderer for a headless run (" + reason + ")";
            return false;
        }
    }
    // The offscreen renderer is not added to the world, so layout and drawing are called by hand,
    // layout first so that the picture shows current positions.
    s.ui->Layout();
    s.offscreenRenderer->Render();
    return true;
}

uint64_t PlatformHookup::FramesRendered() const {
    const Engine::Renderer* r = _state->renderer ? _state->renderer.get() : _state->offscreenRenderer.get();
    return r ? r->FramesRendered() : 0;
}

void PlatformHookup::LastFrameCounts(uint64_t& drawCalls, uint64_t& triangles) const {
    const Engine::Renderer* r = _state->renderer ? _state->renderer.get() : _state->offscreenRenderer.get();
    drawCalls = r ? r->LastFrameDrawCalls() : 0;
    triangles = r ? r->LastFrameTriangles() : 0;
}

Engine::Vec2 PlatformHookup::ScreenSize() const { return _state->window->Size(); }

// Uses a window and renderer of its own and drops them on return, so the pair kept by
// DrawOffscreen and its counts are untouched.
bool PlatformHookup::WriteHeadlessScreenshot(const std::string& path, std::string& error) {
    // One frame of the world as it stands, drawn through SDL's offscreen (EGL) driver.
    Engine::WindowDesc desc;
    desc.width = static_cast<int>(_state->window->Size().x);
    desc.height = static_cast<int>(_state->window->Size().y);
    desc.vsync = false;
    desc.offscreen = true;
    std::string reason;
    std::unique_ptr<Engine::Window> window = Engine::Window::Create(desc, *_state->world, reason);
    if (!window) {
        error = "no renderer for a headless run (" + reason + ")";
        return false;
    }
    std::unique_ptr<Engine::Renderer> renderer = Engine::Renderer::Create(*window, *_state->world, _state->ui, reason);
    if (!renderer) {
        error = "no renderer for a headless run (" + reason + ")";
        return false;
    }
    _state->ui->Layout();
    renderer->Render();
    return renderer->WriteScreenshot(path, error);
}

Engine::UISystem& PlatformHookup::UI() { return *_state->ui; }

// Adds the renderer to the world's systems or takes it out. The early return keeps it from being
// added twice, and makes this do nothing in a headless run.
void PlatformHookup::SetDrawing(bool on) {
    if (!_state->renderer || on == _state->drawing) return;
    _state->drawing = on;
    if (on) _state->world->AddSystem(_state->renderer.get());
    else _state->world->RemoveSystem(_state->renderer.get());
}

// Calls the window and renderer directly and not through the world, so no other system advances.
// The state is drawn even while SetDrawing has drawing off.
void PlatformHookup::IdleFrame() {
    _state->window->Input();
    if (_state->renderer) _state->renderer->Render();
    std::this_thread::sleep_for(std::chrono::milliseconds(16));
    _state->firstFrame = true;  // the next frame's time does not count this wait
}
