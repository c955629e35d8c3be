#pragma once
// A test world with OpenAL Soft's loopback device in its frame loop: every Frame() mixes
// that frame's samples, which the helpers read back.
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "support/TestWorld.h"

namespace TestSupport {

inline constexpr int kRate = 48000;
inline constexpr int kSamplesPerFrame = 800;  // 1/60 s at 48 kHz

class AudioWorld : public TestWorld {
protected:
    void SetUp() override {
        TestWorld::SetUp();
        StartAudio();
    }

    void TearDown() override {
        TestWorld::TearDown();
        clips.clear();
        audio.reset();
    }

    void StartAudio() {
        audio = Engine::AudioSystem::CreateLoopback(kRate);
        ASSERT_TRUE(audio->HasDevice());
        world->AddSystem(audio.get());
    }

    void StopAudio() {
        world->RemoveSystem(audio.get());
        audio.reset();
    }

    /// A sine clip owned by the test.
    Engine::AudioClip* Sine(float hz, float seconds, float amplitude = 0.5f) {
        std::vector<float> samples(static_cast<size_t>(seconds * kRate));
        for (size_t i = 0; i < samples.size(); ++i)
            samples[i] = amplitude * static_cast<float>(std::sin(2.0 * M_PI * hz * static_cast<double>(i) / kRate));
        clips.push_back(Engine::AudioClip::FromSamples(std::move(samples), kRate));
        return clips.back().get();
    }

    Engine::AudioSource& Speaker(const std::string& name = "Speaker") {
        return Make(name).AddComponent<Engine::AudioSource>();
    }

    /// The peak of each of `frames` frames.
    std::vector<float> FramePeaks(int frames) {
        std::vector<float> peaks;
        for (int i = 0; i < frames; ++i) {
            Frame();
            peaks.push_back(audio->LastPeak());
        }
        return peaks;
    }

    /// Every sample mixed over `frames` frames.
    std::vector<float> Record(int frames) {
        std::vector<float> out;
        for (int i = 0; i < frames; ++i) {
            Frame();
            out.insert(out.end(), audio->LastSamples().begin(), audio->LastSamples().end());
        }
        return out;
    }

    std::unique_ptr<Engine::AudioSystem> audio;
    std::vector<std::unique_ptr<Engine::AudioClip>> clips;
};

/// Rising zero crossings per second: the frequency of a clean tone.
inline double ZeroCrossingHz(const std::vector<float>& s) {
    int crossings = 0;
    for (size_t i = 1; i < s.size(); ++i)
        if (s[i - 1] < 0.0f && s[i] >= 0.0f) ++crossings;
    return crossings * static_cast<double>(kRate) / static_cast<double>(s.size());
}

/// Amplitude of the `hz` component of `s` (one DFT bin).
inline double AmplitudeAt(const std::vector<float>& s, double hz) {
    double re = 0.0, im = 0.0;
    for (size_t i = 0; i < s.size(); ++i) {
        const double phase = 2.0 * M_PI * hz * static_cast<double>(i) / kRate;
        re += s[i] * std::cos(phase);
        im += s[i] * std::sin(phase);
    }
    return 2.0 * std::sqrt(re * re + im * im) / static_cast<double>(s.size());
}

}  // namespace TestSupport
