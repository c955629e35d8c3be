#pragma once
// The player's settings, each stored under "SettingsValue" + its type's name, and announced
// on every change. Booleans are stored as 1 (on) or 0 (off); anything but 1 reads as off.
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/EnumTable.h"
#include "engine/core/Event.h"

namespace Engine {
class TypeRegistry;
class World;
}

namespace Lanthorn::Core {

enum class SettingsValueType : int32_t { SoundSfx = 0, SoundAmbient = 1, Haptic = 2, Hardness = 3, Blood = 4 };

/// Every setting with its name, in value order.
inline constexpr std::array<Engine::EnumName<SettingsValueType>, 5> SettingsValueTypeNames{{
    {SettingsValueType::SoundSfx, "SoundSfx"},
    {SettingsValueType::SoundAmbient, "SoundAmbient"},
    {SettingsValueType::Haptic, "Haptic"},
    {SettingsValueType::Hardness, "Hardness"},
    {SettingsValueType::Blood, "Blood"},
}};

/// The enumerator's name ("" for a value outside the enumeration).
inline const char* SettingsValueTypeName(SettingsValueType type) {
    return Engine::NameIn(SettingsValueTypeNames, type).data();
}

class SettingsBoolValue {
public:
    /// Reads the value stored in `world`'s store (default 1 when startValue, else 0).
    SettingsBoolValue(const Engine::World& world, Lanthorn::Core::SettingsValueType type, bool startValue);
    virtual ~SettingsBoolValue() = default;

    static constexpr const char* Key = "SettingsValue";
    static constexpr int On = 1;
    static constexpr int Off = 0;

    Engine::Event<bool> ONValue;
    bool CurrentValue() const { return _currentValue; }
    Lanthorn::Core::SettingsValueType SettingsValueType() const { return _settingsValueType; }

    virtual void SetValue(bool value);
    /// Flips the value, announces and stores it; returns the new value.
    virtual bool Toggle();

protected:
    std::string StorageKey() const { return std::string(Key) + SettingsValueTypeName(_settingsValueType); }
    bool StartValue;
    bool _currentValue = false;
    Lanthorn::Core::SettingsValueType _settingsValueType;
    const Engine::World* _world;  // whose store keeps the value
};

class SettingsIntValue {
public:
    /// Reads the value stored in `world`'s store (default startValue).
    SettingsIntValue(const Engine::World& world, Lanthorn::Core::SettingsValueType type, int startValue);
    virtual ~SettingsIntValue() = default;

    static constexpr const char* Key = "SettingsValue";

    Engine::Event<int> ONValue;
    int CurrentValue() const { return _currentValue; }
    Lanthorn::Core::SettingsValueType SettingsValueType() const { return _settingsValueType; }

    virtual void SetValue(int value);

protected:
    std::string StorageKey() const { return std::string(Key) + SettingsValueTypeName(_settingsValueType); }
    int StartValue;
    int _currentValue = 0;
    Lanthorn::Core::SettingsValueType _settingsValueType;
    const Engine::World* _world;  // whose store keeps the value
};

class SettingsManager : public Engine::Component {
public:
    static void Register(Engine::TypeRegistry& registry);

    /// The boolean setting of that type, or nullptr (also for integer settings).
    SettingsBoolValue* GetSettingsBoolValue(SettingsValueType type) const;
    /// The integer setting of that type, or nullptr (also for boolean settings).
    SettingsIntValue* GetSettingsIntValue(SettingsValueType type) const;

protected:
    void OnCreate() override;

private:
    std::map<SettingsValueType, std::unique_ptr<SettingsBoolValue>> _settingsBoolValues;
    std::map<SettingsValueType, std::unique_ptr<SettingsIntValue>> _settingsIntValues;
};

}  // namespace Lanthorn::Core
