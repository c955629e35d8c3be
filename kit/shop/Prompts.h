#pragma once
// How the shop and the upgrade buttons put a question or an alert in front of the player.
// The game manager's popups serve them: whoever sets up the popups installs `ask` and
// `alert` (the game manager's Ask and Alert). Until then a question is never answered and
// an alert is not shown; nothing else changes.
#include <functional>
#include <string>

namespace Lanthorn::Shop {

struct Prompts {
    using AnswerCallback = std::function<void(bool)>;
    using AskHandler = std::function<void(const std::string& question, const std::string& confirmLabel,
                                          const std::string& denyLabel, AnswerCallback callback)>;
    using AlertHandler = std::function<void(const std::string& text)>;

    static AskHandler ask;
    static AlertHandler alert;

    /// Puts up a yes/no question; the answer reaches `callback` later.
    static void Ask(const std::string& question, const std::string& confirmLabel, const std::string& denyLabel,
                    AnswerCallback callback);
    /// Shows a short alert.
    static void Alert(const std::string& text);
};

}  // namespace Lanthorn::Shop
