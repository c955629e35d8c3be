#pragma once
// A card showing one weapon: picture, type name, level, experience within the level (slider
// and percentage) and attack rate and radius. The round-result card also counts the
// experience of a round up on screen, one point per frame, and stores it when the count ends;
// when the count passes a level, its "LEVEL UP" sign pops up for a moment with its sound.
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Sequence.h"

namespace Engine {
class AudioClip;
class Image;
class SceneObject;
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
    /// Shown, popping in, when a count passes a level; hidden again after levelUpSeconds.
    Engine::SceneObject* levelUp = nullptr;
    Engine::AudioClip* levelUpClip = nullptr;
    float levelUpSeconds = 1.5f;

    /// True while the level-up sign shows.
    bool IsShowingLevelUp() const { return _levelUpTimer > 0.0f; }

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
    void OnUpdate() override;
    void OnDisable() override;

private:
    void UpdateUI();
    void ShowProgress(int experience, int level);
    Engine::Sequence IEAddExperience(int amount);
    void ShowLevelUp();
    void PlaceLevelUp();

    Combat::Weapon* _cardWeapon = nullptr;
    float _levelUpTimer = 0.0f;
};

}  // namespace Skirmora::UI
