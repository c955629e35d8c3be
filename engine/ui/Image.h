#pragma once
// A coloured picture: a plain or rounded rectangle, a circle, a star or a cell picture
// (Picture), drawn without art files. Fill amount cuts the picture horizontally (left to right) or radially
// (clockwise from the top), as bars and cool-down rings need.
#include "engine/ui/Graphic.h"

namespace Engine {

class Picture;

enum class ImageShape { Rect = 0, RoundedRect = 1, Circle = 2, Star = 3 };
enum class FillMethod { None = 0, Horizontal = 1, Radial = 2 };

class Image : public Graphic {
public:
    static void Register(TypeRegistry& registry);

    /// The picture; games may treat it as the image's sprite.
    ImageShape shape = ImageShape::Rect;
    FillMethod fillMethod = FillMethod::None;
    /// 0..1 of the picture shown when filled.
    float fillAmount = 1.0f;
    /// Corner radius of a rounded rectangle, canvas units.
    float cornerRadius = 12.0f;
    /// When set, drawn instead of the shape: the picture's cells tinted by the colour, fitted
    /// into the rectangle with its proportions kept.
    Picture* picture = nullptr;

    void SetFillAmount(float amount) { fillAmount = Clamp01(amount); }
};

}  // namespace Engine
