// The game's own joystick and panel templates, copied under a screen canvas and used as the
// arena uses them.
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/Assets.h"
#include "engine/core/SceneFile.h"
#include "engine/ui/OnScreenJoystick.h"
#include "game/match/LevelManager.h"
#include "game/match/NextRoundPanel.h"
#include "game/match/RoundResultPanel.h"
#include "game/match/WinGamePanel.h"
#include "game/ui/GameUIPanelAnimator.h"
#include "game/ui/PlayerJoyStick.h"
#include "tests/support/UIWorld.h"
#include "tests/support/RoundParts.h"

namespace {

using Skirmora::Combat::WeaponType;
using namespace Skirmora::UI;

// Each test copies a template from the game's assets, so the names, child links and animations
// saved in those assets are tested along with the code.
class TemplateTest : public GameUITests::UIWorld {
protected:
    Engine::SceneObject& Copy(const std::string& name) {
        std::string error;
        const Engine::Template* source = Engine::Assets::Load<Engine::Template>(name, error);
        EXPECT_TRUE(source) << error;
        // The caller gets a reference, which cannot stand for a missing object. The expectation
        // above only records the failure, so the throw is what ends the test.
        if (!source) throw std::runtime_error(error);
        Engine::SceneObject* object = world->Instantiate(*source, &canvasObject->GetNode());
        if (!object) throw std::runtime_error("no copy of " + name);
        return *object;
    }

