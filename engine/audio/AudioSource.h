#pragma once
// A component that plays clips through the audio system of its world: its own clip (Play,
// Stop, looping), and one-shots over it from a small pool of voices so that overlapping
// effects all sound. Sounds are not positioned: every voice plays at full level in the
// mix. A disabled or inactive source plays nothing. With no audio system in its world, or
// one without a device, every call is a silent no-op; a looping clip asked for then starts
// as soon as a system with a device is added to the world.
#include <array>
#include <cstdint>
#include <vector>

#include "engine/core/Component.h"

namespace Engine {

class AudioClip;
class AudioSystem;
class TypeRegistry;
class World;

class AudioSource : public Component {
public:
    /// One-shots that can sound at once on one source; a further one replaces the oldest.
    static constexpr int kOneShotVoices = 8;

    AudioSource();
    ~AudioSource() override;

    /// Scene fields: clip, volume, pitch, loop, playOnAwake.
    static void Register(TypeRegistry& registry);

    /// Starts the source's clip from its beginning (looping when Loop()); restarts it
    /// when already playing. Nothing without a clip.
    void Play();
    /// Stops the clip and every one-shot at once.
    void Stop();
    /// Whether the clip or any one-shot is playing (as OpenAL reports it).
    bool IsPlaying() const;
    /// Plays `clip` once at Volume() × `volumeScale` and the current pitch, over
    /// whatever the source is playing. Later pitch changes leave it as it started.
    void PlayOneShot(AudioClip* clip, float volumeScale = 1.0f);

    /// Playback rate: 1 is normal, 2 an octave up. [Limits: 0 < pitch]
    void SetPitch(float pitch);
    float Pitch() const { return pitch; }
    void SetLoop(bool loop);
    bool Loop() const { return loop; }
    /// Changing the clip stops the one playing.
    void SetClip(AudioClip* clip);
    AudioClip* Clip() const { return clip; }
    /// Gain of the clip and of every one-shot (scaled by its own scale). [Limits: 0 <= volume]
    void SetVolume(float volume);
    float Volume() const { return volume; }

protected:
    void OnEnable() override;  // Plays the clip when playOnAwake (on every enable)
    void OnDisable() override; // Stops everything
    void OnDestroy() override;

private:
    friend class AudioSystem;

    struct Voice {
        unsigned int id = 0;      // OpenAL source; 0 until first needed
        unsigned int buffer = 0;  // buffer attached to it
        float volumeScale = 1.0f;
        uint64_t startedAt = 0;   // play counter when it started, to find the oldest
        uint64_t endsAt = 0;      // the system's sample clock when it plays out unless looping
        // The pitch, gain and looping last given to the source (bits; all ones: not yet), so
        // that a start sets only what changed.
        uint32_t pitchBits = ~0u, gainBits = ~0u;
        int looping = -1;
    };

    // The system's side: a system added to `world` can serve the source; a dying one or a
    // dying clip takes its handles back (with its context current).
    void Attach(World& world);
    void Detach(uint64_t systemSerial);
    void DetachBuffer(uint64_t systemSerial, unsigned int buffer);
    static std::vector<AudioSource*>& LiveSources();
    /// The world's system can play: the voices move to it, its context current.
    bool Ready();
    /// The system the voices belong to, its context made current; nullptr for none.
    AudioSystem* Owner() const;
    bool MakeVoice(Voice& voice);
    void Start(Voice& voice, AudioClip& clip, float gain, bool looping);
    void ReleaseVoices();
    /// With the owner's context current.
    bool VoicePlaying(const Voice& voice) const;

    AudioClip* clip = nullptr;
    float volume = 1.0f;
    float pitch = 1.0f;
    bool loop = false;
    bool playOnAwake = false;

    Voice _main;
    std::array<Voice, kOneShotVoices> _oneShots;
    uint64_t _systemSerial = 0;  // the system the voices belong to
    uint64_t _plays = 0;
    // A looping clip asked to play while no system could: it starts when one arrives.
    bool _pendingLoop = false;
};

}  // namespace Engine
