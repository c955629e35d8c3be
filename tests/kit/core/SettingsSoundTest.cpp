#include <string>
#include <vector>

#include "engine/core/PreferenceStore.h"
#include "engine/platform/Haptics.h"
#include "kit/core/Settings.h"
#include "tests/kit/KitWorld.h"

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
        EXPECT_EQ(settings.GetSettingsIntValue(type), nullptr);
    }
    EXPECT_EQ(settings.GetSettingsIntValue(SettingsValueType::Hardness)->CurrentValue(), 2);
    EXPECT_EQ(settings.GetSettingsBoolValue(SettingsValueType::Hardness), nullptr);
    EXPECT_FALSE(Engine::Prefs::HasKey("SettingsValueSoundSfx"));
    EXPECT_FALSE(Engine::Prefs::HasKey("SettingsValueHardness"));
}

TEST_F(SettingsTest, StoredValuesAreReadAndOnlyOneMeansOn) {
    Engine::Prefs::SetInt("SettingsValueSoundSfx", 0);
    Engine::Prefs::SetInt("SettingsValueBlood", 7);
    Engine::Prefs::SetInt("SettingsValueHardness", 5);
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
    EXPECT_FALSE(sfx.Toggle());
    EXPECT_EQ(Engine::Prefs::GetInt("SettingsValueSoundSfx", -1), 0);
    sfx.SetValue(true);
    EXPECT_EQ(Engine::Prefs::GetInt("SettingsValueSoundSfx", -1), 1);
    EXPECT_EQ(seen, (std::vector<bool>{false, true}));
    SettingsIntValue& hardness = *settings.GetSettingsIntValue(SettingsValueType::Hardness);
    int announced = 0;
    hardness.ONValue.Subscribe([&](int v) { announced = v; });
    hardness.SetValue(3);
    EXPECT_EQ(announced, 3);
    EXPECT_EQ(Engine::Prefs::GetInt("SettingsValueHardness"), 3);
}

TEST_F(SettingsTest, HapticSettingSwitchesTheServiceFromTheStart) {
    struct Case {
        int stored;
        const char* line;
        bool enabled;
    };
    for (const Case& c : {Case{0, "Haptic False", false}, Case{1, "Haptic True", true}}) {
        world = std::make_unique<Engine::World>();
        std::string error;
        ASSERT_TRUE(world->Scenes().LoadBuildList("scenes/build.json", error));
        Engine::Prefs::SetInt("SettingsValueHaptic", c.stored);
        Engine::LogCapture log;
        auto& gm = MakeGameManager();
        Frame();
        EXPECT_TRUE(log.Contains(c.line));
        EXPECT_EQ(Engine::Haptics::IsEnabled(), c.enabled);
        // Later changes follow the setting.
        gm.SettingsManager()->GetSettingsBoolValue(SettingsValueType::Haptic)->Toggle();
        EXPECT_EQ(Engine::Haptics::IsEnabled(), !c.enabled);
        Engine::Haptics::ResetCounts();
        Engine::Haptics::SetEnabled(false);
        Engine::Haptics::LightImpact();
        Engine::Haptics::MediumImpact();
        EXPECT_EQ(Engine::Haptics::GetCounts().played, 0u);
        EXPECT_EQ(Engine::Haptics::GetCounts().dropped, 2u);
        Engine::Haptics::SetEnabled(true);
    }
}

}  // namespace
