/*
 * Drives the round and match panels by hand and checks what they show, when their objects become
 * visible and how a result counts up weapon experience. SetUp builds two fighters, two weapons and
 * a LevelManager whose first round uses the rifle, and EndRound moves that manager on by one
 * round. A panel shows the manager's state as it is when activated, so a test ends the round first
 * and then calls Activate. MakePanel puts a VisibilityProbe beside the panel, which tells a real
 * change of visibility from a repeated call.
 */
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Animator.h"
#include "game/match/LevelManager.h"
#include "game/match/NextRoundPanel.h"
#include "game/match/RoundResultPanel.h"
#include "game/match/WinGamePanel.h"
#include "game/ui/GameUIPanel.h"
#include "game/ui/GameUIPanelAnimator.h"
#include "tests/support/UIWorld.h"
#include "tests/support/RoundParts.h"

namespace {

using Engine::Color;
using Skirmora::Combat::Weapon;
using Skirmora::Combat::WeaponType;
using Skirmora::Core::LevelManager;
using namespace Skirmora::UI;

// Counts its object's visibility changes.
class VisibilityProbe : public Engine::Component {
public:
    // A panel built visible already has shown at 1, so the tests that check shown build theirs
    // hidden.
    int shown = 0, hidden = 0;

protected:
    void OnEnable() override { shown++; }
    void OnDisable() override { hidden++; }
};

class PanelTest : public GameUITests::UIWorld {
protected:
    void SetUp() override {
        // The base goes first, because the fighters, weapons and objects below are made in the
        // world it sets up.
        UIWorld::SetUp();
        player = &MakeFighter("Player", true);
        enemy = &MakeFighter("Enemy", false);
        // The link is set in both directions, since neither call sets the other fighter's enemy.
        player->SetMainEnemy(enemy);
        enemy->SetMainEnemy(player);
        rifle = &MakeWeapon(WeaponType::AR, 0, 1);
        // The 50 is the progress that the next-round test reads on the card as 50%.
        shotgun = &MakeWeapon(WeaponType::Shotgun, 50, 2);
        Engine::SceneObject& object = Make("LevelManager");
        // Kept inactive until the fields are filled, because the manager makes its first weapon
        // choice when it is activated.
        object.SetActive(false);
        manager = &TestSupport::WithRoundParts(object.AddComponent<LevelManager>());
        manager->player = player;
        manager->enemy = enemy;
        manager->firstWeapon = WeaponType::AR;
        // The order decides round 2: without the knife, in-order choice skips AR and Bazooka and
        // lands on Shotgun. Only the rifle and the shotgun have weapon objects, so changing this
        // list can leave a round without one.
        manager->allWeapons = {WeaponType::Knife, WeaponType::AR, WeaponType::Bazooka, WeaponType::Shotgun};
        manager->weapons = {rifle, shotgun};
        object.SetActive(true);
    }

    /// Plays a round with the round's weapon that `loser` loses; the next weapon is chosen.
    void EndRound(TestSupport::TestFighter& loser) {
        // Takes the loser, so a round the player wins is EndRound(*enemy). The weapon advances
        // last: the result is recorded while the weapon fought with is still current, and
        // afterwards LastWeapon returns that one and CurrentRoundWeaponType the next.
        manager->AddGameRound();
        manager->RecordRoundResult(loser);
        manager->AdvanceRoundWeapon();
    }

    template <class T>
    T& MakePanel(const std::string& name, bool visible) {
        // Probe and panel are both in place before the object is first shown, so the probe sees
        // the first enabling. With `visible` false neither has been enabled when the panel is
        // returned.
        Engine::SceneObject& object = MakeElement(name, {800.0f, 800.0f});
        object.SetActive(false);
        object.AddComponent<VisibilityProbe>();
        T& panel = object.AddComponent<T>();
        object.SetActive(visible);
        return panel;
    }
    // Works only for a component on an object from MakePanel; without a probe there the
    // dereference would be of null.
    static VisibilityProbe& Probe(const Engine::Component& c) { return *c.GetComponent<VisibilityProbe>(); }

