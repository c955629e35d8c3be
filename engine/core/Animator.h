#pragma once
// Animation controller: named trigger, bool and float parameters, named states with a
// duration, transitions on parameters or at a normalized exit time, animation events
// that call a component method by name, and state behaviours told the state's
// normalized time (0 at entry, 1 at the end of one pass, growing on while it stays).
// Controllers are JSON assets under assets/animators (format in assets/README.md).
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/core/AnimatorParameter.h"
#include "engine/core/Assets.h"
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/World.h"

namespace Engine {

class Animator;
class TypeRegistry;

/// Code attached to a state by name; one instance per animator and state.
class AnimatorStateBehaviour {
public:
    virtual ~AnimatorStateBehaviour() = default;
    virtual void OnStateEnter(Animator& /*animator*/, float /*normalizedTime*/) {}
    virtual void OnStateUpdate(Animator& /*animator*/, float /*normalizedTime*/) {}
    virtual void OnStateExit(Animator& /*animator*/, float /*normalizedTime*/) {}

    using Factory = std::function<std::unique_ptr<AnimatorStateBehaviour>()>;
    template <class T>
    static void Register(const std::string& name) {
        Factories()[name] = [] { return std::make_unique<T>(); };
    }
    static std::unique_ptr<AnimatorStateBehaviour> Create(const std::string& name);
    static bool Exists(const std::string& name) { return Factories().count(name) > 0; }

private:
    static std::unordered_map<std::string, Factory>& Factories();
};

enum class AnimatorParameterType { Trigger, Bool, Float };

class AnimatorController : public Asset {
public:
    struct Parameter {
        std::string name;
        AnimatorParameterType type = AnimatorParameterType::Trigger;
        float defaultValue = 0.0f;
    };
    struct Condition {
        std::string parameter;
        int parameterId = -1;  // index in `parameters`, resolved when an animator takes the controller
        enum class Mode { If, IfNot, Greater, Less } mode = Mode::If;  // If: trigger set or bool true
        float threshold = 0.0f;
    };
    struct Transition {
        std::string to;
        std::vector<Condition> conditions;
        float exitTime = -1.0f;  // < 0: none
        int toIndex = -1;  // index of the first state called `to`, resolved by the loader
        int memoIndex = -1;  // this transition's place in an animator's memo, set by the loader
    };
    struct Event {
        float time = 0.0f;  // normalized
        std::string method;
    };
    /// What a model shows in a state (only looks: nothing in play reads it). One clip, or
    /// a blend of clips placed at points of one or two float parameters.
    struct BlendClip {
        std::string clip;
        Vec2 at{0.0f};
    };
    struct Motion {
        std::string clip;
        std::vector<BlendClip> blend;
        std::vector<std::string> parameters;  // one or two, for `blend`
        std::vector<int> parameterIds;        // resolved by the loader
        float offset = 0.0f;  // added to the state's normalized time (a looping clip's phase)
        bool finish = false;  // plays at its own length to its end; a looping state waits for it
        float fade = 0.12f;   // seconds of cross-fade into it
        bool Empty() const { return clip.empty() && blend.empty(); }
    };
    struct State {
        std::string name;
        int nameIndex = -1;  // index of the first state of this name, resolved by the loader
        float duration = 1.0f;  // seconds of one pass
        bool loop = false;
        Motion motion;
        std::vector<Event> events;
        std::vector<std::string> behaviours;
        std::vector<Transition> transitions;
    };

    /// nullptr with "file:line: reason" on a broken file.
    static std::unique_ptr<AnimatorController> FromFile(const std::string& path, std::string& error);
    static std::unique_ptr<AnimatorController> FromText(const std::string& text, const std::string& fileName,
                                                        std::string& error);

    std::vector<Parameter> parameters;
    std::vector<State> states;
    std::vector<Transition> anyState;  // checked before the current state's own
    std::string defaultState;
    /// Transitions given a memoIndex (all of a loaded controller's).
    int memoCount = 0;

    const State* FindState(std::string_view name) const;
    /// Index of the parameter `name` in `parameters` (the last of that name), or -1.
    int ParameterId(std::string_view name) const;
};

class Animator : public Component {
public:
    static void Register(TypeRegistry& registry);

    /// Scene field: the controller asset.
    AnimatorController* controller = nullptr;
    /// Run on real time (for menus shown while the game clock is frozen).
    bool unscaledTime = false;

