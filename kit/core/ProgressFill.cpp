/*
 * Passes a widget and amount to one replaceable handler, held in a function-local static so that
 * it is constructed on first use, whoever calls first.
 */
#include "kit/core/ProgressFill.h"

namespace Lanthorn::Core {

namespace {
std::function<void(Engine::Component*, float)>& Handler() {
    static std::function<void(Engine::Component*, float)> handler;
    return handler;
}
}  // namespace

void SetProgressFill(Engine::Component* widget, float amount) {
    if (widget && Handler()) Handler()(widget, amount);
}

void SetProgressFillHandler(std::function<void(Engine::Component*, float)> handler) { Handler() = std::move(handler); }

}  // namespace Lanthorn::Core
