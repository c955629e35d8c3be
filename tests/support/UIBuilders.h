#pragma once
// Small user-interface trees built in code, for tests.
#include <string>

#include "engine/core/World.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"

namespace TestSupport {

/// A screen canvas of one canvas unit per pixel.
inline Engine::SceneObject& MakeCanvas(Engine::World& world) {
    auto& o = world.CreateObject("Canvas");
    o.AddComponent<Engine::RectTransform>();
    o.AddComponent<Engine::Canvas>().scaleMode = Engine::CanvasScaleMode::ConstantPixelSize;
    return o;
}

/// An element of `size` with an image, centred in its parent unless placed.
inline Engine::SceneObject& MakeBox(Engine::World& world, const std::string& name, Engine::SceneObject& parent,
                                    Engine::Vec2 size, Engine::Vec2 position = {0.0f, 0.0f}) {
    auto& o = world.CreateObject(name, &parent.GetNode());
    auto& rt = o.AddComponent<Engine::RectTransform>();
    rt.sizeDelta = size;
    rt.anchoredPosition = position;
    o.AddComponent<Engine::Image>();
    return o;
}

}  // namespace TestSupport
