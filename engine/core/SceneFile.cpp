#include "engine/core/SceneFile.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstring>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <unordered_map>

#include <nlohmann/json.hpp>

#include "engine/core/Files.h"
#include "engine/core/Log.h"
#include "engine/core/SceneManager.h"
#include "engine/core/TypeRegistry.h"
#include "engine/core/World.h"

namespace Engine {

using Json = nlohmann::ordered_json;

// [SECTION] JsonDocument: parsing with lines

namespace {

constexpr int kMaxJsonDepth = 100;

struct LineToken {
    bool isKey;  // else the start of an object
    int line;
};

struct DuplicateKey {
    int line = 0;  // 0: none
    std::string key;
};

// Finds, in file order, the line of every '{' and of every key. The document walk below
// visits objects and keys in the same order, so the two can be zipped. A key given twice in
// one object would break that order (the parser keeps one): the first is reported instead.
// Nesting deeper than any of our files stops the scan with its line in `tooDeep`; the scan
// runs before parsing, so that nothing that walks a document recursively can run out of
// stack.
std::vector<LineToken> ScanLines(const std::string& text, DuplicateKey& duplicate, int& tooDeep) {
    std::vector<LineToken> tokens;
    std::vector<std::vector<std::string_view>> keysOfOpen;  // one list per open object or array
    int line = 1;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\n') {
            ++line;
        } else if (c == '{' || c == '[') {
            if (c == '{') tokens.push_back({false, line});
            keysOfOpen.emplace_back();
            if (keysOfOpen.size() > static_cast<size_t>(kMaxJsonDepth)) {
                tooDeep = line;
                return tokens;
            }
        } else if (c == '}' || c == ']') {
            if (!keysOfOpen.empty()) keysOfOpen.pop_back();
        } else if (c == '"') {
            const int start = line;
            const size_t first = i + 1;
            for (++i; i < text.size() && text[i] != '"'; ++i) {
                if (text[i] == '\\') ++i;
                else if (text[i] == '\n') ++line;
            }
            size_t j = i + 1;
            while (j < text.size() && (text[j] == ' ' || text[j] == '\t' || text[j] == '\r' || text[j] == '\n')) ++j;
            if (j < text.size() && text[j] == ':') {
                tokens.push_back({true, start});
                if (keysOfOpen.empty()) continue;
                const std::string_view key = std::string_view(text).substr(first, i - first);
                auto& keys = keysOfOpen.back();
                if (!duplicate.line && std::find(keys.begin(), keys.end(), key) != keys.end())
                    duplicate = {start, std::string(key)};
                keys.push_back(key);
            }
        }
    }
    return tokens;
}

struct LineWalker {
    const std::vector<LineToken>& tokens;
    std::unordered_map<const Json*, int>& lines;
    size_t next = 0;
    bool aligned = true;

    int Take(bool isKey) {
        if (!aligned || next >= tokens.size() || tokens[next].isKey != isKey) {
            aligned = false;
            return 0;
        }
        return tokens[next++].line;
    }

    void Walk(const Json& node) {
        if (node.is_object()) {
            const int line = Take(false);
            if (line && !lines.count(&node)) lines[&node] = line;
            for (auto it = node.begin(); it != node.end(); ++it) {
                const int keyLine = Take(true);
                if (keyLine) lines[&it.value()] = keyLine;
                Walk(it.value());
            }
        } else if (node.is_array()) {
            for (const Json& element : node) Walk(element);
        }
    }
};

// Builds the document and keeps where and why parsing failed: a number too large for a
// double, say, is reported here rather than thrown past the caller.
struct ErrorKeepingParser : nlohmann::detail::json_sax_dom_parser<Json> {
    explicit ErrorKeepingParser(Json& root) : json_sax_dom_parser(root, false) {}
    template <class Exception>
    bool parse_error(std::size_t position, const std::string&, const Exception& e) {
        errorByte = position;
        // "[json.exception.parse_error.101] parse error at line 3, column 5: syntax error
        // while parsing value - invalid literal; last read: '[N'": keep what follows the
        // position, which the caller gives as file:line itself.
        std::string what = e.what();
        if (const size_t bracket = what.find("] "); !what.empty() && what[0] == '[' && bracket != std::string::npos)
            what.erase(0, bracket + 2);
        if (what.rfind("parse error", 0) == 0)
            if (const size_t colon = what.find(": "); colon != std::string::npos) what.erase(0, colon + 2);
        reason = what;
        return false;
    }
    size_t errorByte = 0;
    std::string reason;
};

}  // namespace

