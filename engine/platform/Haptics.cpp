/*
 * Counts each impact request, then, while haptics are switched on, turns it into a rumble on the
 * open gamepads and on the phone's vibrator. The switch, the counts and the vibrator handle are
 * shared by the whole process. The vibrator takes part only between a successful OpenDevice and
 * CloseDevice; the gamepads need only SDL's controller subsystem running.
 */
#include "engine/platform/Haptics.h"

#include <SDL.h>

#include "engine/platform/Window.h"

namespace Engine {

namespace {
bool g_enabled = true;
Haptics::Counts g_counts;
SDL_Haptic* g_device = nullptr;  // the phone's vibrator, when open

// Rumbles every gamepad the input system has opened; SDL need not be running.
void Rumble(uint16_t strength, uint32_t milliseconds) {
    if (SDL_WasInit(SDL_INIT_GAMECONTROLLER) == 0) return;
    const int count = SDL_NumJoysticks();
    for (int i = 0; i < count; ++i) {
        if (!SDL_IsGameController(i)) continue;
        // Only controllers that are already open: this lookup does not open one.
        SDL_GameController* pad = SDL_GameControllerFromInstanceID(SDL_JoystickGetDeviceInstanceID(i));
        if (pad) SDL_GameControllerRumble(pad, strength, strength, milliseconds);
    }
    // Scales 16 bits to SDL's 0..1 range: 0x8000 is 32768 / 65535, about 0.5.
    if (g_device) SDL_HapticRumblePlay(g_device, static_cast<float>(strength) / 65535.0f, milliseconds);
}

// Counts the request under its kind and as played or dropped, so light + medium equals played +
// dropped. Played means switched on, even with nothing there to rumble.
bool Request(uint32_t& kindCount) {
    ++kindCount;
    if (!g_enabled) {
        ++g_counts.dropped;
        return false;
    }
    ++g_counts.played;
    return true;
}
}  // namespace

bool Haptics::OpenDevice() {
    if (g_device) return true;
    if (!Window::IsPhone() || SDL_InitSubSystem(SDL_INIT_HAPTIC) != 0) return false;
    // The first device that can rumble is kept; one that cannot is closed before the next is
    // tried.
    for (int i = 0; i < SDL_NumHaptics() && !g_device; ++i) {
        SDL_Haptic* device = SDL_HapticOpen(i);
        if (!device) continue;
        if (SDL_HapticRumbleSupported(device) == SDL_TRUE && SDL_HapticRumbleInit(device) == 0) g_device = device;
        else SDL_HapticClose(device);
    }
    // Balances the SDL_InitSubSystem above, since SDL counts these calls.
    if (!g_device) SDL_QuitSubSystem(SDL_INIT_HAPTIC);
    return g_device != nullptr;
}

void Haptics::CloseDevice() {
    if (!g_device) return;
    SDL_HapticClose(g_device);
    g_device = nullptr;
    SDL_QuitSubSystem(SDL_INIT_HAPTIC);
}

void Haptics::SetEnabled(bool enabled) { g_enabled = enabled; }
bool Haptics::IsEnabled() { return g_enabled; }

void Haptics::LightImpact() {
    if (Request(g_counts.light)) Rumble(0x3000, 40);
}

void Haptics::MediumImpact() {
    if (Request(g_counts.medium)) Rumble(0x8000, 90);
}

const Haptics::Counts& Haptics::GetCounts() { return g_counts; }
void Haptics::ResetCounts() { g_counts = Counts{}; }

}  // namespace Engine
