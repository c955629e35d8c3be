/*
 * Feeds one label from one source chosen by textType. Each enable looks the source up again, shows
 * its present value and, for the score, best score and wallet, subscribes to later changes;
 * disabling drops that subscription, so a hidden label misses changes and catches up when shown
 * again. Events arrive in OnValueChanged, which writes the text through Show and then pops the
 * scale if animate is set.
 */
#include "kit/ui/TextDisplay.h"

#include "engine/core/TypeRegistry.h"
#include "engine/core/World.h"
#include "engine/ui/Text.h"
#include "kit/core/BaseWallet.h"
#include "kit/core/GameManager.h"
#include "kit/core/LevelSystem.h"
#include "kit/core/ScoreManager.h"

namespace Lanthorn::UI {

void TextDisplay::Register(Engine::TypeRegistry& registry) {
    registry.Enum<TextType>("TextType", {{"Score", TextType::Score},
                                         {"BestScore", TextType::BestScore},
                                         {"Wallet", TextType::Wallet},
                                         {"CurrentLevelName", TextType::CurrentLevelName},
                                         {"CurrentContinuesLevelName", TextType::CurrentContinuesLevelName}});
    registry.Component<TextDisplay>("TextDisplay")
        .Field("text", &TextDisplay::text)
        .Field("textType", &TextDisplay::textType)
        .Field("walletType", &TextDisplay::walletType)
        .Field("prefix", &TextDisplay::prefix)
        .Field("animate", &TextDisplay::animate)
        .Field("vector", &TextDisplay::vector)
        .Field("ease", &TextDisplay::ease);
}

void TextDisplay::OnCreate() {
    if (!text) text = Object().GetComponentInChildren<Engine::Text>(true);
    // Recorded once, before any pop has run, as the scale each pop ends on. It is taken only if
    // animate is already set here; otherwise _startScale stays at 1.
    if (animate) _startScale = GetNode().LocalScale();
}

void TextDisplay::OnEnable() {
    _gameManager = GetWorld().Service<Core::GameManager>();
    _wallet = nullptr;
    if (!_gameManager) return;
    switch (textType) {
        case TextType::Score: {
            Core::ScoreManager* score = _gameManager->ScoreManager();
            _subscription = score->ONScoreChanged.Connect(this, &TextDisplay::OnValueChanged);
            // Goes straight to Show, so enabling a score or best score label does not pop it.
            Show(std::to_string(score->CurrentScore()));
            break;
        }
        case TextType::BestScore: {
            Core::ScoreManager* score = _gameManager->ScoreManager();
            _subscription = score->ONBestScoreChanged.Connect(this, &TextDisplay::OnValueChanged);
            Show(std::to_string(score->BestScore()));
            break;
        }
        case TextType::Wallet:
            _wallet = _gameManager->GetWallet(walletType);
            // A display whose wallet does not exist hides its whole object instead of showing a
            // bare prefix.
            if (!_wallet) {
                Object().SetActive(false);
                return;
            }
            _subscription = _wallet->ONValue.Connect(this, &TextDisplay::OnValueChanged);
            // Unlike the score cases this takes the event's path, so with animate set a wallet
            // label also pops each time it is enabled.
            OnValueChanged(_wallet->CurrentValue());
            break;
        // Level names have no subscription: they are read once per enable and stay until the next
        // one.
        case TextType::CurrentLevelName: Show(_gameManager->LevelSystem()->CurrentLevelName()); break;
        case TextType::CurrentContinuesLevelName: Show(_gameManager->LevelSystem()->CurrentLevelContinuesName()); break;
    }
}

void TextDisplay::OnDisable() {
    _subscription.Reset();
}

void TextDisplay::OnValueChanged(int value) {
    Show(std::to_string(value));
    if (!animate) return;
    Engine::Node& node = GetNode();
    // Values can change faster than a pop finishes, so pops may overlap. Ending on the recorded
    // scale, not on the one found when the pop began, keeps leftovers from adding up.
    Engine::Tween::PunchScale(node, vector, 0.2f, 10, 1.0f).SetEase(ease).OnComplete([this, &node] {
        node.SetLocalScale(_startScale);
    });
}

void TextDisplay::Show(const std::string& value) {
    if (text) text->SetText(prefix + value);
}

}  // namespace Lanthorn::UI
