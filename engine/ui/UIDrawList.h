#pragma once
// What the UI layout hands the renderer: quads in draw order, grouped by canvas.
#include <cstdint>
#include <vector>

#include <glm/mat4x4.hpp>

#include "engine/core/Math.h"

namespace Engine {

enum class UIDrawKind : uint8_t { Rect = 0, RoundedRect = 1, Circle = 2, Star = 3, Text = 4, TextBold = 5 };

struct UIDrawItem {
    /// Lower left, lower right, upper right, upper left, in the canvas root space.
    Vec2 corners[4];
    /// Atlas coordinates of text glyphs; (0,0)-(1,1) for shapes.
    Vec2 uvMin{0.0f}, uvMax{1.0f};
    Color color{1.0f};
    UIDrawKind kind = UIDrawKind::Rect;
    uint8_t fillMethod = 0;  // FillMethod
    float fillAmount = 1.0f;
    /// Element size in canvas units and the rounded corner radius in the same units.
    Vec2 size{0.0f};
    float cornerRadius = 0.0f;
};

struct UIDrawBatch {
    /// Screen batches are in pixels (origin lower left); world batches in canvas units
    /// that `toWorld` places in the scene.
    bool worldSpace = false;
    glm::mat4 toWorld{1.0f};
    size_t first = 0;
    size_t count = 0;
};

struct UIDrawList {
    std::vector<UIDrawItem> items;
    std::vector<UIDrawBatch> batches;
    void Clear() {
        items.clear();
        batches.clear();
    }
};

}  // namespace Engine
