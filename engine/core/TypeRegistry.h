#pragma once
// Every component type registers its name and fields once, so that scene files can make
// it and set its fields, and its methods that animation events call by name:
//
//   void SceneLoader::Register(Engine::TypeRegistry& r) {
//       r.Component<SceneLoader>("SceneLoader")
//           .Field("fillImage", &SceneLoader::fillImage)
//           .Method("LoadTime", &SceneLoader::LoadTime);
//   }
//
// Field types: bool, integers, float, double, std::string, Vec2/3/4 (Color), Quat (Euler
// degrees), registered enums (by name or number), registered records, std::vector of any
// of these, SceneObject*, Node*, component pointers ({"ref": "Path"}), asset pointers
// (by asset name).
#include <climits>
#include <functional>
#include <initializer_list>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/core/Assets.h"
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/SceneObject.h"

namespace Engine {

class JsonDocument;
class LoadContext;

/// Largest magnitude of a number that a file may give a float or double: far beyond any
/// size, speed or time the game uses, and far below where a float turns infinite.
inline constexpr double kMaxFileNumber = 1e9;
inline bool IsSaneNumber(double v) { return v >= -kMaxFileNumber && v <= kMaxFileNumber; }

/// A scene-file load failure: "file:line: object/path: reason".
class SceneLoadError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// Read-only view of one value of a scene file, with its line.
class FieldValue {
public:
    FieldValue(const void* node, const JsonDocument* document, int fallbackLine);
    bool IsNull() const;
    bool IsBool() const;
    bool IsNumber() const;
    bool IsInteger() const;
    bool IsString() const;
    bool IsArray() const;
    bool IsObject() const;
    bool AsBool() const;
    double AsNumber() const;
    /// The whole number, saturated at the ends of long long.
    long long AsInteger() const;
    /// Whether the value is a whole number within [low, high]; if so it is in `out`.
    bool IntegerIn(long long low, long long high, long long& out) const;
    std::string AsString() const;
    size_t Size() const;
    FieldValue At(size_t index) const;
    bool Has(std::string_view key) const;
    FieldValue Get(std::string_view key) const;
    /// Keys of an object in file order.
    std::vector<std::string> Keys() const;
    int Line() const { return _line; }
    /// "a number", "a string", ... for error lines.
    std::string Kind() const;

private:
    const void* _node;
    const JsonDocument* _document;
    int _line;
};

struct FieldInfo {
    std::string name;
    std::function<void(void* target, const FieldValue& value, LoadContext& context)> read;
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

private:
    // The method each component type answers a name with (nullptr: none), resolved on first
    // call so that an event costs no type search.
    const MethodInfo* ResolveMethod(const Engine::Component& component, std::string_view method) const;
    mutable std::unordered_map<std::type_index, std::vector<std::pair<std::string, const MethodInfo*>>>
        _methodsByType;
    std::vector<std::unique_ptr<TypeInfo>> _types;
    std::unordered_map<std::string, TypeInfo*> _byName;
    std::unordered_map<std::type_index, TypeInfo*> _byType;
    std::unordered_map<std::type_index, EnumInfo> _enums;
};

/// Collects what a scene file refers to while it is read; references are resolved once
/// every object of the file exists.
class LoadContext {
public:
    using Resolve = std::function<std::string(SceneObject& target)>;

    LoadContext(const JsonDocument& document, SceneObject* scopeRoot, Scene* scope);
    [[noreturn]] void Fail(int line, const std::string& message) const;
    [[noreturn]] void Fail(const FieldValue& at, const std::string& message) const { Fail(at.Line(), message); }

    /// Reads {"ref": "Path"}; `resolve` returns an error message or "".
    void DeferReference(const FieldValue& value, Resolve resolve);
    /// The "component" key of the reference being read, or "".
    static std::string ComponentName(const FieldValue& value);
    void ResolveAll();