// What one object of a file builds, as its first build found it: the keys it gives, its
// component types and the field each key sets. The object's next builds (a scene's next load,
// a template's next copy) follow this instead of looking keys, types and fields up again.
// What goes into components is still read from the file's values each time, as at first.
namespace BuildPlan {

struct FieldStep {
    const FieldInfo* field;  // nullptr: the component's "enabled", which is `enabled`
    FieldValue value;
    bool enabled;
    // A plain value (FieldInfo::plainAt): its bytes as read the first time, copied in at their
    // place from the component by later builds. plainSize 0: the value is read each time.
    std::ptrdiff_t plainOffset = 0;
    size_t plainSize = 0;
    std::array<unsigned char, 16> plain{};
};

struct Component {
    const TypeInfo* info;
    int line;  // of the component's object
    std::vector<FieldStep> steps;
};

// A template copy's fields of a component it has ("Type" on the copy, "Child/Path:Type").
struct CopyFields {
    std::string childPath;
    std::string typeName;
    const TypeInfo* info;
    FieldValue fields;
    std::vector<FieldStep> steps;
};

struct Object {
    bool hasName = false;
    std::string name;
    bool isCopy = false;  // of a template
    std::string templateName;
    std::optional<FieldValue> templateValue;
    std::optional<std::string> tag;
    std::optional<int> layer;
    std::optional<bool> active;
    std::optional<Vec3> position;
    std::optional<Quat> rotation;
    std::optional<Vec3> scale;
    bool copyFields = false;  // "components" sets fields of the copy's own components
    std::vector<Component> components;
    std::vector<CopyFields> copies;
    std::vector<Object> children;
};

// A root object's plan, for the registry's layout it was found with.
struct Root {
    uint64_t layout;
    Object object;
};

}  // namespace BuildPlan

struct JsonDocument::Data {
    Json root;
    std::unordered_map<const Json*, int> lines;
    // Plans of the roots built from this document: a scene's objects by place, a template's root.
    std::mutex plansMutex;
    std::vector<std::unique_ptr<BuildPlan::Root>> objectPlans;
    std::unique_ptr<BuildPlan::Root> rootPlan;
};

// The world's loader-only calls and the documents' plans, for the building code of this file.
class SceneBuilding {
public:
    static SceneObject& NewObject(World& world, std::string name, Scene* scene, Node* parent) {
        return world.NewObject(std::move(name), scene, parent, false);
    }
    static void DestroyNow(World& world, SceneObject& object) { world.DestroyNow(object); }

    /// The plan of the root at `place` (SIZE_MAX: the document's own root) made with the
    /// registry's current layout, or nullptr.
    static const BuildPlan::Object* FindPlan(const JsonDocument& document, size_t place, uint64_t layout) {
        JsonDocument::Data& data = *document._data;
        const std::lock_guard<std::mutex> lock(data.plansMutex);
        const BuildPlan::Root* root = place == SIZE_MAX          ? data.rootPlan.get()
                                      : place < data.objectPlans.size() ? data.objectPlans[place].get()
                                                                        : nullptr;
        return root && root->layout == layout ? &root->object : nullptr;
    }
    static void KeepPlan(const JsonDocument& document, size_t place, std::unique_ptr<BuildPlan::Root> plan) {
        JsonDocument::Data& data = *document._data;
        const std::lock_guard<std::mutex> lock(data.plansMutex);
        std::unique_ptr<BuildPlan::Root>* slot = &data.rootPlan;
        if (place != SIZE_MAX) {
            if (place >= data.objectPlans.size()) data.objectPlans.resize(place + 1);
            slot = &data.objectPlans[place];
        }
        // One that another build follows now stays while it is still good.
        if (!*slot || (*slot)->layout != plan->layout) *slot = std::move(plan);
    }
};

JsonDocument::JsonDocument() : _data(std::make_unique<Data>()) {}

JsonDocument::~JsonDocument() = default;

std::unique_ptr<JsonDocument> JsonDocument::Parse(const std::string& path, std::string& error) {
    std::string text;
    if (!Files::Read(path, text, error)) return nullptr;
    return ParseText(text, path, error);
}

std::shared_ptr<const JsonDocument> JsonDocument::ParseKept(const std::string& path, std::string& error) {
    struct Kept {
        std::string text;
        std::shared_ptr<const JsonDocument> document;
    };
    static std::mutex mutex;
    static std::unordered_map<std::string, Kept> kept;
    std::string text;
    if (!Files::Read(path, text, error)) return nullptr;
    {
        const std::lock_guard<std::mutex> lock(mutex);
        const auto it = kept.find(path);
        if (it != kept.end() && it->second.text == text) return it->second.document;
    }
    std::shared_ptr<const JsonDocument> document = ParseText(text, path, error);
    if (!document) return nullptr;
    const std::lock_guard<std::mutex> lock(mutex);
    kept[path] = Kept{std::move(text), document};
    return document;
}

