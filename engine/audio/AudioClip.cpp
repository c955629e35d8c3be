#include "engine/audio/AudioClip.h"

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

AudioClip::~AudioClip() { AudioSystem::ReleaseClip(*this); }

float AudioClip::Duration() const { return static_cast<float>(_samples.size()) / static_cast<float>(_sampleRate); }

void RegisterAudioAssets() {
    Assets::RegisterLoader<AudioClip>([](const std::string& name, std::string& error) -> std::unique_ptr<AudioClip> {
        const std::string prefix = "audio/";
        if (name.compare(0, prefix.size(), prefix) == 0) {
            if (auto samples = Synth::Make(name.substr(prefix.size()), AudioClip::kDefaultSampleRate))
                return AudioClip::FromSamples(std::move(*samples));
        }
        error = "unknown audio clip '" + name + "': no sound of that name is synthesised";
        return nullptr;
    });
    AudioSource::Register(TypeRegistry::Global());
}

}  // namespace Engine
