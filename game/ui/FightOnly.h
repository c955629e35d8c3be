#pragma once
// The fight's HUD only in a fight: the listed canvas groups show, answer the pointer and
// take taps while a game is on, and are hidden and let taps through outside one (the
// start, win and lose menus). Follows the game manager's ONGameOn from its start hook.
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Event.h"

namespace Engine {
class CanvasGroup;
class TypeRegistry;
}  // namespace Engine

namespace Skirmora::UI {

class FightOnly : public Engine::Component {
public:
    static void Register(Engine::TypeRegistry& registry);

    std::vector<Engine::CanvasGroup*> groups;

    /// Shows (true) or hides every group.
    void Show(bool value);

protected:
    void OnStart() override;
    void OnDestroy() override;

private:
    Engine::Subscription _gameOn;
};

}  // namespace Skirmora::UI
