/*
 * Keeps one tab's page visible by pairing each opening with a closing. OnCreate copies the scene's
 * list into tabsDictionary and starts the state machine, whose state then names the tab OpenTab
 * has to close first. A click on a TabButton looks up the TabSystem above it, and that system
 * calls SetActive back on the button and page, so a button's look follows the system's state
 * rather than the click.
 */
#include "kit/ui/TabSystem.h"

#include "engine/core/TypeRegistry.h"
#include "engine/ui/Button.h"

namespace Lanthorn::TabSystem {

void TabSystem::Register(Engine::TypeRegistry& registry) {
    registry.Enum<TabType>("TabType", {{"Tab1", TabType::Tab1}, {"Tab2", TabType::Tab2}, {"Tab3", TabType::Tab3}});
    registry.Record<Tab>("Tab")
        .Field("tabName", &Tab::tabName)
        .Field("tabContainer", &Tab::tabContainer)
        .Field("tabButton", &Tab::tabButton);
    registry.Component<TabSystem>("TabSystem").Field("tabs", &TabSystem::tabs);
    TabButton::Register(registry);
    TabContainer::Register(registry);
}

void TabSystem::OnCreate() {
    if (tabs.empty()) return;
    stateMachine = std::make_unique<SM::SimpleStateMachine<TabType>>(tabs.front().tabName);
    for (const Tab& tab : tabs) {
        // A repeated name keeps its first entry. Closing every tab here overrides whatever
        // visibility the scene was set up with.
        tabsDictionary.emplace(tab.tabName, tab);
        CloseTab(tab);
    }
    OpenTab(tabs.front().tabName);
}

void TabSystem::OpenTab(TabType tabType) {
    // Closing comes before opening, so asking for the tab already open leaves it open. Going from
    // Tab1 to Tab3 hides Tab1's page, frees its button, sets the state to Tab3, then shows Tab3's
    // page.
    auto open = tabsDictionary.find(stateMachine->CurrentState());
    if (open != tabsDictionary.end()) CloseTab(open->second);
    auto found = tabsDictionary.find(tabType);
    if (found == tabsDictionary.end()) return;
    const Tab& tab = found->second;
    stateMachine->SetState(tab.tabName);
    if (tab.tabContainer) tab.tabContainer->SetActive(true);
    if (tab.tabButton) tab.tabButton->SetActive(true);
}

void TabSystem::CloseTab(const Tab& tab) {
    if (tab.tabContainer) tab.tabContainer->SetActive(false);
    if (tab.tabButton) tab.tabButton->SetActive(false);
}

void TabButton::Register(Engine::TypeRegistry& registry) {
    registry.Component<TabButton>("TabButton")
        .Field("tabType", &TabButton::tabType)
        .Field("button", &TabButton::button)
        .Field("activeObject", &TabButton::activeObject)
        .Field("inactiveObject", &TabButton::inactiveObject);
}

// Found on demand and cached, because TabSystem's OnCreate can reach SetActive before this
// button's own OnCreate has run.
Engine::Button* TabButton::FindButton() {
    if (!button) button = GetComponent<Engine::Button>();
    return button;
}

void TabButton::OnCreate() {
    if (Engine::Button* b = FindButton()) {
        _clickSubscription = b->onClick.Connect([this] {
            if (auto* system = Object().GetComponentInParent<TabSystem>(true)) system->OpenTab(tabType);
        });
    }
}

void TabButton::OnDestroy() {
    _clickSubscription.Reset();
}

void TabButton::SetActive(bool value) {
    if (Engine::Button* b = FindButton()) b->SetInteractable(!value);
    if (activeObject) activeObject->SetActive(value);
    if (inactiveObject) inactiveObject->SetActive(!value);
}

void TabContainer::Register(Engine::TypeRegistry& registry) { registry.Component<TabContainer>("TabContainer"); }

void TabContainer::SetActive(bool value) { Object().SetActive(value); }

}  // namespace Lanthorn::TabSystem