    SceneObject* currentObject = nullptr;
    std::string currentPath;
    const JsonDocument& document;
    /// Roots that absolute paths start from: a scene's roots or a template's root.
    SceneObject* scopeRoot;
    Scene* scope;

private:
    struct Pending {
        std::string path;
        int line;
        SceneObject* from;
        std::string fromPath;
        Resolve resolve;
    };
    SceneObject* Lookup(const std::string& path, SceneObject* from) const;
    std::vector<Pending> _pending;
};

template <class T>
void ReadField(T& out, const FieldValue& value, LoadContext& context);

namespace detail {
template <class T>
struct IsVector : std::false_type {};
template <class T, class A>
struct IsVector<std::vector<T, A>> : std::true_type {};

void ReadRecord(void* target, std::type_index type, const FieldValue& value, LoadContext& context);
/// Reads the object `value` into `target` as the record `info`: every key must be a field
/// (keys in `skip` aside) and every required key present.
void ReadRecordFields(void* target, const TypeInfo& info, const FieldValue& value, LoadContext& context,
                      std::initializer_list<std::string_view> skip = {});
long long ReadEnum(std::type_index type, const FieldValue& value, LoadContext& context);
/// "1e+300 is out of range (low..high)".
std::string OutOfRange(double value, double low, double high);
const TypeInfo* RegisteredComponent(std::type_index type);
}  // namespace detail

/// Registration out of order (a base named before it is registered): a programming error
/// reported at start.
class RegistrationError : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

template <class T>
class TypeBuilder {
public:
    TypeBuilder(TypeRegistry& registry, TypeInfo& info) : _registry(registry), _info(info) {}

    /// Inherits the fields and methods of a base type, which must already be registered
    /// with the same registry; throws RegistrationError otherwise.
    template <class B>
    TypeBuilder& Base() {
        static_assert(std::is_base_of_v<B, T>);
        const TypeInfo* base = _registry.Find(std::type_index(typeid(B)));
        if (!base)
            throw RegistrationError("type " + _info.name +
                                    " names a base that is not registered yet: register bases first");
        _info.base = base;
        _registry.Changed();
        return *this;
    }

    /// Keys a file must give for this type (checked when a record is read).
    TypeBuilder& Required(std::initializer_list<const char*> keys) {
        for (const char* key : keys) _info.required.emplace_back(key);
        return *this;
    }

    template <class M, class C>
    TypeBuilder& Field(std::string name, M C::*member) {
        static_assert(std::is_base_of_v<C, T>);
        // Components are passed as Component*, records as T*.
        FieldInfo field{name, [member](void* target, const FieldValue& v, LoadContext& ctx) {
                            if constexpr (std::is_base_of_v<Engine::Component, T>) {
                                C& object = static_cast<T&>(*static_cast<Engine::Component*>(target));
                                ReadField(object.*member, v, ctx);
                            } else {
                                C& object = *static_cast<T*>(target);
                                ReadField(object.*member, v, ctx);
                            }
                        }};
        for (auto& f : _info.fields)
            if (f.name == name) {
                f = std::move(field);
                return *this;
            }
        _info.fields.push_back(std::move(field));
        return *this;
    }

