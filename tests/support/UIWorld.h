/*
 * Builds displays, fighters and weapons in code on top of a fresh world, so that a test can show
 * them without loading a scene. Setup makes the root canvas first, because elements hang from it
 * when no other parent is given. Weapons take their progress from the preference store that the
 * world also uses, and a card is assembled around such a weapon before it is switched on.
 */
#pragma once
// Fixture for the in-game displays: the test world plus a 1000 × 1000 pixel screen canvas
// (one canvas unit per pixel), and a stand-in fighter for round results.
#include "engine/core/SceneObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "engine/ui/UISystem.h"
#include "game/combat/Weapon.h"
#include "game/gameplay/Character.h"
#include "game/ui/WeaponCard.h"
#include "support/TestWorld.h"
#include "tests/support/TestFighter.h"

namespace GameUITests {

using TestSupport::TestFighter;

class UIWorld : public TestSupport::TestWorld {
protected:
    static constexpr Engine::Vec2 kScreen{1000.0f, 1000.0f};

    void SetUp() override {
        TestWorld::SetUp();
        Engine::Canvas::SetScreenSize(kScreen);
        canvasObject = &Make("Canvas");
        canvasObject->AddComponent<Engine::RectTransform>();
        Engine::Canvas& canvas = canvasObject->AddComponent<Engine::Canvas>();
        // Keeps canvas units equal to pixels, so a 300 by 400 card covers 300 by 400 pixels of the
        // screen.
        canvas.scaleMode = Engine::CanvasScaleMode::ConstantPixelSize;
    }

    Engine::UISystem& UI() { return Engine::UISystem::Of(*world); }

    /// A centred element of `size` canvas units under `parent` (the canvas by default).
    Engine::SceneObject& MakeElement(const std::string& name, Engine::Vec2 size = {100.0f, 100.0f},
                                     Engine::SceneObject* parent = nullptr) {
        // A null `parent` falls back to the canvas, so this needs SetUp to have run.
        Engine::SceneObject& object = Make(name, &(parent ? parent : canvasObject)->GetNode());
        object.AddComponent<Engine::RectTransform>().sizeDelta = size;
        return object;
    }

    // The fighter stands outside the canvas, with no journal and no scripted rounds until the test
    // sets them.
    TestFighter& MakeFighter(const std::string& name, bool isPlayer) {
        Engine::SceneObject& object = Make(name);
        TestFighter& fighter = object.AddComponent<TestFighter>();
        fighter.isPlayer = isPlayer;
        return fighter;
    }

    Skirmora::Combat::Weapon& MakeWeapon(Skirmora::Combat::WeaponType type, int experience = 0, int level = 1) {
        Engine::SceneObject& object = Make(std::string(Skirmora::Combat::WeaponTypeName(type)));
        auto& weapon = object.AddComponent<Skirmora::Combat::Weapon>();
        weapon.weaponType = type;
        // Progress goes into the store, not the component, under keys asked for after the type is
        // set. A later weapon with the same keys overwrites these values.
        prefs->SetInt(weapon.ExperienceKey(), experience);
        prefs->SetInt(weapon.LevelKey(), level);
        return weapon;
    }

    /// A card with every label, showing `weapon`; its object is inactive until `active`.
    Skirmora::UI::WeaponCard& MakeCard(Skirmora::Combat::Weapon* weapon, Engine::SceneObject* parent = nullptr,
                                       bool active = true) {
        Engine::SceneObject& object = MakeElement("Card", {300.0f, 400.0f}, parent);
        // Held inactive while the fields are filled, so the card is never active with only some of
        // its labels assigned.
        object.SetActive(false);
        auto& card = object.AddComponent<Skirmora::UI::WeaponCard>();
        auto label = [&](const char* name) { return &MakeElement(name, {200.0f, 40.0f}, &object).AddComponent<Engine::Text>(); };
        card.weapon = weapon;
        card.weaponImage = &MakeElement("Picture", {200.0f, 200.0f}, &object).AddComponent<Engine::Image>();
        card.weaponNameText = label("Name");
        card.weaponProgressSlider = &MakeElement("Progress", {200.0f, 20.0f}, &object).AddComponent<Engine::Slider>();
        card.weaponProgressSlider->maxValue = 100.0f;
        card.weaponProgressSliderText = label("ProgressText");
        card.weaponLevel = label("Level");
        card.rateText = label("Rate");
        card.rangeText = label("Range");
        object.SetActive(active);
        return card;
    }

    // Not owned: it refers to an object of the world, which TearDown destroys.
    Engine::SceneObject* canvasObject = nullptr;
};

}  // namespace GameUITests
