#pragma once
#include "engine/core/Component.h"

namespace Engine {
class TypeRegistry;
}

namespace Lanthorn::UI {

/// In the first scene: sets the frame rate and opens the current arena.
class SplashScreen : public Engine::Component {
public:
    static void Register(Engine::TypeRegistry& registry);

    bool openCurrentLevel = true;
    int frameRate = 60;

protected:
    void OnStart() override;
};

}  // namespace Lanthorn::UI
