#pragma once
// A sound: mono float PCM at a sample rate. Clips are assets ("audio/Win"); the audio
// loader synthesises them in code (see Synth.h). Each audio system that plays a clip makes
// its own OpenAL buffer of it on first play, freed with the clip or the system.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/core/Assets.h"

namespace Engine {

class AudioClip : public Asset {
public:
    /// The rate every synthesised clip uses.
    static constexpr int kDefaultSampleRate = 48000;

    /// A clip of `samples` (mono, nominally in [-1, 1]) at `sampleRate` Hz.
    static std::unique_ptr<AudioClip> FromSamples(std::vector<float> samples, int sampleRate = kDefaultSampleRate);
    /// A clip whose samples `make` gives when they are first needed (read, or played on a
    /// mix someone hears); `length`, when given, tells their number without making them.
    static std::unique_ptr<AudioClip> Deferred(std::function<std::vector<float>()> make,
                                               std::function<size_t()> length = {},
                                               int sampleRate = kDefaultSampleRate);
    ~AudioClip() override;

    const std::vector<float>& Samples() const {
        if (_make) Make();
        return _samples;
    }
    int SampleRate() const { return _sampleRate; }
    /// Samples in the clip (made or not yet).
    size_t FrameCount() const;
    /// Whether the samples exist yet.
    bool IsMade() const { return !_make; }
    /// Length in seconds.
    float Duration() const;

private:
    friend class AudioSystem;
    AudioClip();
    void Make() const;

    mutable std::function<std::vector<float>()> _make;
    std::function<size_t()> _length;
    mutable size_t _frames = 0;
    mutable bool _framesKnown = false;
    mutable std::vector<float> _samples;
    int _sampleRate = kDefaultSampleRate;
    // The OpenAL buffers of the clip: one per audio system that played it.
    struct Buffer {
        uint64_t system = 0;   // the serial number of the system that made it
        unsigned int id = 0;
        bool standIn = false;  // a silent stand-in (played on an unheard mix): remade when heard
    };
    std::vector<Buffer> _buffers;
};

/// Registers the loader of audio clips (names "audio/<Sound>", synthesised) and the
/// audio component types. Call once at start, after RegisterCoreAssets.
void RegisterAudioAssets();

}  // namespace Engine
