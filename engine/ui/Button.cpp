/*
 * Sends pointer clicks and calls from code through the same gate, Press, so both obey the same
 * checks.
 */
#include "engine/ui/Button.h"

#include "engine/core/Node.h"
#include "engine/core/SceneObject.h"
#include "engine/core/TypeRegistry.h"
#include "engine/ui/CanvasGroup.h"

namespace Engine {

void Button::Register(TypeRegistry& registry) {
    registry.Component<Button>("Button")
        .Field("interactable", &Button::interactable)
        .Field("onClickList", &Button::onClickList);
}

bool Button::IsInteractable() const {
    if (!interactable) return false;
    // The walk starts at the button's own node, so a group on the same object counts too; disabled
    // groups have no say.
    for (const Node* n = &GetNode(); n; n = n->Parent())
        for (CanvasGroup* g : n->Object().GetComponents<CanvasGroup>())
            if (g->Enabled() && !g->interactable) return false;
    return true;
}

void Button::Press() {
    if (!IsActiveAndEnabled() || !IsInteractable()) return;
    onClick.Raise();
    onClickList.Invoke();
}

void Button::OnPointerClick(const PointerEventData& /*event*/) { Press(); }

}  // namespace Engine
