#pragma once

namespace Lanthorn::Core {

/// Names shared by the kit and the game.
struct GameConstants {
    /// Animation trigger that starts a scene transition.
    static constexpr const char* ATrigger = "Trigger";
    static constexpr const char* ASpeed = "Speed";
    static constexpr const char* AFire = "Fire";
    /// Animation trigger that ends a scene transition.
    static constexpr const char* ALoaded = "Loaded";
    /// Preference key of the best score.
    static constexpr const char* SBestScore = "BestScore";
};

}  // namespace Lanthorn::Core
