#pragma once
// What each fuzz target does with one input. The libFuzzer executables call these, and so
// does the ordinary test that replays every input under tests/fuzz/regressions/.
#include <cstddef>
#include <cstdint>
#include <string>

namespace FuzzTargets {

using Target = void (*)(const uint8_t* data, size_t size);

/// Registers the real types once and points assets at `assetsFolder`.
void Setup(const std::string& assetsFolder);

/// A scene file built into a scene of a world without systems.
void SceneFile(const uint8_t* data, size_t size);
/// A template file, checked as loading does.
void TemplateFile(const uint8_t* data, size_t size);
/// An animator controller file.
void AnimatorFile(const uint8_t* data, size_t size);
/// Navigation data; when it reads, it is baked over a 24 × 24 floor with a wall.
void NavigationFile(const uint8_t* data, size_t size);
/// The bytes as a preference store file: opened, read, written and closed.
void PreferenceFile(const uint8_t* data, size_t size);

/// The bytes as a replay file, read and its digests compared.
void ReplayFile(const uint8_t* data, size_t size);

/// The target with that name ("scene", "template", "animator", "navigation", "prefs", "replay").
Target Find(const std::string& name);

}  // namespace FuzzTargets
