#pragma once
// The panel shown before rounds 2 and later: the coming round's weapon card and, before the
// final round, the last-round badge.
#include "game/ui/GameUIPanel.h"

namespace Engine {
class SceneObject;
}

namespace Skirmora::UI {

class WeaponCard;

class NextRoundPanel : public GameUIPanel {
public:
    static void Register(Engine::TypeRegistry& registry);

    // Scene data.
    /// The last-round badge.
    Engine::SceneObject* lastRound = nullptr;
    WeaponCard* weaponCard = nullptr;

    using GameUIPanel::Activate;
    /// Shows or hides the panel; on both, the badge shows exactly when `isLast` and the card
    /// shows the level manager's round weapon.
    void Activate(bool value, bool isLast);
};

}  // namespace Skirmora::UI
