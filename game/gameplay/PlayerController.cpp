/*
 * Turns stick input into a world-space direction once per frame and answers the motor's requests
 * for rotation and velocity from it, so that direction is the link between frame and physics step.
 * Velocity is either a roll, which runs on its own copied direction, or the sum of walking,
 * gravity and knock-back. Sight of the opponent and hits choose the facing mode, which selects
 * both the turning and the animation parameters. Shop upgrades are computed from the speed and
 * health first seen, so they can be applied again every round.
 */
#include "game/gameplay/PlayerController.h"

#include <algorithm>

#include "engine/audio/AudioClip.h"
#include "engine/core/Animator.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/core/TypeRegistry.h"
#include "engine/core/World.h"
#include "engine/physics/CharacterMotor.h"
#include "engine/physics/Collider.h"
#include "engine/platform/Input.h"
#include "engine/render/Camera.h"
#include "engine/render/DebugDraw.h"
#include "engine/render/MeshRenderer.h"
#include "engine/ui/OnScreenJoystick.h"
#include "game/combat/Match.h"
#include "game/core/GameConstant.h"
#include "game/core/LevelSpawnPoint.h"
#include "game/ui/HitFlash.h"
#include "game/ui/PlayerJoyStick.h"
#include "kit/core/GameManager.h"
#include "kit/shop/BaseShop.h"
#include "kit/shop/PlayerSkinShopItem.h"
#include "kit/shop/ShopsManager.h"
#include "kit/upgrades/UpgradeItem.h"
#include "kit/upgrades/UpgradeSystem.h"

