#pragma once
// A bush's trigger volume. It notices the player walking in (one log line) and out; it
// changes nothing in play: a fighter in a bush is seen and shot as anywhere else.
#include "engine/core/Component.h"

namespace Engine {
class TypeRegistry;
}

namespace Skirmora::World {

class BushesField : public Engine::Component {
public:
    static void Register(Engine::TypeRegistry& registry);

    /// Whether the player is inside the volume now.
    bool IsPlayerInside() const { return _playerInside; }

protected:
    /// The player (tag "Player") entering writes "hjg" to the log.
    void OnContactEnter(const Engine::Contact& contact) override;
    void OnContactExit(const Engine::Contact& contact) override;

private:
    bool _playerInside = false;
};

}  // namespace Skirmora::World
