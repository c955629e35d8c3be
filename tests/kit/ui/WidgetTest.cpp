/*
 * Tests single widgets on an otherwise bare canvas, with a real game manager behind them: value
 * displays, setting switches, animated items and tabs. Widgets with set-up fields are mostly built
 * inactive, given their fields and then activated, since activation is when they read those fields
 * and take their first value. From then on the tests change the manager's values or click, and
 * check that widget and value agree. Ticks carry the tweens to a midpoint or past their end.
 */
#include <algorithm>
#include <cmath>
#include <string>

#include "engine/core/Log.h"
#include "engine/core/PreferenceStore.h"
#include "engine/core/Time.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "engine/ui/Tween.h"
#include "kit/core/CoinsWallet.h"
#include "kit/core/LevelSystem.h"
#include "kit/core/ScoreManager.h"
#include "kit/core/Settings.h"
#include "kit/ui/AnimationItem.h"
#include "kit/ui/NavigationsButton.h"
#include "kit/ui/Switcher.h"
#include "kit/ui/TabSystem.h"
#include "kit/ui/TextDisplay.h"
#include "tests/support/KitUIWorld.h"

using namespace Lanthorn::UI;
using Lanthorn::Core::SettingsBoolValue;
using Lanthorn::Core::SettingsValueType;
using Lanthorn::Core::WalletType;

namespace {

class WidgetTest : public KitUIWorld {
protected:
    void SetUp() override {
        // The base class comes first because it makes the world that the manager and canvas are
        // created in. The manager must exist before a widget is activated, since displays and
        // switches take their values from it.
        KitUIWorld::SetUp();
        gm = &MakeGameManager();
        canvas = &MakeCanvas();
        Frame();
    }

    /// An element whose components are added while it is inactive, so that fields set before
    /// Activate() are in place for the creation hook (as a scene file does it).
    Engine::SceneObject& MakeInactive(const std::string& name, Engine::Vec2 size = {100.0f, 40.0f},
                                      Engine::SceneObject* parent = nullptr) {
        auto& o = MakeBox(name, parent ? *parent : *canvas, size);
        o.SetActive(false);
        return o;
    }

    // Handed back still inactive, so the caller can set a prefix or wallet type and must then
    // activate it.
    TextDisplay& MakeDisplay(TextType type) {
        auto& o = MakeInactive("Display");
        o.AddComponent<Engine::Text>();
        auto& display = o.AddComponent<TextDisplay>();
        display.textType = type;
        return display;
    }

    static std::string Shown(const TextDisplay& d) { return d.Object().GetComponent<Engine::Text>()->GetText(); }

    SettingsBoolValue& Setting(SettingsValueType type) {
        return *gm->SettingsManager()->GetSettingsBoolValue(type);
    }

