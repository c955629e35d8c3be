/*
 * Tests the question and alert popups as the game manager raises them, on the full menu scene. A
 * question freezes the clock until it is answered, by button or by a direct Answer call, and then
 * passes the answer to its callback. An alert closes by itself after a span of real time. The
 * texts are read back from the scene objects, so the wiring of the scene is tested along with the
 * code.
 */
#include <optional>
#include <string>

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "kit/core/CoinsWallet.h"
#include "kit/ui/AlertPopup.h"
#include "kit/ui/AskPopup.h"
#include "tests/support/KitUIWorld.h"

using namespace Lanthorn::UI;

namespace {

class PopupTest : public KitUIWorld {
protected:
    // Looked up at each call, because a test may replace the whole world halfway through with
    // TearDown and SetUp.
    AskPopup& Ask() { return *UIManager().AskPopup(); }
    AlertPopup& Alert() { return *UIManager().AlertPopup(); }
    // The path must lead to an object with a Text component, since the result is used without a
    // check.
    std::string TextOf(const std::string& path) { return MenuObject(path).GetComponent<Engine::Text>()->GetText(); }
};

TEST_F(PopupTest, AskingFreezesTheClockShowsTheQuestionAndAnswersThroughTheButtons) {
    auto& gm = MakeGameWithMenu();
    struct Case {
        const char* button;
        bool answer;
    };
    for (const Case c : {Case{"AskPopup/Panel/Yes", true}, Case{"AskPopup/Panel/No", false}}) {
        SCOPED_TRACE(c.button);
        // An empty optional equals neither true nor false, so a callback that did not run also
        // fails the "No" case.
        std::optional<bool> answered;
        gm.Ask("Ready?", "Go", "Wait", [&](bool a) { answered = a; });
        EXPECT_EQ(Engine::Time::TimeScale(), 0.0f);
        EXPECT_TRUE(MenuObject("AskPopup").ActiveSelf());
        // Last among its siblings means drawn on top of the menus.
        EXPECT_EQ(MenuObject("AskPopup").GetNode().SiblingIndex(), int(UIManager().GetNode().ChildCount()) - 1);
        EXPECT_EQ(TextOf("AskPopup/Panel/Question"), "Ready?");
        EXPECT_EQ(TextOf("AskPopup/Panel/Yes/Label"), "Go");
        EXPECT_EQ(TextOf("AskPopup/Panel/No/Label"), "Wait");
        // The clock is frozen, yet the popup must be ready to take the click after these ticks.
        Tick(0.5);
        ClickOn(c.button);
        EXPECT_EQ(answered, c.answer);
        // The clock runs again from the answer on, while the closing clip is still to come.
        EXPECT_EQ(Engine::Time::TimeScale(), 1.0f);
        // The closing clip hides the popup when it ends.
        Frame();
        EXPECT_TRUE(MenuObject("AskPopup").ActiveSelf());
        Tick(0.3);
        EXPECT_FALSE(MenuObject("AskPopup").ActiveSelf());
    }
}

TEST_F(PopupTest, AnsweringWhilePausedSetsTheTimeScaleToOne) {
    auto& gm = MakeGameWithMenu();
    gm.StartGame();
    gm.Pause();
    // A question may have no callback, and answering it must still close it and restart the clock.
    gm.Ask("Quit?", "YES", "NO.", nullptr);
    Ask().Answer(false);
    EXPECT_EQ(Engine::Time::TimeScale(), 1.0f);
    EXPECT_TRUE(gm.IsPaused());
}

TEST_F(PopupTest, ANewQuestionReplacesTheShownOne) {
    auto& gm = MakeGameWithMenu();
    int first = 0, second = 0;
    gm.Ask("One?", "YES", "NO.", [&](bool) { ++first; });
    gm.Ask("Two?", "YES", "NO.", [&](bool) { ++second; });
    EXPECT_EQ(TextOf("AskPopup/Panel/Question"), "Two?");
    Ask().Answer(true);
    // The replaced question gets no answer, not even a "no".
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);
}

TEST_F(PopupTest, ExtraMoneyIsAddedOnlyOnYesAndTheAnswerPassedOn) {
    for (bool yes : {true, false}) {
        SCOPED_TRACE(yes);
        // Starts from a new world so that the coins added on "yes" do not carry over to the "no"
        // pass.
        TearDown();
        SetUp();
        auto& gm = MakeGameWithMenu();
        const int before = gm.CoinsWallet()->CurrentValue();
        std::optional<bool> answered;
        int coinsWhenCalled = -1;
        gm.AskForExtraMoney(50, [&](bool a) {
            answered = a;
            // Reading the balance inside the callback proves the order: the 50 coins are already
            // in the wallet when the caller hears the answer.
            coinsWhenCalled = gm.CoinsWallet()->CurrentValue();
        });
        EXPECT_EQ(TextOf("AskPopup/Panel/Question"), "Do you want to have extra 50?");
        EXPECT_EQ(TextOf("AskPopup/Panel/Yes/Label"), "YES");
        EXPECT_EQ(TextOf("AskPopup/Panel/No/Label"), "NO.");
        Ask().Answer(yes);
        EXPECT_EQ(answered, yes);
        EXPECT_EQ(coinsWhenCalled, before + (yes ? 50 : 0));
    }
}

TEST_F(PopupTest, TheTestQuestionLogsItsAnswer) {
    auto& gm = MakeGameWithMenu();
    Engine::LogCapture log;
    gm.TestAsk();
    EXPECT_EQ(TextOf("AskPopup/Panel/Question"), "This is a test Ask?");
    Ask().Answer(false);
    gm.TestAsk();
    Ask().Answer(true);
    EXPECT_EQ(log.Lines(), (std::vector<std::string>{"Answer for test is False", "Answer for test is True"}));
}

TEST_F(PopupTest, AnAlertClosesAfterItsDurationOfRealTimeWhileTheClockIsFrozen) {
    auto& gm = MakeGameWithMenu();
    gm.FreezeTime();
    gm.TestAlert();
    EXPECT_EQ(TextOf("AlertPopup/Panel/Text"), "NO MONEY ENOUGH! -_-");
    EXPECT_TRUE(MenuObject("AlertPopup").ActiveSelf());
    EXPECT_TRUE(MenuObject("AlertPopup/Panel").ActiveSelf());
    EXPECT_TRUE(Alert().IsActive());
    // Still shown at 1.9 seconds and gone at 2.05, so the duration lies between them, in real
    // time, as game time stands still.
    Tick(1.9);
    EXPECT_TRUE(MenuObject("AlertPopup").ActiveSelf());
    Tick(0.15);
    EXPECT_FALSE(MenuObject("AlertPopup").ActiveSelf());
    EXPECT_FALSE(MenuObject("AlertPopup/Panel").ActiveSelf());
    EXPECT_FALSE(Alert().IsActive());
}

TEST_F(PopupTest, AnAlertWhileOneShowsIsDropped) {
    auto& gm = MakeGameWithMenu();
    gm.Alert("first");
    Tick(0.5);
    gm.Alert("second");
    EXPECT_EQ(TextOf("AlertPopup/Panel/Text"), "first");
    // Now 2.1 seconds after the first alert but 1.6 after the second. Being closed shows that the
    // dropped alert did not extend the time.
    Tick(1.6);
    EXPECT_FALSE(Alert().IsActive());
    gm.Alert("third");
    EXPECT_EQ(TextOf("AlertPopup/Panel/Text"), "third");
}

}  // namespace
