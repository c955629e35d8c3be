/*
 * Checks that a weapon card shows its weapon's values and counts new experience up one point per
 * frame. The count runs on the card's labels and slider first; the weapon keeps its old experience
 * and level until the frame after the last point. A hidden card drops the count, and a card
 * without a weapon ignores it. The tests compare what is shown with what is stored, frame by
 * frame.
 */
#include <string>
#include <vector>

#include "engine/ui/Picture.h"
#include "game/ui/WeaponCard.h"
#include "tests/support/UIWorld.h"

namespace {

using Skirmora::Combat::Weapon;
using Skirmora::Combat::WeaponType;
using Skirmora::UI::WeaponCard;

class WeaponCardTest : public GameUITests::UIWorld {
protected:
    // One reading of the card's progress. The defaulted comparison lets whole sequences of
    // readings be compared at once; exact float equality is fine here as the slider holds whole
    // numbers.
    struct Shown {
        std::string experience;
        float slider;
        std::string level;
        bool operator==(const Shown&) const = default;
    };
    static Shown Read(const WeaponCard& card) {
        return {card.weaponProgressSliderText->GetText(), card.weaponProgressSlider->Value(), card.weaponLevel->GetText()};
    }
    static Shown Showing(int experience, int level) {
        return {std::to_string(experience) + "%", static_cast<float>(experience), std::to_string(level)};
    }
};

TEST_F(WeaponCardTest, ShowsItsSceneWeaponAtCreation) {
    Weapon& weapon = MakeWeapon(WeaponType::Sniper, 45, 3);
    // The weapon's fields are filled before the card is made, since the card reads them at its
    // creation.
    weapon.attackRate = 0.5f;
    weapon.attackRadius = 12.0f;
    std::string error;
    Engine::Picture* picture = Engine::Assets::Load<Engine::Picture>("pictures/weapons/Sniper", error);
    ASSERT_NE(picture, nullptr) << error;
    weapon.weaponImage = picture;

    WeaponCard& card = MakeCard(&weapon);
    EXPECT_EQ(card.CardWeapon(), &weapon);
    EXPECT_EQ(card.weaponNameText->GetText(), "Sniper");
    EXPECT_EQ(Read(card), Showing(45, 3));
    EXPECT_EQ(card.rateText->GetText(), "0.5");
    EXPECT_EQ(card.rangeText->GetText(), "12");
    EXPECT_EQ(card.weaponImage->picture, picture);
}

TEST_F(WeaponCardTest, NamesAreTheEnumeratorNamesAndNumbersTheirShortestForm) {
    WeaponCard& card = MakeCard(nullptr);
    for (const auto& [type, name] : Skirmora::Combat::WeaponTypeNames) {
        card.SetWeapon(&MakeWeapon(type));
        EXPECT_EQ(card.weaponNameText->GetText(), name);
    }
    // 0.3f has no exact binary form and would print as 0.300000012 with nine digits; the card
    // should show the fewest digits that stand for the same float.
    const std::vector<std::pair<float, const char*>> numbers = {
        {0.5f, "0.5"}, {12.0f, "12"}, {0.3f, "0.3"}, {1.25f, "1.25"}, {100.0f, "100"}, {0.05f, "0.05"}};
    for (const auto& [value, text] : numbers) EXPECT_EQ(WeaponCard::FormatFloat(value), text);
}

TEST_F(WeaponCardTest, ACardWithoutAWeaponKeepsItsLabels) {
    WeaponCard& card = MakeCard(nullptr);
    card.weaponNameText->SetText("?");
    card.AddExperience(5);
    // Gives a count, had one been started, time to change the labels.
    Tick(0.5);
    EXPECT_EQ(card.CardWeapon(), nullptr);
    EXPECT_EQ(card.weaponNameText->GetText(), "?");
}

TEST_F(WeaponCardTest, TheCountShowsOnePointPerFrameAndStoresOnlyAtItsEnd) {
    struct Case {
        const char* name;
        int experience;
        int amount;
        int storedExperience;  // at level + 1 when the count crosses 100
        int storedLevelGain;
    };
    // 95 + 80 = 175 leaves 75 one level up. 20 + 80 = 100 leaves 0 one level up, so 100 itself is
    // never shown or stored. 10 + 60 = 70 stays within the level.
    const std::vector<Case> cases = {
        {"crosses a level", 95, 80, 75, 1},
        {"ends exactly at 100", 20, 80, 0, 1},
        {"within a level", 10, 60, 70, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh store before each weapon is made keeps progress saved by one case out of the
        // next, as all the cases use the same weapon type.
        prefs = Engine::PreferenceStore::InMemory();
        world->AddService(*prefs);
        Weapon& weapon = MakeWeapon(WeaponType::Shotgun, c.experience, 4);
        WeaponCard& card = MakeCard(&weapon);

        // What the count should show, step by step.
        std::vector<Shown> expected;
        // From 95 the fifth step reaches 100 and becomes 0 at level 5; the 75 steps left then end
        // at 75.
        int experience = c.experience, level = 4;
        for (int i = 0; i < c.amount; ++i) {
            if (++experience == 100) {
                experience = 0;
                level++;
            }
            expected.push_back(Showing(experience, level));
        }

        std::vector<Shown> seen;
        card.AddExperience(c.amount);
        seen.push_back(Read(card));  // the first step runs at once
        // The first reading came without a frame, so 80 points take 79 more frames. The frame
        // after this loop is the one that stores.
        for (int frame = 1; frame < c.amount; ++frame) {
            Frame();
            seen.push_back(Read(card));
            ASSERT_EQ(weapon.WeaponExperience(), c.experience) << "stored early, frame " << frame;
        }
        EXPECT_EQ(seen, expected);
        Frame();
        EXPECT_EQ(weapon.WeaponExperience(), c.storedExperience);
        EXPECT_EQ(weapon.WeaponLevel(), 4 + c.storedLevelGain);
        EXPECT_EQ(Read(card), Showing(c.storedExperience, 4 + c.storedLevelGain));
        // A finished count must not go on or store a second time.
        Tick(1.0);
        EXPECT_EQ(weapon.WeaponExperience(), c.storedExperience);
    }
}

TEST_F(WeaponCardTest, HidingTheCardStopsTheCountWithoutStoring) {
    Weapon& weapon = MakeWeapon(WeaponType::AR, 30, 2);
    WeaponCard& card = MakeCard(&weapon);
    card.AddExperience(80);
    Tick(10 * TestSupport::kFrame);
    // One point at once and ten frames with one each: 30 + 11 = 41.
    EXPECT_EQ(Read(card), Showing(41, 2));
    card.Object().SetActive(false);
    Tick(3.0);
    card.Object().SetActive(true);
    Tick(3.0);
    // Showing the card again doesn't resume the count. Run to its end, it would have stored 10 at
    // level 3.
    EXPECT_EQ(weapon.WeaponExperience(), 30);
    EXPECT_EQ(weapon.WeaponLevel(), 2);
}

TEST_F(WeaponCardTest, ALevelUpAfterAnIdleSpellShowsAndHidesAgain) {
    // Idle, the card's frame hook sleeps; a level-up wakes it to hide the sign in time.
    Weapon& weapon = MakeWeapon(WeaponType::AR, 90, 1);
    WeaponCard& card = MakeCard(&weapon);
    Tick(1.0);
    card.AddExperience(20);
    int frames = 0;
    // From 90 the tenth point crosses the level. The limit of 60 frames turns a sign that fails to
    // appear into a failed test and not an endless loop.
    while (!card.IsShowingLevelUp() && frames < 60) {
        Tick(TestSupport::kFrame);
        ++frames;
    }
    ASSERT_TRUE(card.IsShowingLevelUp()) << "no level-up in " << frames << " frames";
    Tick(card.levelUpSeconds + 0.5);
    EXPECT_FALSE(card.IsShowingLevelUp());
}

TEST_F(WeaponCardTest, TheCountRunsOnFramesNotOnGameTime) {
    Weapon& weapon = MakeWeapon(WeaponType::Axe, 0, 1);
    WeaponCard& card = MakeCard(&weapon);
    Engine::Time::SetTimeScale(0.0f);
    card.AddExperience(20);
    // With game time frozen, 20 frames are just enough: the first point at once, 19 more in as
    // many frames, and the store in the twentieth.
    Tick(20 * TestSupport::kFrame);
    EXPECT_EQ(weapon.WeaponExperience(), 20);
}

}  // namespace
