#pragma once
// Fixture for the fighters' behaviour: a physics world with a floor, a screen canvas with
// the touch stick (driven by pointer events), a main camera, an opponent, and the player
// built in code or from its template.
#include <memory>
#include <string>

#include "engine/core/Animator.h"
#include "engine/core/Assets.h"
#include "engine/core/SceneFile.h"
#include "engine/core/SceneObject.h"
#include "engine/physics/CharacterMotor.h"
#include "engine/platform/Haptics.h"
#include "engine/render/Camera.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/OnScreenJoystick.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UISystem.h"
#include "game/core/Layers.h"
#include "game/gameplay/PlayerController.h"
#include "game/ui/PlayerJoyStick.h"
#include "tests/support/PhysicsFixture.h"
#include "tests/support/TestFighter.h"

namespace GameplayTests {

using Engine::Vec2;
using Engine::Vec3;
using Skirmora::GamePlay::PlayerController;

class PlayerWorld : public TestSupport::PhysicsFixture {
protected:
    static constexpr Vec2 kScreen{1000.0f, 1000.0f};
    static constexpr Vec2 kCentre{500.0f, 500.0f};
    static constexpr float kStickRadius = 100.0f;

    void SetUp() override {
        PhysicsFixture::SetUp();
        _pressed = false;
        Engine::Haptics::ResetCounts();
        Engine::Canvas::SetScreenSize(kScreen);
        Engine::SceneObject& canvasObject = Make("Canvas");
        canvasObject.AddComponent<Engine::RectTransform>();
        canvasObject.AddComponent<Engine::Canvas>().scaleMode = Engine::CanvasScaleMode::ConstantPixelSize;
        Engine::SceneObject& base = Make("Joystick", &canvasObject.GetNode());
        base.AddComponent<Engine::RectTransform>().sizeDelta = {2.0f * kStickRadius, 2.0f * kStickRadius};
        base.AddComponent<Engine::Image>();
        joystick = &base.AddComponent<Engine::OnScreenJoystick>();
        touchStick = &base.AddComponent<Skirmora::UI::PlayerJoyStick>();

        camera = &Make("Camera");
        camera->SetTag("MainCamera");
        camera->AddComponent<Engine::Camera>();
        SetCameraPitch(0.0f);

        std::string error;
        controller = Engine::Assets::Load<Engine::AnimatorController>("animators/fighters/Player", error);
        ASSERT_NE(controller, nullptr) << error;

        Engine::SceneObject& enemyObject = Make("Enemy");
        enemyObject.GetNode().SetPosition({0.0f, 0.0f, 30.0f});
        enemy = &enemyObject.AddComponent<TestSupport::TestFighter>();
        enemy->isPlayer = false;
    }

    /// The camera looks along +z, tilted down by `degrees`.
    void SetCameraPitch(float degrees) { camera->GetNode().SetRotation(Engine::Euler({degrees, 0.0f, 0.0f})); }

    /// The player built in code: capsule, motor, animator and controller, at `position`.
    PlayerController& MakePlayer(Vec3 position = Vec3(0.0f)) {
        Engine::SceneObject& object = Make("Player");
        object.SetActive(false);
        object.SetLayer(Skirmora::Core::Layers::Character);
        object.GetNode().SetPosition(position);
        TestSupport::AddFighterCapsule(object);
        object.AddComponent<Engine::CharacterMotor>();
        object.AddComponent<Engine::Animator>().controller = controller;
        PlayerController& player = object.AddComponent<PlayerController>();
        Wire(player);
        object.SetActive(true);
        return player;
    }

    /// The player copied from its template.
    PlayerController& PlayerFromTemplate(Vec3 position = Vec3(0.0f)) {
        std::string error;
        Engine::Template* source = Engine::Assets::Load<Engine::Template>("templates/fighters/Player", error);
        EXPECT_NE(source, nullptr) << error;
        Engine::SceneObject* object = world->Instantiate(*source, nullptr);
        EXPECT_NE(object, nullptr);
        object->GetNode().SetPosition(position);
        PlayerController* player = object->GetComponent<PlayerController>();
        EXPECT_NE(player, nullptr);
        Wire(*player);
        return *player;
    }

    void Wire(PlayerController& player) {
        player.joystick = joystick;
        player.playerJoyStick = touchStick;
        player.SetMainEnemy(enemy);
        enemy->SetMainEnemy(&player);
    }

    /// Holds the stick at `deflection` (in stick radii, screen up is +y); zero lets go.
    /// Release() lets go where the stick is, which rolls from a full push.
    void Stick(Vec2 deflection) {
        Engine::UISystem& ui = Engine::UISystem::Of(*world);
        if (deflection == Vec2(0.0f)) {
            // Back to the centre before letting go: a release far out would roll.
            if (_pressed) ui.PointerMove(0, kCentre);
            if (_pressed) ui.PointerUp(0, kCentre);
            _pressed = false;
            return;
        }
        if (!_pressed) ui.PointerDown(0, kCentre);
        _pressed = true;
        ui.PointerMove(0, kCentre + deflection * kStickRadius);
    }

    void Release() {
        if (_pressed) Engine::UISystem::Of(*world).PointerUp(0, kCentre);
        _pressed = false;
    }

    /// Frames of one physics step each.
    void Steps(int count) {
        for (int i = 0; i < count; ++i) Step();
    }

    Engine::OnScreenJoystick* joystick = nullptr;
    Skirmora::UI::PlayerJoyStick* touchStick = nullptr;
    Engine::SceneObject* camera = nullptr;
    Engine::AnimatorController* controller = nullptr;
    TestSupport::TestFighter* enemy = nullptr;

private:
    bool _pressed = false;
};

}  // namespace GameplayTests
