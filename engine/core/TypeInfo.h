#pragma once
// The registry of component types, records and enums by name and by type, and what it knows
// of each (fields, methods, how to make one). Code that looks types up or calls methods by
// name includes this; registering a type takes engine/core/TypeRegistry.h.
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/core/EnumTable.h"

namespace Engine {

class Component;
class FieldValue;
class LoadContext;
class SceneObject;

struct FieldInfo {
    std::string name;
    std::function<void(void* target, const FieldValue& value, LoadContext& context)> read;
    /// A component's field read by its type that holds a plain value (a bool, number, enum,
    /// vector or rotation: its bytes are the value): where it lies in the component `target`,
    /// and its size. A build plan copies in the bytes the same value gave before instead of
    /// reading it again. Empty for every other field.
    std::function<void*(void* target)> plainAt;
    size_t plainSize = 0;
};

struct MethodInfo {
    std::string name;
    std::function<void(Component&)> call;
};

struct TypeInfo {
    std::string name;
    std::type_index type = std::type_index(typeid(void));
    const TypeInfo* base = nullptr;
    std::vector<FieldInfo> fields;
    std::vector<MethodInfo> methods;
    /// Keys a record of this type must have (its bases' included through `base`).
    std::vector<std::string> required;
    /// References a component of this type cannot work without: a load that leaves one unset
    /// is refused (its bases' included through `base`).
    struct RequiredReference {
        std::string field;
        /// What is wrong with the reference in `component` ("" when it is set and sound).
        std::function<std::string(const Component& component)> problem;
    };
    std::vector<RequiredReference> requiredReferences;
    /// Files written by hand name their keys as keys: "missing \"k\"", "unknown key 'k'"
    /// (followed by " in <keyPlace>" when that is set), not as fields of the type.
    bool keysCalledKeys = false;
    std::string keyPlace;
    /// Adds a new instance to an object; empty for abstract types and records.
    std::function<Component*(SceneObject&)> create;
    /// Whether a component is of this type (or derived from it); empty for records.
    std::function<bool(const Component&)> isInstance;
    bool isComponent = false;

    const FieldInfo* FindField(std::string_view field) const;
    const MethodInfo* FindMethod(std::string_view method) const;
};

struct EnumInfo {
    std::string name;
    std::vector<std::pair<std::string, long long>> values;
};

template <class T>
class TypeBuilder;

class TypeRegistry {
public:
    static TypeRegistry& Global();

    /// Registers (or extends) a component type. Abstract types cannot be made by scenes.
    template <class T>
    TypeBuilder<T> Component(std::string name);
    /// Registers a plain record read from a JSON object of its fields.
    template <class T>
    TypeBuilder<T> Record(std::string name);
    template <class E>
    void Enum(std::string name, std::initializer_list<std::pair<const char*, E>> values) {
        EnumInfo info{std::move(name), {}};
        for (const auto& [n, v] : values) info.values.emplace_back(n, static_cast<long long>(v));
        _enums[std::type_index(typeid(E))] = std::move(info);
    }
    /// Registers an enum from its one table of names (engine/core/EnumTable.h).
    template <class E, std::size_t N>
    void Enum(std::string name, const std::array<EnumName<E>, N>& table) {
        EnumInfo info{std::move(name), {}};
        for (const EnumName<E>& entry : table)
            info.values.emplace_back(std::string(entry.name), static_cast<long long>(entry.value));
        _enums[std::type_index(typeid(E))] = std::move(info);
    }

    const TypeInfo* Find(std::string_view name) const;
    const TypeInfo* Find(std::type_index type) const;
    const EnumInfo* FindEnum(std::type_index type) const;
    /// The value of the registered enum E called `name`; false when there is none.
    template <class E>
    bool EnumByName(std::string_view name, E& out) const {
        const EnumInfo* info = FindEnum(std::type_index(typeid(E)));
        if (!info) return false;
        for (const auto& [n, v] : info->values)
            if (n == name) {
                out = static_cast<E>(v);
                return true;
            }
        return false;
    }
    /// Registered types that `component` is an instance of, most derived last is not
    /// guaranteed; used for methods by name.
    std::vector<const TypeInfo*> TypesOf(const Engine::Component& component) const;
    /// Calls the registered method `method` on every component of `object` offering it;
    /// false when none does.
    bool CallMethod(SceneObject& object, std::string_view method) const;

    TypeInfo& Define(std::string name, std::type_index type);
    /// Registration changed (a type, base or method added): resolved methods are dropped.
    void Changed() { _methodsByType.clear(); }
    /// Counts the changes that can alter what a type's or a field's name finds (a new type,
    /// a new base, a new field): what was found by name before one is found again.
    uint64_t Layout() const { return _layout; }
    void LayoutChanged() { ++_layout; }

private:
    // The method each component type answers a name with (nullptr: none), resolved on first
    // call so that an event costs no type search.
    const MethodInfo* ResolveMethod(const Engine::Component& component, std::string_view method) const;
    mutable std::unordered_map<std::type_index, std::vector<std::pair<std::string, const MethodInfo*>>>
        _methodsByType;
    std::vector<std::unique_ptr<TypeInfo>> _types;
    // Found by a name's view, without making a string of it.
    struct NameHash {
        using is_transparent = void;
        size_t operator()(std::string_view name) const { return std::hash<std::string_view>{}(name); }
    };
    std::unordered_map<std::string, TypeInfo*, NameHash, std::equal_to<>> _byName;
    std::unordered_map<std::type_index, TypeInfo*> _byType;
    std::unordered_map<std::type_index, EnumInfo> _enums;
    uint64_t _layout = 0;
};

/// Registration out of order (a base named before it is registered): a programming error
/// reported at start.
class RegistrationError : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

}  // namespace Engine
