/*
 * Holds the balance in memory and mirrors it to the preference store. Add and Remove announce the
 * new value and then save it at once, while Reset goes back to the stored one.
 */
#include "kit/core/BaseWallet.h"

#include "engine/core/PreferenceStore.h"
#include "engine/core/TypeRegistry.h"

namespace Lanthorn::Core {

void BaseWallet::Register(Engine::TypeRegistry& registry) {
    registry.Component<BaseWallet>("BaseWallet")
        .Field("defaultValue", &BaseWallet::defaultValue)
        .Field("sprite", &BaseWallet::sprite);
}

void BaseWallet::OnCreate() { Reset(); }

void BaseWallet::Reset() {
    // The default serves as the starting balance while nothing is stored under this wallet's key.
    _currentValue = Engine::Prefs::GetInt(GetWorld(), StorageKey(), defaultValue);
    ONValue.Raise(_currentValue);
}

void BaseWallet::Save() { Engine::Prefs::SetInt(GetWorld(), StorageKey(), _currentValue); }

void BaseWallet::Add(int amount) {
    _currentValue += amount;
    ONValue.Raise(_currentValue);
    Save();
}

void BaseWallet::Remove(int amount) {
    _currentValue -= amount;
    ONValue.Raise(_currentValue);
    Save();
}

}  // namespace Lanthorn::Core
