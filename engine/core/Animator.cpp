#include "engine/core/Animator.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "engine/core/SceneFile.h"
#include "engine/core/Time.h"
#include "engine/core/TypeRegistry.h"

namespace Engine {

using Json = nlohmann::ordered_json;

// [SECTION] Behaviours

std::unordered_map<std::string, AnimatorStateBehaviour::Factory>& AnimatorStateBehaviour::Factories() {
    static std::unordered_map<std::string, Factory> factories;
    return factories;
}

std::unique_ptr<AnimatorStateBehaviour> AnimatorStateBehaviour::Create(const std::string& name) {
    auto it = Factories().find(name);
    return it == Factories().end() ? nullptr : it->second();
}

// [SECTION] Controller asset

namespace {

struct ControllerReader {
    const JsonDocument& doc;

    [[noreturn]] void Fail(const Json& at, const std::string& message) const {
        throw SceneLoadError(doc.File() + ":" + std::to_string(std::max(doc.LineOf(at), 1)) + ": " + message);
    }
    const Json& Need(const Json& object, const char* key, bool (Json::*is)() const noexcept, const char* what) const {
        if (!object.contains(key)) Fail(object, std::string("missing \"") + key + "\"");
        const Json& v = object[key];
        if (!(v.*is)()) Fail(v, std::string("\"") + key + "\" must be " + what);
        return v;
    }
    float Float(const Json& v) const {
        const double d = v.get<double>();
        if (!IsSaneNumber(d)) Fail(v, detail::OutOfRange(d, -kMaxFileNumber, kMaxFileNumber));
        return static_cast<float>(d);
    }
    void OnlyKeys(const Json& object, std::initializer_list<const char*> keys) const {
        for (auto it = object.begin(); it != object.end(); ++it) {
            bool known = false;
            for (const char* k : keys) known = known || it.key() == k;
            if (!known) Fail(it.value(), "unknown key '" + it.key() + "'");
        }
    }

    AnimatorController::Transition ReadTransition(const Json& j, const AnimatorController& c) const {
        if (!j.is_object()) Fail(j, "a transition must be an object");
        OnlyKeys(j, {"to", "conditions", "exitTime"});
        AnimatorController::Transition t;
        t.to = Need(j, "to", &Json::is_string, "a state name").get<std::string>();
        if (j.contains("exitTime")) t.exitTime = Float(Need(j, "exitTime", &Json::is_number, "a number"));
        if (j.contains("conditions")) {
            for (const Json& cj : Need(j, "conditions", &Json::is_array, "an array")) {
                if (!cj.is_object()) Fail(cj, "a condition must be an object");
                OnlyKeys(cj, {"parameter", "mode", "threshold"});
                AnimatorController::Condition cond;
                cond.parameter = Need(cj, "parameter", &Json::is_string, "a parameter name").get<std::string>();
                bool known = false;
                for (const auto& p : c.parameters) known = known || p.name == cond.parameter;
                if (!known) Fail(cj, "unknown parameter '" + cond.parameter + "'");
                if (cj.contains("mode")) {
                    const std::string mode = Need(cj, "mode", &Json::is_string, "if, ifNot, greater or less").get<std::string>();
                    if (mode == "if") cond.mode = AnimatorController::Condition::Mode::If;
                    else if (mode == "ifNot") cond.mode = AnimatorController::Condition::Mode::IfNot;
                    else if (mode == "greater") cond.mode = AnimatorController::Condition::Mode::Greater;
                    else if (mode == "less") cond.mode = AnimatorController::Condition::Mode::Less;
                    else Fail(cj["mode"], "mode must be if, ifNot, greater or less");
                }
                if (cj.contains("threshold")) cond.threshold = Float(Need(cj, "threshold", &Json::is_number, "a number"));
                t.conditions.push_back(cond);
            }
        }
        if (t.conditions.empty() && t.exitTime < 0.0f) Fail(j, "a transition needs conditions or an exitTime");
        return t;
    }

