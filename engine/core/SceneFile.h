#pragma once
// Reading scene files and templates (the format is described in assets/README.md).
#include <memory>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "engine/core/Assets.h"
#include "engine/core/FieldValue.h"

namespace Engine {

class FieldValue;
class Node;
class Scene;
class SceneObject;
class World;

/// A parsed JSON file that remembers the line of every object and key.
class JsonDocument {
public:
    /// nullptr with "file:line: reason" in `error` when the file cannot be read or parsed.
    static std::unique_ptr<JsonDocument> Parse(const std::string& path, std::string& error);
    static std::unique_ptr<JsonDocument> ParseText(const std::string& text, const std::string& fileName,
                                                   std::string& error);
    /// Parse, kept for the process: a file whose bytes are those parsed before is not parsed
    /// again (scenes load once a match). Failures are not kept.
    static std::shared_ptr<const JsonDocument> ParseKept(const std::string& path, std::string& error);
    ~JsonDocument();

    const std::string& File() const { return _file; }
    /// The whole document, to read with FieldValue.
    FieldValue RootValue() const;

private:
    friend class FieldValue;
    friend class SceneBuilding;
    struct Data;
    JsonDocument();
    /// Line of a value inside this document, or 0 when unknown.
    int LineOf(const void* value) const;
    std::string _file;
    // The parsed values and their lines; the JSON library stays inside SceneFile.cpp.
    std::unique_ptr<Data> _data;
};

/// Builds the objects of a scene file into `scene` without running hooks; throws
/// SceneLoadError. The scene manager then activates the roots (World::ActivateBuilt).
std::vector<SceneObject*> BuildSceneObjects(World& world, Scene& scene, const JsonDocument& document);

/// An object description in its own file, copied into scenes by World::Instantiate or by
/// scene objects that name it.
class Template : public Asset {
public:
    /// Parses and checks a template file; nullptr with a one-line reason.
    static std::unique_ptr<Template> FromFile(const std::string& path, std::string& error);
    static std::unique_ptr<Template> FromText(const std::string& text, const std::string& fileName,
                                              std::string& error);
    ~Template() override;

    /// A copy under `parent` (or a root of the active scene) with its hooks run.
    SceneObject* Instantiate(World& world, Node* parent) const;
    /// A copy without hooks (scene building); throws SceneLoadError. The components it
    /// makes go to `made`, for the caller to check once the copy's fields are all set.
    SceneObject& Build(World& world, Scene* scene, Node* parent,
                       std::vector<LoadContext::Made>* made = nullptr) const;
    const JsonDocument& Document() const { return *_document; }
    /// Whether a copy's own object carries a component of the registered type C (or derived
    /// from it).
    template <class C>
    bool RootHas() const {
        for (const std::type_index& t : _rootTypes)
            if (t == std::type_index(typeid(C))) return true;
        return false;
    }

private:
    static std::unique_ptr<Template> FromDocument(std::unique_ptr<JsonDocument> document, std::string& error);
    std::unique_ptr<JsonDocument> _document;
    std::vector<std::type_index> _rootTypes;  // registered types of the root's components
};

/// Registers the template and animator loaders and the engine's own component types.
void RegisterCoreAssets();

}  // namespace Engine
