#pragma once
// A card showing one weapon: picture, type name, level, experience within the level (slider
// and percentage) and attack rate and radius. The round-result card also counts the
// experience of a round up on screen, one point per frame, and stores it when the count ends.
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Sequence.h"

namespace Engine {
class Image;
class Slider;
class Text;
class TypeRegistry;
}  // namespace Engine

namespace Skirmora::Combat {
class Weapon;
}

namespace Skirmora::UI {

class WeaponCard : public Engine::Component {
public:
    static void Register(Engine::TypeRegistry& registry);

    // Scene data.
    /// The weapon shown at first.
    Combat::Weapon* weapon = nullptr;
    Engine::Image* weaponImage = nullptr;
    Engine::Text* weaponNameText = nullptr;
    /// Experience within the level; expected range 0 to 100.
    Engine::Slider* weaponProgressSlider = nullptr;
    Engine::Text* weaponProgressSliderText = nullptr;
    Engine::Text* weaponLevel = nullptr;
    Engine::Text* rateText = nullptr;
    Engine::Text* rangeText = nullptr;

    /// The weapon currently shown.
    Combat::Weapon* CardWeapon() const { return _cardWeapon; }
    /// Shows `newWeapon`.
    void SetWeapon(Combat::Weapon* newWeapon);
    /// Counts `amount` experience up on the card, one point per frame starting now, then
    /// adds it to the weapon. Disabling the card's object first stops the count, storing nothing.
    void AddExperience(int amount);

    /// A float in its shortest general decimal form ("0.5", "12").
    static std::string FormatFloat(float value);

protected:
    /// Shows `weapon`.
    void OnCreate() override;

private:
    void UpdateUI();
    void ShowProgress(int experience, int level);
    Engine::Sequence IEAddExperience(int amount);

    Combat::Weapon* _cardWeapon = nullptr;
};

}  // namespace Skirmora::UI