    std::unique_ptr<AnimatorController> Read() const {
        const Json& root = doc.Root();
        if (!root.is_object()) Fail(root, "an animator controller must be a JSON object");
        OnlyKeys(root, {"parameters", "states", "defaultState", "anyState"});
        auto c = std::make_unique<AnimatorController>();
        if (root.contains("parameters")) {
            for (const Json& pj : Need(root, "parameters", &Json::is_array, "an array")) {
                if (!pj.is_object()) Fail(pj, "a parameter must be an object");
                OnlyKeys(pj, {"name", "type", "default"});
                AnimatorController::Parameter p;
                p.name = Need(pj, "name", &Json::is_string, "a string").get<std::string>();
                const std::string type = Need(pj, "type", &Json::is_string, "trigger, bool or float").get<std::string>();
                if (type == "trigger") p.type = AnimatorParameterType::Trigger;
                else if (type == "bool") p.type = AnimatorParameterType::Bool;
                else if (type == "float") p.type = AnimatorParameterType::Float;
                else Fail(pj["type"], "type must be trigger, bool or float");
                if (pj.contains("default")) {
                    const Json& d = pj["default"];
                    if (d.is_boolean()) p.defaultValue = d.get<bool>() ? 1.0f : 0.0f;
                    else if (d.is_number()) p.defaultValue = Float(d);
                    else Fail(d, "default must be a number or a boolean");
                }
                c->parameters.push_back(p);
            }
        }
        const Json& states = Need(root, "states", &Json::is_array, "an array");
        if (states.empty()) Fail(states, "an animator controller needs at least one state");
        for (const Json& sj : states) {
            if (!sj.is_object()) Fail(sj, "a state must be an object");
            OnlyKeys(sj, {"name", "duration", "loop", "events", "behaviours", "transitions"});
            AnimatorController::State s;
            s.name = Need(sj, "name", &Json::is_string, "a string").get<std::string>();
            if (sj.contains("duration")) s.duration = Float(Need(sj, "duration", &Json::is_number, "a number"));
            if (s.duration <= 0.0f) Fail(sj.contains("duration") ? sj["duration"] : sj, "a state's duration must be above 0");
            if (sj.contains("loop")) s.loop = Need(sj, "loop", &Json::is_boolean, "true or false").get<bool>();
            if (sj.contains("events"))
                for (const Json& ej : Need(sj, "events", &Json::is_array, "an array")) {
                    if (!ej.is_object()) Fail(ej, "an event must be an object");
                    OnlyKeys(ej, {"time", "method"});
                    s.events.push_back({Float(Need(ej, "time", &Json::is_number, "a number")),
                                        Need(ej, "method", &Json::is_string, "a method name").get<std::string>()});
                }
            if (sj.contains("behaviours"))
                for (const Json& bj : Need(sj, "behaviours", &Json::is_array, "an array")) {
                    // Plain strings carry no line of their own: name the list's.
                    if (!bj.is_string()) Fail(sj["behaviours"], "a behaviour must be a name");
                    if (!AnimatorStateBehaviour::Exists(bj.get<std::string>()))
                        Fail(sj["behaviours"], "unknown state behaviour '" + bj.get<std::string>() + "'");
                    s.behaviours.push_back(bj.get<std::string>());
                }
            c->states.push_back(std::move(s));
        }
        // Transitions after all states exist, so that they may point forward.
        auto readChecked = [&](const Json& tj) {
            AnimatorController::Transition t = ReadTransition(tj, *c);
            if (!c->FindState(t.to)) Fail(tj, "transition to unknown state '" + t.to + "'");
            return t;
        };
        for (size_t i = 0; i < states.size(); ++i)
            if (states[i].contains("transitions"))
                for (const Json& tj : Need(states[i], "transitions", &Json::is_array, "an array"))
                    c->states[i].transitions.push_back(readChecked(tj));
        if (root.contains("anyState"))
            for (const Json& tj : Need(root, "anyState", &Json::is_array, "an array"))
                c->anyState.push_back(readChecked(tj));
        c->defaultState = root.contains("defaultState")
                              ? Need(root, "defaultState", &Json::is_string, "a state name").get<std::string>()
                              : c->states.front().name;
        if (!c->FindState(c->defaultState))
            Fail(root.contains("defaultState") ? root["defaultState"] : root,
                 "default state '" + c->defaultState + "' does not exist");
        return c;
    }
};

}  // namespace

const AnimatorController::State* AnimatorController::FindState(std::string_view name) const {
    for (const auto& s : states)
        if (s.name == name) return &s;
    return nullptr;
}

int AnimatorController::ParameterId(std::string_view name) const {
    for (size_t i = parameters.size(); i-- > 0;)
        if (parameters[i].name == name) return static_cast<int>(i);
    return -1;
}

std::unique_ptr<AnimatorController> AnimatorController::FromText(const std::string& text, const std::string& fileName,
                                                                 std::string& error) {
    std::unique_ptr<JsonDocument> doc = JsonDocument::ParseText(text, fileName, error);
    if (!doc) return nullptr;
    try {
        return ControllerReader{*doc}.Read();
    } catch (const SceneLoadError& e) {
        error = e.what();
        return nullptr;
    }
}

std::unique_ptr<AnimatorController> AnimatorController::FromFile(const std::string& path, std::string& error) {
    std::unique_ptr<JsonDocument> doc = JsonDocument::Parse(path, error);
    if (!doc) return nullptr;
    try {
        return ControllerReader{*doc}.Read();
    } catch (const SceneLoadError& e) {
        error = e.what();
        return nullptr;
    }
}

// [SECTION] Animator

void Animator::Register(TypeRegistry& registry) {
    registry.Component<Animator>("Animator")
        .Field("controller", &Animator::controller)
        .Field("unscaledTime", &Animator::unscaledTime);
}

void Animator::OnCreate() {
    if (auto* system = GetWorld().FindSystem<AnimatorSystem>()) system->Add(this);
    Reset();
}

void Animator::OnDestroy() {
    if (auto* system = GetWorld().FindSystem<AnimatorSystem>()) system->Remove(this);
}

void Animator::SetController(AnimatorController* newController) {
    controller = newController;
    Reset();
}

void Animator::Reset() {
    _values.clear();
    _behaviours.clear();
    _state = nullptr;
    _normalizedTime = 0.0f;
    if (!controller) return;
    for (const auto& p : controller->parameters) _values.push_back(ParameterValue{p.type, p.defaultValue, 0.0f});
    const auto resolve = [this](std::vector<AnimatorController::Transition>& transitions) {
        for (auto& t : transitions)
            for (auto& c : t.conditions) c.parameterId = controller->ParameterId(c.parameter);
    };
    resolve(controller->anyState);
    for (auto& s : controller->states) resolve(s.transitions);
    for (const auto& s : controller->states) {
        auto& list = _behaviours.emplace_back();
        for (const auto& name : s.behaviours) list.push_back(AnimatorStateBehaviour::Create(name));
    }
    Enter(controller->FindState(controller->defaultState), 0.0f);
}

std::vector<std::unique_ptr<AnimatorStateBehaviour>>& Animator::Behaviours(const AnimatorController::State* state) {
    static std::vector<std::unique_ptr<AnimatorStateBehaviour>> none;
    if (!controller || !state || controller->states.empty()) return none;
    const auto index = state - controller->states.data();
    if (index < 0 || static_cast<size_t>(index) >= _behaviours.size()) return none;
    return _behaviours[static_cast<size_t>(index)];
}

void Animator::WarnMissing(std::string_view name) {
    if (!_warnedMissing && controller) {
        _warnedMissing = true;
        Log::Warning("animator of " + Object().Path() + " has no parameter '" + std::string(name) + "' of that kind");
    }
}

Animator::ParameterValue* Animator::FindParameter(std::string_view name, AnimatorParameterType type) {
    ParameterValue* p = FindParameter(ParameterId(name), type);
    if (!p) WarnMissing(name);
    return p;
}

Animator::ParameterValue* Animator::FindParameter(int id, AnimatorParameterType type) {
    auto* p = const_cast<ParameterValue*>(Value(id));
    return p && p->type == type ? p : nullptr;
}

const Animator::ParameterValue* Animator::FindParameter(std::string_view name) const { return Value(ParameterId(name)); }

void Animator::SetFloat(int id, float value) {
    if (auto* p = FindParameter(id, AnimatorParameterType::Float)) {
        p->value = value;
        p->velocity = 0.0f;
    } else if (controller) {
        const bool known = id >= 0 && static_cast<size_t>(id) < controller->parameters.size();
        WarnMissing(known ? controller->parameters[static_cast<size_t>(id)].name : "#" + std::to_string(id));
    }
}

void Animator::SetBool(int id, bool value) {
    if (auto* p = FindParameter(id, AnimatorParameterType::Bool)) p->value = value ? 1.0f : 0.0f;
}

void Animator::SetTrigger(int id) {
    if (auto* p = FindParameter(id, AnimatorParameterType::Trigger)) p->value = 1.0f;
}

float Animator::GetFloat(int id) const {
    const auto* p = Value(id);
    return p && p->type == AnimatorParameterType::Float ? p->value : 0.0f;
}

void Animator::SetTrigger(std::string_view name) {
    if (auto* p = FindParameter(name, AnimatorParameterType::Trigger)) p->value = 1.0f;
}

void Animator::ResetTrigger(std::string_view name) {
    if (auto* p = FindParameter(name, AnimatorParameterType::Trigger)) p->value = 0.0f;
}

bool Animator::GetTrigger(std::string_view name) const {
    const auto* p = FindParameter(name);
    return p && p->type == AnimatorParameterType::Trigger && p->value != 0.0f;
}

void Animator::SetBool(std::string_view name, bool value) {
    if (auto* p = FindParameter(name, AnimatorParameterType::Bool)) p->value = value ? 1.0f : 0.0f;
}

bool Animator::GetBool(std::string_view name) const {
    const auto* p = FindParameter(name);
    return p && p->type == AnimatorParameterType::Bool && p->value != 0.0f;
}

void Animator::SetFloat(std::string_view name, float value) {
    if (auto* p = FindParameter(name, AnimatorParameterType::Float)) {
        p->value = value;
        p->velocity = 0.0f;
    }
}

void Animator::SetFloat(std::string_view name, float value, float dampTime, float deltaTime) {
    auto* p = FindParameter(name, AnimatorParameterType::Float);
    if (!p) return;
    if (dampTime <= 0.0f || deltaTime <= 0.0f) {
        if (dampTime <= 0.0f) p->value = value;
        return;
    }
    // Critically damped spring (the usual smooth-damp), settling in about dampTime.
    const float omega = 2.0f / dampTime;
    const float x = omega * deltaTime;
    const float decay = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
    const float change = p->value - value;
    const float temp = (p->velocity + omega * change) * deltaTime;
    p->velocity = (p->velocity - omega * temp) * decay;
    float result = value + (change + temp) * decay;
    // Never overshoot the target.
    if ((value - p->value > 0.0f) == (result > value)) {
        result = value;
        p->velocity = 0.0f;
    }
    p->value = result;
}

float Animator::GetFloat(std::string_view name) const {
    const auto* p = FindParameter(name);
    return p && p->type == AnimatorParameterType::Float ? p->value : 0.0f;
}

const std::string& Animator::CurrentStateName() const {
    static const std::string none;
    return _state ? _state->name : none;
}

void Animator::Play(std::string_view stateName, float normalizedTime) {
    if (!controller) return;
    const AnimatorController::State* s = controller->FindState(stateName);
    if (!s) {
        Log::Warning("animator of " + Object().Path() + " has no state '" + std::string(stateName) + "'");
        return;
    }
    Enter(s, normalizedTime);
}

void Animator::Enter(const AnimatorController::State* state, float normalizedTime) {
    if (!state) return;
    if (_state)
        for (auto& b : Behaviours(_state))
            if (b) b->OnStateExit(*this, _normalizedTime);
    _state = state;
    _normalizedTime = normalizedTime;
    for (auto& b : Behaviours(_state))
        if (b) b->OnStateEnter(*this, _normalizedTime);
    if (_state == state) FireEvents(normalizedTime - 1e-6f, normalizedTime);
}

void Animator::FireEvents(float from, float to) {
    const AnimatorController::State* state = _state;
    for (const auto& e : state->events) {
        // Looping states fire an event once per pass.
        const float base = state->loop ? std::floor(from) : 0.0f;
        for (float pass = base; pass <= (state->loop ? std::floor(to) : 0.0f); pass += 1.0f) {
            const float at = pass + e.time;
            if (at > from && at <= to) {
                if (!TypeRegistry::Global().CallMethod(Object(), e.method))
                    Log::Warning("animation event '" + e.method + "' of " + Object().Path() + " reached no component");
                if (_state != state) return;  // the event changed the state
            }
        }
    }
}

bool Animator::ConditionsHold(const AnimatorController::Transition& t) const {
    if (t.exitTime >= 0.0f && _normalizedTime < t.exitTime) return false;
    for (const auto& c : t.conditions) {
        const ParameterValue* p = Value(c.parameterId);
        if (!p) return false;
        switch (c.mode) {
            case AnimatorController::Condition::Mode::If:
                if (p->value == 0.0f) return false;
                break;
            case AnimatorController::Condition::Mode::IfNot:
                if (p->value != 0.0f) return false;
                break;
            case AnimatorController::Condition::Mode::Greater:
                if (!(p->value > c.threshold)) return false;
                break;
            case AnimatorController::Condition::Mode::Less:
                if (!(p->value < c.threshold)) return false;
                break;
        }
    }
    return true;
}

void Animator::ConsumeTriggers(const AnimatorController::Transition& t) {
    for (const auto& c : t.conditions) {
        if (auto* p = FindParameter(c.parameterId, AnimatorParameterType::Trigger)) p->value = 0.0f;
    }
}

const AnimatorController::Transition* Animator::FindTransition() const {
    for (const auto& t : controller->anyState)
        if (t.to != _state->name && ConditionsHold(t)) return &t;
    for (const auto& t : _state->transitions)
        if (ConditionsHold(t)) return &t;
    return nullptr;
}

void Animator::Advance(float dt) {
    if (!controller || !_state || dt <= 0.0f) return;
    const AnimatorController::State* state = _state;
    const float before = _normalizedTime;
    _normalizedTime += dt / state->duration;
    FireEvents(before, _normalizedTime);
    if (_state != state) return;
    for (auto& b : Behaviours(_state))
        if (b) b->OnStateUpdate(*this, _normalizedTime);
    if (_state != state) return;
    if (const AnimatorController::Transition* t = FindTransition()) {
        ConsumeTriggers(*t);
        Enter(controller->FindState(t->to), 0.0f);
    }
}

// [SECTION] System

void AnimatorSystem::Remove(Animator* animator) {
    std::replace(_animators.begin(), _animators.end(), animator, static_cast<Animator*>(nullptr));
}

void AnimatorSystem::Animate(float dt) {
    // Animation events may add or remove animators: walk by index, compact afterwards.
    for (size_t i = 0; i < _animators.size(); ++i) {
        Animator* a = _animators[i];
        if (a && a->IsActiveAndEnabled()) a->Advance(a->unscaledTime ? Time::UnscaledDeltaTime() : dt);
    }
    _animators.erase(std::remove(_animators.begin(), _animators.end(), nullptr), _animators.end());
}

std::unique_ptr<WorldSystem> CreateAnimationSystem() { return std::make_unique<AnimatorSystem>(); }

}  // namespace Engine
