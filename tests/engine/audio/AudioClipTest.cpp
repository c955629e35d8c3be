/*
 * Checks synthesised sounds, from the length of a clip down to its single samples. Clips are
 * loaded by path through Assets for the names GameSounds lists, while the bare names from
 * Synth::Names go straight to Synth. Peak and LargestStep boil a clip down to one number, to hold
 * against fixed bounds or the loop's seam.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "AudioFixture.h"
#include "engine/audio/Synth.h"

namespace {

using Engine::AudioClip;
using Engine::Assets;

using AudioClipTest = TestSupport::TestWorld;

const std::vector<std::string>& GameSounds() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> n = {"audio/Click", "audio/Win",       "audio/Lose",      "audio/StartGame",
                                      "audio/Coin",  "audio/Score",     "audio/Footstep1", "audio/Footstep2",
                                      "audio/Footstep3", "audio/Ambient",   "audio/Roll",
                                      "audio/RoundStart", "audio/RoundWin", "audio/RoundLose", "audio/Death",
                                      "audio/LevelUp"};
        // Two sounds for each of the nine weapons: 18 names on top of the 16 above, 34 in all.
        for (const char* weapon : {"AR", "Bazooka", "Shotgun", "HandGun", "Smg", "Sniper", "Knife", "Axe", "CrossBow"}) {
            n.push_back(std::string("audio/Fire") + weapon);
            n.push_back(std::string("audio/Hit") + weapon);
        }
        return n;
    }();
    return names;
}

float Peak(const std::vector<float>& s) {
    float p = 0.0f;
    // NaN compares false, so std::max keeps p and a NaN sample goes unnoticed here; the isfinite
    // check below looks for those.
    for (float v : s) p = std::max(p, std::fabs(v));
    return p;
}

// Covers neighbours inside the clip only, not the way from the last sample back to the first;
// fewer than two samples give 0.
float LargestStep(const std::vector<float>& s) {
    float step = 0.0f;
    for (size_t i = 1; i < s.size(); ++i) step = std::max(step, std::fabs(s[i] - s[i - 1]));
    return step;
}

TEST_F(AudioClipTest, FromSamplesKnowsItsLength) {
    auto clip = AudioClip::FromSamples(std::vector<float>(24000, 0.0f), 48000);
    EXPECT_FLOAT_EQ(clip->Duration(), 0.5f);
    EXPECT_EQ(clip->SampleRate(), 48000);
    // The length follows the clip's own rate: 11025 samples at 22050 Hz last 0.5 s, as 24000 do at
    // 48000 Hz.
    EXPECT_FLOAT_EQ(AudioClip::FromSamples(std::vector<float>(11025), 22050)->Duration(), 0.5f);
}

TEST_F(AudioClipTest, EveryGameSoundIsSynthesisedAudibleAndEndsWithoutAClick) {
    for (const std::string& name : GameSounds()) {
        SCOPED_TRACE(name);
        std::string error;
        AudioClip* clip = Assets::Load<AudioClip>(name, error);
        ASSERT_TRUE(clip) << error;
        EXPECT_EQ(clip->Name(), name);
        EXPECT_EQ(clip->SampleRate(), 48000);
        EXPECT_GT(clip->Duration(), 0.02f);
        EXPECT_LT(clip->Duration(), 10.0f);
        const float peak = Peak(clip->Samples());
        EXPECT_GT(peak, 0.2f);
        EXPECT_LE(peak, 1.0f);
        EXPECT_TRUE(std::all_of(clip->Samples().begin(), clip->Samples().end(), [](float s) { return std::isfinite(s); }));
        // The ambient sound loops, so it may start and end away from zero; its seam has a test of
        // its own. The others must begin near zero and end on it exactly, or the jump would be
        // heard as a click.
        if (name != "audio/Ambient") {
            EXPECT_LT(std::fabs(clip->Samples().front()), 0.05f);
            EXPECT_EQ(clip->Samples().back(), 0.0f);
        }
    }
}

TEST_F(AudioClipTest, EverySoundIsDistinct) {
    std::vector<const std::vector<float>*> seen;
    for (const std::string& name : GameSounds()) {
        std::string error;
        const AudioClip* clip = Assets::Load<AudioClip>(name, error);
        ASSERT_TRUE(clip) << error;
        for (const auto* other : seen) EXPECT_NE(*other, clip->Samples()) << name;
        seen.push_back(&clip->Samples());
    }
}

TEST_F(AudioClipTest, SynthesisIsTheSameOnEveryRun) {
    for (const std::string& name : Engine::Synth::Names())
        EXPECT_EQ(Engine::Synth::Make(name, 48000), Engine::Synth::Make(name, 48000)) << name;
}

TEST_F(AudioClipTest, EverySoundsLengthIsKnownWithoutMakingIt) {
    for (const std::string& name : Engine::Synth::Names())
        EXPECT_EQ(Engine::Synth::Length(name, 48000), Engine::Synth::Make(name, 48000)->size()) << name;
    EXPECT_EQ(Engine::Synth::Length("NoSuchSound", 48000), 0u);
}

TEST_F(AudioClipTest, UnknownNamesFailWithOneClearLine) {
    // An unknown name, no name at all, a wrong capital and a wrong folder: the lookup is exact,
    // and the message repeats the full path asked for.
    for (const std::string name : {"audio/NoSuchSound", "audio/", "audio/click", "sounds/Click"}) {
        std::string error;
        EXPECT_EQ(Assets::Load<AudioClip>(name, error), nullptr);
        EXPECT_EQ(error, "unknown audio clip '" + name + "': no sound of that name is synthesised");
    }
}

TEST_F(AudioClipTest, AmbientLoopsWithoutAClick) {
    std::string error;
    const AudioClip* ambient = Assets::Load<AudioClip>("audio/Ambient", error);
    ASSERT_TRUE(ambient) << error;
    const std::vector<float>& s = ambient->Samples();
    EXPECT_GE(ambient->Duration(), 3.0f);
    // From the last sample back to the first is a step like any other in the clip.
    const float seam = std::fabs(s.front() - s.back());
    EXPECT_LE(seam, LargestStep(s));
    EXPECT_LT(seam, 0.01f);
    // The few samples either side of the seam continue one another: the slope carries on.
    const float slopeBefore = s[s.size() - 1] - s[s.size() - 2];
    // A small jump can still be a kink: with slopes of 0.008 before and -0.008 across, the seam
    // passes the 0.01 limit above, but the slopes differ by 0.016 and fail here.
    const float slopeAcross = s[0] - s[s.size() - 1];
    EXPECT_NEAR(slopeAcross, slopeBefore, 0.01f);
}

}  // namespace
