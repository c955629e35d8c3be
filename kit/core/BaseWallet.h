#pragma once
// A currency balance kept in the preference store under "Wallet" + the type's name.
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "kit/core/WalletType.h"

namespace Engine {
class TypeRegistry;
}

namespace Lanthorn::Core {

class BaseWallet : public Engine::Component {
public:
    static void Register(Engine::TypeRegistry& registry);

    Engine::Event<int> ONValue;

    int CurrentValue() const { return _currentValue; }
    /// True when the balance covers `amount` (equal counts).
    bool HasValue(int amount) const { return _currentValue >= amount; }

    virtual void Reset();
    virtual void Save();
    /// Does not test the balance: callers test HasValue first.
    virtual void Remove(int amount);
    virtual void Add(int amount);
    virtual WalletType GetWalletType() const = 0;

protected:
    void OnCreate() override;
    std::string StorageKey() const { return std::string(Key) + WalletTypeName(GetWalletType()); }
    void SetCurrentValue(int value) { _currentValue = value; }

    int defaultValue = 20;
    /// Name of the currency's icon picture, for displays.
    std::string sprite;
    static constexpr const char* Key = "Wallet";

private:
    int _currentValue = 0;
};

}  // namespace Lanthorn::Core
