#include "game/ui/WeaponCard.h"

#include <charconv>

#include "engine/core/TypeRegistry.h"
#include "engine/ui/Image.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "game/combat/Weapon.h"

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
        .Field("rangeText", &WeaponCard::rangeText);
}

std::string WeaponCard::FormatFloat(float value) {
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general);
    return std::string(buffer, result.ptr);
}

void WeaponCard::OnCreate() {
    _cardWeapon = weapon;
    UpdateUI();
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
    Combat::Weapon* counted = _cardWeapon;
    if (!counted) co_return;
    int experience = counted->WeaponExperience();
    int level = counted->WeaponLevel();
    for (int i = 0; i < amount; ++i) {
        if (++experience >= Combat::Weapon::ExperiencePerLevel) {
            experience = 0;
            ++level;
        }
        ShowProgress(experience, level);
        co_await Engine::NextFrame();
    }
    counted->AddExperience(amount);
}

}  // namespace Skirmora::UI
