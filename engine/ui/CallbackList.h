#pragma once
// A list of listeners chosen in a scene file and invoked in order:
//
//   "onClick": {"listeners": [{"target": {"ref": "Menus/Start"}, "component": "Menu",
//                              "method": "CloseFromUI"}]}
//
// Each listener calls a registered method by name on the target object's component of the
// given type (or on every component offering it when the type is empty). Code may add
// listeners too; they run after the scene's ones.
#include <functional>
#include <string>
#include <vector>

#include "engine/core/Event.h"

namespace Engine {

class SceneObject;
class TypeRegistry;

struct CallbackListener {
    SceneObject* target = nullptr;
    std::string component;
    std::string method;
};

class CallbackList {
public:
    static void Register(TypeRegistry& registry);

    std::vector<CallbackListener> listeners;

    /// Calls every listener in order. A missing target or method is warned about once per
    /// listener and skipped.
    void Invoke();
    SubscriptionId AddListener(std::function<void()> listener) { return _runtime.Subscribe(std::move(listener)); }
    void RemoveListener(SubscriptionId id) { _runtime.Unsubscribe(id); }
    /// Scene listeners plus code listeners.
    size_t Count() const { return listeners.size() + _runtime.Count(); }

private:
    Event<> _runtime;
    std::vector<bool> _warned;
};

}  // namespace Engine