    // Builds a match whose first weapon is the crossbow and whose next is the bazooka, inactive
    // until its fields are set. HandGun is listed in allWeapons without a Weapon object.
    Skirmora::Core::LevelManager& MakeMatch() {
        Engine::SceneObject& object = Make("LevelManager");
        object.SetActive(false);
        auto& manager = TestSupport::WithRoundParts(object.AddComponent<Skirmora::Core::LevelManager>());
        manager.player = &MakeFighter("Player", true);
        manager.enemy = &MakeFighter("Enemy", false);
        manager.firstWeapon = WeaponType::CrossBow;
        manager.allWeapons = {WeaponType::CrossBow, WeaponType::HandGun, WeaponType::Bazooka};
        // The crossbow starts from 90 and 2; after one won round the panel test reads experience
        // 70 and level 3 from it.
        manager.weapons = {&MakeWeapon(WeaponType::CrossBow, 90, 2), &MakeWeapon(WeaponType::Bazooka)};
        object.SetActive(true);
        return manager;
    }
};

TEST_F(TemplateTest, EveryTemplateLoads) {
    for (const char* name : {"templates/ui/game/PlayerJoyStick", "templates/ui/game/WeaponCard",
                             "templates/ui/game/RoundBeginPanel", "templates/ui/game/NextRoundPanel",
                             "templates/ui/game/RoundResultPanel", "templates/ui/game/WinGamePanel"}) {
        SCOPED_TRACE(name);
        Engine::SceneObject& copy = Copy(name);
        UI().Layout();
        // The frame after Destroy lets the removal finish, so each template is laid out without
        // the one before it.
        world->Destroy(copy);
        Frame();
    }
}

// One press of pointer 1 is followed through two drags and a release; the same id ties the events
// together.
TEST_F(TemplateTest, TheJoystickRollsAndHighlightsCornersOnScreen) {
    Engine::SceneObject& copy = Copy("templates/ui/game/PlayerJoyStick");
    auto* stick = copy.GetComponent<PlayerJoyStick>();
    ASSERT_NE(stick, nullptr);
    ASSERT_NE(stick->Joystick(), nullptr);
    int rolls = 0;
    stick->OnRollButtonPressed.Subscribe([&] { rolls++; });

    Engine::Vec2 centre;
    // The centre comes from the laid-out rectangle, so the layout has to run first.
    UI().Layout();
    ASSERT_TRUE(UI().ScreenCenter(copy, centre));
    const float radius = 180.0f;
    UI().PointerDown(1, centre);
    // The offset is (90, 90), about 127 pixels from the centre and so within the 180 radius, with
    // both axes positive for the right top corner.
    UI().PointerMove(1, centre + Engine::Vec2(0.5f, 0.5f) * radius);
    EXPECT_TRUE(stick->rightTopCorner->ActiveSelf());
    EXPECT_TRUE(stick->rollObject->ActiveSelf());
    // 1.2 times 180 is 216 pixels to the left, past the radius, and the roll image takes the dash
    // colour. With y at 0 the left bottom corner lights up, so a level drag to the left belongs to
    // that corner.
    UI().PointerMove(1, centre + Engine::Vec2(-1.2f, 0.0f) * radius);
    EXPECT_TRUE(stick->leftBottomCorner->ActiveSelf());
    EXPECT_FALSE(stick->rightTopCorner->ActiveSelf());
    EXPECT_EQ(stick->rollObjectImage->GetColor(), stick->dashButtonColor);
    // Letting go over the centre still counts as one roll: the release point does not cancel it.
    UI().PointerUp(1, centre);
    EXPECT_EQ(rolls, 1);
    EXPECT_EQ(stick->Joystick()->Direction(), Engine::Vec2(0.0f));
}

TEST_F(TemplateTest, TheRoundBeginPanelOpensAndClosesOnItsAnimation) {
    Engine::SceneObject& copy = Copy("templates/ui/game/RoundBeginPanel");
    auto* panel = copy.GetComponent<GameUIPanelAnimator>();
    ASSERT_NE(panel, nullptr);
    EXPECT_FALSE(copy.ActiveSelf());
    panel->Activate(true);
    EXPECT_TRUE(copy.ActiveSelf());
    Tick(2.0);
    EXPECT_EQ(panel->GetAnimator()->CurrentStateName(), "Shown");
    panel->Activate(false);
    // Closing is not immediate: the object stays active while the closing animation plays and is
    // switched off within the next half second.
    EXPECT_TRUE(copy.ActiveSelf());
    Tick(0.5);
    EXPECT_FALSE(copy.ActiveSelf());
}

TEST_F(TemplateTest, ThePanelsShowTheMatchRecord) {
    Skirmora::Core::LevelManager& match = MakeMatch();
    TestSupport::TestFighter& player = MakeFighter("Player", true);
    TestSupport::TestFighter& enemy = MakeFighter("Enemy", false);
    player.SetMainEnemy(&enemy);
    enemy.SetMainEnemy(&player);

    // Round 1 (cross-bow) won by the player; round 2 will use the bazooka.
    match.AddGameRound();
    // The argument is the fighter who lost, so passing the enemy makes this round a win for the
    // player.
    match.RecordRoundResult(enemy);
    // From here the crossbow is the last weapon and the bazooka the current one, which is why the
    // two panels below show different names.
    match.AdvanceRoundWeapon();

    auto* result = Copy("templates/ui/game/RoundResultPanel").GetComponent<RoundResultPanel>();
    ASSERT_NE(result, nullptr);
    result->Activate(true);
    EXPECT_EQ(result->text->GetText(), "WIN ROUND");
    EXPECT_TRUE(result->winItem->ActiveSelf());
    EXPECT_EQ(result->card->weaponNameText->GetText(), "CrossBow");
    // The weapon name is there at once, but the level and progress are read only after two seconds
    // of play.
    Tick(2.0);
    EXPECT_EQ(result->card->weaponLevel->GetText(), "3");
    EXPECT_EQ(result->card->weaponProgressSliderText->GetText(), "70%");
    result->Activate(false);
    // No frame has run since the call: this panel closes immediately, unlike the round begin
    // panel.
    EXPECT_FALSE(result->Object().ActiveSelf());
    EXPECT_EQ(match.LastWeapon()->WeaponExperience(), 70);

    auto* next = Copy("templates/ui/game/NextRoundPanel").GetComponent<NextRoundPanel>();
    ASSERT_NE(next, nullptr);
    next->Activate(true, true);
    EXPECT_TRUE(next->lastRound->ActiveSelf());
    EXPECT_EQ(next->weaponCard->weaponNameText->GetText(), "Bazooka");
    next->Activate(false, true);
    EXPECT_FALSE(next->Object().ActiveSelf());

    match.AddGem(12);
    match.AddGameRound();
    match.RecordRoundResult(enemy);
    Engine::SceneObject& winScreen = Copy("templates/ui/game/WinGamePanel");
    // Switching it off and on makes the activation happen now, with both rounds and the gems
    // recorded, whatever state the template was saved in.
    winScreen.SetActive(false);
    winScreen.SetActive(true);
    auto* win = winScreen.GetComponent<WinGamePanel>();
    ASSERT_NE(win, nullptr);
    EXPECT_EQ(win->firstStar->GetColor(), WinGamePanel::Black);
    EXPECT_EQ(win->secondStar->GetColor(), WinGamePanel::White);
    EXPECT_EQ(win->thirdStar->GetColor(), WinGamePanel::White);
}

}  // namespace
