/*
 * Turns JSON text into checked animation state machines and steps one such machine per animator.
 * Loading reads the records first, then resolves the names between states, transitions and
 * parameters into indices, so that stepping rarely compares strings. Reset copies the controller's
 * defaults into per-animator lists that run parallel to the controller's own, and these lists must
 * be rebuilt when the controller changes. Each step moves the normalized time, fires the events it
 * passed, updates the behaviours and then takes at most one transition. Events and behaviours may
 * switch the state in mid-step, so the stepping code compares the state again after calling them.
 */
#include "engine/core/Animator.h"

#include <algorithm>
#include <bit>
#include <cmath>


#include "engine/core/Log.h"
#include "engine/core/SceneFile.h"
#include "engine/core/Time.h"
#include "engine/core/TypeRegistry.h"

namespace Engine {


// [SECTION] Behaviours

std::unordered_map<std::string, AnimatorStateBehaviour::Factory>& AnimatorStateBehaviour::Factories() {
    // A function-local static is built on first use, so factories can be added during static
    // initialisation of other files, whatever order those run in.
    static std::unordered_map<std::string, Factory> factories;
    return factories;
}

// An unknown name gives null rather than an error. Reset stores that null in its list, and the
// loops over behaviours test each entry before calling it.
std::unique_ptr<AnimatorStateBehaviour> AnimatorStateBehaviour::Create(const std::string& name) {
    auto it = Factories().find(name);
    return it == Factories().end() ? nullptr : it->second();
}

// [SECTION] Controller asset

namespace {

// Checks and links one parsed document. It holds the document by reference, so the document must
// outlive it, and it reports a broken rule by throwing SceneLoadError, which FromText and FromFile
// turn into a null result with a message.
struct ControllerReader {
    const JsonDocument& doc;

    // Line numbers below 1 are raised to 1, so a value without a position still gives a message of
    // the form "file:1: text".
    [[noreturn]] void Fail(const FieldValue& at, const std::string& message) const {
        throw SceneLoadError(doc.File() + ":" + std::to_string(std::max(at.Line(), 1)) + ": " + message);
    }

    // What the records cannot check alone: names that point at other parts of the file.
    // The conditions' parameter ids are resolved here, once per controller.
    void CheckTransitions(const AnimatorController& c, std::vector<AnimatorController::Transition>& list,
                          const FieldValue& values) const {
        // The JSON array and the list read from it are walked with the same index, so list[i] must
        // still be in file order here. The JSON value serves to place the error message.
        for (size_t i = 0; i < list.size(); ++i) {
            AnimatorController::Transition& t = list[i];
            const FieldValue tj = values.At(i);
            for (size_t k = 0; k < t.conditions.size(); ++k) {
                t.conditions[k].parameterId = c.ParameterId(t.conditions[k].parameter);
                if (t.conditions[k].parameterId < 0)
                    Fail(tj.Get("conditions").At(k), "unknown parameter '" + t.conditions[k].parameter + "'");
            }
            // A negative exitTime means no time limit. With no conditions either, ConditionsHold
            // would return true on each test and the state would be left at once.
            if (t.conditions.empty() && t.exitTime < 0.0f) Fail(tj, "a transition needs conditions or an exitTime");
            const AnimatorController::State* to = c.FindState(t.to);
            if (!to) Fail(tj, "transition to unknown state '" + t.to + "'");
            // The distance from the first element is the state's index. It stays right only while
            // the states keep their order, so they must not be rearranged after this.
            t.toIndex = static_cast<int>(to - c.states.data());
        }
    }

    // Checks a motion and resolves its blend parameters. A state without a "motion" key is left
    // alone, while a key that names neither a clip nor a blend is an error.
    void CheckMotion(const AnimatorController& c, AnimatorController::Motion& m, const FieldValue& state) const {
        if (!state.Has("motion")) return;
        const FieldValue at = state.Get("motion");
        if (!m.clip.empty() && !m.blend.empty()) Fail(at, "a motion has a clip or a blend, not both");
        if (m.Empty()) Fail(at, "a motion needs a clip or a blend");
        if (!m.blend.empty() && (m.parameters.empty() || m.parameters.size() > 2))
            Fail(at, "a blend needs one or two parameters");
        if (m.blend.empty() && !m.parameters.empty()) Fail(at, "parameters belong to a blend");
        if (m.fade < 0.0f) Fail(at, "a motion's fade must be 0 or more");
        // Starting from an empty list keeps parameterIds[i] paired with parameters[i].
        m.parameterIds.clear();
        for (const std::string& name : m.parameters) {
            const int id = c.ParameterId(name);
            // The test for a negative id comes first because the id is then used as an index. Bool
            // and trigger parameters are refused here even though their values are stored as
            // floats too.
            if (id < 0 || c.parameters[static_cast<size_t>(id)].type != AnimatorParameterType::Float)
                Fail(at, "blend parameter '" + name + "' is not a float parameter");
            m.parameterIds.push_back(id);
        }
    }