std::unique_ptr<JsonDocument> JsonDocument::ParseText(const std::string& text, const std::string& fileName,
                                                      std::string& error) {
    std::unique_ptr<JsonDocument> doc(new JsonDocument());
    doc->_file = fileName;
    DuplicateKey duplicate;
    int tooDeep = 0;
    const std::vector<LineToken> tokens = ScanLines(text, duplicate, tooDeep);
    if (tooDeep) {
        error = fileName + ":" + std::to_string(tooDeep) + ": nested deeper than " + std::to_string(kMaxJsonDepth) +
                " levels";
        return nullptr;
    }
    ErrorKeepingParser sax(doc->_data->root);
    if (!Json::sax_parse(text, &sax)) {
        // Count the line of the failing byte ourselves: the message's own wording varies.
        int line = 1;
        for (size_t i = 0; i + 1 < sax.errorByte && i < text.size(); ++i)
            if (text[i] == '\n') ++line;
        error = fileName + ":" + std::to_string(line) + ": not valid JSON: " + sax.reason;
        return nullptr;
    }
    if (duplicate.line) {
        error = fileName + ":" + std::to_string(duplicate.line) + ": key '" + duplicate.key + "' is given twice";
        return nullptr;
    }
    LineWalker walker{tokens, doc->_data->lines};
    walker.Walk(doc->_data->root);
    return doc;
}

int JsonDocument::LineOf(const void* value) const {
    auto it = _data->lines.find(static_cast<const Json*>(value));
    return it == _data->lines.end() ? 0 : it->second;
}

// [SECTION] FieldValue

namespace {
const Json& J(const void* node) { return *static_cast<const Json*>(node); }
}  // namespace

FieldValue::FieldValue(const void* node, const JsonDocument* document, int fallbackLine)
    : _node(node), _document(document), _line(fallbackLine) {
    if (const int line = document->LineOf(node)) _line = line;
}

FieldValue JsonDocument::RootValue() const { return FieldValue(&_data->root, this, 1); }

bool FieldValue::IsNull() const { return J(_node).is_null(); }
bool FieldValue::IsBool() const { return J(_node).is_boolean(); }
bool FieldValue::IsNumber() const { return J(_node).is_number(); }
bool FieldValue::IsInteger() const {
    const Json& j = J(_node);
    if (j.is_number_integer()) return true;
    if (!j.is_number_float()) return false;
    const double d = j.get<double>();
    return std::isfinite(d) && d == std::trunc(d);
}
bool FieldValue::IsString() const { return J(_node).is_string(); }
bool FieldValue::IsArray() const { return J(_node).is_array(); }
bool FieldValue::IsObject() const { return J(_node).is_object(); }
bool FieldValue::AsBool() const { return J(_node).get<bool>(); }
double FieldValue::AsNumber() const { return J(_node).get<double>(); }
long long FieldValue::AsInteger() const {
    long long v = 0;
    if (IntegerIn(LLONG_MIN, LLONG_MAX, v)) return v;
    // Out of range either way: the nearest end.
    return AsNumber() < 0 ? LLONG_MIN : LLONG_MAX;
}
bool FieldValue::IntegerIn(long long low, long long high, long long& out) const {
    const Json& j = J(_node);
    if (j.is_number_unsigned()) {
        const unsigned long long u = j.get<unsigned long long>();
        if (high < 0 || u > static_cast<unsigned long long>(high)) return false;
        out = static_cast<long long>(u);
    } else if (j.is_number_integer()) {
        out = j.get<long long>();
    } else {
        // Only doubles strictly inside the range of long long convert without overflow.
        const double d = j.get<double>();
        if (!(d >= -0x1p63 && d < 0x1p63)) return false;
        out = static_cast<long long>(d);
    }
    return out >= low && out <= high;
}
std::string FieldValue::AsString() const { return J(_node).get<std::string>(); }
size_t FieldValue::Size() const { return J(_node).size(); }
FieldValue FieldValue::At(size_t index) const { return FieldValue(&J(_node).at(index), _document, _line); }
namespace {
// The member `key` of an object, found without making a string of the key; nullptr when
// `node` is no object or has no such member.
const Json* Member(const Json& node, std::string_view key) {
    if (!node.is_object()) return nullptr;
    for (const auto& [k, v] : node.get_ref<const Json::object_t&>())
        if (k == key) return &v;
    return nullptr;
}
}  // namespace

bool FieldValue::Has(std::string_view key) const { return Member(J(_node), key) != nullptr; }
FieldValue FieldValue::Get(std::string_view key) const {
    const Json* member = Member(J(_node), key);
    // A missing member fails as the JSON library's own lookup does.
    return FieldValue(member ? member : &J(_node).at(std::string(key)), _document, _line);
}
namespace {
const std::pair<const std::string, Json>& MemberAt(const Json& node, size_t index) {
    const Json::object_t& members = node.get_ref<const Json::object_t&>();
    if (index >= members.size()) throw std::out_of_range("no member " + std::to_string(index));
    return members.begin()[static_cast<std::ptrdiff_t>(index)];
}
}  // namespace

