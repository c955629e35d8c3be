/*
 * Sets the target frame rate, then hands over to the game manager to leave the first scene. The
 * frame rate comes first, so it applies even when there is no game manager and no scene is opened.
 */
#include "kit/core/SplashScreen.h"

#include "engine/core/Time.h"
#include "engine/core/TypeRegistry.h"
#include "engine/core/World.h"
#include "kit/core/GameManager.h"
#include "kit/core/SceneLoader.h"

namespace Lanthorn::UI {

void SplashScreen::Register(Engine::TypeRegistry& registry) {
    registry.Component<SplashScreen>("SplashScreen")
        .Field("openCurrentLevel", &SplashScreen::openCurrentLevel)
        .Field("frameRate", &SplashScreen::frameRate);
}

void SplashScreen::OnStart() {
    Engine::Time::SetTargetFrameRate(frameRate);
    Core::GameManager* manager = GetWorld().Service<Core::GameManager>();
    if (!manager) return;
    if (openCurrentLevel) {
        manager->OpenNextLevel();
    } else {
        // Goes straight to the scene loader, bypassing OpenNextLevel().
        manager->SceneLoader()->OpenLevel(manager->CurrentMap());
    }
}

}  // namespace Lanthorn::UI
