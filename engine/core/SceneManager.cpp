/*
 * Loads scenes in steps and owns the ones that are live. An operation moves through phases:
 * Prepare reads the file, a second Prepare builds the objects without hooks, and Activate lists
 * the scene and wakes its roots. LoadScene runs all of this in one call, while LoadSceneAsync
 * queues the operation and each Advance takes the oldest one a step further. Both ways look names
 * up in the build list, so it has to be filled before a scene can load.
 */
#include "engine/core/SceneManager.h"

#include <algorithm>

#include "engine/core/Assets.h"
#include "engine/core/Log.h"
#include "engine/core/SceneFile.h"
#include "engine/core/FieldValue.h"
#include "engine/core/World.h"

namespace Engine {

SceneManager::SceneManager(World& world) : _world(world) {}

SceneManager::~SceneManager() = default;

bool SceneManager::LoadBuildList(const std::string& relativePath, std::string& error) {
    const std::string path = Assets::PathOf(relativePath);
    std::unique_ptr<JsonDocument> doc = JsonDocument::Parse(path, error);
    if (!doc) return false;
    const FieldValue root = doc->RootValue();
    if (!root.IsObject() || !root.Has("scenes") || !root.Get("scenes").IsArray()) {
        error = path + ":1: the build list needs a \"scenes\" array of names";
        return false;
    }
    const FieldValue scenes = root.Get("scenes");
    std::vector<std::string> names;
    for (size_t i = 0; i < scenes.Size(); ++i) {
        if (!scenes.At(i).IsString()) {
            error = path + ":" + std::to_string(std::max(scenes.Line(), 1)) + ": scene names must be strings";
            return false;
        }
        names.push_back(scenes.At(i).AsString());
    }
    // Replaced only once every entry has been checked, so a failed read leaves the previous list
    // in place.
    _buildList = std::move(names);
    return true;
}

int SceneManager::BuildIndexOf(std::string_view name) const {
    for (size_t i = 0; i < _buildList.size(); ++i)
        if (_buildList[i] == name) return static_cast<int>(i);
    return -1;
}

std::string SceneManager::SceneFilePath(std::string_view name) const {
    return Assets::PathOf("scenes/" + std::string(name) + ".json");
}

bool SceneManager::Prepare(SceneLoadOperation& op) {
    if (op._phase == 0) {
        const int index = BuildIndexOf(op._name);
        if (index < 0) {
            op._error = "scene '" + op._name + "' is not in the build list";
            return false;
        }
        // Scene names come from the build list only, so they cannot point elsewhere.
        op._document = JsonDocument::ParseKept(SceneFilePath(op._name), op._error);
        if (!op._document) return false;
        op._scene = std::make_unique<Scene>(op._name, index);
        // A new Scene starts out marked as loaded; this one must not count as such until Activate.
        op._scene->_loaded = false;
        op._phase = 1;
        op._progress = 0.3f;
        return true;
    }
    if (op._phase == 1) {
        try {
            BuildSceneObjects(_world, *op._scene, *op._document);
        } catch (const SceneLoadError& e) {
            op._error = e.what();
            return false;
        }
        op._document.reset();
        op._phase = 2;
        op._progress = 0.9f;
        return true;
    }
    return true;
}

void SceneManager::Activate(SceneLoadOperation& op) {
    if (op._mode == LoadSceneMode::Single) {
        // The manager's list and active pointer are emptied before anything is destroyed, so code
        // run by the destruction finds none of the old scenes through the manager. The Scene
        // objects themselves live on in `old` until their roots are gone.
        std::vector<std::unique_ptr<Scene>> old;
        old.swap(_scenes);
        _active = nullptr;
        for (auto& scene : old) {
            scene->_loaded = false;
            // Copied, so that the walk stays valid if destroying a root changes the scene's own
            // list.
            const std::vector<Node*> roots = scene->_roots;
            for (Node* r : roots) _world.DestroyNow(r->Object());
        }
    }
    Scene& scene = *op._scene;
    scene._loaded = true;
    // Moving the pointer leaves the Scene where it is, so `scene` stays valid. It is listed before
    // its roots wake, so that their hooks can find it.
    _scenes.push_back(std::move(op._scene));
    if (op._mode == LoadSceneMode::Single || !_active) _active = &scene;
    const std::vector<Node*> roots = scene._roots;
    for (Node* r : roots) _world.ActivateBuilt(r->Object());
    op._progress = 1.0f;
    op._done = true;
    op._phase = 3;
    SceneLoaded.Raise(scene, op._mode);
}

bool SceneManager::LoadScene(std::string_view name, LoadSceneMode mode, std::string& error) {
    SceneLoadOperation op;
    op._name = std::string(name);
    op._mode = mode;
    // The first call takes the phase from 0 to 1, the second from 1 to 2; a failure in the first
    // skips the second.
    if (!Prepare(op) || !Prepare(op)) {
        error = op._error;
        return false;
    }
    Activate(op);
    return true;
}

bool SceneManager::LoadScene(int buildIndex, LoadSceneMode mode, std::string& error) {
    if (buildIndex < 0 || buildIndex >= static_cast<int>(_buildList.size())) {
        error = "no scene has build index " + std::to_string(buildIndex);
        return false;
    }
    return LoadScene(_buildList[buildIndex], mode, error);
}

std::shared_ptr<SceneLoadOperation> SceneManager::LoadSceneAsync(std::string_view name, LoadSceneMode mode) {
    auto op = std::make_shared<SceneLoadOperation>();
    op->_name = std::string(name);
    op->_mode = mode;
    _pending.push_back(op);
    return op;
}

std::shared_ptr<SceneLoadOperation> SceneManager::LoadSceneAsync(int buildIndex, LoadSceneMode mode) {
    if (buildIndex < 0 || buildIndex >= static_cast<int>(_buildList.size())) {
        // A bad index gives an operation that has already failed and is never queued: IsDone stays
        // false, so a caller that waits has to look at Failed too.
        auto op = std::make_shared<SceneLoadOperation>();
        op->_error = "no scene has build index " + std::to_string(buildIndex);
        _lastError = op->_error;
        Log::Error(op->_error);
        return op;
    }
    return LoadSceneAsync(_buildList[buildIndex], mode);
}

void SceneManager::Advance() {
    if (_pending.empty()) return;
    std::shared_ptr<SceneLoadOperation> op = _pending.front();
    // A load takes three calls: progress is 0.3 after the first, 0.9 after the second and 1 after
    // the third. A failed step uses up its call, and the next load in line starts on the following
    // one.
    if (op->_phase < 2) {
        if (!Prepare(*op)) {
            _lastError = op->_error;
            Log::Error(op->_error);
            _pending.erase(_pending.begin());
        }
        return;
    }
    // Taken off the queue first, since SceneLoaded handlers may queue further loads; `op` keeps
    // the operation alive meanwhile.
    _pending.erase(_pending.begin());
    Activate(*op);
}

Scene& SceneManager::CreateScene(std::string name) {
    // Looked up before `name` is moved from.
    const int index = BuildIndexOf(name);
    _scenes.push_back(std::make_unique<Scene>(std::move(name), index));
    Scene& scene = *_scenes.back();
    if (!_active) _active = &scene;
    return scene;
}

int SceneManager::ActiveSceneBuildIndex() const { return _active ? _active->BuildIndex() : -1; }

Scene* SceneManager::FindScene(std::string_view name) const {
    for (const auto& s : _scenes)
        if (s->Name() == name) return s.get();
    return nullptr;
}

std::vector<Scene*> SceneManager::LoadedScenes() const {
    std::vector<Scene*> out;
    for (const auto& s : _scenes) out.push_back(s.get());
    return out;
}

void SceneManager::UnloadAll() {
    // Loads that were built but not activated own objects already: remove them too.
    for (auto& op : _pending)
        if (op->_scene) {
            const std::vector<Node*> roots = op->_scene->_roots;
            for (Node* r : roots) _world.DestroyNow(r->Object());
        }
    _pending.clear();
    std::vector<std::unique_ptr<Scene>> old;
    old.swap(_scenes);
    _active = nullptr;
    for (auto& scene : old) {
        const std::vector<Node*> roots = scene->_roots;
        for (Node* r : roots) _world.DestroyNow(r->Object());
    }
}

}  // namespace Engine