    // Builds the controller in dependent steps: the fields are read first, the states get their
    // indices next, and the links between them are checked last. Any failure throws, and the
    // unique_ptr then frees the half-built controller.
    std::unique_ptr<AnimatorController> Read() const {
        const FieldValue root = doc.RootValue();
        if (!root.IsObject()) Fail(root, "an animator controller must be a JSON object");
        auto c = std::make_unique<AnimatorController>();
        LoadContext context(doc, nullptr, nullptr);
        ReadField(*c, root, context);
        const FieldValue states = root.Get("states");
        if (c->states.empty()) Fail(states, "an animator controller needs at least one state");
        for (size_t i = 0; i < c->states.size(); ++i) {
            const FieldValue sj = states.At(i);
            if (c->states[i].duration <= 0.0f)
                Fail(sj.Has("duration") ? sj.Get("duration") : sj, "a state's duration must be above 0");
        }
        // FindState returns the first state of a name, so duplicates share its index: Idle, Run,
        // Idle get 0, 1, 0. Transition targets resolve the same way, which lets FindTransition
        // compare plain integers. The lookup cannot return null, as the state itself is in the
        // list.
        for (auto& s : c->states) s.nameIndex = static_cast<int>(c->FindState(s.name) - c->states.data());
        // Every transition gets its own slot in the animator's memo list, those of anyState first.
        // Counting from 0, two of them followed by states with one and three transitions give 0
        // and 1, then 2, then 3 to 5, and memoCount ends at 6.
        for (auto& t : c->anyState) t.memoIndex = c->memoCount++;
        for (auto& s : c->states)
            for (auto& t : s.transitions) t.memoIndex = c->memoCount++;
        for (size_t i = 0; i < c->states.size(); ++i)
            if (states.At(i).Has("transitions"))
                CheckTransitions(*c, c->states[i].transitions, states.At(i).Get("transitions"));
        if (root.Has("anyState")) CheckTransitions(*c, c->anyState, root.Get("anyState"));
        // Without the key the first state in the file is the default. A key that is present must
        // name an existing state, which is checked below.
        if (!root.Has("defaultState")) c->defaultState = c->states.front().name;
        for (size_t i = 0; i < c->states.size(); ++i) CheckMotion(*c, c->states[i].motion, states.At(i));
        if (!c->FindState(c->defaultState))
            Fail(root.Has("defaultState") ? root.Get("defaultState") : root,
                 "default state '" + c->defaultState + "' does not exist");
        return c;
    }
};

/// An enum named in lower case in controller files; `message` when the name is not one.
template <class E>
std::function<void(E&, const FieldValue&, LoadContext&)> EnumNamed(const char* message) {
    // The lambda keeps the pointer, not a copy of the text, so the message must live as long as
    // the registered field. String literals do. The name is looked up in the global registry,
    // whichever registry the record is added to.
    return [message](E& out, const FieldValue& v, LoadContext& context) {
        if (!v.IsString() || !TypeRegistry::Global().EnumByName(v.AsString(), out)) context.Fail(v, message);
    };
}

// Describes the controller file format to the registry: which keys each record takes, which are
// required, and how the values with a looser form are read.
void RegisterControllerRecords(TypeRegistry& registry) {
    using C = AnimatorController;
    registry.Enum<AnimatorParameterType>("AnimatorParameterType", {{"trigger", AnimatorParameterType::Trigger},
                                                                   {"bool", AnimatorParameterType::Bool},
                                                                   {"float", AnimatorParameterType::Float}});
    using Mode = C::Condition::Mode;
    registry.Enum<Mode>("AnimatorConditionMode",
                        {{"if", Mode::If}, {"ifNot", Mode::IfNot}, {"greater", Mode::Greater}, {"less", Mode::Less}});
    registry.Record<C::Parameter>("AnimatorParameter")
        .KeysCalled()
        .Required({"name", "type"})
        .Field("name", &C::Parameter::name)
        .Field("type", &C::Parameter::type, EnumNamed<AnimatorParameterType>("type must be trigger, bool or float"))
        .Field("default", &C::Parameter::defaultValue, [](float& out, const FieldValue& v, LoadContext& context) {
            // All parameter kinds share one float, so true becomes 1 and false 0, the same values
            // SetBool writes.
            if (v.IsBool()) out = v.AsBool() ? 1.0f : 0.0f;
            else if (v.IsNumber()) ReadField(out, v, context);
            else context.Fail(v, "default must be a number or a boolean");
        });
    registry.Record<C::Condition>("AnimatorCondition")
        .KeysCalled()
        .Required({"parameter"})
        .Field("parameter", &C::Condition::parameter)
        .Field("mode", &C::Condition::mode, EnumNamed<Mode>("mode must be if, ifNot, greater or less"))
        .Field("threshold", &C::Condition::threshold);
    registry.Record<C::Transition>("AnimatorTransition")
        .KeysCalled()
        .Required({"to"})
        .Field("to", &C::Transition::to)
        .Field("conditions", &C::Transition::conditions)
        .Field("exitTime", &C::Transition::exitTime);
    registry.Record<C::Event>("AnimatorEvent")
        .KeysCalled()
        .Required({"time", "method"})
        .Field("time", &C::Event::time)
        .Field("method", &C::Event::method);
    registry.Record<C::BlendClip>("AnimatorBlendClip")
        .KeysCalled()
        .Required({"clip"})
        .Field("clip", &C::BlendClip::clip)
        .Field("at", &C::BlendClip::at, [](Vec2& out, const FieldValue& v, LoadContext& context) {
            // A blend over one parameter may give a plain number: 0.5 becomes the point (0.5, 0).
            // Other forms are read as a full vector.
            if (v.IsNumber()) out = Vec2(static_cast<float>(v.AsNumber()), 0.0f);
            else ReadField(out, v, context);
        });
    registry.Record<C::Motion>("AnimatorMotion")
        .KeysCalled()
        .Field("clip", &C::Motion::clip)
        .Field("blend", &C::Motion::blend)
        .Field("parameters", &C::Motion::parameters)
        .Field("offset", &C::Motion::offset)
        .Field("finish", &C::Motion::finish)
        .Field("fade", &C::Motion::fade);
    registry.Record<C::State>("AnimatorState")
        .KeysCalled()
        .Required({"name"})
        .Field("name", &C::State::name)
        .Field("duration", &C::State::duration)
        .Field("loop", &C::State::loop)
        .Field("motion", &C::State::motion)
        .Field("events", &C::State::events)
        .Field("behaviours", &C::State::behaviours,
               [](std::vector<std::string>& out, const FieldValue& v, LoadContext& context) {
                   if (!v.IsArray()) context.Fail(v, "expected an array, found " + v.Kind());
                   out.clear();
                   // Plain strings carry no line of their own: name the list's.
                   for (size_t i = 0; i < v.Size(); ++i) {
                       if (!v.At(i).IsString()) context.Fail(v, "a behaviour must be a name");
                       const std::string name = v.At(i).AsString();
                       // Names are checked at load time, so a behaviour's factory must be
                       // registered before a controller that uses it is loaded.
                       if (!AnimatorStateBehaviour::Exists(name)) context.Fail(v, "unknown state behaviour '" + name + "'");
                       out.push_back(name);
                   }
               })
        .Field("transitions", &C::State::transitions);
    registry.Record<C>("AnimatorController")
        .KeysCalled()
        .Required({"states"})
        .Field("parameters", &C::parameters)
        .Field("states", &C::states)
        .Field("anyState", &C::anyState)
        .Field("defaultState", &C::defaultState);
}

}  // namespace

const AnimatorController::State* AnimatorController::FindState(std::string_view name) const {
    // The first match wins. The pointer leads into the states vector and dies if that vector
    // reallocates.
    for (const auto& s : states)
        if (s.name == name) return &s;
    return nullptr;
}

int AnimatorController::ParameterId(std::string_view name) const {
    // Searches from the back, so the last of several parameters with the same name wins: Speed,
    // Jump, Speed gives 2 for Speed. The decrement inside the test lets the unsigned index stop
    // after 0 without wrapping.
    for (size_t i = parameters.size(); i-- > 0;)
        if (parameters[i].name == name) return static_cast<int>(i);
    return -1;
}

std::unique_ptr<AnimatorController> AnimatorController::FromText(const std::string& text, const std::string& fileName,
                                                                 std::string& error) {
    std::unique_ptr<JsonDocument> doc = JsonDocument::ParseText(text, fileName, error);
    if (!doc) return nullptr;
    try {
        // The reader is a temporary that borrows the document, which lives until the function
        // returns. A failed check becomes a null result and a message in error.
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
    RegisterControllerRecords(registry);
    registry.Component<Animator>("Animator")
        .Field("controller", &Animator::controller)
        .Field("unscaledTime", &Animator::unscaledTime);
}

void Animator::OnCreate() {
    // A world may have no animator system. The animator is then not stepped by one, but Reset
    // still puts it into its default state.
    if (auto* system = GetWorld().FindSystem<AnimatorSystem>()) system->Add(this);
    Reset();
}

void Animator::OnDestroy() {
    if (auto* system = GetWorld().FindSystem<AnimatorSystem>()) system->Remove(this);
}

// Reset runs at once because the parameter values, behaviours and current state all belong to the
// previous controller. The states are pointed at, not copied, so the controller must stay alive
// while it is in use here.
void Animator::SetController(AnimatorController* newController) {
    controller = newController;
    Reset();
}

// Puts the animator back to the controller's defaults and enters the default state. The current
// state is dropped without OnStateExit, since the behaviours are destroyed and _state is null
// before Enter runs. With no controller everything stays empty.
void Animator::Reset() {
    _values.clear();
    _behaviours.clear();
    _memo.clear();
    _anyBehaviours = false;
    _state = nullptr;
    _normalizedTime = 0.0f;
    if (!controller) return;
    // Values are stored in the controller's parameter order, so a parameter id is directly an
    // index into this list.
    for (const auto& p : controller->parameters) _values.push_back(ParameterValue{p.type, p.defaultValue, 0.0f});
    _memo.assign(static_cast<size_t>(std::max(controller->memoCount, 0)), Memo{});
    for (const auto& s : controller->states) {
        // One list per state, even an empty one, keeps _behaviours[i] matched to states[i], which
        // is how Behaviours finds it.
        auto& list = _behaviours.emplace_back();
        for (const auto& name : s.behaviours) list.push_back(AnimatorStateBehaviour::Create(name));
        _anyBehaviours = _anyBehaviours || !list.empty();
    }
    // Entering at time 0 also fires the events placed at 0.
    Enter(controller->FindState(controller->defaultState), 0.0f);
}

// Finds a state's behaviours by its position in the controller. A null or out-of-range state gives
// one shared empty list, so callers can loop without a test but must not add to the result.
std::vector<std::unique_ptr<AnimatorStateBehaviour>>& Animator::Behaviours(const AnimatorController::State* state) {
    static std::vector<std::unique_ptr<AnimatorStateBehaviour>> none;
    if (!controller || !state || controller->states.empty()) return none;
    const auto index = state - controller->states.data();
    if (index < 0 || static_cast<size_t>(index) >= _behaviours.size()) return none;
    return _behaviours[static_cast<size_t>(index)];
}

// Logs one warning and then stays quiet, so a wrong name used every frame does not flood the log.
// Reset does not clear the flag.
void Animator::WarnMissing(std::string_view name) {
    if (!_warnedMissing && controller) {
        _warnedMissing = true;
        Log::Warning("animator of " + Object().Path() + " has no parameter '" + std::string(name) + "' of that kind");
    }
}

// A parameter of another type counts as missing: asking for a float named like a bool gives null
// and the warning.
Animator::ParameterValue* Animator::FindParameter(std::string_view name, AnimatorParameterType type) {
    ParameterValue* p = FindParameter(ParameterId(name), type);
    if (!p) WarnMissing(name);
    return p;
}

// Caches the id for one controller. The name is searched again when the animator has a different
// controller or the number of parameters has changed, and without a controller the id is -1.
int AnimatorParameter::Id(const Animator& animator) {
    const AnimatorController* c = animator.Controller();
    if (c != _for || (c && c->parameters.size() != _count)) {
        _for = c;
        _count = c ? c->parameters.size() : 0;
        _id = c ? c->ParameterId(_name) : -1;
    }
    return _id;
}

Animator::ParameterValue* Animator::FindParameter(AnimatorParameter& parameter, AnimatorParameterType type) {
    ParameterValue* p = FindParameter(parameter.Id(*this), type);
    if (!p) WarnMissing(parameter.Name());
    return p;
}

// The cast is sound because this method is not const and the value belongs to this animator. A bad
// id or a wrong type gives null without a warning; the overloads by name add that.
Animator::ParameterValue* Animator::FindParameter(int id, AnimatorParameterType type) {
    auto* p = const_cast<ParameterValue*>(Value(id));
    return p && p->type == type ? p : nullptr;
}

const Animator::ParameterValue* Animator::FindParameter(std::string_view name) const { return Value(ParameterId(name)); }

void Animator::SetFloat(int id, float value) {
    if (auto* p = FindParameter(id, AnimatorParameterType::Float)) {
        p->value = value;
        // Clearing the velocity makes a later damped SetFloat start from rest instead of carrying
        // on an earlier motion.
        p->velocity = 0.0f;
    } else if (controller) {
        // A known id here means that the parameter exists with another type, so its name is
        // reported. Otherwise the number is shown, such as "#7".
        const bool known = id >= 0 && static_cast<size_t>(id) < controller->parameters.size();
        WarnMissing(known ? controller->parameters[static_cast<size_t>(id)].name : "#" + std::to_string(id));
    }
}

void Animator::SetBool(int id, bool value) {
    if (auto* p = FindParameter(id, AnimatorParameterType::Bool)) p->value = value ? 1.0f : 0.0f;
}

// Raises the trigger until a transition that tests it is taken, or until it is reset. Setting it
// twice before that counts once. A wrong id is ignored silently, unlike in the overloads by name.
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

// The getters go straight to the value and do not warn: a missing parameter or one of another type
// reads as false, or as 0 for floats.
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

void Animator::SetFloatValue(ParameterValue* p, float value) {
    if (p) {
        p->value = value;
        p->velocity = 0.0f;
    }
}

void Animator::SetFloat(std::string_view name, float value) {
    SetFloatValue(FindParameter(name, AnimatorParameterType::Float), value);
}

void Animator::SetFloat(std::string_view name, float value, float dampTime, float deltaTime) {
    DampFloat(FindParameter(name, AnimatorParameterType::Float), value, dampTime, deltaTime);
}

// The overloads taking an AnimatorParameter use its cached id, which spares the search by name on
// each call.
void Animator::SetTrigger(AnimatorParameter& parameter) {
    if (auto* p = FindParameter(parameter, AnimatorParameterType::Trigger)) p->value = 1.0f;
}

void Animator::SetBool(AnimatorParameter& parameter, bool value) {
    if (auto* p = FindParameter(parameter, AnimatorParameterType::Bool)) p->value = value ? 1.0f : 0.0f;
}

void Animator::SetFloat(AnimatorParameter& parameter, float value) {
    SetFloatValue(FindParameter(parameter, AnimatorParameterType::Float), value);
}

void Animator::SetFloat(AnimatorParameter& parameter, float value, float dampTime, float deltaTime) {
    DampFloat(FindParameter(parameter, AnimatorParameterType::Float), value, dampTime, deltaTime);
}

// Moves a float towards a target over several calls, keeping its speed in the parameter between
// them. A dampTime of 0 or less jumps straight to the target, while a zero time step with a
// positive dampTime changes nothing.
void Animator::DampFloat(ParameterValue* p, float value, float dampTime, float deltaTime) {
    if (!p) return;
    if (dampTime <= 0.0f || deltaTime <= 0.0f) {
        if (dampTime <= 0.0f) p->value = value;
        return;
    }
    // Critically damped spring (the usual smooth-damp), settling in about dampTime.
    const float omega = 2.0f / dampTime;
    const float x = omega * deltaTime;
    // Approximates exp(-x) by a polynomial, which stays stable for large steps. From 0 towards 1
    // with dampTime 0.1 and a step of 0.02, omega is 20, x is 0.4 and decay about 0.670; temp is
    // then -0.4, the new velocity about 5.36 and the result about 0.06.
    const float decay = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
    const float change = p->value - value;
    const float temp = (p->velocity + omega * change) * deltaTime;
    p->velocity = (p->velocity - omega * temp) * decay;
    float result = value + (change + temp) * decay;
    // Never overshoot the target.
    if ((value - p->value > 0.0f) == (result > value)) {
        // The two comparisons agree just when the target is reached or passed: rising from 0 to 1
        // and landing on 1.02 gives true and true, falling from 2 to 1 and landing on 0.98 gives
        // false and false.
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

// An unknown state leaves the current one running. Naming the current state restarts it, with its
// exit and enter calls.
void Animator::Play(std::string_view stateName, float normalizedTime) {
    if (!controller) return;
    const AnimatorController::State* s = controller->FindState(stateName);
    if (!s) {
        Log::Warning("animator of " + Object().Path() + " has no state '" + std::string(stateName) + "'");
        return;
    }
    Enter(s, normalizedTime);
}

// Leaves the old state, then enters the new one. The exit calls must come first because they are
// given the old state's time, and the old list is found through _state.
void Animator::Enter(const AnimatorController::State* state, float normalizedTime) {
    if (!state) return;
    if (_state)
        for (auto& b : Behaviours(_state))
            if (b) b->OnStateExit(*this, _normalizedTime);
    _state = state;
    _normalizedTime = normalizedTime;
    for (auto& b : Behaviours(_state))
        if (b) b->OnStateEnter(*this, _normalizedTime);
    // An OnStateEnter call may have played another state, whose own Enter has then fired its
    // events. The tiny step back makes an event exactly at the entry time count, since FireEvents
    // excludes the start of its range.
    if (_state == state) FireEvents(normalizedTime - 1e-6f, normalizedTime);
}

// Fires the events with a time above from and up to to. Successive steps share their border, so an
// event on it fires once. The current state must not be null.
void Animator::FireEvents(float from, float to) {
    const AnimatorController::State* state = _state;
    if (state->events.empty()) return;
    // Looping states fire an event once per pass.
    const float base = state->loop ? std::floor(from) : 0.0f;
    const float last = state->loop ? std::floor(to) : 0.0f;
    for (const auto& e : state->events) {
        // A looping step from 0.5 to 2.5 tries passes 0, 1 and 2: an event at 0.25 fires at 1.25
        // and 2.25. Events run in list order, each through all its passes, not sorted by time. A
        // state that does not loop has pass 0 only.
        for (float pass = base; pass <= last; pass += 1.0f) {
            const float at = pass + e.time;
            if (at > from && at <= to) {
                if (!TypeRegistry::Global().CallMethod(Object(), e.method))
                    Log::Warning("animation event '" + e.method + "' of " + Object().Path() + " reached no component");
                if (_state != state) return;  // the event changed the state
            }
        }
    }
}

inline bool Animator::ConditionsHold(const AnimatorController::Transition& t) const {
    // The time is counted in state lengths, so 0.9 waits for 90 percent of a pass. This failure is
    // not remembered in the memo, because time moves on without any parameter changing.
    if (t.exitTime >= 0.0f && _normalizedTime < t.exitTime) return false;
    const size_t known = _values.size();
    for (const auto& c : t.conditions) {
        if (c.parameterId < 0 || static_cast<size_t>(c.parameterId) >= known) return false;
        const float value = _values[static_cast<size_t>(c.parameterId)].value;
        bool holds = true;
        switch (c.mode) {
            case AnimatorController::Condition::Mode::If: holds = value != 0.0f; break;
            case AnimatorController::Condition::Mode::IfNot: holds = value == 0.0f; break;
            // Both comparisons are strict: a value equal to the threshold passes neither greater
            // nor less.
            case AnimatorController::Condition::Mode::Greater: holds = value > c.threshold; break;
            case AnimatorController::Condition::Mode::Less: holds = value < c.threshold; break;
        }
        if (!holds) {
            // Remembers the parameter that failed and its exact bits. One failed condition is
            // enough to refuse the transition, so the others need no test until that value
            // changes.
            if (t.memoIndex >= 0 && static_cast<size_t>(t.memoIndex) < _memo.size())
                _memo[static_cast<size_t>(t.memoIndex)] = Memo{c.parameterId, std::bit_cast<uint32_t>(value)};
            return false;
        }
    }
    return true;
}

// Whether the transition's conditions hold now; one whose failed condition's parameter has not
// changed since fails again without a test.
inline bool Animator::Holds(const AnimatorController::Transition& t) const {
    if (t.memoIndex >= 0 && static_cast<size_t>(t.memoIndex) < _memo.size()) {
        const Memo& m = _memo[static_cast<size_t>(t.memoIndex)];
        // A threshold of 5 that failed at 3 fails again without a test while the value stays 3.
        // This relies on the conditions staying as loaded, since a changed threshold would go
        // unnoticed until the value changes or Reset clears the memo.
        if (m.parameter >= 0 && std::bit_cast<uint32_t>(_values[static_cast<size_t>(m.parameter)].value) == m.bits)
            return false;
    }
    return ConditionsHold(t);
}

void Animator::ConsumeTriggers(const AnimatorController::Transition& t) {
    for (const auto& c : t.conditions) {
        // Bools and floats give null here and keep their values.
        if (auto* p = FindParameter(c.parameterId, AnimatorParameterType::Trigger)) p->value = 0.0f;
    }
}

const AnimatorController::Transition* Animator::FindTransition() const {
    // A transition into the state it leaves is not taken from any state.
    const int here = _state->nameIndex;
    // These come before the state's own transitions, and the first that holds wins, so list order
    // is priority. Indices are compared when both are known, names otherwise.
    for (const auto& t : controller->anyState)
        if ((here >= 0 && t.toIndex >= 0 ? t.toIndex != here : t.to != _state->name) && Holds(t)) return &t;
    // A state's own transition may lead back to itself, which restarts it.
    for (const auto& t : _state->transitions)
        if (Holds(t)) return &t;
    return nullptr;
}

void Animator::Advance(float dt) {
    if (!controller || !_state || dt <= 0.0f) return;
    const AnimatorController::State* state = _state;
    const float before = _normalizedTime;
    // With a duration of 0.5, a step of 0.1 adds 0.2. Looping states do not wrap back to 0: 2.3 is
    // the third pass, and an exitTime of 2 waits for two full passes.
    _normalizedTime += dt / state->duration;
    FireEvents(before, _normalizedTime);
    // An event has switched the state, so the rest of this step no longer applies. The new state
    // starts moving on the next step.
    if (_state != state) return;
    if (_anyBehaviours) {
        for (auto& b : Behaviours(_state))
            if (b) b->OnStateUpdate(*this, _normalizedTime);
        if (_state != state) return;
    }
    if (const AnimatorController::Transition* t = FindTransition()) {
        // Triggers are cleared before Enter, so one raised again by an exit or enter call or by an
        // event survives for the next step.
        ConsumeTriggers(*t);
        // The stored index is used only if it still points at a state of the right name. Otherwise
        // the name is searched, and Enter ignores a null result.
        const bool resolved = t->toIndex >= 0 && static_cast<size_t>(t->toIndex) < controller->states.size() &&
                              controller->states[static_cast<size_t>(t->toIndex)].name == t->to;
        Enter(resolved ? &controller->states[static_cast<size_t>(t->toIndex)] : controller->FindState(t->to), 0.0f);
    }
}

// [SECTION] System

void AnimatorSystem::Remove(Animator* animator) {
    // The slot is emptied rather than erased, so that removal from inside an event does not shift
    // the animators Animate has yet to reach.
    std::replace(_animators.begin(), _animators.end(), animator, static_cast<Animator*>(nullptr));
}

void AnimatorSystem::Animate(float dt) {
    // Animation events may add or remove animators: walk by index, compact afterwards.
    for (size_t i = 0; i < _animators.size(); ++i) {
        // The size is read again on each round and the pointer fetched by index, so growth of the
        // list during a step is harmless to the loop. An animator with unscaledTime ignores the dt
        // passed in.
        Animator* a = _animators[i];
        if (a && a->IsActiveAndEnabled()) a->Advance(a->unscaledTime ? Time::UnscaledDeltaTime() : dt);
    }
    _animators.erase(std::remove(_animators.begin(), _animators.end(), nullptr), _animators.end());
}

std::unique_ptr<WorldSystem> CreateAnimationSystem() { return std::make_unique<AnimatorSystem>(); }

}  // namespace Engine
