#pragma once
// Scenes are JSON files under assets/scenes, listed in assets/scenes/build.json; a scene's
// place in that list is its build index. Loads are single (replacing every loaded scene
// but the keep-alive one) or additive, synchronous or spread over frames.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Event.h"

namespace Engine {

class Node;
class World;
class JsonDocument;

enum class LoadSceneMode { Single, Additive };

class Scene {
public:
    Scene(std::string name, int buildIndex) : _name(std::move(name)), _buildIndex(buildIndex) {}
    const std::string& Name() const { return _name; }
    /// -1 for scenes made in code and for the keep-alive scene.
    int BuildIndex() const { return _buildIndex; }
    bool IsLoaded() const { return _loaded; }
    /// Root nodes in order.
    const std::vector<Node*>& Roots() const { return _roots; }

private:
    friend class Node;
    friend class World;
    friend class SceneManager;
    std::string _name;
    int _buildIndex;
    bool _loaded = true;
    std::vector<Node*> _roots;
};

/// An asynchronous load: progress goes 0 → 0.9 while the file is read and built, and
/// reaches 1 with IsDone in the frame the scene is activated.
class SceneLoadOperation {
public:
    float Progress() const { return _progress; }
    bool IsDone() const { return _done; }
    bool Failed() const { return !_error.empty(); }
    const std::string& Error() const { return _error; }

private:
    friend class SceneManager;
    std::string _name;
    LoadSceneMode _mode = LoadSceneMode::Single;
    int _phase = 0;
    float _progress = 0.0f;
    bool _done = false;
    std::string _error;
    std::shared_ptr<const JsonDocument> _document;
    std::unique_ptr<Scene> _scene;
};

class SceneManager {
public:
    explicit SceneManager(World& world);
    ~SceneManager();

    /// Reads the build list (an array of scene names under "scenes") from a file
    /// relative to the assets folder.
    bool LoadBuildList(const std::string& relativePath, std::string& error);
    void SetBuildList(std::vector<std::string> names) { _buildList = std::move(names); }
    const std::vector<std::string>& BuildList() const { return _buildList; }
    /// -1 when the name is not in the build list.
    int BuildIndexOf(std::string_view name) const;

    /// Loads at once; false with a one-line reason on failure (nothing is changed then).
    bool LoadScene(std::string_view name, LoadSceneMode mode, std::string& error);
    bool LoadScene(int buildIndex, LoadSceneMode mode, std::string& error);
    /// Starts a load that completes over the next frames.
    std::shared_ptr<SceneLoadOperation> LoadSceneAsync(std::string_view name, LoadSceneMode mode);
    std::shared_ptr<SceneLoadOperation> LoadSceneAsync(int buildIndex, LoadSceneMode mode);

    /// A new empty scene (tests, code-built scenes); it becomes active if none is.
    Scene& CreateScene(std::string name);
    Scene* ActiveScene() const { return _active; }
    void SetActiveScene(Scene& scene) { _active = &scene; }
    /// Build index of the active scene, -1 when there is none.
    int ActiveSceneBuildIndex() const;
    Scene* FindScene(std::string_view name) const;
    std::vector<Scene*> LoadedScenes() const;

    /// Raised after every load, any mode, once the scene's creation hooks have run.
    Event<Scene&, LoadSceneMode> SceneLoaded;

    /// The last asynchronous load that failed, logged already (the app stops on it); empty if none.
    const std::string& LastError() const { return _lastError; }

    /// Frame loop only: moves the oldest asynchronous load one step on.
    void Advance();
    /// Unloads every scene and forgets pending loads (world shutdown).
    void UnloadAll();

private:
    bool Prepare(SceneLoadOperation& op);
    void Activate(SceneLoadOperation& op);
    std::string SceneFilePath(std::string_view name) const;

    World& _world;
    std::vector<std::string> _buildList;
    std::vector<std::unique_ptr<Scene>> _scenes;
    Scene* _active = nullptr;
    std::vector<std::shared_ptr<SceneLoadOperation>> _pending;
    std::string _lastError;
};

}  // namespace Engine
