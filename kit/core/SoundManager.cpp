/*
 * Plays one-shot effects and looping ambient music, each gated by a flag that follows its setting.
 * OnCreate() builds the effect table and prepares the ambient source, OnStart() copies the current
 * settings and subscribes to their changes, and OnDestroy() ends the subscriptions. Both PlaySfx()
 * forms check the effect flag at the moment of the call, so an effect requested while sound is off
 * is dropped, not played later.
 */
#include "kit/core/SoundManager.h"

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Random.h"
#include "engine/core/TypeRegistry.h"
#include "engine/core/World.h"
#include "kit/core/GameManager.h"
#include "kit/core/Settings.h"

namespace Lanthorn::Core {

void SfxSound::Play(Engine::AudioSource& source) const {
    // An offset of 0.25 gives a pitch from 0.75 to 1.25. It stays set on the shared source, so a
    // later effect without randomPitch plays at the pitch left here.
    if (randomPitch) source.SetPitch(1.0f + Engine::Random::Range(-pitchOffset, pitchOffset));
    if (clip) source.PlayOneShot(clip, volume);
}

void SoundManager::Register(Engine::TypeRegistry& registry) {
    registry.Enum<SfxType>("SfxType", {{"Click", SfxType::Click},
                                       {"Win", SfxType::Win},
                                       {"Lose", SfxType::Lose},
                                       {"StartGame", SfxType::StartGame},
                                       {"Coin", SfxType::Coin},
                                       {"Score", SfxType::Score}});
    registry.Record<SfxSound>("SfxSound")
        .Field("type", &SfxSound::type)
        .Field("clip", &SfxSound::clip)
        .Field("volume", &SfxSound::volume)
        .Field("pitchOffset", &SfxSound::pitchOffset)
        .Field("randomPitch", &SfxSound::randomPitch);
    registry.Component<SoundManager>("SoundManager")
        .Field("sfxAudioSource", &SoundManager::sfxAudioSource)
        .Field("ambientAudioSource", &SoundManager::ambientAudioSource)
        .Field("ambientClip", &SoundManager::ambientClip)
        .Field("sfxSounds", &SoundManager::sfxSounds);
}

void SoundManager::OnCreate() {
    // The table holds copies, so later edits to sfxSounds have no effect; emplace() keeps the
    // first entry when a type appears twice.
    for (const SfxSound& s : sfxSounds) _sfxSoundsDictionary.emplace(s.type, s);
    if (ambientAudioSource) {
        ambientAudioSource->SetLoop(true);
        ambientAudioSource->SetClip(ambientClip);
    }
}

void SoundManager::OnStart() {
    const GameManager* game = GetWorld().Service<GameManager>();
    SettingsManager* settings = game ? game->SettingsManager() : nullptr;
    // Without settings both flags keep their default of true, but the ambient music is not started
    // here.
    if (!settings) return;
    _soundSfxSettingsBoolValue = settings->GetSettingsBoolValue(SettingsValueType::SoundSfx);
    if (_soundSfxSettingsBoolValue) {
        _sfxSubscription = _soundSfxSettingsBoolValue->ONValue.Connect(this, &SoundManager::OnSoundSfxChanged);
        // The event reports only later changes, so the present value has to be read once by hand.
        _canSfx = _soundSfxSettingsBoolValue->CurrentValue();
    }
    _soundAmbientSettingsBoolValue = settings->GetSettingsBoolValue(SettingsValueType::SoundAmbient);
    if (_soundAmbientSettingsBoolValue) {
        _ambientSubscription =
            _soundAmbientSettingsBoolValue->ONValue.Connect(this, &SoundManager::OnSoundAmbientChanged);
        _canAmbient = _soundAmbientSettingsBoolValue->CurrentValue();
        // This first call is what starts the music when the setting is on.
        ApplyAmbient();
    }
}

void SoundManager::OnDestroy() {
    GetWorld().RemoveService<SoundManager>(*this);
    // Dropping the subscriptions keeps a later settings change from calling into a destroyed
    // object.
    _sfxSubscription.Reset();
    _ambientSubscription.Reset();
}

void SoundManager::OnSoundSfxChanged(bool value) { _canSfx = value; }

void SoundManager::OnSoundAmbientChanged(bool value) {
    _canAmbient = value;
    ApplyAmbient();
}

void SoundManager::ApplyAmbient() {
    if (!ambientAudioSource) return;
    if (_canAmbient) {
        ambientAudioSource->Play();
    } else {
        ambientAudioSource->Stop();
    }
}

void SoundManager::PlaySfx(SfxType sfxType) {
    if (!_canSfx || !sfxAudioSource) return;
    auto it = _sfxSoundsDictionary.find(sfxType);
    if (it == _sfxSoundsDictionary.end()) return;
    it->second.Play(*sfxAudioSource);
}

void SoundManager::PlaySfx(Engine::AudioClip* clip) {
    if (!_canSfx || !clip || !sfxAudioSource) return;
    sfxAudioSource->PlayOneShot(clip, 1.0f);
}

}  // namespace Lanthorn::Core
