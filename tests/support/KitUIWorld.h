#pragma once
// A kit world with a UI system on a 1280 × 720 screen and, on demand, the real Menu scene
// loaded beside an arena's game manager.
#include "support/UIBuilders.h"
#include <string>

#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UISystem.h"
#include "kit/ui/Menu.h"
#include "kit/ui/MenuManager.h"
#include "kit/ui/UIManager.h"
#include "tests/support/KitWorld.h"

class KitUIWorld : public KitWorld {
protected:
    void SetUp() override {
        KitWorld::SetUp();
        Engine::Canvas::SetScreenSize({1280.0f, 720.0f});
        ui = &Engine::UISystem::Of(*world);
    }

    /// The game manager template in the first arena's scene; it loads the Menu scene beside it.
    Lanthorn::Core::GameManager& MakeGameWithMenu() {
        auto& gm = MakeGameManager(2);
        for (int i = 0; i < 10 && !Lanthorn::UI::UIManager::Instance(); ++i) Frame();
        EXPECT_NE(Lanthorn::UI::UIManager::Instance(), nullptr) << "the Menu scene did not load";
        Frame();
        return gm;
    }

    Lanthorn::UI::UIManager& UIManager() { return *Lanthorn::UI::UIManager::Instance(); }
    Lanthorn::UI::MenuManager& Menus() { return *UIManager().MenuManager(); }
    Lanthorn::UI::Menu& MenuOf(Lanthorn::UI::MenuName name) { return *Menus().GetMenuByName(name); }
    bool Visible(Lanthorn::UI::MenuName name) { return MenuOf(name).Object().ActiveInHierarchy(); }

    /// An object of the Menu scene by its path below the canvas ("Start/StartButton").
    Engine::SceneObject& MenuObject(const std::string& path) {
        Engine::Node* node = UIManager().GetNode().Find(path);
        EXPECT_NE(node, nullptr) << path;
        return node->Object();
    }

    /// Clicks the centre of an element of the Menu scene.
    void ClickOn(const std::string& path) { EXPECT_TRUE(ui->Click(MenuObject(path))) << path; }

    /// A screen canvas of one canvas unit per pixel, for widgets built in code.
    Engine::SceneObject& MakeCanvas() { return TestSupport::MakeCanvas(*world); }

    /// An element of `size` with an image, centred in its parent unless placed.
    Engine::SceneObject& MakeBox(const std::string& name, Engine::SceneObject& parent, Engine::Vec2 size,
                                 Engine::Vec2 position = {0.0f, 0.0f}) {
        return TestSupport::MakeBox(*world, name, parent, size, position);
    }

    Engine::UISystem* ui = nullptr;
};
