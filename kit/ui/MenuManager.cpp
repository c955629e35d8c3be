#include "kit/ui/MenuManager.h"

#include <algorithm>
#include <string>

#include "engine/core/Log.h"
#include "engine/core/TypeRegistry.h"
#include "kit/ui/Menu.h"

namespace Lanthorn::UI {

void MenuManager::Register(Engine::TypeRegistry& registry) {
    registry.Component<MenuManager>("MenuManager")
        .Field("startMenu", &MenuManager::startMenu)
        .Field("disableAllAtStart", &MenuManager::disableAllAtStart)
        .Field("debugOn", &MenuManager::debugOn);
}

void MenuManager::OnCreate() {
    menus = Object().GetComponentsInChildren<Menu>(true);
    for (Menu* menu : menus) {
        menu->Initialise();
        // Names are unique within a manager; a second menu of one name is not reachable.
        if (!_menusDictionary.emplace(menu->MenuName(), menu).second)
            Engine::Log::Warning(std::string("Menu ") + MenuNameText(menu->MenuName()) + " is registered twice");
        if (disableAllAtStart) menu->SetActive(false, true);
    }
    auto found = _menusDictionary.find(startMenu);
    if (found != _menusDictionary.end()) OpenMenu(found->second);
}

Menu* MenuManager::GetMenuByName(MenuName name) {
    auto found = _menusDictionary.find(name);
    if (found != _menusDictionary.end()) return found->second;
    Engine::Log::Warning(std::string("Menu ") + MenuNameText(name) + " does not exist");
    return nullptr;
}

void MenuManager::OpenMenu(MenuName name) {
    if (Menu* menu = GetMenuByName(name)) OpenMenu(menu);
}

void MenuManager::OpenMenu(Menu* menu) {
    menu->SetActive(true, true);
    if (std::find(_allOpenedMenus.begin(), _allOpenedMenus.end(), menu) == _allOpenedMenus.end())
        _allOpenedMenus.push_back(menu);
    if (debugOn) Engine::Log::Info(std::string(MenuNameText(menu->MenuName())) + " opened");
}

void MenuManager::CloseMenu(MenuName name) {
    if (Menu* menu = GetMenuByName(name)) CloseMenu(menu);
}

void MenuManager::CloseMenu(Menu* menu) {
    menu->SetActive(false, true);
    std::erase(_allOpenedMenus, menu);
    if (debugOn) Engine::Log::Info(std::string(MenuNameText(menu->MenuName())) + " closed");
}

}  // namespace Lanthorn::UI
