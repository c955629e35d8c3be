/*
 * Copies the level manager's gem count and win count into the text and star tints at each
 * enabling, keeping no state of its own and passing over unset widgets.
 */
#include "game/match/WinGamePanel.h"

#include <string>

#include "engine/core/TypeRegistry.h"
#include "engine/core/World.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "game/match/LevelManager.h"

namespace Skirmora::UI {

void WinGamePanel::Register(Engine::TypeRegistry& registry) {
    registry.Component<WinGamePanel>("WinGamePanel")
        .Field("text", &WinGamePanel::text)
        .Field("firstStar", &WinGamePanel::firstStar)
        .Field("secondStar", &WinGamePanel::secondStar)
        .Field("thirdStar", &WinGamePanel::thirdStar);
}

void WinGamePanel::OnEnable() {
    const Core::LevelManager* manager = Core::LevelManager::In(GetWorld());
    if (!manager) return;
    if (text) text->SetText(std::to_string(manager->GemCount()));
    const int won = manager->PlayerWinCount();
    // Fewer than one round won leaves the stars as they are.
    if (won <= 0) return;
    auto tint = [](Engine::Image* star, bool white) {
        if (star) star->SetColor(white ? White : Black);
    };
    // Two rounds won fail this test but pass the next, so the stars read black, white, white. The
    // third star needs no test because zero wins has already returned.
    tint(firstStar, won >= 3);
    tint(secondStar, won >= 2);
    tint(thirdStar, true);
}

}  // namespace Skirmora::UI
