#pragma once
// A small additive/subtractive synthesiser that makes every sound of the game in code:
// tones with pitch glides, filtered noise bursts, plucked strings, all under simple
// envelopes, mixed into mono float buffers. Deterministic: the same name gives the same
// samples on every run.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Engine::Synth {

enum class Wave { Sine, Triangle, Square, Saw };

/// A tone gliding exponentially from `startHz` to `endHz` over `seconds`.
struct Tone {
    Wave wave = Wave::Sine;
    float startHz = 440.0f;
    float endHz = 440.0f;
    float seconds = 0.2f;
    /// Linear rise time, then exponential decay with time constant `decaySeconds`.
    float attackSeconds = 0.005f;
    float decaySeconds = 0.1f;
    float gain = 0.5f;
    /// Vibrato depth (fraction of the frequency) and rate in Hz; 0 for none.
    float vibratoDepth = 0.0f;
    float vibratoHz = 0.0f;
};

/// White noise shaped by a band (high-pass at `lowHz`, low-pass gliding from `highHz`
/// to `highEndHz`) under the same kind of envelope as a tone.
struct NoiseBurst {
    float seconds = 0.2f;
    float attackSeconds = 0.002f;
    float decaySeconds = 0.05f;
    float lowHz = 100.0f;
    float highHz = 4000.0f;
    float highEndHz = 4000.0f;
    float gain = 0.5f;
    uint32_t seed = 1;
};

/// Deterministic white noise in [-1, 1] (xorshift32).
class Noise {
public:
    explicit Noise(uint32_t seed) : _state(seed ? seed : 0x9E3779B9u) {}
    float Next() {
        _state ^= _state << 13;
        _state ^= _state >> 17;
        _state ^= _state << 5;
        return static_cast<float>(_state) / 2147483648.0f - 1.0f;
    }

private:
    uint32_t _state;
};

/// Mixes into `out` starting at `atSeconds`, growing `out` as needed. With `wrap`,
/// samples past the end wrap to the start instead (for seamless loops).
void AddTone(std::vector<float>& out, int sampleRate, float atSeconds, const Tone& tone, bool wrap = false);
void AddNoise(std::vector<float>& out, int sampleRate, float atSeconds, const NoiseBurst& noise, bool wrap = false);
/// A plucked string (Karplus-Strong) at `hz`, ringing for `seconds`.
void AddPluck(std::vector<float>& out, int sampleRate, float atSeconds, float hz, float seconds, float gain,
              uint32_t seed);

/// Scales so that the largest magnitude is `peak` (silence stays silence).
void Normalize(std::vector<float>& samples, float peak);
/// Linear fade to zero over the last `seconds` (no click at the end).
void FadeOut(std::vector<float>& samples, int sampleRate, float seconds);

/// The samples of the named sound ("Click", "FireAR", "Ambient", ...), or none when the
/// synthesiser has no sound by that name.
std::optional<std::vector<float>> Make(std::string_view name, int sampleRate);
/// The number of samples Make gives for `name` (0 for an unknown name), found without
/// computing them: the mixers only grow the buffer.
size_t Length(std::string_view name, int sampleRate);
/// Every name Make knows, in a fixed order.
const std::vector<std::string>& Names();

}  // namespace Engine::Synth
