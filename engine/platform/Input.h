#pragma once
// Keyboard and gamepad state for the frame (development shortcuts, desktop play). The
// window fills it while pumping events; headless runs and tests set keys themselves.
// Pointer input (touch and mouse) goes to the UI system instead (engine/ui/UISystem.h).
#include "engine/core/Math.h"

namespace Engine {

enum class Key {
    Unknown,
    A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
    Num0, Num1, Num2, Num3, Num4, Num5, Num6, Num7, Num8, Num9,
    Space, Enter, Escape, Tab, Backspace, Left, Right, Up, Down, LeftShift, RightShift,
    F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
    Count
};

class Input {
public:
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

    /// Frame start: forgets this frame's downs and ups (the window calls it before pumping).
    static void BeginFrame();
    static void SetKey(Key key, bool down);
    static void SetGamepad(bool connected, Vec2 leftStick);
    /// All keys up, no gamepad.
    static void Reset();
};

}  // namespace Engine