std::string_view FieldValue::KeyAt(size_t index) const { return MemberAt(J(_node), index).first; }
FieldValue FieldValue::ValueAt(size_t index) const {
    return FieldValue(&MemberAt(J(_node), index).second, _document, _line);
}
std::vector<std::string> FieldValue::Keys() const {
    std::vector<std::string> keys;
    for (auto it = J(_node).begin(); it != J(_node).end(); ++it) keys.push_back(it.key());
    return keys;
}
std::string FieldValue::Kind() const {
    const Json& j = J(_node);
    if (j.is_null()) return "null";
    if (j.is_boolean()) return "a boolean";
    if (j.is_number()) return "a number";
    if (j.is_string()) return "a string";
    if (j.is_array()) return "an array";
    return "an object";
}

// [SECTION] LoadContext

LoadContext::LoadContext(const JsonDocument& doc, SceneObject* root, Scene* scene)
    : document(doc), scopeRoot(root), scope(scene) {}

void LoadContext::Fail(int line, const std::string& message) const {
    std::string where = document.File() + ":" + std::to_string(line) + ": ";
    if (!currentPath.empty()) where += currentPath + ": ";
    throw SceneLoadError(where + message);
}

std::string LoadContext::ComponentName(const FieldValue& value) {
    if (!value.IsObject() || !value.Has("component")) return "";
    const FieldValue c = value.Get("component");
    return c.IsString() ? c.AsString() : "";
}

void LoadContext::DeferReference(const FieldValue& value, Resolve resolve) {
    if (!value.IsObject() || !value.Has("ref") || !value.Get("ref").IsString())
        Fail(value, "expected a reference {\"ref\": \"Object/Path\"}, found " + value.Kind());
    for (size_t i = 0; i < value.Size(); ++i)
        if (const std::string_view key = value.KeyAt(i); key != "ref" && key != "component")
            Fail(value, "unknown key '" + std::string(key) + "' in a reference");
    if (value.Has("component") && !value.Get("component").IsString())
        Fail(value, "a reference's \"component\" must be a type name");
    _pending.push_back(Pending{value.Get("ref").AsString(), value.Line(), currentObject, currentPath,
                               std::move(resolve)});
}

SceneObject* LoadContext::Lookup(const std::string& path, SceneObject* from) const {
    if (path == ".") return from;
    if (path.rfind("./", 0) == 0) {
        Node* n = from ? from->GetNode().Find(path.substr(2)) : nullptr;
        return n ? &n->Object() : nullptr;
    }
    const size_t slash = path.find('/');
    const std::string first = path.substr(0, slash);
    const std::string rest = slash == std::string::npos ? "" : path.substr(slash + 1);
    SceneObject* root = nullptr;
    if (scopeRoot && scopeRoot->Name() == first) root = scopeRoot;
    if (!root && scope)
        for (Node* r : scope->Roots())
            if (r->Object().Name() == first) {
                root = &r->Object();
                break;
            }
    if (!root) return nullptr;
    if (rest.empty()) return root;
    Node* n = root->GetNode().Find(rest);
    return n ? &n->Object() : nullptr;
}

void LoadContext::CheckRequired(const std::vector<Made>& made) {
    for (const Made& m : made)
        for (const TypeInfo* t = m.info; t; t = t->base)
            for (const TypeInfo::RequiredReference& r : t->requiredReferences)
                if (const std::string problem = r.problem(*m.component); !problem.empty())
                    throw SceneLoadError(m.where + ": " + m.info->name + " " + problem);
}

void LoadContext::ResolveAll() {
    for (Pending& p : _pending) {
        currentPath = p.fromPath;
        SceneObject* target = Lookup(p.path, p.from);
        if (!target) Fail(p.line, "reference to '" + p.path + "' names no object");
        const std::string problem = p.resolve(*target);
        if (!problem.empty()) Fail(p.line, problem);
    }
    _pending.clear();
}

// [SECTION] Building objects

