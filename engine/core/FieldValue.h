#pragma once
// What a scene file gives a field while it is read: one value with its line (FieldValue),
// and the load under way (LoadContext), which reports failures and resolves references once
// every object of the file exists. Code that reads values of its own includes this; a
// component that only registers its fields includes engine/core/TypeRegistry.h.
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace Engine {

class Component;
class JsonDocument;
class Scene;
class SceneObject;
struct TypeInfo;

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
    /// An object's `index`-th key and value in file order (index < Size()).
    std::string_view KeyAt(size_t index) const;
    FieldValue ValueAt(size_t index) const;
    int Line() const { return _line; }
    /// "a number", "a string", ... for error lines.
    std::string Kind() const;

private:
    const void* _node;
    const JsonDocument* _document;
    int _line;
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

    /// A component made by this load, with where it was given ("Arena1.json:5: Player.json:9:
    /// Player"), so that its required references can be checked once all are resolved. Only
    /// a type with required references (its own or its bases') is given a `where`.
    struct Made {
        Component* component;
        const TypeInfo* info;
        std::string where;
    };
    std::vector<Made> made;
    /// Refuses the load (SceneLoadError) naming the first component of `made` that leaves
    /// a required reference unset.
    static void CheckRequired(const std::vector<Made>& made);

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

}  // namespace Engine