namespace Skirmora::GamePlay {

using Core::GameConstant;

void PlayerController::Register(Engine::TypeRegistry& registry) {
    registry.Component<PlayerController>("PlayerController")
        .Base<Character>()
        .Field("ignoredColliders", &PlayerController::ignoredColliders)
        .Field("faceEnemyIfGotShoot", &PlayerController::faceEnemyIfGotShoot)
        .Field("gravity", &PlayerController::gravity)
        .Field("rollDuration", &PlayerController::rollDuration)
        .Field("rollSpeed", &PlayerController::rollSpeed)
        .Field("rollClip", &PlayerController::rollClip)
        .Field("skinRenderer", &PlayerController::skinRenderer)
        .Field("motor", &PlayerController::motor)
        .Field("joystick", &PlayerController::joystick)
        .Field("playerJoyStick", &PlayerController::playerJoyStick);
}

void PlayerController::OnCreate() {
    _camera = Engine::Camera::Main(GetWorld());
    Character::OnCreate();
    if (!motor) motor = GetComponent<Engine::CharacterMotor>();
    // From here on the motor calls back into this object for UpdateRotation, UpdateVelocity and
    // the collision queries.
    if (motor) motor->SetCharacterController(this);
}

bool PlayerController::Damage(Core::DamageData data) {
    const bool dead = Character::Damage(data);
    // Sight is not asked for here, so a hit from an unseen opponent also turns the player; a later
    // OnCanSeeTarget(false) returns it to facing its movement.
    if (!dead && faceEnemyIfGotShoot) SetRotateType(CharacterRotateType::FaceEnemy);
    return dead;
}

void PlayerController::Die() {
    Character::Die();
    // OnUpdate stops refreshing the direction once the player is dead, while UpdateVelocity keeps
    // using it as long as the player is active. Left as it was, the body would walk on.
    _moveDirection = Engine::Vec3(0.0f);
    if (motor) motor->BaseVelocity = Engine::Vec3(0.0f);
}

void PlayerController::Revive(bool full) {
    Health::Revive(full);
    if (Animator()) Animator()->SetTrigger(GameConstant::ARevive);
    _nockBackVelocity = Engine::Vec3(0.0f);
}

Engine::Vec3 PlayerController::CurrentVelocity() const { return motor ? motor->Velocity() : Engine::Vec3(0.0f); }

void PlayerController::OnDisable() {
    Character::OnDisable();
    _rollSubscription.Reset();
}

void PlayerController::OnCanSeeTarget(bool canSee) {
    const CharacterRotateType wanted = canSee ? CharacterRotateType::FaceEnemy : CharacterRotateType::FaceVelocity;
    // Setting the mode only when it differs avoids repeating the switch on calls that change
    // nothing.
    if (CurrentCharacterRotateType() != wanted) SetRotateType(wanted);
}

void PlayerController::OnIsInFireArea(bool inFireArea) { Character::OnIsInFireArea(inFireArea); }

void PlayerController::OnStart() {
    Character::OnStart();
    if (Combat::Match* match = GetWorld().Service<Combat::Match>())
        SetMainEnemy(dynamic_cast<Character*>(match->EnemyFighter()));
    // Subscribed only at start and dropped on disable: re-enabled, the roll button is not followed.
    if (playerJoyStick) _rollSubscription = playerJoyStick->OnRollButtonPressed.Connect([this] { OnRollButtonPressed(); });
    ActivateProfileCamera(true);
    ApplyShopChoices();
}

void PlayerController::StartNextRound() {
    // Applied first, so the character's own round start already finds the new speed and maximum
    // health.
    ApplyShopChoices();
    Character::StartNextRound();
}

float PlayerController::UpgradeFactor(int amount, int startAmount, int maxAmount) {
    // Guards the division below: with no room between start and maximum there is no gain.
    if (maxAmount <= startAmount) return 1.0f;
    // With start 10 and maximum 50, an amount of 30 gives t = 0.5 and a factor of 1.1; amounts
    // outside the range are held at 1.0 or 1.2.
    const float t =
        std::clamp(static_cast<float>(amount - startAmount) / static_cast<float>(maxAmount - startAmount), 0.0f, 1.0f);
    return 1.0f + MaxUpgradeGain * t;
}

void PlayerController::ApplyShopChoices() {
    // A negative base means not yet recorded. Recording once keeps upgrades from compounding: a
    // speed of 5 at the full gain is 6 in every round, not 6 and then 7.2.
    if (_baseMoveSpeed < 0.0f) _baseMoveSpeed = moveSpeed;
    if (_baseMaxHealth < 0) _baseMaxHealth = maxHealth;
    Lanthorn::Core::GameManager* gm = GetWorld().Service<Lanthorn::Core::GameManager>();
    if (!gm) return;
    if (Lanthorn::UpgradeSystem::UpgradeSystem* upgrades = gm->UpgradeSystem()) {
        using Lanthorn::UpgradeSystem::UpgradeItemType;
        if (auto* speed = upgrades->GetUpgradeItem(UpgradeItemType::Speed)) {
            moveSpeed = _baseMoveSpeed * UpgradeFactor(speed->CurrentAmount(), speed->StartAmount(), speed->MAXAmount());
            ResetSpeed();
        }
        if (auto* health = upgrades->GetUpgradeItem(UpgradeItemType::Health)) {
            const float f = UpgradeFactor(health->CurrentAmount(), health->StartAmount(), health->MAXAmount());
            // A base of 100 with a factor of 1.1 gives 110; the lower bound keeps at least one hit
            // point.
            maxHealth = std::max(1, static_cast<int>(std::lround(static_cast<float>(_baseMaxHealth) * f)));
            // Health is only cut down to a smaller maximum; a raised maximum does not heal by
            // itself.
            if (IsAlive() && CurrentHealth() > maxHealth) SetHealth(maxHealth);
        }
    }
    Lanthorn::Shop::ShopsManager* shops = gm->ShopsManager();
    Lanthorn::Shop::BaseShop* skins = shops ? shops->GetShop(Lanthorn::Shop::ShopType::PlayerSkin) : nullptr;
    const auto* skin = skins ? dynamic_cast<const Lanthorn::Shop::PlayerSkinShopItem*>(skins->SelectedItem()) : nullptr;
    // Skin comes last, so a missing selection or renderer does not hold back the upgrades above.
    if (!skin || !skinRenderer) return;
    skinRenderer->color = skin->SkinColor();
    // The flash keeps the body's own colour between flashes: the skin goes there too.
    if (auto* flash = GetComponent<UI::HitFlash>()) flash->SetBaseColor(*skinRenderer, skin->SkinColor());
}

void PlayerController::CameraAxes(Engine::Vec3& forward, Engine::Vec3& right) {
    // The main camera may not have existed at creation, so the lookup is repeated until one is
    // found.
    if (!_camera) _camera = Engine::Camera::Main(GetWorld());
    forward = _camera ? _camera->GetNode().Forward() : Engine::WorldForward;
    right = _camera ? _camera->GetNode().Right() : Engine::WorldRight;
}

void PlayerController::OnUpdate() {
    Character::OnUpdate();
    if (Engine::DebugDraw::IsOverlayOn() && Engine::Input::GetKeyDown(Engine::Key::R)) {
        // Development shortcut, only while the developer overlay (F1) is on: both
        // fighters back on their feet.
        if (MainEnemy()) MainEnemy()->Revive(true);
        // This stands before the alive check because it has to work for a dead player.
        if (!IsAlive()) Revive(true);
    }
    // An inactive player keeps its last direction here; UpdateVelocity returns zero for it
    // regardless.
    if (!IsAlive() || !IsActive()) return;

    const float h = joystick ? joystick->Horizontal() : 0.0f;
    const float v = joystick ? joystick->Vertical() : 0.0f;
    _inputs = Engine::Vec3(h, 0.0f, v);
    // The camera's axes keep their length with y dropped: a tilted camera shortens the
    // vertical stick axis.
    Engine::Vec3 f, r;
    CameraAxes(f, r);
    // With a camera pitched 60 degrees down and looking along z, forward has a z of 0.5, so a full
    // upward push gives a direction of length 0.5.
    _moveDirection = Engine::Vec3(f.x * v + r.x * h, 0.0f, f.z * v + r.z * h);

    Engine::Animator* anim = Animator();
    // The direction is already stored, so a fighter without an animator still moves.
    if (!anim) return;
    const float dt = Engine::Time::DeltaTime();
    switch (CurrentCharacterRotateType()) {
        case CharacterRotateType::FaceEnemy: {
            // Facing and movement are independent in this mode, so the direction is expressed in
            // the fighter's own axes to tell sidestepping from walking ahead.
            const Engine::Vec3 local = GetNode().InverseTransformDirection(_moveDirection);
            anim->SetFloat(animatorParameters.x, local.x, GameConstant::FloatDampTime, dt);
            anim->SetFloat(animatorParameters.z, local.z, GameConstant::FloatDampTime, dt);
            break;
        }
        case CharacterRotateType::FaceVelocity:
            // The motor's velocity is shown rather than the stick, so a push or an obstacle can
            // affect the animation too.
            anim->SetFloat(animatorParameters.speed, glm::length(CurrentVelocity()), GameConstant::FloatDampTime, dt);
            break;
        case CharacterRotateType::None:
            break;
    }
}

void PlayerController::NockBack(Engine::Vec3 velocity) { _nockBackVelocity = velocity; }

void PlayerController::AddNockBackVelocity(Engine::Vec3 velocity) { _nockBackVelocity += velocity; }

void PlayerController::ReSpawn(Core::LevelSpawnPoint* spawnPoint) {
    if (!spawnPoint) return;
    const Engine::Node& point = spawnPoint->GetNode();
    // With a motor the placement goes through it, as it is the motor that drives this fighter; the
    // node is set directly only when there is none.
    if (motor) {
        motor->SetPosition(point.Position());
        motor->SetRotation(point.Rotation());
    } else {
        GetNode().SetPositionAndRotation(point.Position(), point.Rotation());
    }
}

void PlayerController::WinRound() {
    if (Animator()) Animator()->SetTrigger(GameConstant::AWin);
    SetRotateType(CharacterRotateType::FaceVelocity);
}

void PlayerController::WinGame() { Character::WinGame(); }

void PlayerController::EndGame() {
    if (winCamera) winCamera->SetActive(true);
}

void PlayerController::Roll() {
    if (Animator()) Animator()->SetTrigger(GameConstant::ADash);
    // The copy fixes the course: stick changes during the roll do not steer it. Length is kept as
    // well, so at speed 20 a direction of length 0.5 rolls at 10 units per second, and a centred
    // stick rolls on the spot.
    _rollDirection = _moveDirection;
    _isRolling = true;
    PlaySound(rollClip);
    _rollTimer = 0.0f;
}

void PlayerController::EndRoll() {
    // Withdraws the dash request so that one still pending does not play after the roll.
    if (Animator()) Animator()->ResetTrigger(GameConstant::ADash);
    _isRolling = false;
}

void PlayerController::UpdateRotation(Engine::Quat& rotation, float deltaTime) {
    // Returning without writing leaves the rotation exactly as the motor passed it in.
    if (!IsAlive() || !IsActive()) return;
    const Engine::Quat from = GetNode().Rotation();
    switch (CurrentCharacterRotateType()) {
        case CharacterRotateType::FaceEnemy: {
            const Engine::Vec3 g = GetDirectionToMainEnemy(false);
            // Too short a vector gives no usable facing, for instance when both fighters stand on
            // the same spot.
            if (glm::length(g) <= MinFacingDirection) return;
            const Engine::Quat target =
                Engine::LookRotation(g, Engine::WorldUp, from) * Engine::AngleAxis(aimOffset, Engine::WorldUp);
            // A turn speed of 10 with a step of 0.02 s covers 0.2 of the remaining angle. The cap
            // at 1 makes a long step land on the target instead of turning past it.
            rotation = Engine::Slerp(from, target, std::min(rotateLookSpeed * deltaTime, 1.0f));
            break;
        }
        case CharacterRotateType::FaceVelocity:
            if (glm::length(_moveDirection) <= MinFacingDirection) return;
            rotation = Engine::Slerp(from, Engine::LookRotation(_moveDirection, Engine::WorldUp, from),
                                     std::min(rotateMoveSpeed * deltaTime, 1.0f));
            break;
        case CharacterRotateType::None:
            break;
    }
}

void PlayerController::UpdateVelocity(Engine::Vec3& velocity, float deltaTime) {
    // Only activity is tested, so a dead but active fighter still falls and is still pushed.
    if (!IsActive()) {
        velocity = Engine::Vec3(0.0f);
        return;
    }
    if (_isRolling) {
        // Gravity and knock-back are neither applied nor advanced during a roll; what they held
        // before continues afterwards.
        velocity = _rollDirection * rollSpeed;
        _rollTimer += deltaTime;
        // The step that crosses the limit still moves at roll speed: with steps of 0.03 s and a
        // duration of 0.1 s, the fourth step, at 0.12 s, is the last.
        if (_rollTimer > rollDuration) EndRoll();
        return;
    }
    // The sum grows by the full gravity each step and is scaled by the step time below. At -30 and
    // steps of 0.02 s, the fall speed is 0.6 after one step and 30 after fifty, which is one
    // second.
    _gravityVelocity += Engine::WorldUp * gravity;
    velocity = _moveDirection * CurrentMoveSpeed + _gravityVelocity * deltaTime + _nockBackVelocity;
    // Faded after use, so a new push acts at full strength for one step. At 10 units per second
    // per second, a push of 5 is gone after half a second.
    _nockBackVelocity = Engine::MoveTowards(_nockBackVelocity, Engine::Vec3(0.0f), NockBackDecay * deltaTime);
}

bool PlayerController::IsColliderValidForCollisions(Engine::Collider* collider) {
    return std::find(ignoredColliders.begin(), ignoredColliders.end(), collider) == ignoredColliders.end();
}

void PlayerController::OnGroundHit(Engine::Collider* /*collider*/, Engine::Vec3 /*normal*/, Engine::Vec3 /*point*/,
                                   Engine::HitStabilityReport& /*report*/) {
    // Without this the sum would keep growing while standing, and stepping off an edge would start
    // at the built-up fall speed.
    _gravityVelocity = Engine::Vec3(0.0f);
}

void PlayerController::OnRollButtonPressed() {
    // Roll itself checks neither condition, so a press by a dead or inactive player has to be
    // dropped here.
    if (IsAlive() && IsActive()) Roll();
}

}  // namespace Skirmora::GamePlay