    // Set again by SetUp for each test and owned by the world, so neither pointer may be used
    // after TearDown.
    Lanthorn::Core::GameManager* gm = nullptr;
    Engine::SceneObject* canvas = nullptr;
};

TEST_F(WidgetTest, ScoreDisplayShowsTheNewScoreAndPopsBackToItsScale) {
    TextDisplay& display = MakeDisplay(TextType::Score);
    display.animate = true;
    // A scale other than 1 tells a display that returns to its own scale from one that simply
    // resets to 1.
    display.Object().GetNode().SetLocalScale({0.8f, 0.8f, 1.0f});
    display.Object().SetActive(true);
    EXPECT_EQ(Shown(display), "0");
    gm->ScoreManager()->AddScore(12);
    EXPECT_EQ(Shown(display), "12");
    float widest = 0.0f;
    for (int i = 0; i < 10; ++i) {
        Frame();
        // Keeps the largest distance from the resting scale over ten frames. The absolute value
        // lets the pop grow or shrink, and more than 0.1 means the scale went above 0.9 or below
        // 0.7.
        widest = std::max(widest, std::abs(display.GetNode().LocalScale().x - 0.8f));
    }
    EXPECT_GT(widest, 0.1f);
    Tick(0.1);
    EXPECT_EQ(display.GetNode().LocalScale(), Engine::Vec3(0.8f, 0.8f, 1.0f));
}

TEST_F(WidgetTest, DisplaysShowTheirValueWithThePrefixAndStopFollowingWhenDisabled) {
    prefs->SetInt("WalletCoins", 33);
    // The wallet was created before the store was changed, so it has to read its balance again.
    // The same goes for the level below.
    gm->CoinsWallet()->Reset();
    prefs->SetInt(Lanthorn::Core::LevelSystem::CurrentLevelKey, 3);
    gm->LevelSystem()->Reset();
    struct Case {
        TextType type;
        const char* shown;
    };
    for (const Case c : {Case{TextType::Wallet, "x 33"}, Case{TextType::CurrentLevelName, "x Level 3"},
                         Case{TextType::BestScore, "x 0"}}) {
        TextDisplay& d = MakeDisplay(c.type);
        d.prefix = "x ";
        d.Object().SetActive(true);
        EXPECT_EQ(Shown(d), c.shown);
    }
    TextDisplay& coins = MakeDisplay(TextType::Wallet);
    coins.Object().SetActive(true);
    gm->CoinsWallet()->Add(2);
    // This display has no prefix, and 33 plus 2 coins gives 35.
    EXPECT_EQ(Shown(coins), "35");
    coins.Object().SetActive(false);
    gm->CoinsWallet()->Add(2);
    // The wallet now holds 37, but a disabled display no longer listens and keeps its old text.
    EXPECT_EQ(Shown(coins), "35");
}

TEST_F(WidgetTest, AWalletDisplayForAMissingWalletHidesItself) {
    TextDisplay& d = MakeDisplay(TextType::Wallet);
    // The manager has no wallet of this type. The display then switches its own object off on
    // activation, so nothing misleading is shown.
    d.walletType = WalletType::Energy;
    d.Object().SetActive(true);
    EXPECT_FALSE(d.Object().ActiveSelf());
}

TEST_F(WidgetTest, ASwitcherTogglesItsSettingAndFollowsIt) {
    auto& o = MakeInactive("Switch");
    auto& switcher = o.AddComponent<Switcher>();
    switcher.type = SettingsValueType::Haptic;
    auto& on = *MakeBox("On", o, {10, 10}).GetComponent<Engine::Image>();
    auto& off = *MakeBox("Off", o, {10, 10}).GetComponent<Engine::Image>();
    // Both images are assigned before activation, so the first refresh can already show one and
    // hide the other.
    switcher.on = &on;
    switcher.off = &off;
    o.SetActive(true);
    Frame();
    const bool start = Setting(SettingsValueType::Haptic).CurrentValue();
    EXPECT_EQ(switcher.Value(), start);
    ui->Click(o);
    EXPECT_EQ(Setting(SettingsValueType::Haptic).CurrentValue(), !start);
    EXPECT_EQ(switcher.Value(), !start);
    EXPECT_EQ(on.Object().ActiveSelf(), !start);
    EXPECT_EQ(off.Object().ActiveSelf(), start);
    // Changed from outside, without a click: the switch must follow the setting as well as drive
    // it.
    Setting(SettingsValueType::Haptic).SetValue(start);
    EXPECT_EQ(switcher.Value(), start);
    EXPECT_EQ(on.Object().ActiveSelf(), start);
}

TEST_F(WidgetTest, AMainSwitcherAnchorsItsHandleAtTheEndAndLogsTheClick) {
    auto& o = MakeInactive("Switch", {200, 80});
    auto& switcher = o.AddComponent<MainSwitcher>();
    switcher.type = SettingsValueType::SoundSfx;
    switcher.handler = MakeBox("Handle", o, {80, 70}).GetComponent<Engine::RectTransform>();
    o.SetActive(true);
    Frame();
    // The anchors checked below belong to the "on" side, so the test stops if the setting does not
    // start on.
    ASSERT_TRUE(Setting(SettingsValueType::SoundSfx).CurrentValue());
    // On puts pivot and anchors at the right end, x = 1, and off at the left end, x = 0. The
    // height stays centred at 0.5.
    EXPECT_EQ(switcher.handler->pivot, Engine::Vec2(1.0f, 0.5f));
    EXPECT_EQ(switcher.handler->anchorMin, Engine::Vec2(1.0f, 0.5f));
    Engine::LogCapture log;
    ui->Click(o);
    EXPECT_FALSE(switcher.Value());
    EXPECT_EQ(switcher.handler->anchorMax, Engine::Vec2(0.0f, 0.5f));
    EXPECT_TRUE(log.Contains("Click"));
}

class AnimatedSwitcherTest : public WidgetTest {
protected:
    AnimatedSwitcher& MakeSwitch() {
        auto& o = MakeInactive("Switch", {200, 80});
        auto& s = o.AddComponent<AnimatedSwitcher>();
        s.type = SettingsValueType::SoundAmbient;
        s.handle = MakeBox("Handle", o, {80, 70}).GetComponent<Engine::RectTransform>();
        s.on = MakeBox("On", o, {200, 80}).GetComponent<Engine::Image>();
        s.off = MakeBox("Off", o, {200, 80}).GetComponent<Engine::Image>();
        // Activation comes after the handle and images are assigned, because the switch measures
        // itself and the handle and places them at that point.
        o.SetActive(true);
        Frame();
        return s;
    }
};

TEST_F(AnimatedSwitcherTest, TheHandleSitsOffsetInFromEitherEnd) {
    AnimatedSwitcher& s = MakeSwitch();
    EXPECT_EQ(s.currentSize, Engine::Vec3(200, 80, 0));
    EXPECT_EQ(s.handleSize, Engine::Vec3(80, 70, 0));
    // Half the switch is 100 and half the handle is 40, so a handle flush with the end would sit
    // at 60. The offset takes off another 5, giving 55 on the right and -55 on the left.
    EXPECT_FLOAT_EQ(s.HandleTarget(true), 55.0f);
    EXPECT_FLOAT_EQ(s.HandleTarget(false), -55.0f);
    // Placed without motion at start.
    EXPECT_FLOAT_EQ(s.handle->anchoredPosition.x, 55.0f);
    EXPECT_FLOAT_EQ(s.on->Alpha(), 1.0f);
    EXPECT_FLOAT_EQ(s.off->Alpha(), 0.0f);
}

TEST_F(AnimatedSwitcherTest, AClickSlidesAndFadesOverTheDuration) {
    AnimatedSwitcher& s = MakeSwitch();
    ui->Click(s.Object());
    EXPECT_FALSE(Setting(SettingsValueType::SoundAmbient).CurrentValue());
    // Strictly between the two ends after 0.1 seconds, which rules out a jump. By 0.3 seconds the
    // slide and both fades are complete.
    Tick(0.1);
    EXPECT_GT(s.handle->anchoredPosition.x, -55.0f);
    EXPECT_LT(s.handle->anchoredPosition.x, 55.0f);
    Tick(0.2);
    EXPECT_FLOAT_EQ(s.handle->anchoredPosition.x, -55.0f);
    EXPECT_FLOAT_EQ(s.on->Alpha(), 0.0f);
    EXPECT_FLOAT_EQ(s.off->Alpha(), 1.0f);
}

TEST_F(AnimatedSwitcherTest, ToggledWhileInactiveTheHandleMovesAtOnce) {
    AnimatedSwitcher& s = MakeSwitch();
    s.Object().SetActive(false);
    // Unlike a text display, the switch keeps following its setting while inactive. No time is
    // ticked before the checks, so the handle must jump.
    Setting(SettingsValueType::SoundAmbient).Toggle();
    EXPECT_FLOAT_EQ(s.handle->anchoredPosition.x, -55.0f);
    // No tween may be left behind, or it would move the handle again once the switch is active.
    EXPECT_EQ(Engine::Tween::Count(*s.handle), 0);
    EXPECT_FLOAT_EQ(s.off->Alpha(), 1.0f);
}

TEST_F(AnimatedSwitcherTest, ADragEndTogglesTheSetting) {
    AnimatedSwitcher& s = MakeSwitch();
    Engine::Vec2 centre;
    ASSERT_TRUE(ui->ScreenCenter(s.Object(), centre));
    ui->PointerDown(1, centre);
    // The pointer is released 40 to the left. The setting must change exactly once: if the release
    // also counted as a click, the second toggle would turn it back on.
    ui->PointerMove(1, centre + Engine::Vec2(-40.0f, 0.0f));
    ui->PointerUp(1, centre + Engine::Vec2(-40.0f, 0.0f));
    EXPECT_FALSE(Setting(SettingsValueType::SoundAmbient).CurrentValue());
}

class AnimationItemTest : public WidgetTest {
protected:
    AnimationItem& MakeItem(AnimationItem::AnimationType type, Engine::Vec3 end, bool atStart = false) {
        auto& o = MakeInactive("Item");
        // The scale is set before activation so that the item records 0.5 as its start, which a
        // reverted animation returns to.
        o.GetNode().SetLocalScale({0.5f, 0.5f, 0.5f});
        auto& item = o.AddComponent<AnimationItem>();
        item.animationType = type;
        item.endVector = end;
        item.activateAtStart = atStart;
        item.onCompleteForward.AddListener([this] { ++forward; });
        item.onCompleteBackward.AddListener([this] { ++backward; });
        o.SetActive(true);
        return item;
    }
    int forward = 0;
    int backward = 0;
};

TEST_F(AnimationItemTest, EachTypeTweensFromItsRecordedStartToTheEnd) {
    using T = AnimationItem::AnimationType;
    struct Case {
        T type;
        Engine::Vec3 end;
    };
    for (const Case c : {Case{T::Scale, {1, 1, 1}}, Case{T::Position, {3, 0, 2}}, Case{T::PositionRect, {40, -20, 0}},
                         Case{T::Rotation, {0, 90, 0}}}) {
        SCOPED_TRACE(static_cast<int>(c.type));
        // The counters belong to the fixture and are shared by the four cases, so each is cleared
        // before it is used again.
        forward = 0;
        AnimationItem& item = MakeItem(c.type, c.end, true);
        const Engine::Vec3 start = item.startVector;
        Tick(0.5);
        // Not complete at 0.5 seconds but complete at 1.05, so the default duration lies between
        // the two.
        EXPECT_EQ(forward, 0);
        Tick(0.55);
        EXPECT_EQ(forward, 1);
        const Engine::Vec3 now = item.CurrentValue();
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(now[i], c.end[i], 1e-3f);
        item.RevertAnimation();
        // Reverting starts from the end value and moves back over time. A jump to the start would
        // fail here, as no time has passed.
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(item.CurrentValue()[i], c.end[i], 1e-3f);
        Tick(1.05);
        EXPECT_EQ(backward, 1);
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(item.CurrentValue()[i], start[i], 1e-3f);
        backward = 0;
        // Stops the finished item before the next case makes another of the same name.
        item.Object().SetActive(false);
    }
}

TEST_F(AnimationItemTest, DisablingStopsTheTweenWithoutCompleting) {
    AnimationItem& item = MakeItem(AnimationItem::AnimationType::Scale, {1, 1, 1});
    // The item does not play on activation here, so the delay can still be set before the explicit
    // start.
    item.delay = 0.2f;
    item.StartAnimation();
    Tick(0.1);
    // Still within the 0.2 second delay, so the scale has not moved from 0.5.
    EXPECT_FLOAT_EQ(item.GetNode().LocalScale().x, 0.5f);
    Tick(0.5);
    // At 0.6 seconds the tween is 0.4 seconds into its run. Disabling must remove it, since the
    // further second would otherwise be enough to finish it and call the listener.
    item.Object().SetActive(false);
    Tick(1.0);
    EXPECT_EQ(forward, 0);
    EXPECT_EQ(Engine::Tween::Count(item.GetNode()), 0);
}

TEST_F(AnimationItemTest, ANavigationButtonPlaysTheItemEitherWay) {
    AnimationItem& item = MakeItem(AnimationItem::AnimationType::Scale, {2, 2, 2});
    auto& button = MakeBox("Button", *canvas, {50, 50}).AddComponent<NavigationsButton>();
    button.action = NavigationsButtonAction::AnimationItem;
    button.animationItem = &item;
    button.PerformAction();
    Tick(1.05);
    EXPECT_EQ(forward, 1);
    // The same button and action now play the item backwards, to the recorded 0.5 and not to a
    // scale of 1.
    button.revertAnimation = true;
    button.PerformAction();
    Tick(1.05);
    EXPECT_EQ(backward, 1);
    EXPECT_NEAR(item.GetNode().LocalScale().x, 0.5f, 1e-4f);
}

class TabTest : public WidgetTest {};

TEST_F(TabTest, OpeningATabHidesTheOpenPageAndSwapsWhichButtonIsPressable) {
    auto& root = MakeInactive("Tabs", {400, 400});
    auto& system = root.AddComponent<Lanthorn::TabSystem::TabSystem>();
    using Lanthorn::TabSystem::TabType;
    for (TabType type : {TabType::Tab1, TabType::Tab2, TabType::Tab3}) {
        auto& page = MakeBox("Page", root, {300, 300});
        // The buttons stand 100 apart and are 50 wide, so they do not overlap and a click reaches
        // just one.
        auto& buttonObject = MakeBox("Button", root, {50, 50}, {-100.0f + 100.0f * int(type), 180.0f});
        buttonObject.AddComponent<Engine::Button>();
        auto& tabButton = buttonObject.AddComponent<Lanthorn::TabSystem::TabButton>();
        tabButton.tabType = type;
        tabButton.activeObject = &MakeBox("Active", buttonObject, {10, 10});
        // The tabs are added in type order, so the indexes used below match Tab1, Tab2 and Tab3.
        system.tabs.push_back({type, &page.AddComponent<Lanthorn::TabSystem::TabContainer>(), &tabButton});
    }
    // The list is complete before activation, which opens the first tab without a click.
    root.SetActive(true);
    auto& tabs = system.tabs;
    // A tab counts as open when its page is shown, its button cannot be pressed and its marker is
    // visible. One missing sign makes this false, so the closed tabs' buttons are also checked on
    // their own.
    auto open = [&](int i) {
        return tabs[i].tabContainer->Object().ActiveSelf() && !tabs[i].tabButton->button->IsInteractable() &&
               tabs[i].tabButton->activeObject->ActiveSelf();
    };
    EXPECT_TRUE(open(0));
    EXPECT_FALSE(open(1));
    EXPECT_FALSE(open(2));
    EXPECT_TRUE(tabs[1].tabButton->button->IsInteractable());
    ui->Click(tabs[1].tabButton->Object());
    EXPECT_FALSE(open(0));
    EXPECT_TRUE(tabs[0].tabButton->button->IsInteractable());
    EXPECT_TRUE(open(1));
    EXPECT_EQ(system.stateMachine->CurrentState(), TabType::Tab2);
    // The state machine remembers the tab that was left as well as the one now open.
    EXPECT_EQ(system.stateMachine->LastState(), TabType::Tab1);
}

}  // namespace
