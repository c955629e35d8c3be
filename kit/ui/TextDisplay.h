#pragma once
// A text element showing the score, the best score, a wallet balance or the level name,
// with a prefix; it pops its scale when its number changes.
#include <cstdint>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Math.h"
#include "engine/ui/Tween.h"
#include "kit/core/WalletType.h"

namespace Engine {
class Text;
class TypeRegistry;
}  // namespace Engine
namespace Lanthorn::Core {
class BaseWallet;
class GameManager;
}  // namespace Lanthorn::Core

namespace Lanthorn::UI {

enum class TextType : int32_t { Score = 0, BestScore = 1, Wallet = 2, CurrentLevelName = 3, CurrentContinuesLevelName = 4 };

class TextDisplay : public Engine::Component {
public:
    static void Register(Engine::TypeRegistry& registry);

    /// When unset, the first text label on the object or below it.
    Engine::Text* text = nullptr;
    TextType textType = TextType::Score;
    /// Which wallet, for Wallet.
    Core::WalletType walletType = Core::WalletType::Coins;
    std::string prefix;
    /// Pop the object when the number changes.
    bool animate = false;
    /// The pop's punch size.
    Engine::Vec3 vector{1.0f, 1.0f, 1.0f};
    Engine::Ease ease = Engine::Ease::OutBack;

protected:
    void OnCreate() override;
    void OnEnable() override;   // Shows the value and follows its event
    void OnDisable() override;

private:
    void OnValueChanged(int value);
    void Show(const std::string& value);

    Core::GameManager* _gameManager = nullptr;
    Core::BaseWallet* _wallet = nullptr;
    Engine::Vec3 _startScale{1.0f};
    Engine::Subscription _subscription;
};

}  // namespace Lanthorn::UI
