#pragma once
#include <string>

#include "engine/core/Component.h"

namespace Engine {
class TypeRegistry;
}

namespace Lanthorn::Core {

/// The game's name and the web pages it links to.
class AppInfo : public Engine::Component {
public:
    static void Register(Engine::TypeRegistry& registry);

    std::string appName = "Game Name";
    std::string privacyPolicy = kPrivacyPolicyAddress;
    std::string facebook = kPrivacyPolicyAddress;
    std::string instagram = kPrivacyPolicyAddress;

    const std::string& AppName() const { return appName; }
    /// Each opens its address in the device's browser (http and https only).
    void OpenPrivacyPolicy();
    void OpenInstagram();
    void OpenFacebook();

    static constexpr const char* kPrivacyPolicyAddress = "https://www.example.com/skirmora/privacy";
};

}  // namespace Lanthorn::Core
