#pragma once
// Base of the drawn user-interface elements (Image, Text): a colour and whether the
// pointer can hit the element. Drawn in tree order, so later siblings cover earlier ones.
#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace Engine {

class TypeRegistry;
class RectTransform;

class Graphic : public Component {
public:
    static void Register(TypeRegistry& registry);

    Color color{1.0f, 1.0f, 1.0f, 1.0f};
    /// Whether the pointer can hit this element (and so reach its handlers).
    bool raycastTarget = true;

    const Color& GetColor() const { return color; }
    void SetColor(const Color& c) { color = c; }
    float Alpha() const { return color.a; }
    void SetAlpha(float a) { color.a = a; }
    RectTransform* GetRectTransform() const;

protected:
    void OnCreate() override;
    void OnDestroy() override;
};

}  // namespace Engine
