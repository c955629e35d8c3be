#pragma once
// The arena HUD's small card of the round's weapon: its picture and name, shown from the
// moment a round begins (its introduction panel) until the next one begins. Hidden before
// the first round.
#include "engine/core/Component.h"

namespace Engine {
class SceneObject;
class TypeRegistry;
}  // namespace Engine

namespace Skirmora::UI {

class WeaponCard;

class RoundWeaponCard : public Engine::Component {
public:
    static void Register(Engine::TypeRegistry& registry);

    // Scene data.
    /// The card that shows the weapon; its object is shown and hidden with the round.
    WeaponCard* card = nullptr;

protected:
    void OnEnable() override;
    void OnUpdate() override;

private:
    void Show();

    /// The round whose weapon the card shows (0: before the first); -1 until first looked at.
    int _shownRound = -1;
};

}  // namespace Skirmora::UI
