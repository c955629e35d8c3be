#pragma once
// A pressable element: a click raises onClick and then invokes the scene-bound onClickList,
// while the button and every canvas group above it are interactable.
#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/ui/CallbackList.h"
#include "engine/ui/PointerEvents.h"

namespace Engine {

class TypeRegistry;

class Button : public Component, public IPointerClickHandler {
public:
    static void Register(TypeRegistry& registry);

    bool interactable = true;
    /// Listeners bound in the scene, run after onClick's.
    CallbackList onClickList;
    Event<> onClick;

    bool IsInteractable() const;
    void SetInteractable(bool value) { interactable = value; }
    /// Performs a click as if pressed (ignored while not interactable).
    void Press();

    void OnPointerClick(const PointerEventData& event) override;
};

}  // namespace Engine
