/*
 * Counts the score of a game and raises the best score along with it. Changes stay in memory until
 * Save() writes a new best, so Reset() without a prior Save() falls back to the stored one.
 */
#include "kit/core/ScoreManager.h"

#include "engine/core/Log.h"
#include "engine/core/PreferenceStore.h"
#include "engine/core/TypeRegistry.h"
#include "kit/core/GameConstants.h"
#include "kit/core/SoundManager.h"

namespace Lanthorn::Core {

void ScoreManager::Register(Engine::TypeRegistry& registry) {
    registry.Component<ScoreManager>("ScoreManager").Field("useSound", &ScoreManager::useSound);
}

void ScoreManager::OnCreate() { Reset(); }

void ScoreManager::Reset() {
    _hasBestScore = false;
    const int stored = Engine::Prefs::GetInt(GetWorld(), GameConstants::SBestScore, 0);
    _currentScore = 0;
    _bestScore = stored;
    ONBestScoreChanged.Raise(_bestScore);
    ONScoreChanged.Raise(0);
}

void ScoreManager::AddScore(int amount) {
    _currentScore += amount;
    // Only a strictly higher score counts: with a best of 10, reaching 10 changes nothing and 11
    // becomes the new best.
    if (_currentScore > _bestScore) {
        _bestScore = _currentScore;
        _hasBestScore = true;
        ONBestScoreChanged.Raise(_bestScore);
    }
    ONScoreChanged.Raise(_currentScore);
    if (useSound && _soundManager) _soundManager->PlaySfx(SfxType::Score);
}

// Removing also announces the score and plays the effect; 3 minus 5 gives -2, as there is no lower
// limit.
void ScoreManager::RemoveScore(int amount) { AddScore(-amount); }

void ScoreManager::Save() {
    if (!_hasBestScore) return;
    Engine::Log::Info("Best Scire");
    Engine::Prefs::SetInt(GetWorld(), GameConstants::SBestScore, _bestScore);
}

}  // namespace Lanthorn::Core
