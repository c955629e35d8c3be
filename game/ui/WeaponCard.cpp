/*
 * Fills a card's picture, texts and slider from a weapon and runs two timed effects on it.
 * Creation and SetWeapon redraw through UpdateUI, while AddExperience starts a sequence that
 * counts on local copies and draws each step with ShowProgress. When the count passes a level,
 * ShowLevelUp sets _levelUpTimer and wakes OnUpdate, which runs the timer down, scales the sign
 * and goes back to sleep once it is zero.
 */
#include "game/ui/WeaponCard.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "engine/audio/AudioClip.h"
#include "engine/core/Node.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/core/TypeRegistry.h"
#include "engine/core/World.h"
#include "engine/ui/Image.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "game/combat/Weapon.h"
#include "kit/core/SoundManager.h"

namespace Skirmora::UI {

void WeaponCard::Register(Engine::TypeRegistry& registry) {
    registry.Component<WeaponCard>("WeaponCard")
        .Field("weapon", &WeaponCard::weapon)
        .Field("weaponImage", &WeaponCard::weaponImage)
        .Field("weaponNameText", &WeaponCard::weaponNameText)
        .Field("weaponProgressSlider", &WeaponCard::weaponProgressSlider)
        .Field("weaponProgressSliderText", &WeaponCard::weaponProgressSliderText)
        .Field("weaponLevel", &WeaponCard::weaponLevel)
        .Field("rateText", &WeaponCard::rateText)
        .Field("rangeText", &WeaponCard::rangeText)
        .Field("levelUp", &WeaponCard::levelUp)
        .Field("levelUpClip", &WeaponCard::levelUpClip)
        .Field("levelUpSeconds", &WeaponCard::levelUpSeconds);
}

std::string WeaponCard::FormatFloat(float value) {
    char buffer[32];
    // Given no precision, to_chars writes the fewest digits that read back as the same float, so
    // 0.1f gives "0.1". It adds no terminating zero, hence the string is cut at result.ptr.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general);
    return std::string(buffer, result.ptr);
}

void WeaponCard::OnCreate() {
    _cardWeapon = weapon;
    if (levelUp) levelUp->SetActive(false);
    UpdateUI();
}

void WeaponCard::ShowLevelUp() {
    // Another level passed while the sign still shows restarts the timer, and with it the pop-in.
    _levelUpTimer = levelUpSeconds;
    // OnUpdate puts itself to sleep when the timer is at zero, so without this call the sign would
    // neither move nor disappear.
    WakeUpdate();
    if (levelUp) levelUp->SetActive(true);
    // Sets the starting scale at once; the node may still have the tiny scale with which the last
    // showing ended.
    PlaceLevelUp();
    if (auto* sound = GetWorld().Service<Lanthorn::Core::SoundManager>()) sound->PlaySfx(levelUpClip);
}

// The sign pops in over a fifth of a second (from 1.8 times its size, overshooting a little)
// and shrinks away at the end.
void WeaponCard::PlaceLevelUp() {
    if (!levelUp) return;
    const float shown = levelUpSeconds - _levelUpTimer;
    float scale = 1.0f;
    // The scale runs from 1.8 through 1.45 at 0.1 s to about 0.9 at 0.2 s, after which it rests at
    // 1.
    if (shown < 0.2f) {
        const float t = shown / 0.2f;
        scale = 1.8f - 0.9f * t + 0.1f * std::sin(t * 3.14159265f);
    } else if (_levelUpTimer < 0.15f) {
        // Falls in a straight line over the last 0.15 s: 0.075 s before the end the sign is at
        // half size.
        scale = std::max(_levelUpTimer / 0.15f, 0.0f);
    }
    levelUp->GetNode().SetLocalScale(Engine::Vec3(scale, scale, 1.0f));
}

void WeaponCard::OnUpdate() {
    if (_levelUpTimer <= 0.0f) {
        SleepUpdate();  // until the next level-up
        return;
    }
    // The unscaled clock: the result card shows while the round stands still.
    _levelUpTimer = std::max(0.0f, _levelUpTimer - Engine::Time::UnscaledDeltaTime());
    PlaceLevelUp();
    if (_levelUpTimer <= 0.0f && levelUp) levelUp->SetActive(false);
}

void WeaponCard::OnDisable() {
    // Clearing the timer together with the sign keeps IsShowingLevelUp true to what is on screen.
    _levelUpTimer = 0.0f;
    if (levelUp) levelUp->SetActive(false);
}

void WeaponCard::SetWeapon(Combat::Weapon* newWeapon) {
    _cardWeapon = newWeapon;
    UpdateUI();
}

void WeaponCard::AddExperience(int amount) { StartSequence(IEAddExperience(amount)); }

void WeaponCard::UpdateUI() {
    // A card without a weapon keeps what it showed.
    if (!_cardWeapon) return;
    if (weaponImage) weaponImage->picture = _cardWeapon->WeaponImage();
    if (weaponNameText) weaponNameText->SetText(std::string(Combat::WeaponTypeName(_cardWeapon->WeaponType())));
    ShowProgress(_cardWeapon->WeaponExperience(), _cardWeapon->WeaponLevel());
    if (rateText) rateText->SetText(FormatFloat(_cardWeapon->AttackRate()));
    if (rangeText) rangeText->SetText(FormatFloat(_cardWeapon->AttackRadius()));
}

void WeaponCard::ShowProgress(int experience, int level) {
    if (weaponProgressSliderText) weaponProgressSliderText->SetText(std::to_string(experience) + "%");
    if (weaponProgressSlider) weaponProgressSlider->SetValue(static_cast<float>(experience));
    if (weaponLevel) weaponLevel->SetText(std::to_string(level));
}

Engine::Sequence WeaponCard::IEAddExperience(int amount) {
    // Held for the whole count: the experience goes to the weapon the card had at the start, even
    // if SetWeapon changes the card meanwhile.
    Combat::Weapon* counted = _cardWeapon;
    if (!counted) co_return;
    int experience = counted->WeaponExperience();
    int level = counted->WeaponLevel();
    for (int i = 0; i < amount; ++i) {
        // Were ExperiencePerLevel 100, a count of 4 from 98 would show 99, 0 on the next level, 1
        // and 2.
        if (++experience >= Combat::Weapon::ExperiencePerLevel) {
            experience = 0;
            ++level;
            ShowLevelUp();
        }
        ShowProgress(experience, level);
        co_await Engine::NextFrame();
    }
    // The weapon gets the full amount, not the local experience and level, which serve the display
    // alone. An amount of zero or less skips the loop and arrives here at once.
    counted->AddExperience(amount);
}

}  // namespace Skirmora::UI
