/*
 * Keeps the menus below one object by name and turns back and pause input into menu and game
 * changes. OnCreate registers the menus and opens the start menu. Later requests by name are
 * resolved to a Menu pointer and end in the pointer overloads, which update the menu and the list
 * of opened menus together. Pausing, continuing and restarting are left to the game manager.
 */
#include "kit/ui/MenuManager.h"

#include <algorithm>
#include <string>

#include "engine/core/Application.h"
#include "engine/core/Log.h"
#include "engine/core/TypeRegistry.h"
#include "engine/core/World.h"
#include "engine/platform/Input.h"
#include "kit/core/GameManager.h"
#include "kit/ui/AskPopup.h"
#include "kit/ui/Menu.h"
#include "kit/ui/UIManager.h"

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
        // Comes before SetActive, which chooses between the animated and the direct path by
        // whether the animator is set.
        menu->Initialise();
        // Names are unique within a manager; a second menu of one name is not reachable.
        if (!_menusDictionary.emplace(menu->MenuName(), menu).second)
            Engine::Log::Warning(std::string("Menu ") + MenuNameText(menu->MenuName()) + " is registered twice");
        // Calls the menu itself, since nothing is in the opened list yet. A second menu of one
        // name is closed here too.
        if (disableAllAtStart) menu->SetActive(false, true);
    }
    // Looked up directly, so a start menu that is not registered opens nothing and logs no
    // warning.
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
    // The pointer must not be null; the overload by name checks this before calling.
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
    // Leaves the list as it is when the menu is not in it, so a menu that was never opened can be
    // closed too.
    std::erase(_allOpenedMenus, menu);
    if (debugOn) Engine::Log::Info(std::string(MenuNameText(menu->MenuName())) + " closed");
}

void MenuManager::OnStart() {
    // A restart asked for play again: the reloaded start menu hands over to the game once
    // every menu listener is in place (the next frames).
    if (Core::BaseGameManager::TakePlayAgain()) StartSequence(PlayAgainSoon());
}

Engine::Sequence MenuManager::PlayAgainSoon() {
    // Real time, so a frozen game clock cannot hold up the start. At 60 frames a second this is
    // about three frames.
    co_await Engine::WaitRealSeconds(0.05);
    if (Core::GameManager* gm = GetWorld().Service<Core::GameManager>()) gm->StartGame();
}

void MenuManager::OnUpdate() {
    // Back is tested first: when both actions go down in one frame, only Back acts.
    if (Engine::Input::ActionDown(Engine::Action::Back)) GoBack();
    else if (Engine::Input::ActionDown(Engine::Action::Pause)) TogglePause();
}

void MenuManager::GoBack() {
    // A question up answers no.
    UIManager* ui = UIManager::In(GetWorld());
    // Without a user-interface manager ask is null, and the menus below are handled as usual.
    if (AskPopup* ask = ui ? ui->AskPopup() : nullptr; ask && ask->IsAsking()) {
        ask->AnswerNo();
        return;
    }
    Menu* top = nullptr;
    // The list is in opening order, so the last match wins: with Game and then Pause open, Pause
    // is the top. The IsMenuOpen test passes over a listed menu that was switched off without the
    // manager.
    for (Menu* m : _allOpenedMenus)
        if (m->IsMenuOpen()) top = m;
    Core::GameManager* gm = GetWorld().Service<Core::GameManager>();
    if (!top) return;
    switch (top->MenuName()) {
        case MenuName::Start:
            // The answer arrives later through the lambda, which captures nothing and so does not
            // depend on this manager still existing. On no it does nothing.
            if (gm) gm->Ask(QuitQuestion, "YES", "NO", [](bool quit) {
                if (quit) Engine::Application::RequestQuit();
            });
            break;
        case MenuName::Win:
        case MenuName::Lose:
            // As HOME does: the arena again, from its start menu.
            if (gm) gm->RestartGame();
            break;
        case MenuName::Settings:
        case MenuName::Shops: CloseMenu(top); break;
        case MenuName::Pause:
            if (gm) gm->ContinuePause();
            break;
        case MenuName::Game:
            if (gm && gm->IsGameOn() && !gm->IsPaused()) gm->Pause();
            break;
        default: break;
    }
}

void MenuManager::TogglePause() {
    Core::GameManager* gm = GetWorld().Service<Core::GameManager>();
    // A paused game has to count as on as well, or the continue branch below is never reached.
    if (!gm || !gm->IsGameOn()) return;
    if (gm->IsPaused()) gm->ContinuePause();
    else gm->Pause();
}

}  // namespace Lanthorn::UI