namespace {

constexpr int kMaxTemplateDepth = 16;
int gTemplateDepth = 0;
// Names of the templates being loaded, outermost first: one that names a template on this
// list would include itself.
std::vector<std::string> gLoadingTemplates;

struct LoadingTemplate {
    explicit LoadingTemplate(const std::string& name) { gLoadingTemplates.push_back(name); }
    ~LoadingTemplate() { gLoadingTemplates.pop_back(); }
};

std::string TemplateLoop(const std::string& name) {
    if (gLoadingTemplates.back() == name) return "template '" + name + "' names itself";
    std::string loop;
    const auto first = std::find(gLoadingTemplates.begin(), gLoadingTemplates.end(), name);
    for (auto it = first; it != gLoadingTemplates.end(); ++it) loop += *it + " -> ";
    return "templates name each other in a loop: " + loop + name;
}

void ReadTransform(SceneObject& o, const FieldValue& v, LoadContext& ctx, BuildPlan::Object& plan) {
    Node& n = o.GetNode();
    if (v.Has("position")) {
        Vec3 p{0.0f};
        ReadField(p, v.Get("position"), ctx);
        n.SetLocalPosition(p);
        plan.position = p;
    }
    if (v.Has("rotation")) {
        Quat r = QuatIdentity;
        ReadField(r, v.Get("rotation"), ctx);
        n.SetLocalRotation(r);
        plan.rotation = r;
    }
    if (v.Has("scale")) {
        const FieldValue s = v.Get("scale");
        Vec3 scale{1.0f};
        if (s.IsNumber()) {
            float uniform = 1.0f;
            ReadField(uniform, s, ctx);
            scale = Vec3{uniform};
        } else {
            ReadField(scale, s, ctx);
        }
        n.SetLocalScale(scale);
        plan.scale = scale;
    }
}

// The fields of one component from an object of field names ("enabled" switches it; a
// "type" key is the component's own name, not a field, where `skipType` says so).
void ReadComponentFields(Component& component, const TypeInfo& info, const FieldValue& fields, LoadContext& ctx,
                         bool skipType, std::vector<BuildPlan::FieldStep>& steps) {
    for (size_t i = 0; i < fields.Size(); ++i) {
        const std::string_view key = fields.KeyAt(i);
        if (skipType && key == "type") continue;
        const FieldValue value = fields.ValueAt(i);
        if (key == "enabled") {
            bool enabled = true;
            ReadField(enabled, value, ctx);
            component.SetEnabled(enabled);
            steps.push_back({nullptr, value, enabled});
            continue;
        }
        const FieldInfo* field = info.FindField(key);
        if (!field) ctx.Fail(value, "unknown field '" + std::string(key) + "' of " + info.name);
        field->read(&component, value, ctx);
        BuildPlan::FieldStep& step = steps.emplace_back(BuildPlan::FieldStep{field, value, false});
        if (field->plainAt && field->plainSize <= step.plain.size()) {
            const auto* at = static_cast<const unsigned char*>(field->plainAt(&component));
            step.plainOffset = at - reinterpret_cast<const unsigned char*>(&component);
            step.plainSize = field->plainSize;
            std::memcpy(step.plain.data(), at, step.plainSize);
        }
    }
}

void RunFieldSteps(Component& component, const std::vector<BuildPlan::FieldStep>& steps, LoadContext& ctx) {
    for (const BuildPlan::FieldStep& step : steps) {
        if (step.plainSize)
            std::memcpy(reinterpret_cast<unsigned char*>(&component) + step.plainOffset, step.plain.data(), step.plainSize);
        else if (step.field)
            step.field->read(&component, step.value, ctx);
        else
            component.SetEnabled(step.enabled);
    }
}

bool HasRequiredReferences(const TypeInfo& info) {
    for (const TypeInfo* t = &info; t; t = t->base)
        if (!t->requiredReferences.empty()) return true;
    return false;
}

// A new component of `info` on `o`, listed in the load's made components.
Component& MakeComponent(SceneObject& o, const TypeInfo& info, int line, LoadContext& ctx) {
    Component& component = *info.create(o);
    // Where it was given is read only when a required reference is missing: named only
    // for the types that have one.
    std::string where;
    if (HasRequiredReferences(info))
        where = ctx.document.File() + ":" + std::to_string(line) + ": " + ctx.currentPath;
    ctx.made.push_back({&component, &info, std::move(where)});
    return component;
}

void ReadComponents(SceneObject& o, const FieldValue& list, LoadContext& ctx, BuildPlan::Object& plan) {
    if (!list.IsArray()) ctx.Fail(list, "\"components\" must be an array, found " + list.Kind());
    for (size_t i = 0; i < list.Size(); ++i) {
        const FieldValue c = list.At(i);
        if (!c.IsObject()) ctx.Fail(c, "a component must be an object, found " + c.Kind());
        if (!c.Has("type") || !c.Get("type").IsString()) ctx.Fail(c, "a component needs a \"type\" name");
        const std::string typeName = c.Get("type").AsString();
        const TypeInfo* info = TypeRegistry::Global().Find(typeName);
        if (!info || !info->isComponent) ctx.Fail(c.Get("type"), "unknown component type '" + typeName + "'");
        if (!info->create) ctx.Fail(c.Get("type"), "component type '" + typeName + "' is abstract");
        Component& component = MakeComponent(o, *info, c.Line(), ctx);
        plan.components.push_back({info, c.Line(), {}});
        ReadComponentFields(component, *info, c, ctx, true, plan.components.back().steps);
    }
}

// The object of a template copy that `childPath` names ("" the copy itself), made the one
// that errors and references are read from.
SceneObject& CopyTarget(SceneObject& copy, const std::string& childPath, const FieldValue& fields, LoadContext& ctx,
                        const std::string& path) {
    SceneObject* target = &copy;
    if (!childPath.empty()) {
        Node* n = copy.GetNode().Find(childPath);
        if (!n) ctx.Fail(fields, "the template copy has no object '" + childPath + "'");
        target = &n->Object();
    }
    ctx.currentPath = childPath.empty() ? path : path + "/" + childPath;
    ctx.currentObject = target;
    return *target;
}

// The first component of `info` on an object of a template copy.
Component& CopyComponent(SceneObject& target, const TypeInfo& info, const std::string& typeName,
                         const FieldValue& fields, LoadContext& ctx) {
    for (const auto& c : target.Components())
        if (info.isInstance(*c)) return *c;
    ctx.Fail(fields, "the template copy has no component " + typeName + " here");
}

// A template copy's "components" object: each key names a component the copy already has
// ("Type" on the copy itself, "Child/Path:Type" below it) and sets fields of it.
void SetCopyFields(SceneObject& copy, const FieldValue& overrides, LoadContext& ctx, const std::string& path,
                   BuildPlan::Object& plan) {
    for (const std::string& key : overrides.Keys()) {
        const FieldValue fields = overrides.Get(key);
        const size_t colon = key.rfind(':');
        const std::string childPath = colon == std::string::npos ? "" : key.substr(0, colon);
        const std::string typeName = colon == std::string::npos ? key : key.substr(colon + 1);
        SceneObject& target = CopyTarget(copy, childPath, fields, ctx, path);
        const TypeInfo* info = TypeRegistry::Global().Find(typeName);
        if (!info || !info->isComponent) ctx.Fail(fields, "unknown component type '" + typeName + "'");
        Component& component = CopyComponent(target, *info, typeName, fields, ctx);
        if (!fields.IsObject()) ctx.Fail(fields, "the fields of " + typeName + " must be an object, found " + fields.Kind());
        plan.copies.push_back({childPath, typeName, info, fields, {}});
        ReadComponentFields(component, *info, fields, ctx, false, plan.copies.back().steps);
    }
}

// Builds one object of a file (and its children), writing down in `plan` what it found.
SceneObject& BuildObject(World& world, const FieldValue& v, Scene* scene, Node* parent, LoadContext& ctx,
                         const std::string& parentPath, BuildPlan::Object& plan);

void ReadChildren(World& world, SceneObject& o, const FieldValue& list, LoadContext& ctx, const std::string& path,
                  BuildPlan::Object& plan) {
    if (!list.IsArray()) ctx.Fail(list, "\"children\" must be an array, found " + list.Kind());
    plan.children.reserve(list.Size());
    for (size_t i = 0; i < list.Size(); ++i) {
        plan.children.emplace_back();
        BuildObject(world, list.At(i), nullptr, &o.GetNode(), ctx, path, plan.children.back());
    }
}

// A copy of `t` for an object of this file: its components are named where this file places
// the copy (at `line`), then in the template.
SceneObject& BuildCopy(World& world, const Template& t, Scene* scene, Node* parent, int line, LoadContext& ctx) {
    std::vector<LoadContext::Made> made;
    SceneObject& object = t.Build(world, scene, parent, &made);
    std::string here;
    for (LoadContext::Made& m : made) {
        if (!m.where.empty() && here.empty()) here = ctx.document.File() + ":" + std::to_string(line) + ": ";
        ctx.made.push_back({m.component, m.info, m.where.empty() ? std::string() : here + m.where});
    }
    return object;
}

const Template& LoadCopiedTemplate(const std::string& templateName, const FieldValue& at, LoadContext& ctx) {
    if (std::find(gLoadingTemplates.begin(), gLoadingTemplates.end(), templateName) != gLoadingTemplates.end())
        ctx.Fail(at, TemplateLoop(templateName));
    std::string error;
    const Template* t = Assets::Load<Template>(templateName, error);
    if (!t) ctx.Fail(at, error);
    return *t;
}

SceneObject& BuildObject(World& world, const FieldValue& v, Scene* scene, Node* parent, LoadContext& ctx,
                         const std::string& parentPath, BuildPlan::Object& plan) {
    ctx.currentPath = parentPath;
    if (!v.IsObject()) ctx.Fail(v, "an object must be a JSON object, found " + v.Kind());
    std::string name;
    if (v.Has("name")) {
        ReadField(name, v.Get("name"), ctx);
        // Errors from here on name the object itself.
        ctx.currentPath = parentPath.empty() ? name : parentPath + "/" + name;
        plan.hasName = true;
        plan.name = name;
    } else if (!v.Has("template")) {
        ctx.Fail(v, "an object needs a \"name\"");
    }
    static const char* const kKeys[] = {"name", "tag", "layer", "active", "position", "rotation",
                                        "scale", "components", "children", "template"};
    for (size_t i = 0; i < v.Size(); ++i) {
        const std::string_view key = v.KeyAt(i);
        bool known = false;
        for (const char* k : kKeys) known = known || key == k;
        if (!known) ctx.Fail(v.ValueAt(i), "unknown object key '" + std::string(key) + "'");
    }

    SceneObject* object = nullptr;
    if (v.Has("template")) {
        std::string templateName;
        ReadField(templateName, v.Get("template"), ctx);
        const Template& t = LoadCopiedTemplate(templateName, v.Get("template"), ctx);
        object = &BuildCopy(world, t, scene, parent, v.Get("template").Line(), ctx);
        if (!name.empty()) object->SetName(name);
        plan.isCopy = true;
        plan.templateName = templateName;
        plan.templateValue = v.Get("template");
    } else {
        object = &SceneBuilding::NewObject(world, name, scene, parent);
    }
    SceneObject& o = *object;
    const std::string path = parentPath.empty() ? o.Name() : parentPath + "/" + o.Name();
    ctx.currentPath = path;
    ctx.currentObject = &o;
    if (v.Has("tag")) {
        std::string tag;
        ReadField(tag, v.Get("tag"), ctx);
        o.SetTag(tag);
        plan.tag = tag;
    }
    if (v.Has("layer")) {
        int layer = 0;
        ReadField(layer, v.Get("layer"), ctx);
        if (layer < 0 || layer > 31) ctx.Fail(v.Get("layer"), "layer must be within 0..31");
        o.SetLayer(layer);
        plan.layer = layer;
    }
    if (v.Has("active")) {
        bool active = true;
        ReadField(active, v.Get("active"), ctx);
        o.SetActive(active);
        plan.active = active;
    }
    ReadTransform(o, v, ctx, plan);
    if (v.Has("components")) {
        if (v.Has("template") && v.Get("components").IsObject()) {
            plan.copyFields = true;
            SetCopyFields(o, v.Get("components"), ctx, path, plan);
        } else {
            ReadComponents(o, v.Get("components"), ctx, plan);
        }
        ctx.currentPath = path;
        ctx.currentObject = &o;
    }
    if (v.Has("children")) ReadChildren(world, o, v.Get("children"), ctx, path, plan);
    ctx.currentPath = path;
    ctx.currentObject = &o;
    return o;
}

// Builds the object as `plan` says, in the order BuildObject does: the same objects,
// components, field reads and failures.
SceneObject& BuildPlanned(World& world, const BuildPlan::Object& plan, Scene* scene, Node* parent, LoadContext& ctx,
                          const std::string& parentPath) {
    ctx.currentPath = !plan.hasName ? parentPath : parentPath.empty() ? plan.name : parentPath + "/" + plan.name;
    SceneObject* object = nullptr;
    if (plan.isCopy) {
        const Template& t = LoadCopiedTemplate(plan.templateName, *plan.templateValue, ctx);
        object = &BuildCopy(world, t, scene, parent, plan.templateValue->Line(), ctx);
        if (!plan.name.empty()) object->SetName(plan.name);
    } else {
        object = &SceneBuilding::NewObject(world, plan.name, scene, parent);
    }
    SceneObject& o = *object;
    const std::string path = parentPath.empty() ? o.Name() : parentPath + "/" + o.Name();
    ctx.currentPath = path;
    ctx.currentObject = &o;
    if (plan.tag) o.SetTag(*plan.tag);
    if (plan.layer) o.SetLayer(*plan.layer);
    if (plan.active) o.SetActive(*plan.active);
    Node& n = o.GetNode();
    if (plan.position) n.SetLocalPosition(*plan.position);
    if (plan.rotation) n.SetLocalRotation(*plan.rotation);
    if (plan.scale) n.SetLocalScale(*plan.scale);
    for (const BuildPlan::Component& c : plan.components) {
        Component& component = MakeComponent(o, *c.info, c.line, ctx);
        RunFieldSteps(component, c.steps, ctx);
    }
    for (const BuildPlan::CopyFields& c : plan.copies) {
        SceneObject& target = CopyTarget(o, c.childPath, c.fields, ctx, path);
        RunFieldSteps(CopyComponent(target, *c.info, c.typeName, c.fields, ctx), c.steps, ctx);
    }
    ctx.currentPath = path;
    ctx.currentObject = &o;
    for (const BuildPlan::Object& child : plan.children) BuildPlanned(world, child, nullptr, &n, ctx, path);
    ctx.currentPath = path;
    ctx.currentObject = &o;
    return o;
}

// A root object of `ctx.document` (`place`: its place among a scene's objects, SIZE_MAX for a
// template's root): from the document's plan when it has one, otherwise built from the file,
// which makes the plan.
SceneObject& BuildRoot(World& world, const FieldValue& v, size_t place, Scene* scene, Node* parent,
                       LoadContext& ctx) {
    const uint64_t layout = TypeRegistry::Global().Layout();
    if (const BuildPlan::Object* plan = SceneBuilding::FindPlan(ctx.document, place, layout))
        return BuildPlanned(world, *plan, scene, parent, ctx, "");
    auto plan = std::make_unique<BuildPlan::Root>();
    plan->layout = layout;
    SceneObject& o = BuildObject(world, v, scene, parent, ctx, "", plan->object);
    SceneBuilding::KeepPlan(ctx.document, place, std::move(plan));
    return o;
}

}  // namespace

