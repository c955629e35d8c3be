#pragma once
// A small generic state machine: registered states looked up by their StateType, switched
// with exit and enter calls, the owner's frame update forwarded to the current state, and
// every switch announced. The opponent uses StateMachine<Enemy, EnemyState, EnemyStateType>.
#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "engine/core/Event.h"
#include "engine/core/Log.h"
#include "game/statemachine/State.h"

namespace Skirmora::StateMachine {

template <class T, class TState, class TStateType>
class StateMachine {
public:
    explicit StateMachine(T* owner) : _owner(owner) {}
    StateMachine(const StateMachine&) = delete;
    StateMachine& operator=(const StateMachine&) = delete;

    T* Owner() const { return _owner; }
    /// nullptr until the first switch.
    TState* CurrentState() const { return _currentState; }
    /// The state current before the latest switch; nullptr until then.
    TState* OldState() const { return _oldState; }
    /// Registered states in registration order.
    const std::vector<TState*>& AllStates() const { return _allStates; }

    /// Registers a state (the caller keeps it alive as long as the machine) and initialises
    /// it with the owner; a state object already registered is left alone. A second state
    /// of one StateType replaces the first in the lookup by type.
    void AddState(TState* newState) {
        if (!newState || Holds(newState)) return;
        statesDictionary[newState->StateType()] = newState;
        _allStates.push_back(newState);
        newState->Init(_owner);
    }

    /// Switches to the state registered under `stateType`; a type never added logs like an
    /// unregistered state and changes nothing.
    void ChangeState(TStateType stateType) {
        auto it = statesDictionary.find(stateType);
        if (it == statesDictionary.end()) {
            Engine::Log::Info("Try to enter not initialized state " + StateTypeText(stateType));
            return;
        }
        ChangeState(it->second);
    }

    /// Exits the current state, enters `newState` and raises OnStateChanged with the state
    /// current afterwards (a switch made inside OnEnter has then already run in full).
    void ChangeState(TState* newState) {
        if (!Holds(newState)) {
            Engine::Log::Info("Try to enter not initialized state " + (newState ? newState->ToString() : std::string()));
            return;
        }
        if (_currentState) _currentState->OnExit();
        _oldState = _currentState;
        _currentState = newState;
        _currentState->OnEnter();
        OnStateChanged.Raise(_currentState);
    }

    /// The owner calls this every frame with the frame time, seconds.
    void Update(float dt) {
        if (_currentState) _currentState->OnUpdate(dt);
    }

    /// Development drawings of the current state (Engine::DebugDraw); the owner calls them
    /// while the developer overlay is on.
    void OnDrawGizmos() {
        if (_currentState) _currentState->OnDrawGizmos();
    }
    void OnDrawGizmosSelected() {
        if (_currentState) _currentState->OnDrawGizmosSelected();
    }

    /// Raised after every switch with the current state.
    Engine::Event<TState*> OnStateChanged;
    /// Registered states by their StateType.
    std::map<TStateType, TState*> statesDictionary;

private:
    bool Holds(const TState* state) const { return std::find(_allStates.begin(), _allStates.end(), state) != _allStates.end(); }
    static std::string StateTypeText(TStateType type) {
        // StateTypeName: the key enumeration's qualified name, found next to it.
        return std::string(StateTypeName(type)) + "(" + std::to_string(static_cast<long long>(type)) + ")";
    }

    std::vector<TState*> _allStates;
    T* _owner;
    TState* _currentState = nullptr;
    TState* _oldState = nullptr;
};

}  // namespace Skirmora::StateMachine
