#pragma once
// Opacity and interaction of a whole subtree: alphas of nested groups multiply.
#include "engine/core/Component.h"

namespace Engine {

class TypeRegistry;

class CanvasGroup : public Component {
public:
    static void Register(TypeRegistry& registry);

    /// 0 (invisible) .. 1 (opaque).
    float alpha = 1.0f;
    /// Buttons below answer only while every group above them is interactable.
    bool interactable = true;
    /// Whether elements below can be hit by the pointer.
    bool blocksRaycasts = true;

    /// Product of this group's and every enclosing group's alpha.
    float EffectiveAlpha() const;

protected:
    void OnCreate() override;
    void OnDestroy() override;
};

}  // namespace Engine