    template <class C>
    TypeBuilder& Method(std::string name, void (C::*method)()) {
        static_assert(std::is_base_of_v<C, T>);
        _info.methods.push_back(MethodInfo{std::move(name), [method](Engine::Component& c) {
                                               (static_cast<T&>(c).*method)();
                                           }});
        _registry.Changed();
        return *this;
    }

private:
    TypeRegistry& _registry;
    TypeInfo& _info;
};

template <class T>
TypeBuilder<T> TypeRegistry::Component(std::string name) {
    static_assert(std::is_base_of_v<Engine::Component, T>);
    TypeInfo& info = Define(std::move(name), std::type_index(typeid(T)));
    info.isComponent = true;
    if constexpr (!std::is_abstract_v<T> && std::is_default_constructible_v<T>) {
        info.create = [](SceneObject& o) -> Engine::Component* { return &o.AddComponent<T>(); };
    }
    info.isInstance = [](const Engine::Component& c) { return dynamic_cast<const T*>(&c) != nullptr; };
    return TypeBuilder<T>(*this, info);
}

template <class T>
TypeBuilder<T> TypeRegistry::Record(std::string name) {
    return TypeBuilder<T>(*this, Define(std::move(name), std::type_index(typeid(T))));
}

template <class T>
void ReadField(T& out, const FieldValue& value, LoadContext& context) {
    if constexpr (std::is_same_v<T, bool>) {
        if (!value.IsBool()) context.Fail(value, "expected true or false, found " + value.Kind());
        out = value.AsBool();
    } else if constexpr (std::is_enum_v<T>) {
        out = static_cast<T>(detail::ReadEnum(std::type_index(typeid(T)), value, context));
    } else if constexpr (std::is_integral_v<T>) {
        if (!value.IsInteger()) context.Fail(value, "expected a whole number, found " + value.Kind());
        constexpr long long low = static_cast<long long>(std::numeric_limits<T>::min());
        constexpr long long high = static_cast<unsigned long long>(std::numeric_limits<T>::max()) > LLONG_MAX
                                       ? LLONG_MAX
                                       : static_cast<long long>(std::numeric_limits<T>::max());
        long long v = 0;
        if (!value.IntegerIn(low, high, v)) context.Fail(value, detail::OutOfRange(value.AsNumber(), low, high));
        out = static_cast<T>(v);
    } else if constexpr (std::is_floating_point_v<T>) {
        if (!value.IsNumber()) context.Fail(value, "expected a number, found " + value.Kind());
        const double v = value.AsNumber();
        if (!IsSaneNumber(v)) context.Fail(value, detail::OutOfRange(v, -kMaxFileNumber, kMaxFileNumber));
        out = static_cast<T>(v);
    } else if constexpr (std::is_same_v<T, std::string>) {
        if (!value.IsString()) context.Fail(value, "expected a string, found " + value.Kind());
        out = value.AsString();
    } else if constexpr (std::is_same_v<T, Vec2> || std::is_same_v<T, Vec3> || std::is_same_v<T, Vec4>) {
        constexpr int n = T::length();
        const bool colourWithoutAlpha = n == 4 && value.IsArray() && value.Size() == 3;
        if (!value.IsArray() || (value.Size() != static_cast<size_t>(n) && !colourWithoutAlpha))
            context.Fail(value, "expected an array of " + std::to_string(n) + " numbers, found " + value.Kind());
        T v(1.0f);
        for (size_t i = 0; i < value.Size(); ++i) {
            FieldValue e = value.At(i);
            ReadField(v[static_cast<int>(i)], e, context);
        }
        out = v;
    } else if constexpr (std::is_same_v<T, Quat>) {
        Vec3 euler{0.0f};
        ReadField(euler, value, context);
        out = Euler(euler);
    } else if constexpr (detail::IsVector<T>::value) {
        if (!value.IsArray()) context.Fail(value, "expected an array, found " + value.Kind());
        // Sized before reading so that deferred references keep pointing at the elements.
        out.clear();
        out.resize(value.Size());
        for (size_t i = 0; i < value.Size(); ++i) ReadField(out[i], value.At(i), context);
    } else if constexpr (std::is_pointer_v<T>) {
        using P = std::remove_cv_t<std::remove_pointer_t<T>>;
        out = nullptr;
        if (value.IsNull()) return;
        if constexpr (std::is_base_of_v<Asset, P>) {
            if (!value.IsString()) context.Fail(value, "expected an asset name, found " + value.Kind());
            std::string error;
            P* asset = Assets::Load<P>(value.AsString(), error);
            if (!asset) context.Fail(value, error);
            out = asset;
        } else if constexpr (std::is_same_v<P, SceneObject>) {
            T* slot = &out;
            context.DeferReference(value, [slot](SceneObject& o) {
                *slot = &o;
                return std::string();
            });
        } else if constexpr (std::is_same_v<P, Node>) {
            T* slot = &out;
            context.DeferReference(value, [slot](SceneObject& o) {
                *slot = &o.GetNode();
                return std::string();
            });
        } else {
            static_assert(std::is_base_of_v<Engine::Component, P>, "unsupported field pointer type");
            T* slot = &out;
            const std::string wanted = LoadContext::ComponentName(value);
            context.DeferReference(value, [slot, wanted](SceneObject& o) -> std::string {
                const TypeInfo* exact = wanted.empty() ? nullptr : TypeRegistry::Global().Find(wanted);
                if (!wanted.empty() && !exact) return "unknown component type '" + wanted + "'";
                for (const auto& c : o.Components()) {
                    if (exact && !exact->isInstance(*c)) continue;
                    if (auto* p = dynamic_cast<P*>(c.get())) {
                        *slot = p;
                        return std::string();
                    }
                }
                const TypeInfo* info = detail::RegisteredComponent(std::type_index(typeid(P)));
                const std::string name = !wanted.empty() ? wanted : info ? info->name : "of the field's type";
                return "object " + o.Path() + " has no component " + name;
            });
        }
    } else {
        detail::ReadRecord(&out, std::type_index(typeid(T)), value, context);
    }
}

}  // namespace Engine
