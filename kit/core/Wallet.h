#pragma once
// The registry of wallets on its own object, one per WalletType.
#include <map>
#include <vector>

#include "engine/core/Component.h"
#include "kit/core/WalletType.h"

namespace Engine {
class TypeRegistry;
}

namespace Lanthorn::Core {

class BaseWallet;

class Wallet : public Engine::Component {
public:
    static void Register(Engine::TypeRegistry& registry);

    std::vector<BaseWallet*> wallets;

    /// The registered wallet of that type, or nullptr.
    BaseWallet* GetWallet(WalletType walletType) const;

protected:
    void OnCreate() override;

private:
    std::map<WalletType, BaseWallet*> _walletsDictionary;
};

}  // namespace Lanthorn::Core
