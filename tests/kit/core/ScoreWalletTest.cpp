/*
 * Checks the score and the coins wallet as single components, without a game manager, against the
 * preferences they read and write. The score is stored when Save is called, while the wallet
 * stores each change at once, so the tests look at the preferences at different moments.
 */
#include <string>
#include <vector>

#include "engine/core/PreferenceStore.h"
#include "kit/core/CoinsWallet.h"
#include "kit/core/ScoreManager.h"
#include "kit/core/Wallet.h"
#include "support/TestWorld.h"

using namespace Lanthorn::Core;

namespace {

class ScoreWalletTest : public TestSupport::TestWorld {};

TEST_F(ScoreWalletTest, FreshDeviceHasTwentyCoinsAndNoBestScore) {
    auto& o = Make("Wallets");
    auto& coins = o.AddComponent<CoinsWallet>();
    auto& registry = o.AddComponent<Wallet>();
    auto& score = Make("Score").AddComponent<ScoreManager>();
    EXPECT_EQ(coins.CurrentValue(), 20);
    EXPECT_EQ(score.BestScore(), 0);
    // The registry finds the wallet that sits on the same object; a type without a wallet gives
    // null.
    EXPECT_EQ(registry.GetWallet(WalletType::Coins), &coins);
    EXPECT_EQ(registry.GetWallet(WalletType::Energy), nullptr);
}

TEST_F(ScoreWalletTest, NewBestIsAnnouncedBeforeTheScoreAndSavedWithALogLine) {
    prefs->SetInt("BestScore", 3);
    auto& score = Make("Score").AddComponent<ScoreManager>();
    std::vector<std::string> order;
    score.ONBestScoreChanged.Subscribe([&](int v) { order.push_back("best " + std::to_string(v)); });
    score.ONScoreChanged.Subscribe([&](int v) { order.push_back("score " + std::to_string(v)); });
    score.AddScore(5);
    // Subscribers to the score can rely on the best score being up to date already.
    EXPECT_EQ(order, (std::vector<std::string>{"best 5", "score 5"}));
    EXPECT_TRUE(score.HasBestScore());
    Engine::LogCapture log;
    score.Save();
    EXPECT_EQ(log.Lines(), std::vector<std::string>{"Best Scire"});
    EXPECT_EQ(prefs->GetInt("BestScore"), 5);
}

TEST_F(ScoreWalletTest, NoNewBestStoresAndLogsNothing) {
    prefs->SetInt("BestScore", 10);
    auto& score = Make("Score").AddComponent<ScoreManager>();
    score.AddScore(1);
    score.RemoveScore(2);
    // The score has no lower limit: 0 + 1 - 2 gives -1.
    EXPECT_EQ(score.CurrentScore(), -1);
    EXPECT_EQ(score.BestScore(), 10);
    Engine::LogCapture log;
    score.Save();
    EXPECT_TRUE(log.Lines().empty());
    score.Reset();
    EXPECT_EQ(score.CurrentScore(), 0);
}

TEST_F(ScoreWalletTest, WalletChangesAreAnnouncedAndStoredAtOnce) {
    auto& coins = Make("Wallets").AddComponent<CoinsWallet>();
    std::vector<int> values;
    coins.ONValue.Subscribe([&](int v) { values.push_back(v); });
    // Adding 0 changes nothing but is still announced, which is why the expected list starts with
    // 20. Then 20 + 5 gives 25 and 25 - 30 gives -5.
    coins.Add(0);
    coins.Add(5);
    EXPECT_EQ(prefs->GetInt("WalletCoins"), 25);
    EXPECT_TRUE(coins.HasValue(25));
    EXPECT_FALSE(coins.HasValue(26));
    coins.Remove(30);  // callers test HasValue; the wallet itself does not
    EXPECT_EQ(coins.CurrentValue(), -5);
    EXPECT_EQ(values, (std::vector<int>{20, 25, -5}));
    EXPECT_EQ(prefs->GetInt("WalletCoins"), -5);
}

}  // namespace
