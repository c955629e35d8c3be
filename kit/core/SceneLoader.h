#pragma once
// Changes scenes behind an animated transition: "Trigger" starts the transition, whose
// animation calls LoadTime() where the new scene is to load; "Loaded" ends it.
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Event.h"

namespace Engine {
class Animator;
class Image;
class TypeRegistry;
}  // namespace Engine

namespace Lanthorn::Core {

class SceneLoader : public Engine::Component {
public:
    static void Register(Engine::TypeRegistry& registry);

    /// Progress bar whose fill amount (0..1) shows the load; set in the scene.
    Engine::Image* fillImage = nullptr;
    /// Raised after every scene load that the platform reports.
    Engine::Event<> ONSceneLoaded;

    /// Build index of the active scene.
    int GetActiveSceneIndex() const;

    /// Arms the transition to load the scene of that name.
    void OpenLevel(const std::string& levelName);
    /// Arms the transition to reload the active scene by its build index.
    void RestartLevel();
    /// Starts the loading sequence; called by the transition animation.
    void LoadTime();

    int LevelIndexToLoad() const { return _levelIndexToLoad; }
    const std::string& LevelNameToLoad() const { return _levelNameToLoad; }
    /// The fill amount last shown.
    float Fill() const { return _fill; }

protected:
    void OnCreate() override;
    void OnEnable() override;
    void OnDisable() override;

private:
    Engine::Sequence Loading();
    void SetFill(float amount);

    int _levelIndexToLoad = 0;
    std::string _levelNameToLoad;
    Engine::Animator* _animator = nullptr;
    Engine::Subscription _sceneLoadedSubscription;
    float _fill = 0.0f;
};

}  // namespace Lanthorn::Core
