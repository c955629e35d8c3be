#pragma once
// Sound effects (one-shots on one source, looked up by SfxType) and the looping ambient
// music, both following the two sound settings. The game manager's one is the world's
// SoundManager service: everything else finds it there.
#include <cstdint>
#include <map>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Event.h"

namespace Engine {
class AudioClip;
class AudioSource;
class TypeRegistry;
}  // namespace Engine

namespace Lanthorn::Core {

class SettingsBoolValue;

enum class SfxType : int32_t { Click = 0, Win = 1, Lose = 2, StartGame = 3, Coin = 4, Score = 5 };

/// One configured effect.
struct SfxSound {
    SfxType type = SfxType::Click;
    Engine::AudioClip* clip = nullptr;
    float volume = 1.0f;
    /// Largest deviation of the pitch from 1.
    float pitchOffset = 0.25f;
    bool randomPitch = true;

    SfxType Type() const { return type; }
    /// Plays the clip once over whatever the source plays; with randomPitch the source's
    /// pitch is first set to 1 ± pitchOffset (both ends included).
    void Play(Engine::AudioSource& source) const;
};

class SoundManager : public Engine::Component {
public:
    static void Register(Engine::TypeRegistry& registry);

    Engine::AudioSource* sfxAudioSource = nullptr;
    Engine::AudioSource* ambientAudioSource = nullptr;
    std::vector<SfxSound> sfxSounds;
    Engine::AudioClip* ambientClip = nullptr;

    bool CanSfx() const { return _canSfx; }
    bool CanAmbient() const { return _canAmbient; }

    /// Plays a configured effect; an effect type without an entry plays nothing.
    void PlaySfx(SfxType sfxType);
    /// Plays any clip once as an effect, at volume 1 and the source's current pitch.
    void PlaySfx(Engine::AudioClip* clip);

protected:
    void OnCreate() override;
    void OnStart() override;
    void OnDestroy() override;

private:
    void OnSoundSfxChanged(bool value);
    void OnSoundAmbientChanged(bool value);
    void ApplyAmbient();

    std::map<SfxType, SfxSound> _sfxSoundsDictionary;
    SettingsBoolValue* _soundSfxSettingsBoolValue = nullptr;
    SettingsBoolValue* _soundAmbientSettingsBoolValue = nullptr;
    Engine::Subscription _sfxSubscription;
    Engine::Subscription _ambientSubscription;
    bool _canSfx = true;
    bool _canAmbient = true;
};

}  // namespace Lanthorn::Core
