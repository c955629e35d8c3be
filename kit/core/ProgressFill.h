#pragma once
// Sets the fill amount of whatever widget shows a progress bar (an image, a slider).
// The user-interface layer installs the setter; without one the call does nothing.
#include <functional>

namespace Engine {
class Component;
}

namespace Lanthorn::Core {

void SetProgressFill(Engine::Component* widget, float amount);
void SetProgressFillHandler(std::function<void(Engine::Component*, float)> handler);

}  // namespace Lanthorn::Core
