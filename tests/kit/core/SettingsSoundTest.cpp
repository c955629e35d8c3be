/*
 * Checks the player's settings and the two things that obey them, haptics and sound. A setting
 * reads its stored number when its manager is made, and a change is both stored and announced; the
 * haptics service and the sound manager react to that announcement. The first group of tests works
 * on the settings and the haptic switch, the second on real audio sources and the mixed output. A
 * frame must run after the game manager is made, because the followers attach themselves in their
 * start hooks.
 */
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/PreferenceStore.h"
#include "engine/platform/Haptics.h"
#include "kit/core/Settings.h"
#include "tests/support/KitWorld.h"

using namespace Lanthorn::Core;

namespace {

class SettingsTest : public KitWorld {
protected:
    SettingsManager& MakeSettings() { return Make("Settings").AddComponent<SettingsManager>(); }
};

TEST_F(SettingsTest, FreshDeviceHasEverythingOnAndWritesNothing) {
    auto& settings = MakeSettings();
    for (auto type : {SettingsValueType::SoundSfx, SettingsValueType::SoundAmbient, SettingsValueType::Haptic,
                      SettingsValueType::Blood}) {
        ASSERT_NE(settings.GetSettingsBoolValue(type), nullptr);
        EXPECT_TRUE(settings.GetSettingsBoolValue(type)->CurrentValue());
        // A setting is either on/off or a number, and the getter of the other kind returns null
        // for it. Callers must therefore ask with the getter that fits the type.
        EXPECT_EQ(settings.GetSettingsIntValue(type), nullptr);
    }
    EXPECT_EQ(settings.GetSettingsIntValue(SettingsValueType::Hardness)->CurrentValue(), 2);
    EXPECT_EQ(settings.GetSettingsBoolValue(SettingsValueType::Hardness), nullptr);
    // Defaults come from the code, not from storage, so merely reading them leaves no key behind.
    EXPECT_FALSE(prefs->HasKey("SettingsValueSoundSfx"));
    EXPECT_FALSE(prefs->HasKey("SettingsValueHardness"));
}

TEST_F(SettingsTest, StoredValuesAreReadAndOnlyOneMeansOn) {
    prefs->SetInt("SettingsValueSoundSfx", 0);
    // Only a stored 1 counts as on, so 7 reads as off. The hardness below is a plain number, and
    // its 5 is taken as it is.
    prefs->SetInt("SettingsValueBlood", 7);
    prefs->SetInt("SettingsValueHardness", 5);
    auto& settings = MakeSettings();
    EXPECT_FALSE(settings.GetSettingsBoolValue(SettingsValueType::SoundSfx)->CurrentValue());
    EXPECT_FALSE(settings.GetSettingsBoolValue(SettingsValueType::Blood)->CurrentValue());
    EXPECT_EQ(settings.GetSettingsIntValue(SettingsValueType::Hardness)->CurrentValue(), 5);
}

TEST_F(SettingsTest, ToggleAndSetAnnounceAndStore) {
    auto& settings = MakeSettings();
    SettingsBoolValue& sfx = *settings.GetSettingsBoolValue(SettingsValueType::SoundSfx);
    std::vector<bool> seen;
    sfx.ONValue.Subscribe([&](bool v) { seen.push_back(v); });
    // Toggle returns the new value, not the one it replaced.
    EXPECT_FALSE(sfx.Toggle());
    // The fallback of -1 tells a stored 0 apart from a missing key.
    EXPECT_EQ(prefs->GetInt("SettingsValueSoundSfx", -1), 0);
    sfx.SetValue(true);
    EXPECT_EQ(prefs->GetInt("SettingsValueSoundSfx", -1), 1);
    EXPECT_EQ(seen, (std::vector<bool>{false, true}));
    SettingsIntValue& hardness = *settings.GetSettingsIntValue(SettingsValueType::Hardness);
    int announced = 0;
    hardness.ONValue.Subscribe([&](int v) { announced = v; });
    hardness.SetValue(3);
    EXPECT_EQ(announced, 3);
    EXPECT_EQ(prefs->GetInt("SettingsValueHardness"), 3);
}

TEST_F(SettingsTest, HapticSettingSwitchesTheServiceFromTheStart) {
    struct Case {
        int stored;
        const char* line;
        bool enabled;
    };
    for (const Case& c : {Case{0, "Haptic False", false}, Case{1, "Haptic True", true}}) {
        // The old world is destroyed before the new one is built. The assignment alone would
        // construct the new world while the old one still existed.
        world.reset();
        world = std::make_unique<Engine::World>();
        // The same preference store is handed to the new world, so it outlives each world in this
        // loop.
        world->AddService(*prefs);
        AddSystems();
        std::string error;
        ASSERT_TRUE(world->Scenes().LoadBuildList("scenes/build.json", error));
        // This must come before the manager is made, since the setting takes its value from
        // storage at that point.
        prefs->SetInt("SettingsValueHaptic", c.stored);
        Engine::LogCapture log;
        auto& gm = MakeGameManager();
        Frame();
        EXPECT_TRUE(log.Contains(c.line));
        EXPECT_EQ(Engine::Haptics::IsEnabled(), c.enabled);
        // Later changes follow the setting.
        gm.SettingsManager()->GetSettingsBoolValue(SettingsValueType::Haptic)->Toggle();
        EXPECT_EQ(Engine::Haptics::IsEnabled(), !c.enabled);
        // Calls made while the service is off are counted as dropped: two impacts give 0 played
        // and 2 dropped.
        Engine::Haptics::ResetCounts();
        Engine::Haptics::SetEnabled(false);
        Engine::Haptics::LightImpact();
        Engine::Haptics::MediumImpact();
        EXPECT_EQ(Engine::Haptics::GetCounts().played, 0u);
        EXPECT_EQ(Engine::Haptics::GetCounts().dropped, 2u);
        // The switch is global, so it is turned on again for whatever runs next.
        Engine::Haptics::SetEnabled(true);
    }
}

}  // namespace

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "kit/core/CoinsWallet.h"
#include "kit/core/ScoreManager.h"
#include "kit/core/SoundManager.h"

