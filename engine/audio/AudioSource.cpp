/*
 * Plays a clip on one main voice and one-shots on a small pool, each voice being an OpenAL source
 * made on first need. Voices belong to one audio system, remembered by serial number: Ready moves
 * the source to its world's system before a start, and Owner finds that system again for later
 * changes. Both make its context current, which the OpenAL calls that follow depend on. Systems
 * and clips reach back through the list of live sources to take their handles away.
 */
#include "engine/audio/AudioSource.h"

#include <bit>

#include <AL/al.h>

#include <algorithm>
#include <cmath>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/Log.h"
#include "engine/core/TypeRegistry.h"

namespace Engine {

namespace {
// Room above 1 for one-shots played louder than the source's volume.
constexpr float kMaxVoiceGain = 4.0f;
}  // namespace

std::vector<AudioSource*>& AudioSource::LiveSources() {
    // Never destroyed, like the systems' list: it is read while statics go away.
    static auto* sources = new std::vector<AudioSource*>();
    return *sources;
}

AudioSource::AudioSource() { LiveSources().push_back(this); }

// The voices go first, while the source is still listed.
AudioSource::~AudioSource() {
    ReleaseVoices();
    auto& sources = LiveSources();
    sources.erase(std::remove(sources.begin(), sources.end(), this), sources.end());
}

void AudioSource::Register(TypeRegistry& registry) {
    registry.Component<AudioSource>("AudioSource")
        .Field("clip", &AudioSource::clip)
        .Field("volume", &AudioSource::volume)
        .Field("pitch", &AudioSource::pitch)
        .Field("loop", &AudioSource::loop)
        .Field("playOnAwake", &AudioSource::playOnAwake);
}

void AudioSource::OnEnable() {
    if (playOnAwake) Play();
}

void AudioSource::OnDisable() { Stop(); }

void AudioSource::OnDestroy() { ReleaseVoices(); }

// Ready comes before MakeVoice because making a voice needs the right context current. When either
// fails, a looping clip is remembered for later and a clip that does not loop is dropped.
void AudioSource::Play() {
    if (!clip || !IsActiveAndEnabled()) return;
    if (!Ready() || !MakeVoice(_main)) {
        // A looping clip (music) starts as soon as a system can play it.
        _pendingLoop = loop;
        return;
    }
    _pendingLoop = false;
    Start(_main, *clip, volume, loop);
}

// Stops the OpenAL sources but keeps them, so the next start reuses them.
void AudioSource::Stop() {
    _pendingLoop = false;
    if (!Owner()) return;
    if (_main.id) alSourceStop(_main.id);
    for (Voice& v : _oneShots)
        if (v.id) alSourceStop(v.id);
}

bool AudioSource::IsPlaying() const {
    if (!Owner()) return false;
    if (VoicePlaying(_main)) return true;
    return std::any_of(_oneShots.begin(), _oneShots.end(), [this](const Voice& v) { return VoicePlaying(v); });
}

// Picks a voice in one pass over the pool. With voice 0 playing, 1 not made and 2 idle, it takes
// 2; if all made voices are busy, it makes the first unmade one.
void AudioSource::PlayOneShot(AudioClip* oneShot, float volumeScale) {
    if (!oneShot || !IsActiveAndEnabled() || !Ready()) return;
    // An idle voice, else a voice not made yet, else the one playing longest.
    Voice* idle = nullptr;
    Voice* unmade = nullptr;
    Voice* oldest = nullptr;
    for (Voice& v : _oneShots) {
        if (!v.id) {
            if (!unmade) unmade = &v;
            continue;
        }
        if (!VoicePlaying(v)) {
            idle = &v;
            break;
        }
        if (!oldest || v.startedAt < oldest->startedAt) oldest = &v;
    }
    Voice* voice = idle;
    // When OpenAL has no source left to give, the oldest playing voice is taken over. With none
    // made at all, the sound is dropped.
    if (!voice && unmade && MakeVoice(*unmade)) voice = unmade;
    if (!voice) voice = oldest;
    if (!voice) return;
    // A scale that is not finite counts as 1, a negative one as 0. It is kept on the voice so that
    // SetVolume can work out the gain again.
    voice->volumeScale = std::isfinite(volumeScale) ? std::max(volumeScale, 0.0f) : 1.0f;
    Start(*voice, *oneShot, volume * voice->volumeScale, false);
}

void AudioSource::SetPitch(float value) {
    if (!std::isfinite(value) || value <= 0.0f) return;
    pitch = value;
    // One-shots keep the pitch they started with; the clip follows at once.
    if (_main.id && Owner()) {
        alSourcef(_main.id, AL_PITCH, pitch);
        // Records what OpenAL was given, so the next Start need not set it again.
        _main.pitchBits = std::bit_cast<uint32_t>(pitch);
    }
}

void AudioSource::SetLoop(bool value) {
    loop = value;
    // Clip waiting for a system is dropped here, since only a looping one may wait.
    if (!loop) _pendingLoop = false;
    if (_main.id && Owner()) {
        alSourcei(_main.id, AL_LOOPING, loop ? AL_TRUE : AL_FALSE);
        _main.looping = loop ? 1 : 0;
    }
}

void AudioSource::SetClip(AudioClip* value) {
    if (value == clip) return;
    clip = value;
    if (_main.id && Owner()) {
        // OpenAL refuses to change the buffer of a playing source, so the stop comes first. The
        // new clip does not start by itself.
        alSourceStop(_main.id);
        alSourcei(_main.id, AL_BUFFER, 0);
        _main.buffer = 0;
    }
}

void AudioSource::SetVolume(float value) {
    if (!std::isfinite(value)) return;
    volume = std::max(value, 0.0f);
    if (!Owner()) return;
    if (_main.id) {
        alSourcef(_main.id, AL_GAIN, volume);
        _main.gainBits = std::bit_cast<uint32_t>(volume);
    }
    for (Voice& v : _oneShots)
        if (v.id) {
            // A source volume of 0.5 and a one-shot scale of 2 give a gain of 1.
            const float gain = volume * v.volumeScale;
            alSourcef(v.id, AL_GAIN, gain);
            v.gainBits = std::bit_cast<uint32_t>(gain);
        }
}

// Must succeed before voices are made or started. If the world has another system than the
// voices', they are released first: that step finds their owner through the old serial, so the
// serial may change only afterwards.
bool AudioSource::Ready() {
    AudioSystem* system = GetWorld().Service<AudioSystem>();
    if (!system || !system->HasDevice()) return false;
    if (_systemSerial != system->Serial()) {
        ReleaseVoices();
        _systemSerial = system->Serial();
    }
    system->MakeContextCurrent();
    return true;
}

// Looks the system up by serial instead of keeping a pointer, so a destroyed system yields nullptr
// and not a dangling pointer.
AudioSystem* AudioSource::Owner() const {
    AudioSystem* owner = _systemSerial ? AudioSystem::Find(_systemSerial) : nullptr;
    if (owner) owner->MakeContextCurrent();
    return owner;
}

bool AudioSource::MakeVoice(Voice& voice) {
    if (voice.id) return true;
    // Clears an older error, which the check below would otherwise take for a failure of
    // alGenSources.
    alGetError();
    ALuint id = 0;
    alGenSources(1, &id);
    if (alGetError() != AL_NO_ERROR) {
        Log::WarningOnce("audio.out-of-sources", "audio: out of OpenAL sources; some sounds are dropped");
        return false;
    }
    // Not positioned: at the listener, no distance attenuation.
    alSourcei(id, AL_SOURCE_RELATIVE, AL_TRUE);
    alSource3f(id, AL_POSITION, 0.0f, 0.0f, 0.0f);
    alSourcef(id, AL_ROLLOFF_FACTOR, 0.0f);
    // OpenAL's default maximum gain is 1, which would cut off louder one-shots.
    alSourcef(id, AL_MAX_GAIN, kMaxVoiceGain);
    // Resets the remembered settings to "not yet given", so the first Start sets them all on the
    // new source.
    voice = Voice{};
    voice.id = id;
    return true;
}

void AudioSource::Start(Voice& voice, AudioClip& sound, float gain, bool looping) {
    AudioSystem* system = AudioSystem::Find(_systemSerial);
    const unsigned int buffer = system ? system->BufferFor(sound) : 0;
    // No buffer means nothing to play; the voice is left as it was, still sounding if it was busy.
    if (!buffer) return;
    alSourceStop(voice.id);
    if (voice.buffer != buffer) {
        alSourcei(voice.id, AL_BUFFER, static_cast<ALint>(buffer));
        voice.buffer = buffer;
    }
    // Compared as bits: the "not yet" value of all ones is a NaN, so no finite pitch can match it
    // by chance.
    if (voice.pitchBits != std::bit_cast<uint32_t>(pitch)) {
        alSourcef(voice.id, AL_PITCH, pitch);
        voice.pitchBits = std::bit_cast<uint32_t>(pitch);
    }
    if (voice.gainBits != std::bit_cast<uint32_t>(gain)) {
        alSourcef(voice.id, AL_GAIN, gain);
        voice.gainBits = std::bit_cast<uint32_t>(gain);
    }
    if (voice.looping != (looping ? 1 : 0)) {
        alSourcei(voice.id, AL_LOOPING, looping ? AL_TRUE : AL_FALSE);
        voice.looping = looping ? 1 : 0;
    }
    alSourcePlay(voice.id);
    // Grows with each start on this source, so the smallest value among the one-shots marks the
    // oldest.
    voice.startedAt = ++_plays;
    // Frames of the clip at the output rate and this pitch, rounded up.
    const double frames = static_cast<double>(sound.FrameCount()) * system->SampleRate() /
                          (static_cast<double>(sound.SampleRate()) * pitch);
    // A clip of 48000 frames at 48000 Hz, on a 44100 Hz output at pitch 2, ends 22050 samples from
    // now.
    voice.endsAt = system->RenderedSampleCount() + static_cast<uint64_t>(std::ceil(frames));
}

bool AudioSource::VoicePlaying(const Voice& voice) const {
    if (!voice.id) return false;
    ALint state = AL_STOPPED;
    alGetSourcei(voice.id, AL_SOURCE_STATE, &state);
    if (state != AL_PLAYING) return false;
    // Unmixed, OpenAL never plays a source out: the system's clock says when it would have.
    const AudioSystem* system = AudioSystem::Find(_systemSerial);
    // While the system mixes, OpenAL's state is the answer. Otherwise the voice plays until the
    // clock passes `endsAt`, and beyond it only if it loops.
    if (!system || system->Mixes() || system->RenderedSampleCount() < voice.endsAt) return true;
    ALint looping = AL_FALSE;
    alGetSourcei(voice.id, AL_LOOPING, &looping);
    return looping == AL_TRUE;
}

void AudioSource::Attach(World& world) {
    if (_pendingLoop && IsActiveAndEnabled() && &GetWorld() == &world) Play();
}

// Ignores systems other than the voices' own. Whether the music plays is read before the sources
// are stopped, as it could not be told afterwards.
void AudioSource::Detach(uint64_t systemSerial) {
    if (_systemSerial != systemSerial) return;
    // Music that was playing picks up again on the next system.
    if (loop && VoicePlaying(_main)) _pendingLoop = true;
    ALuint ids[1 + kOneShotVoices];
    ALsizei count = 0;
    if (_main.id) ids[count++] = _main.id;
    for (const Voice& v : _oneShots)
        if (v.id) ids[count++] = v.id;
    if (count) {
        alSourceStopv(count, ids);
        alDeleteSources(count, ids);
    }
    _main = Voice{};
    _oneShots.fill(Voice{});
    _systemSerial = 0;
}

// OpenAL will not delete a buffer that a source still holds, so each voice with this buffer stops
// and lets go of it.
void AudioSource::DetachBuffer(uint64_t systemSerial, unsigned int buffer) {
    if (_systemSerial != systemSerial) return;
    auto drop = [buffer](Voice& v) {
        if (!v.id || v.buffer != buffer) return;
        alSourceStop(v.id);
        alSourcei(v.id, AL_BUFFER, 0);
        v.buffer = 0;
    };
    drop(_main);
    for (Voice& v : _oneShots) drop(v);
}

void AudioSource::ReleaseVoices() {
    if (!_systemSerial) return;
    if (!Owner()) {
        _systemSerial = 0;
        return;
    }
    // Detach marks playing music to resume on another system. A release by the source itself must
    // not restart it, so the earlier value is put back.
    const bool keepPending = _pendingLoop;
    Detach(_systemSerial);
    _pendingLoop = keepPending;
}

}  // namespace Engine
