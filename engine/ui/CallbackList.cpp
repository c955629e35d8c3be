/*
 * Turns the names stored in a scene into calls: each listener is looked up in the global
 * TypeRegistry whenever the list is invoked, and the listeners added from code are raised
 * afterwards. A lookup that fails becomes a warning and the remaining listeners still run.
 */
#include "engine/ui/CallbackList.h"

#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/core/TypeRegistry.h"

namespace Engine {

void CallbackList::Register(TypeRegistry& registry) {
    registry.Record<CallbackListener>("CallbackListener")
        .Field("target", &CallbackListener::target)
        .Field("component", &CallbackListener::component)
        .Field("method", &CallbackListener::method);
    registry.Record<CallbackList>("CallbackList").Field("listeners", &CallbackList::listeners);
}

void CallbackList::Invoke() {
    TypeRegistry& registry = TypeRegistry::Global();
    // Keeps the flags already set and adds cleared ones for new entries; a flag belongs to a
    // position in the list.
    _warned.resize(listeners.size(), false);
    // Listeners may change the list while running; copy what is called.
    const std::vector<CallbackListener> calls = listeners;
    for (size_t i = 0; i < calls.size(); ++i) {
        const CallbackListener& l = calls[i];
        std::string problem;
        if (!l.target) {
            problem = "has no target object";
        } else if (l.component.empty()) {
            if (!registry.CallMethod(*l.target, l.method)) problem = "found no method " + l.method + " on " + l.target->Path();
        } else {
            const TypeInfo* type = registry.Find(l.component);
            Component* component = nullptr;
            // The first component that matches is the one called, even if the object has several
            // of the type.
            if (type && type->isInstance)
                for (const auto& c : l.target->Components())
                    if (type->isInstance(*c)) {
                        component = c.get();
                        break;
                    }
            const MethodInfo* method = type ? type->FindMethod(l.method) : nullptr;
            if (!component || !method) problem = "found no " + l.component + "." + l.method + " on " + l.target->Path();
            else method->call(*component);
        }
        // The size is checked again because a listener may shorten the list and invoke it anew,
        // which shrinks _warned during this loop.
        if (!problem.empty() && i < _warned.size() && !_warned[i]) {
            _warned[i] = true;
            Log::Warning("callback listener " + std::to_string(i) + " " + problem);
        }
    }
    _runtime.Raise();
}

}  // namespace Engine
