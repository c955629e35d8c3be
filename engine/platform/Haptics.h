#pragma once
// Haptic feedback: light and medium impacts (light is weaker and shorter than medium). An
// impact rumbles the attached gamepads through SDL and, on a phone, vibrates the device
// through SDL's haptic support once the window has opened it; with neither, or without
// SDL initialised, it does nothing. Every request is counted so tests can see it.
#include <cstdint>

namespace Engine {

class Haptics {
public:
    /// What was asked for since the last ResetCounts().
    struct Counts {
        uint32_t light = 0;    // LightImpact calls
        uint32_t medium = 0;   // MediumImpact calls
        uint32_t played = 0;   // requests made while switched on
        uint32_t dropped = 0;  // requests ignored because switched off
    };

    /// Switched on by default; while off, impacts play nothing.
    static void SetEnabled(bool enabled);
    static bool IsEnabled();

    static void LightImpact();
    static void MediumImpact();

    /// Opens the device's own vibration where the platform offers one (Android, iOS; on a
    /// desktop the only haptic devices are gamepads, which rumble anyway). The window calls
    /// these; true when a device is open.
    static bool OpenDevice();
    static void CloseDevice();

    static const Counts& GetCounts();
    static void ResetCounts();
};

}  // namespace Engine