std::vector<SceneObject*> BuildSceneObjects(World& world, Scene& scene, const JsonDocument& document) {
    LoadContext ctx(document, nullptr, &scene);
    const FieldValue root = document.RootValue();
    if (!root.IsObject()) ctx.Fail(root, "a scene file must be a JSON object");
    for (const std::string& key : root.Keys())
        if (key != "objects") ctx.Fail(root.Get(key), "unknown scene key '" + key + "'");
    std::vector<SceneObject*> roots;
    if (!root.Has("objects")) return roots;
    const FieldValue objects = root.Get("objects");
    if (!objects.IsArray()) ctx.Fail(objects, "\"objects\" must be an array");
    try {
        for (size_t i = 0; i < objects.Size(); ++i)
            roots.push_back(&BuildRoot(world, objects.At(i), i, &scene, nullptr, ctx));
        ctx.ResolveAll();
        LoadContext::CheckRequired(ctx.made);
    } catch (...) {
        for (SceneObject* r : roots) SceneBuilding::DestroyNow(world, *r);
        for (Node* r : std::vector<Node*>(scene.Roots())) SceneBuilding::DestroyNow(world, r->Object());
        throw;
    }
    return roots;
}

// [SECTION] Template

Template::~Template() = default;

namespace {
// Builds a template once, without hooks, so that a broken one fails where it is loaded.
bool CheckTemplate(const Template& t, std::string& error, std::vector<std::type_index>& rootTypes) {
    try {
        World scratch;
        const SceneObject& root = t.Build(scratch, nullptr, nullptr);
        for (const auto& c : root.Components())
            for (const TypeInfo* info : TypeRegistry::Global().TypesOf(*c)) rootTypes.push_back(info->type);
    } catch (const SceneLoadError& e) {
        error = e.what();
        return false;
    }
    return true;
}
}  // namespace

