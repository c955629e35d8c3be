/*
 * Loads a scene in two steps joined by the animator. OpenLevel() and RestartLevel() only record
 * the target and fire the trigger; LoadTime() later starts the Loading() sequence, which reads
 * that target, so the target must be set first. Loading() then polls the load once per frame and
 * moves the progress bar until the load finishes or fails.
 */
#include "kit/core/SceneLoader.h"

#include <algorithm>

#include "engine/core/Animator.h"
#include "engine/core/SceneManager.h"
#include "engine/core/TypeRegistry.h"
#include "engine/core/World.h"
#include "engine/ui/Image.h"
#include "kit/core/GameConstants.h"

namespace Lanthorn::Core {

void SceneLoader::Register(Engine::TypeRegistry& registry) {
    registry.Component<SceneLoader>("SceneLoader")
        .Field("fillImage", &SceneLoader::fillImage)
        .Method("LoadTime", &SceneLoader::LoadTime);
}

void SceneLoader::OnCreate() { _animator = GetComponent<Engine::Animator>(); }

void SceneLoader::OnEnable() {
    _sceneLoadedSubscription = GetWorld().Scenes().SceneLoaded.Connect(
        [this](Engine::Scene&, Engine::LoadSceneMode) { ONSceneLoaded.Raise(); });
}

void SceneLoader::OnDisable() {
    _sceneLoadedSubscription.Reset();
}

int SceneLoader::GetActiveSceneIndex() const { return GetWorld().Scenes().ActiveSceneBuildIndex(); }

void SceneLoader::OpenLevel(const std::string& levelName) {
    _levelNameToLoad = levelName;
    // A negative index makes Loading() use the name; without it, the index left by an earlier
    // RestartLevel() would be loaded instead.
    _levelIndexToLoad = -1;
    if (_animator) _animator->SetTrigger(GameConstants::ATrigger);
}

void SceneLoader::RestartLevel() {
    _levelIndexToLoad = GetActiveSceneIndex();
    if (_animator) _animator->SetTrigger(GameConstants::ATrigger);
}

void SceneLoader::LoadTime() { StartSequence(Loading()); }

void SceneLoader::SetFill(float amount) {
    _fill = amount;
    if (fillImage) fillImage->SetFillAmount(amount);
}

Engine::Sequence SceneLoader::Loading() {
    SetFill(0.0f);
    Engine::SceneManager& scenes = GetWorld().Scenes();
    auto load = _levelIndexToLoad < 0 ? scenes.LoadSceneAsync(_levelNameToLoad, Engine::LoadSceneMode::Single)
                                      : scenes.LoadSceneAsync(_levelIndexToLoad, Engine::LoadSceneMode::Single);
    for (;;) {
        if (load->IsDone()) {
            if (_animator) _animator->SetTrigger(GameConstants::ALoaded);
            co_return;
        }
        // The platform reports the failure itself; do not spin on a load that cannot end.
        if (load->Failed()) co_return;
        // The bar is full at a progress of 0.9: 0.45 shows as 0.5, and the clamp holds anything
        // above 0.9 at 1.
        SetFill(std::clamp(load->Progress() / 0.9f, 0.0f, 1.0f));
        co_await Engine::NextFrame();
    }
}

}  // namespace Lanthorn::Core
