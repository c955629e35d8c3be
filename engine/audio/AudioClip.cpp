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
    clip->_sampleRate = sampleRate > 0 ? sampleRate : kDefaultSampleRate;
    return clip;
}

std::unique_ptr<AudioClip> AudioClip::Deferred(std::function<std::vector<float>()> make, int sampleRate) {
    std::unique_ptr<AudioClip> clip(new AudioClip());
    clip->_make = std::move(make);
    clip->_sampleRate = sampleRate > 0 ? sampleRate : kDefaultSampleRate;
    return clip;
}

void AudioClip::Make() const {
    auto make = std::move(_make);
    _make = nullptr;
    _samples = make();
}

AudioClip::~AudioClip() { AudioSystem::ReleaseClip(*this); }

float AudioClip::Duration() const { return static_cast<float>(Samples().size()) / static_cast<float>(_sampleRate); }

void RegisterAudioAssets() {
    Assets::RegisterLoader<AudioClip>([](const std::string& name, std::string& error) -> std::unique_ptr<AudioClip> {
        const std::string prefix = "audio/";
        if (name.compare(0, prefix.size(), prefix) == 0) {
            // Synthesised on first play: a run pays only for the sounds it makes.
            const std::string sound = name.substr(prefix.size());
            const auto& names = Synth::Names();
            if (std::find(names.begin(), names.end(), sound) != names.end())
                return AudioClip::Deferred([sound] {
                    auto samples = Synth::Make(sound, AudioClip::kDefaultSampleRate);
                    return samples ? std::move(*samples) : std::vector<float>{};
                });
        }
        error = "unknown audio clip '" + name + "': no sound of that name is synthesised";
        return nullptr;
    });
    AudioSource::Register(TypeRegistry::Global());
}

}  // namespace Engine
