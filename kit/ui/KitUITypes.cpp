/*
 * Hands one registry to the Register function of each menu, popup, button and display type in
 * turn.
 */
#include "kit/ui/KitUITypes.h"

#include "engine/core/TypeInfo.h"
#include "kit/ui/AlertPopup.h"
#include "kit/ui/AnimationItem.h"
#include "kit/ui/AskPopup.h"
#include "kit/ui/Menu.h"
#include "kit/ui/MenuManager.h"
#include "kit/ui/NavigationsButton.h"
#include "kit/ui/SimpleButton.h"
#include "kit/ui/Switcher.h"
#include "kit/ui/TabSystem.h"
#include "kit/ui/TextDisplay.h"
#include "kit/ui/UIManager.h"

namespace Lanthorn::UI {

void RegisterKitUITypes(Engine::TypeRegistry& registry) {
    // Menu's Register also adds the MenuName enum, which fields of MenuManager and
    // NavigationsButton use, so it comes before both.
    Menu::Register(registry);
    MenuManager::Register(registry);
    UIManager::Register(registry);
    AnimationItem::Register(registry);
    NavigationsButton::Register(registry);
    SimpleButton::Register(registry);
    AskPopup::Register(registry);
    AlertPopup::Register(registry);
    TextDisplay::Register(registry);
    // The next two types name Switcher as their base when they register, so it goes ahead of them.
    Switcher::Register(registry);
    MainSwitcher::Register(registry);
    AnimatedSwitcher::Register(registry);
    TabSystem::TabSystem::Register(registry);
}

}  // namespace Lanthorn::UI