    TestSupport::TestFighter* player = nullptr;
    TestSupport::TestFighter* enemy = nullptr;
    Weapon* rifle = nullptr;
    Weapon* shotgun = nullptr;
    // The win panel test replaces the manager and has to update this pointer, because EndRound
    // goes through it.
    LevelManager* manager = nullptr;
};

TEST_F(PanelTest, APanelStartsHiddenWhateverItsObjectShows) {
    GameUIPanel& panel = MakePanel<GameUIPanel>("Panel", true);
    EXPECT_FALSE(panel.IsActive());
    // The panel counts itself as hidden although its object is visible, so this call changes
    // nothing. The object can be hidden only after an Activate(true).
    panel.Activate(false);
    EXPECT_TRUE(panel.Object().ActiveSelf());

    panel.Activate(true);
    panel.Activate(true);
    EXPECT_TRUE(panel.IsActive());
    panel.Activate(false);
    EXPECT_FALSE(panel.Object().ActiveSelf());
    // One real hiding so far; the repeated Activate(false) below must not add a second.
    EXPECT_EQ(Probe(panel).hidden, 1);
    panel.Activate(false);
    EXPECT_EQ(Probe(panel).hidden, 1);
}

TEST_F(PanelTest, ShowingTwiceChangesVisibilityOnce) {
    GameUIPanel& panel = MakePanel<GameUIPanel>("Panel", false);
    panel.Activate(true);
    panel.Activate(true);
    EXPECT_TRUE(panel.Object().ActiveSelf());
    // The second Activate(true) does not switch the object off and on again, which would make this
    // 2.
    EXPECT_EQ(Probe(panel).shown, 1);
}

// Closing hides the object when the closing animation ends, by a state behaviour or by an
// event at the end of the clip.
TEST_F(PanelTest, AnAnimatedPanelStaysVisibleUntilItsClosingAnimationEnds) {
    // Both controllers have the same states and lengths and differ only in what reports the end of
    // Close. The event time of 1.0 is a fraction of the state, not seconds: Close lasts 0.5 s, and
    // the object must be gone after 0.6 s.
    const std::vector<std::pair<const char*, std::string>> controllers = {
        {"behaviour", R"({"defaultState": "Hidden", "states": [
            {"name": "Hidden", "duration": 1, "loop": true},
            {"name": "Open", "duration": 0.5},
            {"name": "Close", "duration": 0.5, "behaviours": ["GameUIPanelAnimation"]}]})"},
        {"event", R"({"defaultState": "Hidden", "states": [
            {"name": "Hidden", "duration": 1, "loop": true},
            {"name": "Open", "duration": 0.5},
            {"name": "Close", "duration": 0.5, "events": [{"time": 1.0, "method": "CloseEvent"}]}]})"},
    };
    for (const auto& [name, text] : controllers) {
        SCOPED_TRACE(name);
        std::string error;
        std::unique_ptr<Engine::AnimatorController> controller =
            Engine::AnimatorController::FromText(text, "Panel.json", error);
        ASSERT_TRUE(controller) << error;

        Engine::SceneObject& object = MakeElement("AnimatedPanel", {800.0f, 800.0f});
        object.SetActive(false);
        // The animator gets a plain pointer while the unique_ptr keeps ownership, so the
        // controller has to outlive the object.
        object.AddComponent<Engine::Animator>().controller = controller.get();
        GameUIPanelAnimator& panel = object.AddComponent<GameUIPanelAnimator>();

        panel.Activate(true);
        EXPECT_TRUE(object.ActiveSelf());
        ASSERT_NE(panel.GetAnimator(), nullptr);
        EXPECT_EQ(panel.GetAnimator()->CurrentStateName(), "Open");
        // Runs past the 0.5 s of Open: the end of the opening animation must not hide the panel.
        Tick(1.0);
        EXPECT_TRUE(object.ActiveSelf());

        panel.Activate(false);
        // The panel counts as closed at once, while its object stays visible for the animation.
        EXPECT_FALSE(panel.IsActive());
        EXPECT_EQ(panel.GetAnimator()->CurrentStateName(), "Close");
        Tick(0.4);
        EXPECT_TRUE(object.ActiveSelf());
        // 0.4 s is short of the 0.5 s of Close and 0.6 s is past it, so the object must disappear
        // between the two checks.
        Tick(0.2);
        EXPECT_FALSE(object.ActiveSelf());

        // Shown again, it opens again.
        panel.Activate(true);
        EXPECT_TRUE(object.ActiveSelf());
        EXPECT_EQ(panel.GetAnimator()->CurrentStateName(), "Open");
        // Destroyed before the controller goes out of scope at the end of this pass, or the
        // animator would be left with a dangling pointer.
        world->Destroy(object);
        Frame();
    }
}

TEST_F(PanelTest, TheClosingBehaviourLeavesObjectsWithoutAnAnimatedPanel) {
    std::string error;
    auto controller = Engine::AnimatorController::FromText(
        R"({"defaultState": "Close", "states": [{"name": "Close", "duration": 0.5, "behaviours": ["GameUIPanelAnimation"]}]})",
        "Plain.json", error);
    ASSERT_TRUE(controller) << error;
    Engine::SceneObject& object = Make("Plain");
    object.AddComponent<Engine::Animator>().controller = controller.get();
    // Close ends after 0.5 s and its behaviour then finds no animated panel on the object, which
    // must stay visible.
    Tick(1.0);
    EXPECT_TRUE(object.ActiveSelf());
    world->Destroy(object);
    Frame();
}

