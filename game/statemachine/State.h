#pragma once
// Base of every behaviour state of a StateMachine: initialised once with its owner when the
// machine registers it, active between OnEnter and OnExit. T is the owner (a component),
// TStateType the key enumeration the machine files states under.
#include <string>
#include <string_view>

#include "engine/core/Component.h"

namespace Engine {
class Node;
}

namespace Skirmora::StateMachine {

template <class T, class TStateType>
class State {
public:
    virtual ~State() = default;
    State(const State&) = delete;
    State& operator=(const State&) = delete;

    bool IsInit() const { return _isInit; }
    /// True between OnEnter and OnExit.
    bool IsActive() const { return _isActive; }
    T* Owner() const { return _owner; }
    /// The key under which the machine files this state.
    virtual TStateType StateType() const = 0;
    /// The owner's scene node.
    Engine::Node& transform() const { return _owner->GetNode(); }

    /// Overrides call the base first so that IsInit, Owner and IsActive stay right.
    virtual void Init(T* owner) {
        _isInit = true;
        _owner = owner;
    }
    virtual void OnEnter() { _isActive = true; }
    virtual void OnExit() { _isActive = false; }
    /// Called by the machine's Update with the frame time, seconds.
    virtual void OnUpdate(float /*dt*/) {}
    /// Development drawings (Engine::DebugDraw) every frame and for the selected object;
    /// they have no effect on play.
    virtual void OnDrawGizmos() {}
    virtual void OnDrawGizmosSelected() {}

    /// The name the state gives itself: its qualified class name
    /// ("Skirmora::GamePlay::Enemies::ChasePlayerState").
    virtual std::string_view Name() const = 0;
    /// The state's textual form in log lines: its name.
    std::string ToString() const { return std::string(Name()); }

protected:
    State() = default;

private:
    bool _isInit = false;
    bool _isActive = false;
    T* _owner = nullptr;
};

}  // namespace Skirmora::StateMachine
