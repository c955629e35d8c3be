/*
 * Keeps the listed canvas groups in step with the game: the start hook sets them from the
 * manager's present state, then each ONGameOn event sets them again until destruction drops the
 * subscription.
 */
#include "game/ui/FightOnly.h"

#include "engine/core/TypeRegistry.h"
#include "engine/core/World.h"
#include "engine/ui/CanvasGroup.h"
#include "kit/core/GameManager.h"

namespace Skirmora::UI {

void FightOnly::Register(Engine::TypeRegistry& registry) {
    registry.Component<FightOnly>("FightOnly").Field("groups", &FightOnly::groups);
}

void FightOnly::OnStart() {
    Lanthorn::Core::GameManager* game = GetWorld().Service<Lanthorn::Core::GameManager>();
    // No manager counts as no game, so the groups start hidden.
    Show(game && game->IsGameOn());
    if (game) _gameOn = game->ONGameOn.Connect([this](bool on) { Show(on); });
}

void FightOnly::OnDestroy() { _gameOn.Reset(); }

void FightOnly::Show(bool value) {
    for (Engine::CanvasGroup* group : groups) {
        if (!group) continue;
        group->alpha = value ? 1.0f : 0.0f;
        group->blocksRaycasts = value;
        group->interactable = value;
    }
}

}  // namespace Skirmora::UI
