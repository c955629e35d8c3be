/*
 * Fills the global type registry with the kit's types by calling each class's own Register, and
 * leaves the interface types to a registration function of their own. A new kit component has to
 * be added to this list to be registered along with the rest.
 */
#include "kit/KitTypes.h"

#include "engine/core/TypeInfo.h"
#include "kit/core/AppInfo.h"
#include "kit/core/BaseWallet.h"
#include "kit/core/CoinsWallet.h"
#include "kit/core/GameManager.h"
#include "kit/core/LevelSystem.h"
#include "kit/core/SceneLoader.h"
#include "kit/core/SceneTransitionFade.h"
#include "kit/core/ScoreManager.h"
#include "kit/core/Settings.h"
#include "kit/core/SoundManager.h"
#include "kit/core/SplashScreen.h"
#include "kit/core/Wallet.h"
#include "kit/shop/ShopsManager.h"
#include "kit/ui/KitUITypes.h"
#include "kit/upgrades/UpgradeSystem.h"

namespace Lanthorn {

void RegisterKitTypes() {
    Engine::TypeRegistry& registry = Engine::TypeRegistry::Global();
    // Also registers the GameState and WalletType enumerations. It comes ahead of GameManager,
    // which names it as its base, just as BaseWallet comes ahead of CoinsWallet.
    Core::BaseGameManager::Register(registry);
    Core::GameManager::Register(registry);
    Core::AppInfo::Register(registry);
    Core::SceneLoader::Register(registry);
    Core::SceneTransitionFade::Register();
    Core::LevelSystem::Register(registry);
    Core::ScoreManager::Register(registry);
    Core::BaseWallet::Register(registry);
    Core::CoinsWallet::Register(registry);
    Core::Wallet::Register(registry);
    Core::SettingsManager::Register(registry);
    Core::SoundManager::Register(registry);
    UI::SplashScreen::Register(registry);
    Shop::ShopsManager::Register(registry);
    UpgradeSystem::UpgradeSystem::Register(registry);
    UI::RegisterKitUITypes(registry);
}

}  // namespace Lanthorn
