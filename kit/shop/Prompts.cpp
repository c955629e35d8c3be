/*
 * Forwards questions and alerts to the installed handlers; the tests matter because calling an
 * empty std::function throws std::bad_function_call.
 */
#include "kit/shop/Prompts.h"

#include <utility>

namespace Lanthorn::Shop {

Prompts::AskHandler Prompts::ask;
Prompts::AlertHandler Prompts::alert;

void Prompts::Ask(const std::string& question, const std::string& confirmLabel, const std::string& denyLabel,
                  AnswerCallback callback) {
    if (ask) ask(question, confirmLabel, denyLabel, std::move(callback));
}

void Prompts::Alert(const std::string& text) {
    if (alert) alert(text);
}

}  // namespace Lanthorn::Shop
