#pragma once
// A screen panel that the round flow shows and hides. It counts as hidden at first, whatever
// its object's visibility in the scene; only Activate changes that.
#include "engine/core/Component.h"

namespace Engine {
class TypeRegistry;
}

namespace Skirmora::UI {

class GameUIPanel : public Engine::Component {
public:
    static void Register(Engine::TypeRegistry& registry);

    /// Whether the panel counts as shown.
    bool IsActive() const { return _isActive; }

    /// Shows (true) or hides (false) the panel's object; nothing when already in that state.
    virtual void Activate(bool value);

protected:
    void OnCreate() override {}

    bool _isActive = false;
};

}  // namespace Skirmora::UI
