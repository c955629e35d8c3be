#pragma once
// The score of the current game and the best score ever reached (stored).
#include "engine/core/Component.h"
#include "engine/core/Event.h"

namespace Engine {
class TypeRegistry;
}

namespace Lanthorn::Core {

class SoundManager;

class ScoreManager : public Engine::Component {
public:
    static void Register(Engine::TypeRegistry& registry);

    /// Play the Score effect on every change.
    bool useSound = true;
    Engine::Event<int> ONScoreChanged;
    Engine::Event<int> ONBestScoreChanged;

    int CurrentScore() const { return _currentScore; }
    int BestScore() const { return _bestScore; }
    bool HasBestScore() const { return _hasBestScore; }

    void Reset();
    /// Stores the best score, only after a new best was reached.
    void Save();
    void AddScore(int amount);
    void RemoveScore(int amount);
    /// Where the Score effect plays (given by the game manager as it is created); none: silent.
    void SetSoundManager(SoundManager* sound) { _soundManager = sound; }

protected:
    void OnCreate() override;

private:
    SoundManager* _soundManager = nullptr;
    int _currentScore = 0;
    int _bestScore = 0;
    bool _hasBestScore = false;
};

}  // namespace Lanthorn::Core
