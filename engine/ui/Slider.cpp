/*
 * Keeps a number inside a range and shows it by moving the right anchor of a fill rectangle; a
 * changed value updates the fill first and then tells the listeners.
 */
#include "engine/ui/Slider.h"

#include <algorithm>

#include "engine/core/TypeRegistry.h"
#include "engine/ui/RectTransform.h"

namespace Engine {

void Slider::Register(TypeRegistry& registry) {
    registry.Component<Slider>("Slider")
        .Field("minValue", &Slider::minValue)
        .Field("maxValue", &Slider::maxValue)
        .Field("value", &Slider::value)
        .Field("fillRect", &Slider::fillRect);
}

void Slider::SetValue(float v) {
    // std::clamp needs lo <= hi, so the bounds are ordered first in case they were set the wrong
    // way round.
    const float lo = std::min(minValue, maxValue), hi = std::max(minValue, maxValue);
    v = std::clamp(v, lo, hi);
    if (v == value) return;
    value = v;
    UpdateVisuals();
    onValueChanged.Raise(value);
}

void Slider::SetMaxValue(float v) {
    maxValue = v;
    if (value > maxValue) SetValue(maxValue);
    UpdateVisuals();
}

float Slider::NormalizedValue() const {
    const float range = maxValue - minValue;
    if (range <= 0.0f) return 0.0f;
    return Clamp01((value - minValue) / range);
}

void Slider::UpdateVisuals() {
    if (!fillRect) return;
    fillRect->anchorMin.x = 0.0f;
    fillRect->anchorMax.x = NormalizedValue();
}

void Slider::OnCreate() {
    // The rectangle keeps its first slider, which the layout pass reads to refresh the fill before
    // placing children.
    if (auto* rt = GetComponent<RectTransform>(); rt && !rt->_slider) rt->_slider = this;
}

void Slider::OnDestroy() {
    if (auto* rt = GetComponent<RectTransform>(); rt && rt->_slider == this) rt->_slider = nullptr;
}

}  // namespace Engine
