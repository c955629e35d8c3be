/*
 * Plays sounds through AudioSource components and judges them by the mix that comes out. A test
 * starts a source, lets Frame mix 800 samples, and then reads the last frame's peak, or records
 * several frames and measures the strength or pitch of a tone in them. The world holds the system
 * by plain pointer, so tests that swap the system take the old one out before it is destroyed.
 * Later tests turn to a loopback set as unheard, which ends its voices on time without mixing
 * until a capture asks for samples.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/core/SceneFile.h"
#include "AudioFixture.h"

namespace {

using Engine::AudioSource;
using TestSupport::AmplitudeAt;
using TestSupport::AudioWorld;
using TestSupport::ZeroCrossingHz;

constexpr float kSilence = 1e-4f;

using AudioSourceTest = AudioWorld;

TEST_F(AudioSourceTest, OneShotSoundsForItsLengthThenTheMixIsSilent) {
    AudioSource& speaker = Speaker();
    speaker.PlayOneShot(Sine(440.0f, 0.25f), 1.0f);  // 15 frames
    EXPECT_TRUE(speaker.IsPlaying());

    // 0.25 s is 12000 samples, or 15 frames of 800: those peak at Sine's default 0.5, and the 15
    // after them are silent.
    const std::vector<float> peaks = FramePeaks(30);
    for (int i = 0; i < 15; ++i) EXPECT_NEAR(peaks[i], 0.5f, 0.02f) << "frame " << i;
    for (int i = 15; i < 30; ++i) EXPECT_LT(peaks[i], kSilence) << "frame " << i;
    EXPECT_FALSE(speaker.IsPlaying());
}

TEST_F(AudioSourceTest, OverlappingOneShotsOnOneSourceBothSound) {
    AudioSource& speaker = Speaker();
    // Half a second is 30 frames. The first tone sounds in frames 0 to 29 and the second, started
    // after 6, in 6 to 35: the overlap is measured over 6 to 17, and the tail over 30 to 35, where
    // the second is alone.
    speaker.PlayOneShot(Sine(440.0f, 0.5f, 0.3f));
    Record(6);
    speaker.PlayOneShot(Sine(1000.0f, 0.5f, 0.3f));

    const std::vector<float> overlap = Record(12);
    EXPECT_NEAR(AmplitudeAt(overlap, 440.0), 0.3, 0.02);
    EXPECT_NEAR(AmplitudeAt(overlap, 1000.0), 0.3, 0.02);
    // The first ends 6 frames before the second; then only the second is heard.
    Record(12);
    const std::vector<float> tail = Record(6);
    EXPECT_LT(AmplitudeAt(tail, 440.0), 0.01);
    EXPECT_NEAR(AmplitudeAt(tail, 1000.0), 0.3, 0.02);
}

TEST_F(AudioSourceTest, OneShotsPlayOverTheSourcesOwnClipAndEachTakesItsVolumeScale) {
    AudioSource& speaker = Speaker();
    speaker.SetClip(Sine(300.0f, 1.0f, 0.4f));
    speaker.SetVolume(0.5f);
    speaker.Play();
    speaker.PlayOneShot(Sine(1200.0f, 1.0f, 0.4f), 0.5f);
    Frame();
    const std::vector<float> mix = Record(12);
    // The clip gives 0.4 x 0.5 = 0.2. The one-shot takes the source's volume as well as its own
    // scale: 0.4 x 0.5 x 0.5 = 0.1.
    EXPECT_NEAR(AmplitudeAt(mix, 300.0), 0.2, 0.02);
    EXPECT_NEAR(AmplitudeAt(mix, 1200.0), 0.1, 0.02);
}

TEST_F(AudioSourceTest, MoreOneShotsThanVoicesReplaceTheOldestAndNeverFail) {
    AudioSource& speaker = Speaker();
    Engine::AudioClip* blip = Sine(500.0f, 1.0f, 0.05f);
    // The same clip started in the same frame adds up in step, so the peak counts the voices: one
    // too many or too few moves it by 0.05, beyond the 0.02 allowed.
    for (int i = 0; i < AudioSource::kOneShotVoices + 3; ++i) speaker.PlayOneShot(blip);
    Frame();
    // All voices sound at once, none more.
    EXPECT_NEAR(audio->LastPeak(), 0.05f * AudioSource::kOneShotVoices, 0.02f);
}

TEST_F(AudioSourceTest, LoopingSourceKeepsPlayingAndStopEndsItAtOnce) {
    AudioSource& speaker = Speaker();
    speaker.SetClip(Sine(440.0f, 0.1f));
    speaker.SetLoop(true);
    speaker.Play();

    const std::vector<float> peaks = FramePeaks(60);  // ten times the clip's length
    // The lowest peak is the one that matters: a silent frame anywhere, as at a loop's restart,
    // would pull it down.
    EXPECT_GT(*std::min_element(peaks.begin(), peaks.end()), 0.4f);
    EXPECT_TRUE(speaker.IsPlaying());

    speaker.Stop();
    EXPECT_FALSE(speaker.IsPlaying());
    Frame();
    EXPECT_LT(audio->LastPeak(), kSilence);
}

TEST_F(AudioSourceTest, StopEndsOneShotsToo) {
    AudioSource& speaker = Speaker();
    speaker.PlayOneShot(Sine(440.0f, 1.0f));
    Frame();
    speaker.Stop();
    EXPECT_FALSE(speaker.IsPlaying());
    Frame();
    EXPECT_LT(audio->LastPeak(), kSilence);
}

// A one-shot plays at the pitch the source had when it started, and keeps it.
class OneShotPitchTest : public AudioWorld, public ::testing::WithParamInterface<float> {};

TEST_P(OneShotPitchTest, ScalesTheFrequencyOfA440HzTone) {
    const float pitch = GetParam();
    AudioSource& speaker = Speaker();
    speaker.SetPitch(pitch);
    speaker.PlayOneShot(Sine(440.0f, 2.0f));
    // Set back after the start: the voice must keep the pitch it was given, so at 0.5 the tone
    // still reads 220 Hz.
    speaker.SetPitch(1.0f);
    Frame();
    // Thirty frames are half a second, so one crossing more or less shifts the result by 2 Hz; the
    // 4 allowed is two of them.
    EXPECT_NEAR(ZeroCrossingHz(Record(30)), 440.0 * pitch, 4.0);
}

INSTANTIATE_TEST_SUITE_P(Pitches, OneShotPitchTest, ::testing::Values(0.5f, 1.0f, 1.5f, 1.25f));

TEST_F(AudioSourceTest, TheSourcesOwnClipFollowsPitchChangesAtOnce) {
    AudioSource& speaker = Speaker();
    speaker.SetClip(Sine(440.0f, 2.0f));
    speaker.Play();
    Frame();
    speaker.SetPitch(1.5f);
    // Unlike a one-shot, the source's own clip follows: 440 x 1.5 = 660.
    EXPECT_NEAR(ZeroCrossingHz(Record(30)), 660.0, 4.0);
}

TEST_F(AudioSourceTest, OutOfRangeSettingsAreIgnoredOrClamped) {
    AudioSource& speaker = Speaker();
    // A pitch of zero, below zero or NaN leaves the value as it was, here 1; a negative volume
    // becomes 0. NaN equals nothing, itself included, so the checks would fail if it had been
    // stored.
    speaker.SetPitch(0.0f);
    speaker.SetPitch(-2.0f);
    speaker.SetPitch(std::nanf(""));
    EXPECT_EQ(speaker.Pitch(), 1.0f);
    speaker.SetVolume(-1.0f);
    EXPECT_EQ(speaker.Volume(), 0.0f);
    speaker.SetVolume(std::nanf(""));
    EXPECT_EQ(speaker.Volume(), 0.0f);
}

TEST_F(AudioSourceTest, ChangingTheClipStopsTheOnePlaying) {
    AudioSource& speaker = Speaker();
    speaker.SetClip(Sine(440.0f, 1.0f));
    speaker.Play();
    Frame();
    speaker.SetClip(Sine(880.0f, 1.0f));
    EXPECT_FALSE(speaker.IsPlaying());
    speaker.Play();
    Frame();
    EXPECT_NEAR(ZeroCrossingHz(Record(30)), 880.0, 4.0);
}

TEST_F(AudioSourceTest, DisablingTheObjectStopsItsSoundsAndPlayOnAwakeStartsThemAgain) {
    std::string error;
    auto speaker = Engine::Template::FromText(R"({
      "name": "Music",
      "components": [{"type": "AudioSource", "clip": "audio/Ambient", "volume": 0.5, "pitch": 1.0,
                      "loop": true, "playOnAwake": true}]
    })",
                                              "music template", error);
    ASSERT_TRUE(speaker) << error;
    Engine::SceneObject* music = world->Instantiate(*speaker);
    auto* source = music->GetComponent<AudioSource>();
    ASSERT_TRUE(source);
    EXPECT_EQ(source->Volume(), 0.5f);
    EXPECT_TRUE(source->Loop());
    EXPECT_TRUE(source->IsPlaying());
    Frame();
    EXPECT_GT(audio->LastPeak(), 0.01f);

    music->SetActive(false);
    EXPECT_FALSE(source->IsPlaying());
    music->SetActive(true);
    EXPECT_TRUE(source->IsPlaying());
}

TEST_F(AudioSourceTest, ASourceMadeBeforeTheSystemPlaysItsMusicOnceTheSystemExists) {
    StopAudio();
    AudioSource& speaker = Speaker();
    speaker.SetClip(Sine(440.0f, 0.2f));
    speaker.SetLoop(true);
    // Without a system the looping clip is remembered and starts once there is one; the one-shot
    // below is dropped for good.
    speaker.Play();
    speaker.PlayOneShot(Sine(880.0f, 0.2f));
    EXPECT_FALSE(speaker.IsPlaying());
    Frame();

    StartAudio();
    EXPECT_TRUE(speaker.IsPlaying());
    Frame();
    // A peak of 0.5 means the loop alone: with the old one-shot also there, the two tones would
    // add up to more.
    EXPECT_NEAR(audio->LastPeak(), 0.5f, 0.02f);
    speaker.PlayOneShot(Sine(880.0f, 0.2f));
    const std::vector<float> mix = Record(6);
    EXPECT_NEAR(AmplitudeAt(mix, 440.0), 0.5, 0.02);
    EXPECT_NEAR(AmplitudeAt(mix, 880.0), 0.5, 0.02);
}

TEST_F(AudioSourceTest, MusicCarriesOverToANewSystem) {
    AudioSource& speaker = Speaker();
    speaker.SetClip(Sine(440.0f, 0.2f));
    speaker.SetLoop(true);
    speaker.Play();
    Frame();
    StopAudio();
    // IsPlaying tells what sounds now, not what was asked for: false in between, true again as
    // soon as the new system joins the world.
    EXPECT_FALSE(speaker.IsPlaying());
    StartAudio();
    EXPECT_TRUE(speaker.IsPlaying());
}

TEST_F(AudioSourceTest, WithoutAnOutputDeviceEverythingIsSilentAndOneWarningIsLogged) {
    StopAudio();
    Engine::LogCapture log;
    // A device that can't be opened still yields a system, which can join the world and logs a
    // warning.
    auto silent = Engine::AudioSystem::CreateDevice("Skirmora test: no such device");
    world->AddSystem(silent.get());
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_EQ(log.Lines()[0],
              "warning: audio: cannot open output device 'Skirmora test: no such device'; running silent");
    EXPECT_FALSE(silent->HasDevice());

    AudioSource& speaker = Speaker();
    speaker.SetClip(Sine(440.0f, 0.2f));
    speaker.Play();
    speaker.PlayOneShot(Sine(880.0f, 0.2f), 0.5f);
    speaker.SetPitch(1.2f);
    Frame();
    EXPECT_FALSE(speaker.IsPlaying());
    EXPECT_TRUE(silent->LastSamples().empty());
    EXPECT_FALSE(silent->StartWavCapture(::testing::TempDir() + "never.wav"));
    speaker.Stop();
    world->RemoveSystem(silent.get());
    EXPECT_EQ(log.Lines().size(), 2u);  // the capture refusal
}

TEST_F(AudioSourceTest, WithNoSystemAtAllCallsDoNothing) {
    StopAudio();
    AudioSource& speaker = Speaker();
    speaker.SetClip(Sine(440.0f, 0.2f));
    speaker.Play();
    speaker.PlayOneShot(Sine(440.0f, 0.2f));
    speaker.SetVolume(0.3f);
    speaker.Stop();
    Frame();
    EXPECT_FALSE(speaker.IsPlaying());
}

TEST_F(AudioSourceTest, AClipDestroyedWhilePlayingFallsSilent) {
    AudioSource& speaker = Speaker();
    speaker.PlayOneShot(Sine(440.0f, 1.0f));
    speaker.SetClip(clips.back().get());
    speaker.Play();
    Frame();
    // Destroys the clip under both voices, the one-shot and the source's own; they must stop at
    // once, not at the next frame.
    clips.clear();
    EXPECT_FALSE(speaker.IsPlaying());
    Frame();
    EXPECT_LT(audio->LastPeak(), kSilence);
}

}  // namespace

namespace {

// An unheard loopback (a headless run without capture) does not mix, yet its voices end
// in the same frame as they do in a mix, at any pitch; looping ones keep playing.
struct UnheardCase {
    float pitch;
    // Length at pitch 1; a voice that doesn't loop lasts this divided by its pitch.
    float seconds;
    bool loop;
};

class UnheardMixTest : public AudioWorld, public ::testing::WithParamInterface<UnheardCase> {
protected:
    // Frames until the source stops (limit + 1: never within the limit).
    int FramesPlaying(bool unheard) {
        audio->SetUnheard(unheard);
        AudioSource& speaker = Speaker();
        speaker.SetPitch(GetParam().pitch);
        if (GetParam().loop) {
            speaker.SetClip(Sine(440.0f, GetParam().seconds));
            speaker.SetLoop(true);
            speaker.Play();
        } else {
            speaker.PlayOneShot(Sine(440.0f, GetParam().seconds));
        }
        constexpr int kLimit = 120;
        int frames = 0;
        while (frames <= kLimit && speaker.IsPlaying()) {
            Frame();
            EXPECT_EQ(audio->LastSamples().empty(), unheard);
            ++frames;
        }
        EXPECT_GT(frames, 1);
        speaker.Stop();
        EXPECT_FALSE(speaker.IsPlaying());
        return frames;
    }
};

TEST_P(UnheardMixTest, VoicesEndWhenTheyWouldHaveInTheMix) {
    const int mixed = FramesPlaying(false);
    const int unheard = FramesPlaying(true);
    EXPECT_EQ(unheard, mixed);
    // Equal counts alone would also hold if both loops had stopped early; 121 shows that the loop
    // ran past the limit.
    if (GetParam().loop) {
        EXPECT_GT(unheard, 120);
    }
}

// By length over pitch, 0.25 / 1 and 0.5 / 2 are 15 frames each; 0.3 / 0.7 is about 0.43 s, or
// 25.7 frames, so that voice ends partway through a frame.
INSTANTIATE_TEST_SUITE_P(Voices, UnheardMixTest,
                         ::testing::Values(UnheardCase{1.0f, 0.25f, false}, UnheardCase{2.0f, 0.5f, false},
                                           UnheardCase{0.7f, 0.3f, false}, UnheardCase{1.0f, 0.1f, true}));

TEST_F(AudioSourceTest, AnUnheardLoopbackStillMixesWhatItCaptures) {
    audio->SetUnheard(true);
    const std::string path = ::testing::TempDir() + "/unheard.wav";
    // The capture turns mixing on for as long as it lasts: the next frame has a peak, and the one
    // after FinishWavCapture has no samples again.
    ASSERT_TRUE(audio->StartWavCapture(path));
    Speaker().PlayOneShot(Sine(440.0f, 0.25f), 1.0f);
    Frame();
    EXPECT_NEAR(audio->LastPeak(), 0.5f, 0.02f);
    EXPECT_TRUE(audio->FinishWavCapture());
    Frame();
    EXPECT_TRUE(audio->LastSamples().empty());
}

// Unheard, a clip plays a silent stand-in of its length and is never synthesised; a
// capture started later makes it and mixes it from its next play.
TEST_F(AudioSourceTest, AnUnheardMixNeverMakesItsClipsUntilACaptureStarts) {
    audio->SetUnheard(true);
    int made = 0;
    auto clip = Engine::AudioClip::Deferred(
        [&made] {
            ++made;
            return std::vector<float>(TestSupport::kRate / 4, 0.25f);  // 15 frames
        },
        [] { return static_cast<size_t>(TestSupport::kRate / 4); });
    AudioSource& speaker = Speaker();
    speaker.PlayOneShot(clip.get());
    int frames = 0;
    while (speaker.IsPlaying() && frames < 60) {
        Frame();
        ++frames;
    }
    EXPECT_EQ(frames, 15);
    EXPECT_EQ(made, 0);
    EXPECT_FALSE(clip->IsMade());

    const std::string path = ::testing::TempDir() + "/stand-in.wav";
    ASSERT_TRUE(audio->StartWavCapture(path));
    speaker.PlayOneShot(clip.get());
    Frame();
    EXPECT_EQ(made, 1);
    EXPECT_NEAR(audio->LastPeak(), 0.25f, 0.02f);
    EXPECT_TRUE(audio->FinishWavCapture());
}

TEST_F(AudioSourceTest, ADeferredClipIsMadeOnlyWhenFirstPlayed) {
    int made = 0;
    // No length function is given here, and on a loopback that is heard PlayOneShot itself makes
    // the clip, before any frame; mixing it afterwards does not make it again.
    auto clip = Engine::AudioClip::Deferred([&made] {
        ++made;
        return std::vector<float>(TestSupport::kRate / 10, 0.25f);
    });
    EXPECT_EQ(made, 0);
    Speaker().PlayOneShot(clip.get());
    EXPECT_EQ(made, 1);
    EXPECT_NEAR(clip->Duration(), 0.1f, 1e-6f);
    Frame();
    EXPECT_NEAR(audio->LastPeak(), 0.25f, 0.02f);
    EXPECT_EQ(made, 1);
}

}  // namespace
