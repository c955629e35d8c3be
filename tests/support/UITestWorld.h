#pragma once
// A test world with a UI system and a 1000 × 500 pixel screen.
#include "support/UIBuilders.h"
#include "support/TestWorld.h"

#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UISystem.h"

namespace TestSupport {

class UITestWorld : public TestWorld {
protected:
    void SetUp() override {
        TestWorld::SetUp();
        Engine::Canvas::SetScreenSize({1000.0f, 500.0f});
        ui = &Engine::UISystem::Of(*world);
    }
    void TearDown() override {
        Engine::Canvas::SetScreenSize({1280.0f, 720.0f});
        TestWorld::TearDown();
    }

    /// A screen canvas of one canvas unit per pixel.
    Engine::SceneObject& MakeCanvas() { return TestSupport::MakeCanvas(*world); }

    /// An element of fixed size at anchor/pivot 0.5 with an image.
    Engine::SceneObject& MakeBox(const std::string& name, Engine::SceneObject& parent, Engine::Vec2 size,
                                 Engine::Vec2 position = {0.0f, 0.0f}) {
        return TestSupport::MakeBox(*world, name, parent, size, position);
    }

    static Engine::Rect ScreenRect(const Engine::SceneObject& o) {
        Engine::Vec2 c[4];
        o.GetComponent<Engine::RectTransform>()->GetCanvasCorners(c);
        return Engine::Rect{c[0], c[2] - c[0]};
    }

    Engine::UISystem* ui = nullptr;
};

}  // namespace TestSupport
