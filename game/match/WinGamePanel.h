#pragma once
// The win screen's summary: the gems collected in the match and up to three stars, white
// for each round the player won, filled from the third star towards the first. Fills itself
// each time the screen becomes visible.
#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace Engine {
class Image;
class Text;
class TypeRegistry;
}  // namespace Engine

namespace Skirmora::UI {

class WinGamePanel : public Engine::Component {
public:
    static void Register(Engine::TypeRegistry& registry);

    static constexpr Engine::Color White{1.0f, 1.0f, 1.0f, 1.0f};
    static constexpr Engine::Color Black{0.0f, 0.0f, 0.0f, 1.0f};

    // Scene data.
    Engine::Image* firstStar = nullptr;
    Engine::Image* secondStar = nullptr;
    Engine::Image* thirdStar = nullptr;

protected:
    void OnEnable() override;

    /// The number of gems collected.
    Engine::Text* text = nullptr;
};

}  // namespace Skirmora::UI
