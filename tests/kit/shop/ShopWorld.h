#pragma once
// The kit world with the game manager template, a chosen coin balance, and the questions
// and alerts that the shop and the upgrade buttons put up, answered by hand.
#include <functional>
#include <string>
#include <vector>

#include "kit/KitWorld.h"
#include "kit/core/CoinsWallet.h"
#include "kit/shop/Prompts.h"

class ShopWorld : public KitWorld {
protected:
    struct Question {
        std::string text, confirm, deny;
        std::function<void(bool)> callback;
    };

    void SetUp() override {
        KitWorld::SetUp();
        Lanthorn::Shop::Prompts::ask = [this](const std::string& q, const std::string& yes, const std::string& no,
                                              std::function<void(bool)> callback) {
            questions.push_back(Question{q, yes, no, std::move(callback)});
        };
        Lanthorn::Shop::Prompts::alert = [this](const std::string& text) { alerts.push_back(text); };
    }

    void TearDown() override {
        Lanthorn::Shop::Prompts::ask = nullptr;
        Lanthorn::Shop::Prompts::alert = nullptr;
        KitWorld::TearDown();
    }

    /// A game manager over a store holding `coins` coins.
    Lanthorn::Core::GameManager& StartWith(int coins) {
        Engine::Prefs::SetInt("WalletCoins", coins);
        gm = &MakeGameManager();
        return *gm;
    }

    /// The next run: a new world with a new game manager on the same store.
    Lanthorn::Core::GameManager& Restart() {
        world.reset();
        world = std::make_unique<Engine::World>();
        AddSystems();
        std::string error;
        EXPECT_TRUE(world->Scenes().LoadBuildList("scenes/build.json", error)) << error;
        gm = &MakeGameManager();
        return *gm;
    }

    Lanthorn::Core::CoinsWallet& Coins() { return *gm->CoinsWallet(); }

    /// Answers the last question put up.
    void Answer(bool answer) {
        ASSERT_FALSE(questions.empty());
        Question q = questions.back();
        if (q.callback) q.callback(answer);
    }

    Lanthorn::Core::GameManager* gm = nullptr;
    std::vector<Question> questions;
    std::vector<std::string> alerts;
};
