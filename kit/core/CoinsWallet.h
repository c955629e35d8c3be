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

protected:
    void OnStart() override;

private:
    SoundManager* _soundManager = nullptr;
};

}  // namespace Lanthorn::Core
