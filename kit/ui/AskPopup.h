#pragma once
// The question popup: shows a question with a confirm and a deny button, freezes the game
// clock while it waits, and hands the answer to the question's callback.
#include <functional>
#include <string>

#include "engine/core/Component.h"

namespace Engine {
class Animator;
class Text;
class TypeRegistry;
}  // namespace Engine

namespace Lanthorn::UI {

class AskPopupQuestion {
public:
    using AnswerCallback = std::function<void(bool)>;

    AskPopupQuestion() = default;
    AskPopupQuestion(std::string mainText, std::string conformText, std::string denyText, AnswerCallback callback)
        : _mainText(std::move(mainText)),
          _conformText(std::move(conformText)),
          _denyText(std::move(denyText)),
          _callback(std::move(callback)) {}

    const std::string& MainText() const { return _mainText; }
    const std::string& ConformText() const { return _conformText; }
    const std::string& DenyText() const { return _denyText; }
    const AnswerCallback& Callback() const { return _callback; }

    /// Calls the callback with the answer, if there is one.
    void Answer(bool answer) const {
        if (_callback) _callback(answer);
    }

private:
    std::string _mainText;
    std::string _conformText;
    std::string _denyText;
    AnswerCallback _callback;
};

class AskPopup : public Engine::Component {
public:
    static void Register(Engine::TypeRegistry& registry);

    Engine::Text* mainText = nullptr;
    Engine::Text* conformText = nullptr;
    Engine::Text* denyText = nullptr;

    /// Shows a question at once, replacing any shown one (whose callback is then never called).
    void Ask(AskPopupQuestion askPopupQuestion);
    /// The two buttons' answer: time scale back to 1, the callback, then the closing animation.
    void Answer(bool value);
    /// Shows (on top of its siblings) or hides the popup's object.
    void SetActive(bool value);
    /// Hides the popup; the end of its closing clip calls it.
    void Close();

    /// A question is up and not answered yet.
    bool IsAsking() const { return _asking; }

    /// Answer(true) and Answer(false), for buttons bound in the scene.
    void AnswerYes() { Answer(true); }
    void AnswerNo() { Answer(false); }

protected:
    void OnCreate() override;

private:
    AskPopupQuestion _askPopupQuestion;
    bool _asking = false;
    Engine::Animator* _animator = nullptr;
};

}  // namespace Lanthorn::UI
