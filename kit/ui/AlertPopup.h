#pragma once
// The alert popup: shows a short text for `duration` seconds of real time. Alerts that
// arrive while one shows are dropped.
#include <string>

#include "engine/core/Component.h"

namespace Engine {
class RectTransform;
class Text;
class TypeRegistry;
}  // namespace Engine

namespace Lanthorn::UI {

class AlertPopup : public Engine::Component {
public:
    static void Register(Engine::TypeRegistry& registry);

    /// Real seconds an alert shows.
    float duration = 2.0f;
    Engine::Text* mainText = nullptr;
    /// The panel that carries the text; shown and hidden with each alert.
    Engine::RectTransform* mainAlertPanel = nullptr;

    bool IsActive() const { return _isActive; }
    /// Shows an alert unless one is showing.
    void Alert(const std::string& text);
    /// Shows (on top of its siblings) or hides the popup's object.
    void SetActive(bool value);

protected:
    void OnDisable() override;

private:
    Engine::Sequence AlertSequence();

    bool _isActive = false;
};

}  // namespace Lanthorn::UI
