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
//
// This is the header for registering. The registry alone (finding types, calling methods by
// name) is engine/core/TypeInfo.h; the value being read and the load under way, for readers
// of their own, engine/core/FieldValue.h.
#include <climits>
#include <functional>
#include <initializer_list>
#include <limits>
#include <string>
#include <type_traits>
#include <typeindex>
#include <utility>
#include <vector>

#include "engine/core/Assets.h"
#include "engine/core/Component.h"
#include "engine/core/FieldValue.h"
#include "engine/core/Math.h"
#include "engine/core/SceneObject.h"
#include "engine/core/TypeInfo.h"

namespace Engine {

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
        // Registering again (each run of the game does) changes nothing.
        if (_info.base == base) return *this;
        _registry.LayoutChanged();
        _info.base = base;
        _registry.Changed();
        return *this;
    }

    /// Keys a file must give for this type (checked when a record is read).
    TypeBuilder& Required(std::initializer_list<const char*> keys) {
        for (const char* key : keys) _info.required.emplace_back(key);
        return *this;
    }

    /// Errors name missing and stray keys as keys, of `place` when given ("navigation data").
    TypeBuilder& KeysCalled(std::string place = "") {
        _info.keysCalledKeys = true;
        _info.keyPlace = std::move(place);
        return *this;
    }

    /// A field read by `read` instead of by its type (for checks of its own).
    template <class M, class C>
    TypeBuilder& Field(std::string name, M C::*member,
                       std::type_identity_t<std::function<void(M& out, const FieldValue& value, LoadContext& context)>> read) {
        static_assert(std::is_base_of_v<C, T> && !std::is_base_of_v<Engine::Component, T>);
        FieldInfo field;
        field.name = name;
        field.read = [member, read](void* target, const FieldValue& v, LoadContext& ctx) {
            C& object = *static_cast<T*>(target);
            read(object.*member, v, ctx);
        };
        return Add(std::move(field));
    }

    template <class M, class C>
    TypeBuilder& Field(std::string name, M C::*member) {
        static_assert(std::is_base_of_v<C, T>);
        // Components are passed as Component*, records as T*.
        FieldInfo field;
        field.name = name;
        field.read = [member](void* target, const FieldValue& v, LoadContext& ctx) {
            if constexpr (std::is_base_of_v<Engine::Component, T>) {
                C& object = static_cast<T&>(*static_cast<Engine::Component*>(target));
                ReadField(object.*member, v, ctx);
            } else {
                C& object = *static_cast<T*>(target);
                ReadField(object.*member, v, ctx);
            }
        };
        if constexpr (std::is_base_of_v<Engine::Component, T> &&
                      (std::is_arithmetic_v<M> || std::is_enum_v<M> || std::is_same_v<M, Vec2> ||
                       std::is_same_v<M, Vec3> || std::is_same_v<M, Vec4> || std::is_same_v<M, Quat>)) {
            static_assert(std::is_trivially_copyable_v<M>);
            field.plainAt = [member](void* target) -> void* {
                C& object = static_cast<T&>(*static_cast<Engine::Component*>(target));
                return &(object.*member);
            };
            field.plainSize = sizeof(M);
        }
        return Add(std::move(field));
    }

    /// A reference field (an object, node, component or asset pointer, or a list of them)
    /// that every loaded copy must have set: a scene or template copy that leaves it unset,
    /// or a list of them empty or with a gap, is refused once its references are resolved,
    /// as is one that `check` finds a problem with (it returns the reason, or ""). The
    /// component's code relies on the reference without testing it.
    template <class M, class C>
    TypeBuilder& RequiredField(std::string name, M C::*member,
                               std::type_identity_t<std::function<std::string(const M&)>> check = nullptr) {
        static_assert(std::is_base_of_v<C, T> && std::is_base_of_v<Engine::Component, T>);
        static_assert(std::is_pointer_v<M> || detail::IsVector<M>::value, "only references can be required");
        Field(name, member);
        const std::string field = name;
        _info.requiredReferences.push_back(
            {std::move(name), [member, check, field](const Engine::Component& c) -> std::string {
                 const M& value = static_cast<const T&>(c).*member;
                 bool set = true;
                 if constexpr (std::is_pointer_v<M>) {
                     set = value != nullptr;
                 } else {
                     static_assert(std::is_pointer_v<typename M::value_type>, "only lists of references");
                     set = !value.empty();
                     for (const auto* p : value) set = set && p != nullptr;
                 }
                 if (!set) return "needs its reference '" + field + "'";
                 return check ? check(value) : std::string();
             }});
        return *this;
    }

    template <class C>
    TypeBuilder& Method(std::string name, void (C::*method)()) {
        static_assert(std::is_base_of_v<C, T>);
        // The first registration of a name is the one found: registering it again (each run of
        // the game does) neither grows the list nor drops the methods found so far.
        for (const MethodInfo& m : _info.methods)
            if (m.name == name) return *this;
        _info.methods.push_back(MethodInfo{std::move(name), [method](Engine::Component& c) {
                                               (static_cast<T&>(c).*method)();
                                           }});
        _registry.Changed();
        return *this;
    }

private:
    TypeBuilder& Add(FieldInfo field) {
        for (auto& f : _info.fields)
            if (f.name == field.name) {
                f = std::move(field);
                return *this;
            }
        _info.fields.push_back(std::move(field));
        _registry.LayoutChanged();
        return *this;
    }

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
