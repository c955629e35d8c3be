#include "kit/ui/AlertPopup.h"

#include "engine/core/TypeRegistry.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

namespace Lanthorn::UI {

void AlertPopup::Register(Engine::TypeRegistry& registry) {
    registry.Component<AlertPopup>("AlertPopup")
        .Field("duration", &AlertPopup::duration)
        .Field("mainText", &AlertPopup::mainText)
        .Field("mainAlertPanel", &AlertPopup::mainAlertPanel);
}

void AlertPopup::Alert(const std::string& text) {
    if (_isActive) return;
    if (mainText) mainText->SetText(text);
    SetActive(true);
    StopAllSequences();
    StartSequence(AlertSequence());
}

Engine::Sequence AlertPopup::AlertSequence() {
    _isActive = true;
    if (mainAlertPanel) mainAlertPanel->Object().SetActive(true);
    // Real time: alerts close while the game clock is frozen too.
    co_await Engine::WaitRealSeconds(duration);
    if (mainAlertPanel) mainAlertPanel->Object().SetActive(false);
    _isActive = false;
    SetActive(false);
}

void AlertPopup::OnDisable() {
    // Hidden from outside mid-alert: the sequence is gone, so the next alert may show.
    _isActive = false;
}

void AlertPopup::SetActive(bool value) {
    Object().SetActive(value);
    if (value) GetNode().SetAsLastSibling();
}

}  // namespace Lanthorn::UI
