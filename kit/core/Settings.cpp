/*
 * Loads each setting from the preference store when it is constructed and writes it back on every
 * change. SettingsManager creates one object per setting as it is created itself, in separate maps
 * for booleans and integers, so lookups find nothing before that. Callers get plain pointers to
 * objects the manager owns, and these must not outlive it.
 */
#include "kit/core/Settings.h"

#include "engine/core/PreferenceStore.h"
#include "engine/core/TypeRegistry.h"

namespace Lanthorn::Core {

SettingsBoolValue::SettingsBoolValue(const Engine::World& world, Lanthorn::Core::SettingsValueType type,
                                     bool startValue)
    : StartValue(startValue), _settingsValueType(type), _world(&world) {
    // Read in the body because StorageKey() needs _settingsValueType, which must be initialised
    // first.
    _currentValue = Engine::Prefs::GetInt(*_world, StorageKey(), startValue ? On : Off) == On;
}

void SettingsBoolValue::SetValue(bool value) {
    _currentValue = value;
    // Handlers run before the store is written, so they should use the value passed to them or
    // CurrentValue(), since the store still holds the old one.
    ONValue.Raise(value);
    Engine::Prefs::SetInt(*_world, StorageKey(), value ? On : Off);
}

bool SettingsBoolValue::Toggle() {
    _currentValue = !_currentValue;
    ONValue.Raise(_currentValue);
    Engine::Prefs::SetInt(*_world, StorageKey(), _currentValue ? On : Off);
    return _currentValue;
}

SettingsIntValue::SettingsIntValue(const Engine::World& world, Lanthorn::Core::SettingsValueType type, int startValue)
    : StartValue(startValue), _settingsValueType(type), _world(&world) {
    _currentValue = Engine::Prefs::GetInt(*_world, StorageKey(), startValue);
}

void SettingsIntValue::SetValue(int value) {
    _currentValue = value;
    ONValue.Raise(value);
    Engine::Prefs::SetInt(*_world, StorageKey(), value);
}

void SettingsManager::Register(Engine::TypeRegistry& registry) {
    registry.Component<SettingsManager>("SettingsManager");
    registry.Enum("SettingsValueType", SettingsValueTypeNames);
}

void SettingsManager::OnCreate() {
    auto addBool = [this](SettingsValueType type, bool start) {
        // Each setting lives on the heap, so its address stays the same as the map grows.
        _settingsBoolValues[type] = std::make_unique<SettingsBoolValue>(GetWorld(), type, start);
    };
    addBool(SettingsValueType::SoundSfx, true);
    addBool(SettingsValueType::SoundAmbient, true);
    addBool(SettingsValueType::Haptic, true);
    addBool(SettingsValueType::Blood, true);
    // Hardness is 2 until another value has been stored.
    _settingsIntValues[SettingsValueType::Hardness] =
        std::make_unique<SettingsIntValue>(GetWorld(), SettingsValueType::Hardness, 2);
}

SettingsBoolValue* SettingsManager::GetSettingsBoolValue(SettingsValueType type) const {
    // Uses find() because operator[] would insert a null entry for an unknown type.
    auto it = _settingsBoolValues.find(type);
    return it == _settingsBoolValues.end() ? nullptr : it->second.get();
}

SettingsIntValue* SettingsManager::GetSettingsIntValue(SettingsValueType type) const {
    auto it = _settingsIntValues.find(type);
    return it == _settingsIntValues.end() ? nullptr : it->second.get();
}

}  // namespace Lanthorn::Core
