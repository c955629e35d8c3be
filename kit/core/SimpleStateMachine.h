#pragma once
// One-value state machine with a change event; used for the game state and for tabs.
#include "engine/core/Event.h"

namespace Lanthorn::SM {

template <class T>
class SimpleStateMachine {
public:
    /// Sets the initial state through SetState, so LastState is T's zero value.
    explicit SimpleStateMachine(T initState) { SetState(initState); }
    virtual ~SimpleStateMachine() = default;

    /// Raised with the new state on every SetState, also when it did not change.
    Engine::Event<T> ONStateChanged;

    T CurrentState() const { return _currentState; }
    T LastState() const { return _lastState; }

    void SetState(T newState) {
        _lastState = _currentState;
        _currentState = newState;
        ONStateChanged.Raise(newState);
    }

protected:
    void SetCurrentState(T state) { _currentState = state; }
    void SetLastState(T state) { _lastState = state; }

private:
    T _currentState{};
    T _lastState{};
};

}  // namespace Lanthorn::SM
