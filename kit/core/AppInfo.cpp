/*
 * Exposes the game's name and link addresses as scene data, and the three page openers as methods
 * that can be found by name.
 */
#include "kit/core/AppInfo.h"

#include "engine/core/Application.h"
#include "engine/core/TypeRegistry.h"

namespace Lanthorn::Core {

void AppInfo::Register(Engine::TypeRegistry& registry) {
    registry.Component<AppInfo>("AppInfo")
        .Field("appName", &AppInfo::appName)
        .Field("privacyPolicy", &AppInfo::privacyPolicy)
        .Field("facebook", &AppInfo::facebook)
        .Field("instagram", &AppInfo::instagram)
        .Method("OpenPrivacyPolicy", &AppInfo::OpenPrivacyPolicy)
        .Method("OpenInstagram", &AppInfo::OpenInstagram)
        .Method("OpenFacebook", &AppInfo::OpenFacebook);
}

// The address is read at the moment of the call, so a value set from scene data replaces the
// default in the header.
void AppInfo::OpenPrivacyPolicy() { Engine::Application::OpenURL(privacyPolicy); }
void AppInfo::OpenInstagram() { Engine::Application::OpenURL(instagram); }
void AppInfo::OpenFacebook() { Engine::Application::OpenURL(facebook); }

}  // namespace Lanthorn::Core
