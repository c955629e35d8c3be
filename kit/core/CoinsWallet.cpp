/*
 * Extends the base wallet with a sound: the balance is changed, announced and saved first, then
 * the effect plays if it is enabled.
 */
#include "kit/core/CoinsWallet.h"

#include "engine/core/TypeRegistry.h"
#include "kit/core/SoundManager.h"

namespace Lanthorn::Core {

void CoinsWallet::Register(Engine::TypeRegistry& registry) {
    registry.Component<CoinsWallet>("CoinsWallet").Base<BaseWallet>().Field("useSound", &CoinsWallet::useSound);
}

void CoinsWallet::Add(int amount) {
    BaseWallet::Add(amount);
    if (useSound && _soundManager) _soundManager->PlaySfx(SfxType::Coin);
}

}  // namespace Lanthorn::Core
