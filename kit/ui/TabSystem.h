#pragma once
// Tabs: one page of several is shown; each tab's button opens its page.
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "kit/core/SimpleStateMachine.h"

namespace Engine {
class Button;
class SceneObject;
class TypeRegistry;
}  // namespace Engine

namespace Lanthorn::TabSystem {

enum class TabType : int32_t { Tab1 = 0, Tab2 = 1, Tab3 = 2 };

class TabButton;
class TabContainer;

struct Tab {
    TabType tabName = TabType::Tab1;
    TabContainer* tabContainer = nullptr;
    TabButton* tabButton = nullptr;
};

class TabSystem : public Engine::Component {
public:
    static void Register(Engine::TypeRegistry& registry);

    /// Set in the scene; the first is the default. Names are unique.
    std::vector<Tab> tabs;
    std::unique_ptr<SM::SimpleStateMachine<TabType>> stateMachine;
    std::map<TabType, Tab> tabsDictionary;

    /// Closes the open tab and opens this one.
    void OpenTab(TabType tabType);
    void CloseTab(const Tab& tab);

protected:
    void OnCreate() override;
};

class TabButton : public Engine::Component {
public:
    static void Register(Engine::TypeRegistry& registry);

    TabType tabType = TabType::Tab1;
    /// When unset, the button on the same object.
    Engine::Button* button = nullptr;
    /// Optional: shown exactly while the tab is open, and while it is not.
    Engine::SceneObject* activeObject = nullptr;
    Engine::SceneObject* inactiveObject = nullptr;

    /// Marks the tab open (button not pressable) or closed (pressable).
    void SetActive(bool value);

protected:
    void OnCreate() override;  // Opens its tab on a click
    void OnDestroy() override;

private:
    Engine::Button* FindButton();
    Engine::Subscription _clickSubscription;
};

class TabContainer : public Engine::Component {
public:
    static void Register(Engine::TypeRegistry& registry);

    /// Shows or hides the page.
    void SetActive(bool value);
};

}  // namespace Lanthorn::TabSystem
