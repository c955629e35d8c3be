#pragma once
// The input layer's front door. Every event that reaches the game from a device, or from
// something standing in for a person's hands (the autopilot, scripted keys), passes through
// Deliver: pointers go to the UI system, keys and gamepad to the Input queue, focus and
// background changes to the world. A listener sees each event as it arrives (a replay
// records them), and the devices can be shut out so that only a replay's events drive play.
//
// Pointer positions travel normalised to the screen (0..1, origin lower left) in doubles, so
// that a position turned into pixels again on a screen of the same size is the same float.
#include <cstdint>
#include <functional>

#include "engine/core/Math.h"
#include "engine/platform/Input.h"

namespace Engine {

class UISystem;
class World;

struct InputEvent {
    enum class Kind : uint8_t {
        PointerDown,
        PointerMove,
        PointerUp,
        /// code: Key; down: pressed.
        Key,
        /// down: connected.
        GamepadConnected,
        /// code: GamepadButton; down: pressed.
        GamepadButton,
        /// code: GamepadAxis; x: -1..1 as the device reports it.
        GamepadAxis,
        /// down: the window has the focus.
        Focus,
        /// down: the app went to the background.
        Background,
        /// x, y: the new screen size in pixels.
        ScreenSize,
        Count
    };
    /// Who made it: a device through the window's pump (during the frame's input stage), or a
    /// script acting for a person before the frame.
    enum class Source : uint8_t { Device, Script, Count };

    Kind kind = Kind::Key;
    Source source = Source::Device;
    bool down = false;
    /// Pointer id (fingers 0 and up, the mouse -1, scripts below), Key, GamepadButton or GamepadAxis.
    int32_t code = 0;
    double x = 0.0;
    double y = 0.0;

    /// A pointer event at `pixels` (origin lower left) on the current screen.
    static InputEvent Pointer(Kind kind, int pointerId, Vec2 pixels, Source source);
    /// The event's pointer position in pixels on the current screen.
    Vec2 Pixels() const;
};

class InputEvents {
public:
    using Handler = std::function<void(const InputEvent&)>;

    /// Where pointer events and focus and background changes go (nullptr: dropped).
    static void SetTargets(World* world, UISystem* ui);
    /// Sees every event that is applied, just before it is (nullptr: none).
    static void SetListener(Handler listener);
    /// While set, device events go to `filter` instead of the game.
    static void SetDeviceFilter(Handler filter);
    /// Called by the window's pump after the devices' events and before the Input queue
    /// applies: a replay delivers its recorded device events there.
    static void SetPumpSource(std::function<void()> source);

    /// Applies `event` (or hands a device event to the filter).
    static void Deliver(const InputEvent& event);
    /// Applies `event` whatever its source (a replay's recorded device events).
    static void Apply(const InputEvent& event);
    /// The window's pump calls it once a frame (see SetPumpSource).
    static void Pump();

    // Shorthands for the sources.
    static void PointerDown(int pointerId, Vec2 pixels, InputEvent::Source source);
    static void PointerMove(int pointerId, Vec2 pixels, InputEvent::Source source);
    static void PointerUp(int pointerId, Vec2 pixels, InputEvent::Source source);
    /// A pointer going down and up again at `pixels`, as UISystem::Click does.
    static void Click(Vec2 pixels, InputEvent::Source source);
    static void KeyEvent(Key key, bool down, InputEvent::Source source);

    /// Everything back to none (tests).
    static void Reset();
};

}  // namespace Engine
