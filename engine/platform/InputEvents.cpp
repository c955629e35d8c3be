/*
 * Routes input events to whoever handles them. Deliver hands a device event to the filter if one
 * is set; everything else goes through Apply, which shows the event to the listener and then acts
 * on it. Pointer, focus and background events take effect at once, while keys and gamepad events
 * wait in the Input queue for its next BeginFrame. The targets and hooks are shared by the whole
 * process, and a missing one is skipped.
 */
#include "engine/platform/InputEvents.h"

#include <cmath>
#include <utility>

#include "engine/core/World.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/UISystem.h"

namespace Engine {

namespace {
// Plain pointers that are not owned: call SetTargets again, or Reset, before the world or UI they
// name is destroyed.
World* g_world = nullptr;
UISystem* g_ui = nullptr;
InputEvents::Handler g_listener;
InputEvents::Handler g_filter;
std::function<void()> g_pumpSource;

// A script's click has a pointer id of its own, as UISystem::Click's.
constexpr int kScriptClickPointer = -100;

// Codes are range-checked before they are cast to enums, so an event with a bad code is dropped
// here. Key 0, Unknown, is dropped too.
void ApplyNow(const InputEvent& e) {
    using Kind = InputEvent::Kind;
    switch (e.kind) {
        case Kind::PointerDown:
            if (g_ui) g_ui->PointerDown(e.code, e.Pixels());
            break;
        case Kind::PointerMove:
            if (g_ui) g_ui->PointerMove(e.code, e.Pixels());
            break;
        case Kind::PointerUp:
            if (g_ui) g_ui->PointerUp(e.code, e.Pixels());
            break;
        case Kind::Key:
            if (e.code > 0 && e.code < static_cast<int32_t>(Key::Count)) Input::QueueKey(static_cast<Engine::Key>(e.code), e.down);
            break;
        case Kind::GamepadConnected: Input::QueueGamepadConnected(e.down); break;
        case Kind::GamepadButton:
            if (e.code >= 0 && e.code < static_cast<int32_t>(GamepadButton::Count))
                Input::QueueGamepadButton(static_cast<GamepadButton>(e.code), e.down);
            break;
        case Kind::GamepadAxis:
            // 0 is LeftX and 1 is LeftY, the only axes there are.
            if (e.code == 0 || e.code == 1)
                Input::QueueGamepadAxis(static_cast<GamepadAxis>(e.code), static_cast<float>(e.x));
            break;
        case Kind::Focus:
            if (g_world) g_world->SetFocus(e.down);
            break;
        case Kind::Background:
            if (g_world) g_world->SetInBackground(e.down);
            break;
        case Kind::ScreenSize:
            // The window sets its own size; a replay without one takes the recorded size.
            if (e.source != InputEvent::Source::Device && e.x >= 1.0 && e.y >= 1.0 && e.x <= 1e5 && e.y <= 1e5)
                Canvas::SetScreenSize(Vec2(static_cast<float>(e.x), static_cast<float>(e.y)));
            break;
        case Kind::Count: break;
    }
}
}  // namespace

// Divides by the current screen size: x = 400 on a screen 800 wide becomes 0.5. Without a screen
// size yet the position is 0, which avoids a division by zero.
InputEvent InputEvent::Pointer(Kind kind, int pointerId, Vec2 pixels, Source source) {
    InputEvent e;
    e.kind = kind;
    e.source = source;
    e.code = pointerId;
    const Vec2 screen = Canvas::ScreenSize();
    e.x = screen.x > 0.0f ? static_cast<double>(pixels.x) / screen.x : 0.0;
    e.y = screen.y > 0.0f ? static_cast<double>(pixels.y) / screen.y : 0.0;
    return e;
}

Vec2 InputEvent::Pixels() const {
    const Vec2 screen = Canvas::ScreenSize();
    // Bad values never reach the UI: a position off every screen stays finite.
    auto axis = [](double v, float size) {
        const double p = v * static_cast<double>(size);
        // Clamped while still a double, so the narrowing to float cannot overflow; NaN and
        // infinity become 0.
        return std::isfinite(p) ? static_cast<float>(glm::clamp(p, -1e6, 1e6)) : 0.0f;
    };
    return Vec2(axis(x, screen.x), axis(y, screen.y));
}

void InputEvents::SetTargets(World* world, UISystem* ui) {
    g_world = world;
    g_ui = ui;
}
void InputEvents::SetListener(Handler listener) { g_listener = std::move(listener); }
void InputEvents::SetDeviceFilter(Handler filter) { g_filter = std::move(filter); }
void InputEvents::SetPumpSource(std::function<void()> source) { g_pumpSource = std::move(source); }

// A filtered device event reaches neither the listener nor the game unless the filter passes it
// on. Script events are never filtered.
void InputEvents::Deliver(const InputEvent& event) {
    if (event.source == InputEvent::Source::Device && g_filter) {
        g_filter(event);
        return;
    }
    Apply(event);
}

// Skips the filter, so a replay can feed recorded device events while the real devices are shut
// out. The listener runs first and sees the event before the game has reacted to it.
void InputEvents::Apply(const InputEvent& event) {
    if (g_listener) g_listener(event);
    ApplyNow(event);
}

void InputEvents::Pump() {
    if (g_pumpSource) g_pumpSource();
}

void InputEvents::PointerDown(int pointerId, Vec2 pixels, InputEvent::Source source) {
    Deliver(InputEvent::Pointer(InputEvent::Kind::PointerDown, pointerId, pixels, source));
}
void InputEvents::PointerMove(int pointerId, Vec2 pixels, InputEvent::Source source) {
    Deliver(InputEvent::Pointer(InputEvent::Kind::PointerMove, pointerId, pixels, source));
}
void InputEvents::PointerUp(int pointerId, Vec2 pixels, InputEvent::Source source) {
    Deliver(InputEvent::Pointer(InputEvent::Kind::PointerUp, pointerId, pixels, source));
}
// Delivers two separate events, so a listener records both the press and the release.
void InputEvents::Click(Vec2 pixels, InputEvent::Source source) {
    PointerDown(kScriptClickPointer, pixels, source);
    PointerUp(kScriptClickPointer, pixels, source);
}
// Unlike a pointer event, this one shows in Input only after the next BeginFrame.
void InputEvents::KeyEvent(Engine::Key key, bool down, InputEvent::Source source) {
    InputEvent e;
    e.kind = InputEvent::Kind::Key;
    e.source = source;
    e.code = static_cast<int32_t>(key);
    e.down = down;
    Deliver(e);
}

// An emptied handler tests false, so Deliver, Apply and Pump simply skip it.
void InputEvents::Reset() {
    g_world = nullptr;
    g_ui = nullptr;
    g_listener = nullptr;
    g_filter = nullptr;
    g_pumpSource = nullptr;
}

}  // namespace Engine
