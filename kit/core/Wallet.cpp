#include "kit/core/Wallet.h"

#include "engine/core/TypeRegistry.h"
#include "kit/core/BaseWallet.h"

namespace Lanthorn::Core {

void Wallet::Register(Engine::TypeRegistry& registry) { registry.Component<Wallet>("Wallet"); }

void Wallet::OnCreate() {
    wallets = Object().GetComponents<BaseWallet>();
    // One wallet per type: the first one on the object wins.
    for (BaseWallet* w : wallets) _walletsDictionary.emplace(w->GetWalletType(), w);
}

BaseWallet* Wallet::GetWallet(WalletType walletType) const {
    auto it = _walletsDictionary.find(walletType);
    return it == _walletsDictionary.end() ? nullptr : it->second;
}

}  // namespace Lanthorn::Core