namespace {

// Gives each test a running game manager and its sound manager. Both pointers are set in SetUp and
// belong to the world, so they must not be deleted here.
class SoundTest : public KitWorld {
protected:
    void SetUp() override {
        KitWorld::SetUp();
        gm = &MakeGameManager();
        Frame();  // start hooks: the sound manager follows the settings from here
        sound = gm->SoundManager();
        ASSERT_NE(sound, nullptr);
    }
    // Works for on/off settings only: the getter returns null for a numeric one such as Hardness,
    // and the result is dereferenced.
    SettingsBoolValue& Setting(SettingsValueType type) {
        return *gm->SettingsManager()->GetSettingsBoolValue(type);
    }
    // The loudest sample of the next frames' mix.
    float PeakOver(int frames) {
        float peak = 0.0f;
        for (int i = 0; i < frames; ++i) {
            Frame();
            // The highest peak of all the frames is kept, so a result of 0 means that every one of
            // them was silent.
            peak = std::max(peak, audio->LastPeak());
        }
        return peak;
    }
    GameManager* gm = nullptr;
    SoundManager* sound = nullptr;
};

TEST_F(SoundTest, AmbientFollowsItsSettingAtOnce) {
    EXPECT_TRUE(sound->CanAmbient());
    EXPECT_TRUE(sound->ambientAudioSource->IsPlaying());
    EXPECT_TRUE(sound->ambientAudioSource->Loop());
    // Toggling stops the source within the call itself. Setting the value to true below starts it
    // again just as directly.
    Setting(SettingsValueType::SoundAmbient).Toggle();
    EXPECT_FALSE(sound->CanAmbient());
    EXPECT_FALSE(sound->ambientAudioSource->IsPlaying());  // read back from OpenAL, before any frame
    EXPECT_EQ(PeakOver(3), 0.0f);
    Setting(SettingsValueType::SoundAmbient).SetValue(true);
    EXPECT_TRUE(sound->ambientAudioSource->IsPlaying());
    EXPECT_GT(PeakOver(3), 0.0f);
}

TEST_F(SoundTest, EffectsStopWithTheirSettingButAPlayingOneFinishes) {
    // The ambient sound is switched off so that the measured peaks come from the effects alone.
    Setting(SettingsValueType::SoundAmbient).SetValue(false);
    sound->PlaySfx(SfxType::Win);
    EXPECT_TRUE(sound->sfxAudioSource->IsPlaying());
    Setting(SettingsValueType::SoundSfx).SetValue(false);
    EXPECT_FALSE(sound->CanSfx());
    EXPECT_GT(PeakOver(2), 0.0f);  // the win sound plays on
    // Waits for the win sound to run out, with a limit of 240 frames so that a sound that never
    // ends fails the next check instead of hanging.
    for (int i = 0; i < 240 && sound->sfxAudioSource->IsPlaying(); ++i) Frame();
    EXPECT_FALSE(sound->sfxAudioSource->IsPlaying());
    const float pitch = sound->sfxAudioSource->Pitch();
    sound->PlaySfx(SfxType::Coin);
    // The samples stand at 0.5, so had this clip been played, the peak check below would not read
    // zero. Both ways of calling PlaySfx, by type and by clip, must respect the setting.
    sound->PlaySfx(Engine::AudioClip::FromSamples(std::vector<float>(4800, 0.5f), 48000).get());
    EXPECT_FALSE(sound->sfxAudioSource->IsPlaying());
    EXPECT_EQ(sound->sfxAudioSource->Pitch(), pitch);  // switched off: the pitch is not touched
    EXPECT_EQ(PeakOver(3), 0.0f);
}

TEST_F(SoundTest, RandomPitchStaysInRangeAndFixedPitchKeepsTheSourcesPitch) {
    // Coin is configured with pitchOffset 0.15 in the game manager template.
    float low = 2.0f, high = 0.0f;
    // The two limits start out inverted, low at 2 and high at 0, so the first play replaces both.
    // An offset of 0.15 around 1 allows 0.85 to 1.15, and 200 plays are enough to expect values
    // outside the inner band of 0.95 to 1.05.
    for (int i = 0; i < 200; ++i) {
        sound->PlaySfx(SfxType::Coin);
        low = std::min(low, sound->sfxAudioSource->Pitch());
        high = std::max(high, sound->sfxAudioSource->Pitch());
    }
    EXPECT_GE(low, 0.85f - 1e-6f);
    EXPECT_LE(high, 1.15f + 1e-6f);
    EXPECT_LT(low, 0.95f);  // the range is really used
    EXPECT_GT(high, 1.05f);
    // This is the pitch left by the last random play. A sound with a fixed pitch does not set it
    // back to 1.
    const float before = sound->sfxAudioSource->Pitch();
    sound->PlaySfx(SfxType::Win);  // randomPitch off
    EXPECT_EQ(sound->sfxAudioSource->Pitch(), before);
}

TEST_F(SoundTest, KitSoundsPlayWhereTheyBelong) {
    Setting(SettingsValueType::SoundAmbient).SetValue(false);
    Frame();
    struct Case {
        const char* what;
        std::function<void()> act;
        bool sounds;
    };
    // The rows run in order on one manager. Adding 0 coins still makes a sound, while removing a
    // coin is silent.
    const std::vector<Case> cases = {
        {"score", [&] { gm->ScoreManager()->AddScore(1); }, true},
        {"score removed", [&] { gm->ScoreManager()->RemoveScore(1); }, true},
        {"coin added", [&] { gm->CoinsWallet()->Add(0); }, true},
        {"coin removed", [&] { gm->CoinsWallet()->Remove(1); }, false},
        {"lose", [&] { gm->LoseGame(); }, true},
        {"win", [&] { gm->WinGame(); }, true},
    };
    for (const Case& c : cases) {
        // The previous effect has to finish first, otherwise its sound would be taken for the one
        // of this row.
        for (int i = 0; i < 240 && sound->sfxAudioSource->IsPlaying(); ++i) Frame();
        c.act();
        EXPECT_EQ(sound->sfxAudioSource->IsPlaying(), c.sounds) << c.what;
    }
}

// The manager here has a single entry, for Win, and plays through the audio source on its own
// object. Score has no entry and stays silent; playing Win afterwards shows that the silence did
// not come from a broken set-up.
TEST_F(SoundTest, AnEffectWithoutAnEntryPlaysNothing) {
    std::string error;
    auto t = Engine::Template::FromText(
        R"({"name": "S", "components": [{"type": "SoundManager", "sfxAudioSource": {"ref": "S"},
            "sfxSounds": [{"type": "Win", "clip": "audio/Win"}]}, {"type": "AudioSource"}]})",
        "sound", error);
    ASSERT_NE(t, nullptr) << error;
    auto* o = world->Instantiate(*t);
    Frame();
    auto* manager = o->GetComponent<SoundManager>();
    manager->PlaySfx(SfxType::Score);
    EXPECT_FALSE(manager->sfxAudioSource->IsPlaying());
    manager->PlaySfx(SfxType::Win);
    EXPECT_TRUE(manager->sfxAudioSource->IsPlaying());
}

}  // namespace
