#pragma once
// A text label in DejaVu Sans, one or more lines split at '\n', aligned in its rectangle.
#include <string>

#include "engine/ui/Graphic.h"

namespace Engine {

enum class TextAlignment { Left = 0, Center = 1, Right = 2 };

class Text : public Graphic {
public:
    static void Register(TypeRegistry& registry);

    std::string text;
    /// Line height in canvas units.
    float fontSize = 36.0f;
    bool bold = false;
    TextAlignment alignment = TextAlignment::Center;

    const std::string& GetText() const { return text; }
    void SetText(std::string value) { text = std::move(value); }
};

}  // namespace Engine
