#pragma once
// On/off switches bound to a boolean setting: the plain switcher swaps two images, the main
// switcher jumps its handle to one end, the animated switcher slides its handle and fades
// the images.
#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Math.h"
#include "engine/ui/PointerEvents.h"
#include "engine/ui/Tween.h"
#include "kit/core/Settings.h"

namespace Engine {
class Image;
class RectTransform;
class TypeRegistry;
}  // namespace Engine
namespace Lanthorn::Core {
class GameManager;
}

namespace Lanthorn::UI {

class Switcher : public Engine::Component, public Engine::IPointerClickHandler {
public:
    static void Register(Engine::TypeRegistry& registry);

    /// The boolean setting shown and toggled.
    Core::SettingsValueType type = Core::SettingsValueType::SoundSfx;
    Engine::Image* on = nullptr;
    Engine::Image* off = nullptr;

    bool Value() const { return _value; }
    Core::SettingsBoolValue* SettingsBoolValue() const { return _settingsBoolValue; }

    void OnPointerClick(const Engine::PointerEventData& event) override;

protected:
    void OnStart() override;    // Follows the setting, when there is one
    void OnDestroy() override;
    virtual void OnBoolValueChanged(bool obj);

    /// Takes the setting of `type` from the game manager's settings and follows its ONValue;
    /// false when there is none.
    bool Bind();
    /// Flips the setting (ignored without one); its event then updates the switch.
    void ToggleSetting();
    void SetValueField(bool value) { _value = value; }

private:
    bool _value = true;
    Core::SettingsBoolValue* _settingsBoolValue = nullptr;
    Core::GameManager* _gameManager = nullptr;
    Engine::Subscription _subscription;
};

class MainSwitcher : public Switcher,
                     public Engine::IBeginDragHandler,
                     public Engine::IDragHandler,
                     public Engine::IEndDragHandler {
public:
    static void Register(Engine::TypeRegistry& registry);

    /// The handle, anchored to the right end when on and the left end when off.
    Engine::RectTransform* handler = nullptr;

    void OnPointerClick(const Engine::PointerEventData& event) override;
    void OnBeginDrag(const Engine::PointerEventData& event) override;
    void OnDrag(const Engine::PointerEventData& event) override;
    void OnEndDrag(const Engine::PointerEventData& event) override;

protected:
    void OnBoolValueChanged(bool obj) override;
};

class AnimatedSwitcher : public Switcher,
                         public Engine::IBeginDragHandler,
                         public Engine::IDragHandler,
                         public Engine::IEndDragHandler {
public:
    static void Register(Engine::TypeRegistry& registry);

    Engine::RectTransform* handle = nullptr;
    /// Inset of the handle centre's travel from each end, canvas units.
    float offset = 5.0f;
    /// Seconds of game time a slide and fade take.
    float duration = 0.25f;
    Engine::Ease ease = Engine::Ease::Linear;
    /// Width and height of the switch and of the handle (z is 0), recorded at creation.
    Engine::Vec3 currentSize{0.0f};
    Engine::Vec3 handleSize{0.0f};

    /// Moves the handle to the end for `value`, sliding and fading when `animate`.
    void SetValue(bool value, bool animate);
    static Engine::Color ClearColor(Engine::Color color) { return {color.r, color.g, color.b, 0.0f}; }
    static Engine::Color ResetColor(Engine::Color color) { return {color.r, color.g, color.b, 1.0f}; }
    /// The handle centre's x relative to the switch centre for `value`.
    float HandleTarget(bool value) const;

    void OnBeginDrag(const Engine::PointerEventData& event) override;
    void OnDrag(const Engine::PointerEventData& event) override;
    void OnEndDrag(const Engine::PointerEventData& event) override;

protected:
    void OnCreate() override;
    void OnStart() override;
    void OnDisable() override;
    void OnBoolValueChanged(bool obj) override;
};

}  // namespace Lanthorn::UI