    /// Replaces the controller; parameters go back to their defaults and the default
    /// state is entered.
    void SetController(AnimatorController* newController);
    AnimatorController* Controller() const { return controller; }

    /// Parameters by id (AnimatorController::ParameterId) skip the name search; the
    /// by-name calls below do the same search without allocating.
    int ParameterId(std::string_view name) const { return controller ? controller->ParameterId(name) : -1; }
    void SetFloat(int id, float value);
    void SetBool(int id, bool value);
    void SetTrigger(int id);
    float GetFloat(int id) const;

    void SetTrigger(std::string_view name);
    void ResetTrigger(std::string_view name);
    bool GetTrigger(std::string_view name) const;
    void SetBool(std::string_view name, bool value);
    bool GetBool(std::string_view name) const;
    void SetFloat(std::string_view name, float value);
    /// Moves the float towards `value`, smoothed over `dampTime` seconds, by one step of
    /// `deltaTime`.
    void SetFloat(std::string_view name, float value, float dampTime, float deltaTime);
    float GetFloat(std::string_view name) const;
    /// The same, by a parameter named once.
    void SetTrigger(AnimatorParameter& parameter);
    void SetBool(AnimatorParameter& parameter, bool value);
    void SetFloat(AnimatorParameter& parameter, float value);
    void SetFloat(AnimatorParameter& parameter, float value, float dampTime, float deltaTime);

    /// Enters a state at once (its enter behaviours and time-0 events run).
    void Play(std::string_view stateName, float normalizedTime = 0.0f);
    const std::string& CurrentStateName() const;
    float NormalizedTime() const { return _normalizedTime; }
    const AnimatorController::State* CurrentState() const { return _state; }
    bool IsInState(std::string_view name) const { return CurrentStateName() == name; }

    /// Animator system only: advances by `dt` seconds.
    void Advance(float dt);

protected:
    void OnCreate() override;
    void OnDestroy() override;

private:
    struct ParameterValue {
        AnimatorParameterType type;
        float value = 0.0f;
        float velocity = 0.0f;  // for damped floats
    };
    ParameterValue* FindParameter(std::string_view name, AnimatorParameterType type);
    ParameterValue* FindParameter(AnimatorParameter& parameter, AnimatorParameterType type);
    static void SetFloatValue(ParameterValue* p, float value);
    static void DampFloat(ParameterValue* p, float value, float dampTime, float deltaTime);
    ParameterValue* FindParameter(int id, AnimatorParameterType type);
    const ParameterValue* FindParameter(std::string_view name) const;
    const ParameterValue* Value(int id) const {
        return id >= 0 && static_cast<size_t>(id) < _values.size() ? &_values[static_cast<size_t>(id)] : nullptr;
    }
    void WarnMissing(std::string_view name);
    std::vector<std::unique_ptr<AnimatorStateBehaviour>>& Behaviours(const AnimatorController::State* state);
    void Enter(const AnimatorController::State* state, float normalizedTime);
    bool ConditionsHold(const AnimatorController::Transition& t) const;
    bool Holds(const AnimatorController::Transition& t) const;
    void ConsumeTriggers(const AnimatorController::Transition& t);
    const AnimatorController::Transition* FindTransition() const;
    void FireEvents(float from, float to);
    void Reset();

    std::vector<ParameterValue> _values;  // by parameter id
    const AnimatorController::State* _state = nullptr;
    float _normalizedTime = 0.0f;
    // By state index in the controller.
    std::vector<std::vector<std::unique_ptr<AnimatorStateBehaviour>>> _behaviours;
    bool _warnedMissing = false;
    bool _anyBehaviours = false;  // some state of the controller has behaviours
    // By transition (memoIndex): the parameter whose condition failed last time it was tested
    // and that parameter's value then (bits). While the value stays, the condition still fails,
    // so the transition is not tested again. -1: test it.
    struct Memo {
        int parameter = -1;
        uint32_t bits = 0;
    };
    mutable std::vector<Memo> _memo;
};

/// Advances every animator of a world after the late-frame hooks.
class AnimatorSystem : public WorldSystem {
public:
    void Animate(float dt) override;
    void Add(Animator* animator) { _animators.push_back(animator); }
    void Remove(Animator* animator);

private:
    std::vector<Animator*> _animators;
};

std::unique_ptr<WorldSystem> CreateAnimationSystem();

}  // namespace Engine
