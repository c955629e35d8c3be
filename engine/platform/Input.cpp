#include "engine/platform/Input.h"

#include <array>

namespace Engine {

namespace {
constexpr size_t kKeys = static_cast<size_t>(Key::Count);
std::array<bool, kKeys> g_held{};
std::array<bool, kKeys> g_down{};
std::array<bool, kKeys> g_up{};
bool g_hasPad = false;
Vec2 g_stick{0.0f};

size_t Index(Key key) {
    const auto i = static_cast<size_t>(key);
    return i < kKeys ? i : 0;
}
}  // namespace

bool Input::GetKey(Key key) { return g_held[Index(key)]; }
bool Input::GetKeyDown(Key key) { return g_down[Index(key)]; }
bool Input::GetKeyUp(Key key) { return g_up[Index(key)]; }
Vec2 Input::GamepadLeftStick() { return g_stick; }
bool Input::HasGamepad() { return g_hasPad; }

void Input::BeginFrame() {
    g_down.fill(false);
    g_up.fill(false);
}

void Input::SetKey(Key key, bool down) {
    const size_t i = Index(key);
    if (i == 0) return;
    if (down && !g_held[i]) g_down[i] = true;
    if (!down && g_held[i]) g_up[i] = true;
    g_held[i] = down;
}

void Input::SetGamepad(bool connected, Vec2 leftStick) {
    g_hasPad = connected;
    g_stick = connected ? leftStick : Vec2(0.0f);
}

void Input::Reset() {
    g_held.fill(false);
    BeginFrame();
    SetGamepad(false, Vec2(0.0f));
}

}  // namespace Engine
