/*
 * Keeps the keyboard and one gamepad as flags for held, went down and went up, and derives
 * movement and actions from them. Queued events change nothing until BeginFrame, which clears the
 * last frame's edges and then applies the queue in order, so readers see one steady state until
 * the next call. A press and its release in the same batch still leave the down flag set, so a
 * quick tap is not lost. SetKey and SetGamepad bypass the queue and act at once.
 */
#include "engine/platform/Input.h"

#include <array>
#include <cmath>
#include <utility>
#include <vector>

namespace Engine {

namespace {
constexpr size_t kKeys = static_cast<size_t>(Key::Count);
constexpr size_t kButtons = static_cast<size_t>(GamepadButton::Count);
std::array<bool, kKeys> g_held{};
std::array<bool, kKeys> g_down{};
std::array<bool, kKeys> g_up{};
std::array<bool, kButtons> g_padHeld{};
std::array<bool, kButtons> g_padDown{};
bool g_hasPad = false;
bool g_stickMoved = false;
bool g_anyDown = false;  // a key or button went down this frame
// Raw stick, y up; the dead zone applies on reading.
Vec2 g_stick{0.0f};

enum class EventKind { Key, Connected, Button, Axis };
struct QueuedEvent {
    EventKind kind;
    int code;
    bool down;
    float value;
};
std::vector<QueuedEvent> g_queue;

// Sends an out-of-range key to slot 0, Key::Unknown. SetKey refuses that slot, so reading a bad
// key gives false instead of running past the arrays.
size_t Index(Key key) {
    const auto i = static_cast<size_t>(key);
    return i < kKeys ? i : 0;
}

void SetButton(GamepadButton button, bool down) {
    const auto i = static_cast<size_t>(button);
    if (i >= kButtons) return;
    // Only a change from up to down is an edge; a repeated down for a held button sets nothing.
    if (down && !g_padHeld[i]) g_padDown[i] = g_anyDown = true;
    g_padHeld[i] = down;
}

// Has no range check, so pass only real buttons, as ActionDown does.
bool PadDown(GamepadButton b) { return g_padDown[static_cast<size_t>(b)]; }
}  // namespace

bool Input::GetKey(Key key) { return g_held[Index(key)]; }
bool Input::GetKeyDown(Key key) { return g_down[Index(key)]; }
bool Input::GetKeyUp(Key key) { return g_up[Index(key)]; }
bool Input::HasGamepad() { return g_hasPad; }
bool Input::GetGamepadButton(GamepadButton button) {
    const auto i = static_cast<size_t>(button);
    return i < kButtons && g_padHeld[i];
}
bool Input::GetGamepadButtonDown(GamepadButton button) {
    const auto i = static_cast<size_t>(button);
    return i < kButtons && g_padDown[i];
}

Vec2 Input::GamepadLeftStick() {
    if (!g_hasPad) return Vec2(0.0f);
    const float length = glm::length(g_stick);
    // Written as a negated >= so that a NaN length also reads as zero.
    if (!(length >= GamepadDeadZone)) return Vec2(0.0f);
    // A corner push of (1, 1) has length 1.41 and becomes about (0.71, 0.71); shorter deflections
    // keep their strength.
    return length > 1.0f ? g_stick / length : g_stick;
}

// Opposite keys cancel out. Keys and stick are added before the length is capped: D with the stick
// at (0.5, 0) sums to 1.5 and gives (1, 0), while the stick alone gives 0.5.
Vec2 Input::MoveAxis() {
    Vec2 keys{0.0f};
    if (GetKey(Key::D) || GetKey(Key::Right)) keys.x += 1.0f;
    if (GetKey(Key::A) || GetKey(Key::Left)) keys.x -= 1.0f;
    if (GetKey(Key::W) || GetKey(Key::Up)) keys.y += 1.0f;
    if (GetKey(Key::S) || GetKey(Key::Down)) keys.y -= 1.0f;
    const Vec2 sum = keys + GamepadLeftStick();
    const float length = glm::length(sum);
    return length > 1.0f ? sum / length : sum;
}

// Gamepad A answers both Roll and Submit on the same press, so the caller must decide from the
// situation which of the two to ask for.
bool Input::ActionDown(Action action) {
    const bool shift = GetKey(Key::LeftShift) || GetKey(Key::RightShift);
    switch (action) {
        case Action::Roll: return GetKeyDown(Key::Space) || PadDown(GamepadButton::A);
        case Action::Submit: return GetKeyDown(Key::Enter) || PadDown(GamepadButton::A);
        case Action::Back: return GetKeyDown(Key::Escape) || PadDown(GamepadButton::B);
        case Action::Pause: return PadDown(GamepadButton::Start);
        case Action::FocusNext:
            return (GetKeyDown(Key::Tab) && !shift) || GetKeyDown(Key::Down) || GetKeyDown(Key::Right) ||
                   PadDown(GamepadButton::DPadDown) || PadDown(GamepadButton::DPadRight);
        case Action::FocusPrevious:
            return (GetKeyDown(Key::Tab) && shift) || GetKeyDown(Key::Up) || GetKeyDown(Key::Left) ||
                   PadDown(GamepadButton::DPadUp) || PadDown(GamepadButton::DPadLeft);
        case Action::ToggleFullScreen: return GetKeyDown(Key::F11);
        case Action::Count: break;
    }
    return false;
}

bool Input::AnyDeviceActivity() {
    if (g_anyDown) return true;
    // A stick event counts only if the stick now rests outside the dead zone, so drift and letting
    // go are not activity.
    return g_stickMoved && GamepadLeftStick() != Vec2(0.0f);
}

void Input::QueueKey(Key key, bool down) { g_queue.push_back({EventKind::Key, static_cast<int>(key), down, 0.0f}); }
void Input::QueueGamepadConnected(bool connected) { g_queue.push_back({EventKind::Connected, 0, connected, 0.0f}); }
void Input::QueueGamepadButton(GamepadButton button, bool down) {
    g_queue.push_back({EventKind::Button, static_cast<int>(button), down, 0.0f});
}
void Input::QueueGamepadAxis(GamepadAxis axis, float value) {
    g_queue.push_back({EventKind::Axis, static_cast<int>(axis), false, value});
}

void Input::BeginFrame() {
    // The edges must go before the queue is applied, or the new ones would be wiped with the old.
    g_down.fill(false);
    g_up.fill(false);
    g_padDown.fill(false);
    g_anyDown = false;
    g_stickMoved = false;
    // Applying an event queues nothing, so the queue is walked in place and keeps its capacity.
    for (const QueuedEvent& e : g_queue) {
        switch (e.kind) {
            case EventKind::Key: SetKey(static_cast<Key>(e.code), e.down); break;
            case EventKind::Connected:
                g_hasPad = e.down;
                // An unplugged pad sends no releases, so its buttons and stick are let go here;
                // otherwise they would stay held.
                if (!e.down) {
                    g_padHeld.fill(false);
                    g_stick = Vec2(0.0f);
                }
                break;
            case EventKind::Button:
                // A button or axis event proves there is a pad, even if no connect event came
                // first.
                g_hasPad = true;
                SetButton(static_cast<GamepadButton>(e.code), e.down);
                break;
            case EventKind::Axis: {
                g_hasPad = true;
                g_stickMoved = true;
                // Bad device values never reach the game.
                const float v = std::isfinite(e.value) ? glm::clamp(e.value, -1.0f, 1.0f) : 0.0f;
                // The device reports down as positive, so LeftY is negated: pushing up arrives as
                // -1 and is stored as +1.
                if (static_cast<GamepadAxis>(e.code) == GamepadAxis::LeftX) g_stick.x = v;
                else g_stick.y = -v;
                break;
            }
        }
    }
    g_queue.clear();
}

// Sets an edge only when the held state really changes. Called outside BeginFrame, its edges last
// until the next BeginFrame clears them.
void Input::SetKey(Key key, bool down) {
    const size_t i = Index(key);
    if (i == 0) return;
    if (down && !g_held[i]) g_down[i] = g_anyDown = true;
    if (!down && g_held[i]) g_up[i] = true;
    g_held[i] = down;
}

// Does not mark the stick as moved, so AnyDeviceActivity ignores a stick set this way.
void Input::SetGamepad(bool connected, Vec2 leftStick) {
    g_hasPad = connected;
    g_stick = connected ? leftStick : Vec2(0.0f);
}

bool Input::KeyFromName(std::string_view name, Key& out) {
    if (name.size() == 1 && name[0] >= 'A' && name[0] <= 'Z') {
        // Relies on the letters being consecutive in Key: "C" is A + 2. The digits and F keys
        // below need the same.
        out = static_cast<Key>(static_cast<int>(Key::A) + (name[0] - 'A'));
        return true;
    }
    if (name.size() == 1 && name[0] >= '0' && name[0] <= '9') {
        out = static_cast<Key>(static_cast<int>(Key::Num0) + (name[0] - '0'));
        return true;
    }
    // F1 to F24: one or two digits, no leading zero.
    if ((name.size() == 2 || name.size() == 3) && name[0] == 'F' && name[1] >= '1' && name[1] <= '9') {
        int n = name[1] - '0';
        if (name.size() == 3) {
            if (name[2] < '0' || name[2] > '9') return false;
            n = n * 10 + (name[2] - '0');
        }
        // "F12" gives n = 12 and so F1 + 11; "F25" is refused.
        if (n <= 24) {
            out = static_cast<Key>(static_cast<int>(Key::F1) + n - 1);
            return true;
        }
        return false;
    }
    static const std::pair<std::string_view, Key> names[] = {
        {"Space", Key::Space}, {"Enter", Key::Enter}, {"Escape", Key::Escape}, {"Tab", Key::Tab},
        {"Backspace", Key::Backspace}, {"Left", Key::Left}, {"Right", Key::Right}, {"Up", Key::Up},
        {"Down", Key::Down}, {"Shift", Key::LeftShift}, {"Period", Key::Period}};
    for (const auto& [n, k] : names)
        if (n == name) {
            out = k;
            return true;
        }
    return false;
}

void Input::Reset() {
    // The queue is emptied first, so the BeginFrame below applies nothing and only clears the
    // edges.
    g_queue.clear();
    g_held.fill(false);
    g_padHeld.fill(false);
    BeginFrame();
    SetGamepad(false, Vec2(0.0f));
}

}  // namespace Engine
