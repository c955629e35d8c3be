#pragma once
// The ammunition bar over a fighter. With bullets it shows the bullets left plus the reload
// progress of the next one, with one marker per bullet; without, the cool-down between
// attacks. It fades out at the fighter's death and in at its revival. It only listens,
// from its creation until its first disable.
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Sequence.h"

namespace Engine {
class CanvasGroup;
class RectTransform;
class Slider;
class TypeRegistry;
}  // namespace Engine
namespace Skirmora::Combat {
class Weapon;
class WeaponHandler;
}  // namespace Skirmora::Combat
namespace Skirmora::Core {
class Health;
}

namespace Skirmora::UI {

class WeaponBulletsBar : public Engine::Component {
public:
    static void Register(Engine::TypeRegistry& registry);

    // Scene data.
    /// Always the nearest WeaponHandler on this object or its ancestors, taken at creation.
    Combat::WeaponHandler* weaponHandler = nullptr;
    /// Its maximum is the weapon's bullet count, or its attack rate without bullets.
    Engine::Slider* slider = nullptr;
    /// Its width spaces the bullet markers.
    Engine::RectTransform* sliderRectTransform = nullptr;
    /// Parent of the bullet markers.
    Engine::RectTransform* linesContainer = nullptr;
    /// The marker template: hidden itself, copied once per bullet.
    Engine::RectTransform* line = nullptr;
    /// Opacity of the whole bar.
    Engine::CanvasGroup* canvasGroup = nullptr;

    /// The weapon last announced by the handler.
    Combat::Weapon* CurrentWeapon() const { return _currentWeapon; }
    /// The markers now shown.
    const std::vector<Engine::RectTransform*>& Lines() const { return _lines; }
    /// Shows the value now: bullets left plus the next bullet's reload fraction, or the
    /// handler's attack timer without bullets.
    void UpdateUI();

protected:
    /// Hides the marker template, takes the handler and follows its events; the mode
    /// (bullets or cool-down) is fixed here from the handler's UseBullets.
    void OnCreate() override;
    /// Refreshes every frame.
    void OnUpdate() override;
    void OnDisable() override;

private:
    void OnFire();
    void OnWeaponChanged(Combat::Weapon* newWeapon);
    void OnBulletsChanged();
    void OnReloadTimerChanged(float amount);
    void OnIsAlive(bool alive);
    /// Fades the bar in (true) or out (false) over 0.5 s of game time.
    Engine::Sequence SetHealthBar(bool value);
    void RebuildLines(int count);
    Engine::RectTransform* CopyLine(float offset);

    std::vector<Engine::RectTransform*> _lines;
    static constexpr size_t kPreparedLines = 16;
    std::vector<Engine::RectTransform*> _madeLines;  // every line made; the first _lines.size() shown
    float _reloadAmount = 0.0f;
    bool _useBullets = false;
    Combat::Weapon* _currentWeapon = nullptr;

    Engine::Subscription _fireSubscription;
    Engine::Subscription _weaponSubscription;
    Engine::Subscription _bulletsSubscription;
    Engine::Subscription _reloadSubscription;
    Engine::Subscription _isAliveSubscription;
};

}  // namespace Skirmora::UI
