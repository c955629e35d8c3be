/*
 * Holds a sound's samples, either given at once or made by a function on first need, and registers
 * the loader that turns "audio/" names into such deferred clips. A deferred clip can tell its
 * length without its samples, so voices can be timed before anything is synthesised. Making the
 * samples happens inside const readers, which is why that state is mutable.
 */
#include "engine/audio/AudioClip.h"

#include <algorithm>
#include <string>
#include <utility>

#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/audio/Synth.h"
#include "engine/core/TypeRegistry.h"

namespace Engine {

std::unique_ptr<AudioClip> AudioClip::FromSamples(std::vector<float> samples, int sampleRate) {
    std::unique_ptr<AudioClip> clip(new AudioClip());
    clip->_samples = std::move(samples);
    // A rate of zero or less falls back to the default, which also keeps Duration from dividing by
    // zero.
    clip->_sampleRate = sampleRate > 0 ? sampleRate : kDefaultSampleRate;
    return clip;
}

std::unique_ptr<AudioClip> AudioClip::Deferred(std::function<std::vector<float>()> make,
                                               std::function<size_t()> length, int sampleRate) {
    std::unique_ptr<AudioClip> clip(new AudioClip());
    clip->_make = std::move(make);
    clip->_length = std::move(length);
    clip->_sampleRate = sampleRate > 0 ? sampleRate : kDefaultSampleRate;
    return clip;
}

// Needs `_make` to be set, as Samples checks. The function is taken out and cleared before it
// runs, so it runs once at most and a read from within it cannot recurse.
void AudioClip::Make() const {
    auto make = std::move(_make);
    _make = nullptr;
    _samples = make();
}

// Voices holding the clip's buffer are stopped and let go of it before the buffer is deleted.
AudioClip::~AudioClip() { AudioSystem::ReleaseClip(*this); }

// Without a length function this makes the samples to count them. With one, the answer is worked
// out once and kept until the samples exist; from then on their real number counts.
size_t AudioClip::FrameCount() const {
    if (!_make || !_length) return Samples().size();
    if (!_framesKnown) {
        _frames = _length();
        _framesKnown = true;
    }
    return _frames;
}

float AudioClip::Duration() const { return static_cast<float>(FrameCount()) / static_cast<float>(_sampleRate); }

void RegisterAudioAssets() {
    Assets::RegisterLoader<AudioClip>([](const std::string& name, std::string& error) -> std::unique_ptr<AudioClip> {
        const std::string prefix = "audio/";
        if (name.compare(0, prefix.size(), prefix) == 0) {
            // Synthesised on first play: a run pays only for the sounds it makes.
            const std::string sound = name.substr(prefix.size());
            const auto& names = Synth::Names();
            // The name is checked at load, so an unknown sound fails here with an error instead of
            // at its first play.
            if (std::find(names.begin(), names.end(), sound) != names.end()) {
                auto clip = AudioClip::Deferred(
                    [sound] {
                        auto samples = Synth::Make(sound, AudioClip::kDefaultSampleRate);
                        return samples ? std::move(*samples) : std::vector<float>{};
                    },
                    [sound] { return Synth::Length(sound, AudioClip::kDefaultSampleRate); });
                // Its length now, at load: a first play in a fight works nothing out.
                clip->FrameCount();
                return clip;
            }
        }
        error = "unknown audio clip '" + name + "': no sound of that name is synthesised";
        return nullptr;
    });
    AudioSource::Register(TypeRegistry::Global());
}

}  // namespace Engine