std::unique_ptr<Template> Template::FromDocument(std::unique_ptr<JsonDocument> document, std::string& error) {
    if (!document) return nullptr;
    std::unique_ptr<Template> t(new Template());
    t->_document = std::move(document);
    if (!CheckTemplate(*t, error, t->_rootTypes)) return nullptr;
    return t;
}

std::unique_ptr<Template> Template::FromFile(const std::string& path, std::string& error) {
    return FromDocument(JsonDocument::Parse(path, error), error);
}

std::unique_ptr<Template> Template::FromText(const std::string& text, const std::string& fileName,
                                             std::string& error) {
    return FromDocument(JsonDocument::ParseText(text, fileName, error), error);
}

SceneObject& Template::Build(World& world, Scene* scene, Node* parent, std::vector<LoadContext::Made>* made) const {
    LoadContext ctx(*_document, nullptr, nullptr);
    if (gTemplateDepth >= kMaxTemplateDepth) ctx.Fail(1, "templates nest too deep (a template names itself?)");
    ++gTemplateDepth;
    const FieldValue root = _document->RootValue();
    SceneObject* built = nullptr;
    try {
        SceneObject& o = BuildRoot(world, root, SIZE_MAX, scene, parent, ctx);
        built = &o;
        ctx.scopeRoot = &o;
        ctx.ResolveAll();
        if (made) *made = std::move(ctx.made);
    } catch (...) {
        --gTemplateDepth;
        if (built) world.DestroyNow(*built);
        throw;
    }
    --gTemplateDepth;
    return *built;
}

SceneObject* Template::Instantiate(World& world, Node* parent) const {
    try {
        // A copy made while playing is complete as it stands: nothing sets its references later.
        std::vector<LoadContext::Made> made;
        SceneObject& o = Build(world, nullptr, parent, &made);
        try {
            LoadContext::CheckRequired(made);
        } catch (const SceneLoadError&) {
            world.DestroyNow(o);
            throw;
        }
        world.ActivateBuilt(o);
        return &o;
    } catch (const SceneLoadError& e) {
        Log::Error(e.what());
        return nullptr;
    }
}

}  // namespace Engine

#include "engine/core/Animator.h"
#include "engine/core/ParticleSystem.h"

namespace Engine {

void RegisterCoreAssets() {
    Assets::RegisterLoader<Template>([](const std::string& name, std::string& error) {
        const LoadingTemplate loading(name);
        return Template::FromFile(Assets::PathOf(name + ".json"), error);
    });
    Assets::RegisterLoader<AnimatorController>([](const std::string& name, std::string& error) {
        return AnimatorController::FromFile(Assets::PathOf(name + ".json"), error);
    });
    TypeRegistry& r = TypeRegistry::Global();
    Animator::Register(r);
    ParticleSystem::Register(r);
}

}  // namespace Engine
