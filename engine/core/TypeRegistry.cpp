/*
 * Holds the type tables that registration fills, and answers lookups from them while data is
 * loaded or methods are called by name. Define makes the entries; the record and enum readers find
 * them by C++ type in the global registry and turn file values into fields. Resolved methods are
 * remembered per component type until a registration change drops them.
 */
#include "engine/core/TypeRegistry.h"

#include <cstdio>

namespace Engine {

const FieldInfo* TypeInfo::FindField(std::string_view field) const {
    // Starts at the type itself and climbs its bases, so a field hides one of the same name
    // further up.
    for (const TypeInfo* t = this; t; t = t->base)
        for (const auto& f : t->fields)
            if (f.name == field) return &f;
    return nullptr;
}

const MethodInfo* TypeInfo::FindMethod(std::string_view method) const {
    for (const TypeInfo* t = this; t; t = t->base)
        for (const auto& m : t->methods)
            if (m.name == method) return &m;
    return nullptr;
}

TypeRegistry& TypeRegistry::Global() {
    static TypeRegistry registry;
    return registry;
}

TypeInfo& TypeRegistry::Define(std::string name, std::type_index type) {
    // Registering a type again returns its first entry and ignores the new name. References handed
    // out stay good, as each entry is allocated on its own and the list holds pointers to them.
    if (auto it = _byType.find(type); it != _byType.end()) return *it->second;
    auto info = std::make_unique<TypeInfo>();
    info->name = name;
    info->type = type;
    TypeInfo* raw = info.get();
    _types.push_back(std::move(info));
    _byName[name] = raw;
    _byType.emplace(type, raw);
    // A remembered "no such method" may be wrong once a new type exists, so the resolved methods
    // go too.
    Changed();
    LayoutChanged();
    return *raw;
}

const TypeInfo* TypeRegistry::Find(std::string_view name) const {
    auto it = _byName.find(name);
    return it == _byName.end() ? nullptr : it->second;
}

const TypeInfo* TypeRegistry::Find(std::type_index type) const {
    auto it = _byType.find(type);
    return it == _byType.end() ? nullptr : it->second;
}

const EnumInfo* TypeRegistry::FindEnum(std::type_index type) const {
    auto it = _enums.find(type);
    return it == _enums.end() ? nullptr : &it->second;
}

std::vector<const TypeInfo*> TypeRegistry::TypesOf(const Engine::Component& component) const {
    std::vector<const TypeInfo*> out;
    // Records have no isInstance and are passed over. The result is in registration order.
    for (const auto& t : _types)
        if (t->isInstance && t->isInstance(component)) out.push_back(t.get());
    return out;
}

const MethodInfo* TypeRegistry::ResolveMethod(const Engine::Component& c, std::string_view method) const {
    // Keyed by the component's dynamic type. Misses are kept as nullptr, so a name that nothing
    // offers is also searched for once.
    auto& known = _methodsByType[std::type_index(typeid(c))];
    for (const auto& [name, info] : known)
        if (name == method) return info;
    // The most specific registration that offers the method wins.
    const MethodInfo* found = nullptr;
    if (const TypeInfo* exact = Find(std::type_index(typeid(c)))) found = exact->FindMethod(method);
    // Reached when the exact type is unregistered or its base chain lacks the method; the first
    // match in registration order is then taken.
    if (!found)
        for (const TypeInfo* t : TypesOf(c))
            if ((found = t->FindMethod(method))) break;
    known.emplace_back(std::string(method), found);
    return found;
}

bool TypeRegistry::CallMethod(SceneObject& object, std::string_view method) const {
    bool called = false;
    const size_t count = object.Components().size();
    // The called method may change the component list: the count taken beforehand bounds the
    // calls, and the size is read again in case the list has shrunk.
    for (size_t i = 0; i < count && i < object.Components().size(); ++i) {
        Engine::Component& c = *object.Components()[i];
        if (const MethodInfo* found = ResolveMethod(c, method)) {
            found->call(c);
            called = true;
        }
    }
    return called;
}

namespace detail {

void ReadRecord(void* target, std::type_index type, const FieldValue& value, LoadContext& context) {
    const TypeInfo* info = TypeRegistry::Global().Find(type);
    // Field readers expect a Component* for components but a plain T* for records, so a component
    // type is refused here. The next line relies on Fail not returning.
    if (!info || info->isComponent) context.Fail(value, std::string("field type is not a registered record"));
    ReadRecordFields(target, *info, value, context);
}

void ReadRecordFields(void* target, const TypeInfo& info, const FieldValue& value, LoadContext& context,
                      std::initializer_list<std::string_view> skip) {
    if (!value.IsObject()) context.Fail(value, "expected an object of " + info.name + " fields, found " + value.Kind());
    // Required keys of the whole base chain are checked before the first field is written. An
    // unknown key, by contrast, is found only in the loop below, when earlier keys may already be
    // stored in the target.
    for (const TypeInfo* t = &info; t; t = t->base)
        for (const std::string& key : t->required)
            if (!value.Has(key))
                context.Fail(value, info.keysCalledKeys ? "missing \"" + key + "\""
                                                        : "missing field '" + key + "' of " + info.name);
    for (const std::string& key : value.Keys()) {
        bool skipped = false;
        for (std::string_view s : skip) skipped = skipped || s == key;
        if (skipped) continue;
        const FieldInfo* field = info.FindField(key);
        if (!field && info.keysCalledKeys)
            context.Fail(value.Get(key),
                         "unknown key '" + key + "'" + (info.keyPlace.empty() ? "" : " in " + info.keyPlace));
        if (!field) context.Fail(value.Get(key), "unknown field '" + key + "' of " + info.name);
        field->read(target, value.Get(key), context);
    }
}

long long ReadEnum(std::type_index type, const FieldValue& value, LoadContext& context) {
    const EnumInfo* info = TypeRegistry::Global().FindEnum(type);
    if (!info) context.Fail(value, "field's enumeration is not registered");
    if (value.IsInteger()) {
        const long long v = value.AsInteger();  // saturated: matches no value when out of range
        // A number must equal a registered value: with 0, 1 and 2 registered, 3 is refused.
        for (const auto& [name, number] : info->values)
            if (number == v) return v;
        context.Fail(value, std::to_string(v) + " is not a value of " + info->name);
    }
    if (!value.IsString()) context.Fail(value, "expected a name of " + info->name + ", found " + value.Kind());
    const std::string name = value.AsString();
    for (const auto& [n, number] : info->values)
        if (n == name) return number;
    context.Fail(value, "'" + name + "' is not a value of " + info->name);
}

std::string OutOfRange(double value, double low, double high) {
    // Each number takes at most 17 characters (such as -1.234567891e+300), so three of them with
    // the 21 of fixed text and the terminator need 73 bytes.
    char text[96];
    std::snprintf(text, sizeof text, "%.10g is out of range (%.10g..%.10g)", value, low, high);
    return text;
}

const TypeInfo* RegisteredComponent(std::type_index type) { return TypeRegistry::Global().Find(type); }

}  // namespace detail

}  // namespace Engine