TEST_F(PanelTest, TheNextRoundPanelShowsTheRoundWeaponAndTheLastRoundBadge) {
    NextRoundPanel& panel = MakePanel<NextRoundPanel>("NextRound", false);
    panel.lastRound = &MakeElement("LastRound", {100.0f, 50.0f}, &panel.Object());
    // The card starts with the rifle, so finding the shotgun on it later proves that the panel set
    // the weapon.
    panel.weaponCard = &MakeCard(rifle, &panel.Object());
    EndRound(*enemy);  // round 2 uses the shotgun
    ASSERT_EQ(manager->CurrentRoundWeaponType(), WeaponType::Shotgun);

    // The first argument shows the panel and the second says whether the coming round is the last,
    // which switches the badge.
    panel.Activate(true, true);
    EXPECT_TRUE(panel.IsActive());
    EXPECT_TRUE(panel.Object().ActiveSelf());
    EXPECT_TRUE(panel.lastRound->ActiveSelf());
    EXPECT_EQ(panel.weaponCard->CardWeapon(), shotgun);
    EXPECT_EQ(panel.weaponCard->weaponNameText->GetText(), "Shotgun");
    EXPECT_EQ(panel.weaponCard->weaponProgressSliderText->GetText(), "50%");

    // Hiding with false also switches the badge off, so it cannot linger into the next showing.
    panel.Activate(false, false);
    EXPECT_FALSE(panel.Object().ActiveSelf());
    EXPECT_FALSE(panel.lastRound->ActiveSelf());

    panel.Activate(true, false);
    EXPECT_FALSE(panel.lastRound->ActiveSelf());
}

TEST_F(PanelTest, TheResultPanelShowsTheRoundsOutcomeAndCountsItsExperience) {
    struct Case {
        const char* name;
        bool playerWins;
        const char* heading;
        int experience;
    };
    // Round 1 is fought with the rifle, round 2 with the shotgun.
    const std::vector<Case> cases = {{"won", true, "WIN ROUND", 80}, {"lost", false, "LOSE ROUND", 60}};
    // The cases share one match and depend on their order: the first round leaves the rifle as
    // last weapon, the second the shotgun.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RoundResultPanel& panel = MakePanel<RoundResultPanel>("RoundResult", false);
        panel.text = &MakeElement("Heading", {400.0f, 60.0f}, &panel.Object()).AddComponent<Engine::Text>();
        panel.winItem = &MakeElement("Win", {100.0f, 100.0f}, &panel.Object());
        panel.loseItem = &MakeElement("Lose", {100.0f, 100.0f}, &panel.Object());
        panel.card = &MakeCard(shotgun, &panel.Object());
        EndRound(c.playerWins ? *enemy : *player);
        Weapon* used = manager->LastWeapon();
        ASSERT_EQ(used, c.playerWins ? rifle : shotgun);
        // Reset before the panel is shown, so the count starts from 0; the shotgun would otherwise
        // begin at 50.
        prefs->SetInt(used->ExperienceKey(), 0);
        panel.Activate(true);
        EXPECT_TRUE(panel.Object().ActiveSelf());
        EXPECT_EQ(panel.text->GetText(), c.heading);
        EXPECT_EQ(panel.winItem->ActiveSelf(), c.playerWins);
        EXPECT_EQ(panel.loseItem->ActiveSelf(), !c.playerWins);
        EXPECT_EQ(panel.card->CardWeapon(), used);
        // The first point shows at once, before a frame has run.
        EXPECT_EQ(panel.card->weaponProgressSliderText->GetText(), "1%");

        // The card counts one point a frame but stores the total only at the end. After 79 of 80
        // frames the weapon still has 0, and the next frame stores 80.
        Tick((c.experience - 1) * TestSupport::kFrame);
        EXPECT_EQ(used->WeaponExperience(), 0);
        Frame();
        EXPECT_EQ(used->WeaponExperience(), c.experience);
        panel.Activate(false);
        EXPECT_FALSE(panel.Object().ActiveSelf());
        world->Destroy(panel.Object());
        Frame();
    }
}

TEST_F(PanelTest, ShowingTheResultPanelAgainAddsTheExperienceAgain) {
    RoundResultPanel& panel = MakePanel<RoundResultPanel>("RoundResult", false);
    panel.card = &MakeCard(rifle, &panel.Object());
    EndRound(*enemy);
    panel.Activate(true);
    Tick(80 * TestSupport::kFrame);
    ASSERT_EQ(rifle->WeaponExperience(), 80);
    panel.Activate(true);
    // The object was not shown a second time, yet the count starts again, so a repeated
    // Activate(true) is not ignored here.
    EXPECT_EQ(Probe(panel).shown, 1);
    Tick(80 * TestSupport::kFrame);
    // 80 + 80 = 160: 100 of it completes level 1 and the remaining 60 count towards the next.
    EXPECT_EQ(rifle->WeaponExperience(), 60);
    EXPECT_EQ(rifle->WeaponLevel(), 2);
}

