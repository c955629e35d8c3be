#pragma once
#include "kit/core/BaseWallet.h"

namespace Lanthorn::Core {

class SoundManager;

/// The game's one wallet. Adding coins plays the Coin effect.
class CoinsWallet : public BaseWallet {
public:
    static void Register(Engine::TypeRegistry& registry);

    bool useSound = true;

    void Add(int amount) override;
    WalletType GetWalletType() const override { return WalletType::Coins; }
    /// Where the Coin effect plays (given by the game manager as it is created); none: silent.
    void SetSoundManager(SoundManager* sound) { _soundManager = sound; }

private:
    SoundManager* _soundManager = nullptr;
};

}  // namespace Lanthorn::Core
