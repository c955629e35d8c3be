/*
 * Drives the audio system frame by frame, mostly on a loopback device, and checks what it mixed:
 * sample counts, peaks, the samples themselves and the WAV file they are captured to. Sounds start
 * on speakers in the fixture's world; Frame, Tick or Record then moves the clock and makes the
 * mix, which is why exact counts and exact silence can be expected. The last tests close and open
 * loopbacks in a set order, because what one leaves behind on closing decides whether the next
 * reuses its device.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "AudioFixture.h"

namespace {

using Engine::AudioSource;
using Engine::AudioSystem;
using TestSupport::AudioWorld;
using TestSupport::kSamplesPerFrame;

using AudioSystemTest = AudioWorld;

// Reads four bytes as a little-endian number, highest byte first: 80 BB 00 00 gives 0x0000BB80, or
// 48000. The cast keeps a byte such as 0xBB from being sign-extended where char is signed. `at` is
// not checked, so callers test the file's length first.
uint32_t U32(const std::vector<char>& b, size_t at) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(b[at + i]);
    return v;
}

uint16_t U16(const std::vector<char>& b, size_t at) {
    return static_cast<uint16_t>(static_cast<unsigned char>(b[at]) | (static_cast<unsigned char>(b[at + 1]) << 8));
}

std::vector<char> ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST_F(AudioSystemTest, IsTheCurrentSystemWhileItLives) {
    EXPECT_EQ(AudioSystem::Current(), audio.get());
    EXPECT_TRUE(audio->IsLoopback());
    EXPECT_EQ(audio->SampleRate(), 48000);
    StopAudio();
    EXPECT_EQ(AudioSystem::Current(), nullptr);
}

struct FrameCase {
    float dt;
    int frames;
};

class FrameSamplesTest : public AudioWorld, public ::testing::WithParamInterface<FrameCase> {};

// Each frame mixes its own share of samples; fractions carry over, so the total follows
// the clock exactly.
TEST_P(FrameSamplesTest, EachFrameMixesItsShareOfSamples) {
    const auto [dt, frames] = GetParam();
    const double share = static_cast<double>(dt) * 48000.0;
    for (int i = 0; i < frames; ++i) {
        Frame(dt);
        const double n = static_cast<double>(audio->LastSamples().size());
        EXPECT_TRUE(n == std::floor(share) || n == std::ceil(share)) << "frame " << i << ": " << n;
    }
    // Rounding each frame by itself would pass the check above but drift here: 1/144 s is 333.33
    // samples, and 333 in each of 144 frames makes 47952, 48 short of the clock.
    EXPECT_NEAR(static_cast<double>(audio->RenderedSampleCount()), share * frames, 1.0);
}

INSTANTIATE_TEST_SUITE_P(FrameTimes, FrameSamplesTest,
                         ::testing::Values(FrameCase{1.0f / 60.0f, 120}, FrameCase{1.0f / 144.0f, 144},
                                           FrameCase{0.0137f, 50}, FrameCase{0.0f, 3}, FrameCase{0.25f, 4}));

TEST_F(AudioSystemTest, TheMixFollowsRealTimeWhileTheGameIsPaused) {
    AudioSource& speaker = Speaker();
    speaker.PlayOneShot(Sine(440.0f, 0.1f));
    Engine::Time::SetTimeScale(0.0f);
    Frame();
    EXPECT_EQ(audio->LastSamples().size(), static_cast<size_t>(kSamplesPerFrame));
    EXPECT_GT(audio->LastPeak(), 0.4f);
    // 0.2 s of frames outlasts the 0.1 s tone, so the tone ends here only if playback goes on at a
    // time scale of 0.
    Tick(0.2);
    EXPECT_FALSE(speaker.IsPlaying());
}

TEST_F(AudioSystemTest, AnOutputDevicePausesInTheBackgroundAndResumesOnReturn) {
    // OpenAL Soft's silent output device: a real device with its own mixing thread.
    auto device = AudioSystem::CreateDevice("No Output");
    ASSERT_TRUE(device->HasDevice()) << "OpenAL Soft's null output is missing";
    world->AddSystem(device.get());
    world->SetInBackground(true);
    EXPECT_TRUE(device->IsDevicePaused());
    EXPECT_FALSE(audio->IsDevicePaused()) << "the loopback mix follows the frames";
    world->SetInBackground(false);
    EXPECT_FALSE(device->IsDevicePaused());
    // `device` dies with this test body while the world belongs to the fixture, so the world has
    // to let go of it first.
    world->RemoveSystem(device.get());
}

TEST_F(AudioSystemTest, WavCaptureWritesEveryMixedSampleAs16BitMono) {
    const std::string path = ::testing::TempDir() + "skirmora_audio_capture.wav";
    ASSERT_TRUE(audio->StartWavCapture(path));
    EXPECT_TRUE(audio->IsCapturing());
    Speaker().PlayOneShot(Sine(440.0f, 0.25f));
    Tick(0.5);
    ASSERT_TRUE(audio->FinishWavCapture());
    EXPECT_FALSE(audio->IsCapturing());

    const std::vector<char> file = ReadFile(path);
    // 0.5 s is 30 frames of 800 samples: 24000 samples, 48000 bytes of data, and a file of 48044
    // with its 44-byte header. The RIFF size leaves out the first 8 bytes, hence 36 rather than
    // 44.
    const uint32_t samples = 30 * kSamplesPerFrame;
    ASSERT_EQ(file.size(), 44u + samples * 2u);
    EXPECT_EQ(std::string(file.data(), 4), "RIFF");
    EXPECT_EQ(U32(file, 4), 36u + samples * 2u);
    EXPECT_EQ(std::string(file.data() + 8, 8), "WAVEfmt ");
    EXPECT_EQ(U16(file, 20), 1);  // PCM
    EXPECT_EQ(U16(file, 22), 1);  // mono
    EXPECT_EQ(U32(file, 24), 48000u);
    EXPECT_EQ(U16(file, 34), 16);
    EXPECT_EQ(std::string(file.data() + 36, 4), "data");
    EXPECT_EQ(U32(file, 40), samples * 2u);

    // The tone is in the first half of the file, silence in the second.
    auto sampleAt = [&](size_t i) {
        // Copied, because a char buffer may not be read through an int16_t pointer. The bytes are
        // taken in the host's order, which matches the file on a little-endian host.
        int16_t v;
        std::memcpy(&v, file.data() + 44 + 2 * i, 2);
        return v;
    };
    int loudest = 0, loudestLate = 0;
    for (size_t i = 0; i < samples; ++i) {
        const int v = std::abs(sampleAt(i));
        if (i < samples / 2) loudest = std::max(loudest, v);
        else loudestLate = std::max(loudestLate, v);
    }
    EXPECT_NEAR(loudest, 16384, 700);
    EXPECT_EQ(loudestLate, 0);
}

TEST_F(AudioSystemTest, WavCaptureToAnUnwritablePathFailsWithOneLine) {
    Engine::LogCapture log;
    EXPECT_FALSE(audio->StartWavCapture("/nonexistent-folder/out.wav"));
    EXPECT_FALSE(audio->IsCapturing());
    // Finishing a capture that never started returns false and logs nothing, which keeps the count
    // below at one line.
    EXPECT_FALSE(audio->FinishWavCapture());
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_EQ(log.Lines()[0], "error: audio: cannot write WAV file /nonexistent-folder/out.wav");
}

TEST_F(AudioSystemTest, TheSameSoundsGiveTheSameMixOnEveryRun) {
    // Each run starts a new audio system, so that nothing from the run before shifts the mix. The
    // first tone, about 9 frames long at pitch 1.3, is still playing when the second starts after
    // 3, so overlapping voices are compared too.
    auto run = [this] {
        StopAudio();
        StartAudio();
        AudioSource& speaker = Speaker();
        speaker.SetPitch(1.3f);
        speaker.PlayOneShot(Sine(440.0f, 0.2f));
        std::vector<float> out = Record(3);
        speaker.SetPitch(0.8f);
        speaker.PlayOneShot(Sine(700.0f, 0.2f), 0.7f);
        const std::vector<float> more = Record(12);
        out.insert(out.end(), more.begin(), more.end());
        world->Destroy(speaker.Object());
        Frame();
        return out;
    };
    const std::vector<float> first = run();
    EXPECT_EQ(run(), first);
}

TEST_F(AudioSystemTest, AmbientMusicLoopsInTheMixWithoutAClick) {
    std::string error;
    Engine::AudioClip* ambient = Engine::Assets::Load<Engine::AudioClip>("audio/Ambient", error);
    ASSERT_TRUE(ambient) << error;
    AudioSource& music = Speaker("Music");
    music.SetClip(ambient);
    music.SetLoop(true);
    music.Play();
    // The clip's length in 60 Hz frames. A clip of 8 s gives 480: 478 are recorded and dropped,
    // and the seam holds frames 479 to 482.
    const int loopFrames = static_cast<int>(std::lround(ambient->Duration() * 60.0f));
    Record(loopFrames - 2);
    const std::vector<float> seam = Record(4);  // two frames either side of the loop point
    // The bound comes from the clip itself: a jump at the loop point larger than its steepest step
    // between neighbours would be a click. The 1 % leaves room for rounding in the mix.
    float largestStep = 0.0f;
    for (size_t i = 1; i < ambient->Samples().size(); ++i)
        largestStep = std::max(largestStep, std::fabs(ambient->Samples()[i] - ambient->Samples()[i - 1]));
    for (size_t i = 1; i < seam.size(); ++i) ASSERT_LE(std::fabs(seam[i] - seam[i - 1]), largestStep * 1.01f) << i;
    EXPECT_TRUE(music.IsPlaying());
}

}  // namespace

namespace {

// A loopback closed before it ever mixed leaves its device to the next one of the same
// rate and limiter; mixing on that device gives the very samples a new device gives.
class KeptLoopbackTest : public AudioWorld, public ::testing::WithParamInterface<bool> {
protected:
    // Opens a loopback with the limiter setting under test. The previous system must be stopped
    // first. A failed ASSERT leaves this function, not the test that called it.
    void Start() {
        audio = AudioSystem::CreateLoopback(TestSupport::kRate, GetParam());
        ASSERT_TRUE(audio->HasDevice());
        world->AddSystem(audio.get());
    }

    // One-shots at several pitches and volumes on new speakers, more than one voice each.
    void PlayVoices() {
        const float pitches[] = {1.0f, 1.5f, 0.75f};
        for (int i = 0; i < 3; ++i) {
            AudioSource& speaker = Speaker("Voice" + std::to_string(i));
            speaker.SetPitch(pitches[i]);
            speaker.PlayOneShot(Sine(220.0f * static_cast<float>(i + 1), 0.4f, 0.6f), 0.8f);
            speaker.PlayOneShot(Sine(330.0f, 0.2f, 0.9f), 1.0f);
        }
    }

    // The mix of PlayVoices on a loopback made after `unheardRuns` unheard ones that
    // played them too.
    std::vector<float> MixAfter(int unheardRuns) {
        StopAudio();
        // Stopping can itself leave a spare device, so the spare is closed after it; the first
        // loopback made below then has to open its own.
        AudioSystem::CloseSpareLoopback();
        for (int run = 0; run < unheardRuns; ++run) {
            Start();
            EXPECT_EQ(audio->ReusesDevice(), run > 0);
            audio->SetUnheard(true);
            PlayVoices();
            // 20 frames end the run with voices in different states: the 0.4 s tone at pitch 1.5
            // is done after 16 frames, while those at 1.0 and 0.75 need 24 and 32.
            for (int i = 0; i < 20; ++i) Frame();
            StopAudio();
        }
        Start();
        EXPECT_EQ(audio->ReusesDevice(), unheardRuns > 0);
        PlayVoices();
        return Record(40);
    }
};

TEST_P(KeptLoopbackTest, ADeviceThatNeverMixedIsKeptAndMixesAsANewOne) {
    const std::vector<float> fresh = MixAfter(0);
    ASSERT_EQ(fresh.size(), static_cast<size_t>(40 * kSamplesPerFrame));
    float peak = 0.0f;
    for (float s : fresh) peak = std::max(peak, std::fabs(s));
    EXPECT_GT(peak, 0.5f);
    for (int runs : {1, 3}) {
        const std::vector<float> kept = MixAfter(runs);
        ASSERT_EQ(kept.size(), fresh.size());
        // Compared as bits, so even 0.0 against -0.0 counts as a difference. The size check above
        // keeps memcmp inside both buffers.
        EXPECT_EQ(std::memcmp(kept.data(), fresh.data(), fresh.size() * sizeof(float)), 0) << runs << " unheard runs";
    }
    // A device that mixed is closed; the next loopback opens its own.
    StopAudio();
    Start();
    EXPECT_FALSE(audio->ReusesDevice());
}

TEST_P(KeptLoopbackTest, AKeptDeviceGoesOnlyToTheSameRateAndLimiter) {
    StopAudio();
    AudioSystem::CloseSpareLoopback();
    Start();
    StopAudio();  // never mixed: kept
    audio = AudioSystem::CreateLoopback(44100, GetParam());
    EXPECT_FALSE(audio->ReusesDevice());
    EXPECT_EQ(audio->SampleRate(), 44100);
    audio.reset();  // never mixed: kept in place of the 48 kHz one
    audio = AudioSystem::CreateLoopback(TestSupport::kRate, !GetParam());
    EXPECT_FALSE(audio->ReusesDevice());
    // Closed before the next is created: a plain assignment would create the new loopback while
    // the old one still held its device, leaving nothing to reuse.
    audio.reset();
    audio = AudioSystem::CreateLoopback(TestSupport::kRate, !GetParam());
    EXPECT_TRUE(audio->ReusesDevice());
    EXPECT_TRUE(audio->HasDevice());
    EXPECT_TRUE(audio->IsLoopback());
    EXPECT_EQ(AudioSystem::Current(), audio.get());
}

INSTANTIATE_TEST_SUITE_P(Limiter, KeptLoopbackTest, ::testing::Bool());

}  // namespace
