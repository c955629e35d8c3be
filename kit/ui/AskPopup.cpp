/*
 * Shows one question at a time and passes the answer back to the asker. Ask stops the clock,
 * stores the question, fills the texts and shows the object. Answer undoes this in turn: clock,
 * stored question, callback, then the closing, by animator or directly.
 */
#include "kit/ui/AskPopup.h"

#include "engine/core/Animator.h"
#include "engine/core/TypeRegistry.h"
#include "engine/core/World.h"
#include "engine/ui/Text.h"
#include "kit/core/GameManager.h"

namespace Lanthorn::UI {

void AskPopup::Register(Engine::TypeRegistry& registry) {
    registry.Component<AskPopup>("AskPopup")
        .Field("mainText", &AskPopup::mainText)
        .Field("conformText", &AskPopup::conformText)
        .Field("denyText", &AskPopup::denyText)
        .Method("AnswerYes", &AskPopup::AnswerYes)
        .Method("AnswerNo", &AskPopup::AnswerNo)
        .Method("Close", &AskPopup::Close);
}

void AskPopup::OnCreate() { _animator = GetComponent<Engine::Animator>(); }

void AskPopup::Ask(AskPopupQuestion askPopupQuestion) {
    if (auto* gm = GetWorld().Service<Core::GameManager>()) gm->FreezeTime();
    _askPopupQuestion = std::move(askPopupQuestion);
    _asking = true;
    if (conformText) conformText->SetText(_askPopupQuestion.ConformText());
    if (denyText) denyText->SetText(_askPopupQuestion.DenyText());
    if (mainText) mainText->SetText(_askPopupQuestion.MainText());
    SetActive(true);
}

void AskPopup::Answer(bool value) {
    if (auto* gm = GetWorld().Service<Core::GameManager>()) gm->ResetTimeScale();
    // The callback may ask again at once: answer from a copy so the new question survives.
    const AskPopupQuestion answered = _askPopupQuestion;
    // Cleared before the callback runs, so inside it IsAsking is already false, and a question it
    // asks is not wiped afterwards.
    _askPopupQuestion = AskPopupQuestion();
    _asking = false;
    answered.Answer(value);
    if (_animator) {
        // The trigger alone hides nothing: the object stays active until Close runs, so a popup
        // with an animator needs a closing clip that calls Close.
        _animator->SetTrigger("Close");
    } else {
        Close();
    }
}

void AskPopup::SetActive(bool value) {
    Object().SetActive(value);
    if (value) GetNode().SetAsLastSibling();
}

void AskPopup::Close() { Object().SetActive(false); }

}  // namespace Lanthorn::UI
