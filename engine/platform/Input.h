#pragma once
// Keyboard and gamepad state for the frame, and the player's actions read from both. The
// window queues each device event as it pumps them and applies the queue at the frame's
// start; headless runs and tests queue events the same way (or set keys directly).
// Pointer input (touch and mouse) goes to the UI system instead (engine/ui/UISystem.h).
#include <string_view>

#include "engine/core/Math.h"

namespace Engine {

enum class Key {
    Unknown,
    A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
    Num0, Num1, Num2, Num3, Num4, Num5, Num6, Num7, Num8, Num9,
    Space, Enter, Escape, Tab, Backspace, Left, Right, Up, Down, LeftShift, RightShift,
    F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12, F13, F14, F15, F16, F17, F18, F19, F20, F21, F22, F23, F24,
    /// Added after the others: replays keep key numbers, so new keys go last.
    Period,
    Count
};

enum class GamepadButton { A, B, X, Y, Start, Back, DPadUp, DPadDown, DPadLeft, DPadRight, Count };
enum class GamepadAxis { LeftX, LeftY };

/// What a key or a gamepad button means to the game and its menus.
enum class Action {
    /// Space, gamepad A.
    Roll,
    /// Enter, gamepad A: presses the focused button.
    Submit,
    /// Escape, gamepad B: pauses during play, goes back in menus.
    Back,
    /// Gamepad Start: pauses and continues.
    Pause,
    /// Tab, Down, Right, gamepad d-pad down and right.
    FocusNext,
    /// Shift+Tab, Up, Left, gamepad d-pad up and left.
    FocusPrevious,
    /// F11.
    ToggleFullScreen,
    Count
};

class Input {
public:
    /// Stick deflections shorter than this read as zero.
    static constexpr float GamepadDeadZone = 0.15f;

    /// Held down now.
    static bool GetKey(Key key);
    /// Went down during this frame.
    static bool GetKeyDown(Key key);
    /// Went up during this frame.
    static bool GetKeyUp(Key key);

    /// Left stick of the first gamepad, -1..1 per axis with y up; zero inside the dead
    /// zone or with no gamepad.
    static Vec2 GamepadLeftStick();
    static bool HasGamepad();
    static bool GetGamepadButton(GamepadButton button);
    static bool GetGamepadButtonDown(GamepadButton button);

    /// The movement asked for: WASD, the arrow keys and the left stick together, y up,
    /// length at most 1.
    static Vec2 MoveAxis();
    /// The action's key or button went down during this frame.
    static bool ActionDown(Action action);
    /// A key or gamepad button went down, or the stick moved, during this frame.
    static bool AnyDeviceActivity();

    // Device events, applied in order at the next BeginFrame.
    static void QueueKey(Key key, bool down);
    static void QueueGamepadConnected(bool connected);
    static void QueueGamepadButton(GamepadButton button, bool down);
    /// `value` -1..1; LeftY is positive downwards, as the devices report it.
    static void QueueGamepadAxis(GamepadAxis axis, float value);

    /// Frame start: forgets this frame's downs and ups, then applies the queued events
    /// (the window calls it after pumping).
    static void BeginFrame();
    /// Applies at once (tests and development shortcuts).
    static void SetKey(Key key, bool down);
    static void SetGamepad(bool connected, Vec2 leftStick);
    /// All keys and buttons up, no gamepad, nothing queued.
    static void Reset();

    /// The key of a name as the command line writes it ("W", "Tab", "Enter", "Escape",
    /// "Space", "Up", "F11", "Shift"...); false for an unknown name.
    static bool KeyFromName(std::string_view name, Key& out);
};

}  // namespace Engine