TEST_F(PanelTest, HidingTheResultPanelStopsTheCountButStillSetsTheHeading) {
    RoundResultPanel& panel = MakePanel<RoundResultPanel>("RoundResult", false);
    panel.text = &MakeElement("Heading", {400.0f, 60.0f}, &panel.Object()).AddComponent<Engine::Text>();
    panel.winItem = &MakeElement("Win", {100.0f, 100.0f}, &panel.Object());
    panel.loseItem = &MakeElement("Lose", {100.0f, 100.0f}, &panel.Object());
    panel.card = &MakeCard(rifle, &panel.Object());
    EndRound(*enemy);
    panel.Activate(true);
    // Half a second is 30 of the 80 frames, so hiding comes in the middle of the count.
    Tick(0.5);
    EndRound(*player);  // the record now says the player lost
    panel.Activate(false);
    // Activate(false) reads the latest result too, so heading and items follow the record and not
    // what was shown before.
    EXPECT_EQ(panel.text->GetText(), "LOSE ROUND");
    EXPECT_TRUE(panel.loseItem->ActiveSelf());
    EXPECT_FALSE(panel.winItem->ActiveSelf());
    // 120 frames are more than the 50 the count still needed. The experience staying at 0 shows
    // that it was stopped and its partial sum dropped.
    Tick(2.0);
    EXPECT_EQ(rifle->WeaponExperience(), 0);
}

TEST_F(PanelTest, TheWinPanelShowsTheGemsAndAStarPerRoundWonFromTheThird) {
    const Color red{1.0f, 0.0f, 0.0f, 1.0f};
    const Color white = WinGamePanel::White, black = WinGamePanel::Black;
    struct Case {
        int roundsWon;
        Color first, second, third;
    };
    // Stars fill from the third to the first: one win lights the third, two add the second, and
    // three or more light them all. With no win the colours are left alone, so the red set by the
    // test remains.
    const std::vector<Case> cases = {
        {0, red, red, red},           {1, black, black, white}, {2, black, white, white},
        {3, white, white, white},     {5, white, white, white},
    };
    // Makes the inherited text member public so that the test can assign it.
    class OpenWinGamePanel : public WinGamePanel {
    public:
        using WinGamePanel::text;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.roundsWon);
        // A fresh match record for each case.
        world->Destroy(manager->Object());
        // The old manager has to be gone before the new one is made, since wins and gems would
        // otherwise add up across the cases.
        Frame();
        Engine::SceneObject& record = Make("LevelManager");
        manager = &TestSupport::WithRoundParts(record.AddComponent<LevelManager>());
        manager->player = player;
        manager->enemy = enemy;
        for (int i = 0; i < c.roundsWon; ++i) EndRound(*enemy);
        // The amount differs from case to case (7, 8, 9, 10, 12), so a text left from an earlier
        // case cannot pass.
        manager->AddGem(7 + c.roundsWon);

        Engine::SceneObject& screen = MakeElement("WinMenu", {800.0f, 800.0f});
        screen.SetActive(false);
        auto& panel = screen.AddComponent<OpenWinGamePanel>();
        panel.text = &MakeElement("Gems", {200.0f, 50.0f}, &screen).AddComponent<Engine::Text>();
        // Holds the addresses of the panel's pointer fields, so the loop can assign the fields
        // themselves.
        Engine::Image** stars[] = {&panel.firstStar, &panel.secondStar, &panel.thirdStar};
        for (Engine::Image** star : stars) {
            *star = &MakeElement("Star", {50.0f, 50.0f}, &screen).AddComponent<Engine::Image>();
            (*star)->SetColor(red);
        }
        // There is no Activate call here: the panel fills in gems and stars when its object is
        // switched on, so the fields must be set before this.
        screen.SetActive(true);
        EXPECT_EQ(panel.text->GetText(), std::to_string(7 + c.roundsWon));
        EXPECT_EQ(panel.firstStar->GetColor(), c.first);
        EXPECT_EQ(panel.secondStar->GetColor(), c.second);
        EXPECT_EQ(panel.thirdStar->GetColor(), c.third);

        // Every showing recomputes.
        panel.firstStar->SetColor(red);
        screen.SetActive(false);
        screen.SetActive(true);
        EXPECT_EQ(panel.firstStar->GetColor(), c.first);
        world->Destroy(screen);
        Frame();
    }
}

}  // namespace
