/*
 * Computes a subtree's opacity by walking up the nodes, and keeps the RectTransform on the same
 * object pointing at its group.
 */
#include "engine/ui/CanvasGroup.h"

#include "engine/core/Node.h"
#include "engine/core/SceneObject.h"
#include "engine/core/TypeRegistry.h"
#include "engine/ui/RectTransform.h"

namespace Engine {

void CanvasGroup::Register(TypeRegistry& registry) {
    registry.Component<CanvasGroup>("CanvasGroup")
        .Field("alpha", &CanvasGroup::alpha)
        .Field("interactable", &CanvasGroup::interactable)
        .Field("blocksRaycasts", &CanvasGroup::blocksRaycasts);
}

float CanvasGroup::EffectiveAlpha() const {
    float a = 1.0f;
    // Disabled groups count as 1: an enabled 0.5 inside another 0.5 gives 0.25.
    for (const Node* n = &GetNode(); n; n = n->Parent())
        for (CanvasGroup* g : n->Object().GetComponents<CanvasGroup>())
            if (g->Enabled()) a *= g->alpha;
    return a;
}

void CanvasGroup::OnCreate() {
    // The first group created keeps the link; a later one on the same object leaves it alone.
    if (auto* rt = GetComponent<RectTransform>(); rt && !rt->_group) rt->_group = this;
}

void CanvasGroup::OnDestroy() {
    if (auto* rt = GetComponent<RectTransform>(); rt && rt->_group == this) rt->_group = nullptr;
}

}  // namespace Engine
