#pragma once
// The kit world with the game manager template in an arena scene, the real Menu scene with
// its popups beside it, and a chosen coin balance.
#include <string>

#include "engine/ui/Text.h"
#include "kit/core/CoinsWallet.h"
#include "kit/ui/AlertPopup.h"
#include "kit/ui/AskPopup.h"
#include "tests/support/KitUIWorld.h"

class ShopWorld : public KitUIWorld {
protected:
    /// A game manager over a store holding `coins` coins.
    Lanthorn::Core::GameManager& StartWith(int coins) {
        prefs->SetInt("WalletCoins", coins);
        gm = &MakeGameWithMenu();
        return *gm;
    }

    /// The next run: a new world with a new game manager on the same store.
    Lanthorn::Core::GameManager& Restart() {
        world.reset();
        world = std::make_unique<Engine::World>();
        world->AddService(*prefs);
        AddSystems();
        ui = &Engine::UISystem::Of(*world);
        std::string error;
        EXPECT_TRUE(world->Scenes().LoadBuildList("scenes/build.json", error)) << error;
        gm = &MakeGameWithMenu();
        return *gm;
    }

    Lanthorn::Core::CoinsWallet& Coins() { return *gm->CoinsWallet(); }
    Lanthorn::UI::AskPopup& AskPopup() { return *UIManager().AskPopup(); }
    Lanthorn::UI::AlertPopup& AlertPopup() { return *UIManager().AlertPopup(); }

    bool Asking() { return AskPopup().Object().ActiveSelf(); }
    std::string Question() { return AskPopup().mainText->GetText(); }
    std::string ConfirmLabel() { return AskPopup().conformText->GetText(); }
    std::string DenyLabel() { return AskPopup().denyText->GetText(); }
    /// Answers the question shown, as its buttons do.
    void Answer(bool answer) { AskPopup().Answer(answer); }

    bool Alerting() { return AlertPopup().IsActive(); }
    std::string AlertText() { return AlertPopup().mainText->GetText(); }

    /// A screen canvas drawn over the Menu scene's, for shop screens and buttons.
    Engine::Node& TopCanvas() {
        Engine::SceneObject& canvas = MakeCanvas();
        canvas.GetComponent<Engine::Canvas>()->sortingOrder = 1000;
        return canvas.GetNode();
    }

    Lanthorn::Core::GameManager* gm = nullptr;
};
