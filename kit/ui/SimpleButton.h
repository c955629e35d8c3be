#pragma once
// A pressable element that runs scene-bound callback lists on click and on press.
#include "engine/core/Component.h"
#include "engine/ui/CallbackList.h"
#include "engine/ui/PointerEvents.h"

namespace Engine {
class TypeRegistry;
}

namespace Lanthorn::UI {

struct ButtonEvent {
    /// Whether this event fires.
    bool isActive = true;
    Engine::CallbackList action;
};

class SimpleButton : public Engine::Component,
                     public Engine::IPointerClickHandler,
                     public Engine::IPointerDownHandler {
public:
    static void Register(Engine::TypeRegistry& registry);

    ButtonEvent onClick;
    ButtonEvent onMouseDown;

    void OnPointerClick(const Engine::PointerEventData& event) override;
    void OnPointerDown(const Engine::PointerEventData& event) override;
};

}  // namespace Lanthorn::UI
