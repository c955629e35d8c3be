#pragma once
// Registers every menu below it once, opens the start menu, and opens and closes menus by
// name, remembering which are open.
#include <map>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Sequence.h"
#include "kit/ui/MenuName.h"

namespace Engine {
class TypeRegistry;
}

namespace Lanthorn::UI {

class Menu;

class MenuManager : public Engine::Component {
public:
    static void Register(Engine::TypeRegistry& registry);

    /// Opened when the manager is created.
    MenuName startMenu = MenuName::Start;
    /// Close every menu while registering.
    bool disableAllAtStart = true;
    /// Log "{name} opened" and "{name} closed".
    bool debugOn = true;
    /// Every menu under the manager, hierarchy order; filled at registration.
    std::vector<Menu*> menus;

    /// The menu of that name, or nullptr after warning "Menu {name} does not exist".
    Menu* GetMenuByName(MenuName name);
    void OpenMenu(MenuName name);
    void OpenMenu(Menu* menu);
    void CloseMenu(MenuName name);
    void CloseMenu(Menu* menu);

    /// Back (keyboard Escape, a phone's back button, gamepad B): answers no to a question
    /// that is up; on the start menu asks QuitQuestion (yes ends the app); closes the
    /// settings or the shop; continues a paused game; pauses a game in play; from the win
    /// or lose menu goes home, as HOME does.
    void GoBack();
    static constexpr const char* QuitQuestion = "Quit?";
    /// Gamepad Start: pauses a game in play, continues a paused one.
    void TogglePause();

    /// Menus opened and not closed since, each once, in opening order.
    const std::vector<Menu*>& AllOpenedMenus() const { return _allOpenedMenus; }

protected:
    void OnCreate() override;
    void OnStart() override;
    void OnUpdate() override;

private:
    Engine::Sequence PlayAgainSoon();

    std::vector<Menu*> _allOpenedMenus;
    std::map<MenuName, Menu*> _menusDictionary;
};

}  // namespace Lanthorn::UI
