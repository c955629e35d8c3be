#pragma once
// A bar showing value between minValue and maxValue: the layout stretches the fill
// rectangle's right anchor to the normalised value every pass.
#include "engine/core/Component.h"
#include "engine/core/Event.h"

namespace Engine {

class TypeRegistry;
class RectTransform;

class Slider : public Component {
public:
    static void Register(TypeRegistry& registry);

    float minValue = 0.0f;
    float maxValue = 1.0f;
    float value = 0.0f;
    /// The filled part; its anchors are set by the slider (left anchor at 0, right at the value).
    RectTransform* fillRect = nullptr;

    float Value() const { return value; }
    /// Clamps to the range; raises onValueChanged when the value changes.
    void SetValue(float v);
    float MaxValue() const { return maxValue; }
    void SetMaxValue(float v);
    /// 0..1 of the range; 0 for an empty range.
    float NormalizedValue() const;
    /// Puts the fill rectangle where the value says (the layout pass calls it).
    void UpdateVisuals();

    Event<float> onValueChanged;

protected:
    void OnCreate() override;
    void OnDestroy() override;
};

}  // namespace Engine
