#pragma once
// The audio system: one OpenAL Soft device and context that every AudioSource plays
// through. The app adds it to the World.
//
// - CreateLoopback(): OpenAL Soft's loopback device, for headless runs and tests. Each
//   frame's Render stage mixes exactly that frame's samples (unscaled frame time × rate,
//   carrying the fraction), so the mix follows game time and is the same on every run.
//   The mix can be read back (LastSamples, LastPeak) and written to a WAV file.
// - CreateDevice(): the default output device for windowed runs, its output limiter on;
//   OpenAL mixes on its own thread. With no usable device the system stays silent and logs one warning. While the
//   app is in the background the device is paused (its thread would play on otherwise).
//
// The newest live system is Current(); sources made before it use it from then on.
#include <cstdint>
#include <cstdio>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/core/World.h"

namespace Engine {

class AudioClip;

class AudioSystem : public WorldSystem {
public:
    /// A loopback mix of mono float samples at `sampleRate` Hz; with `limiter`, OpenAL
    /// Soft's output limiter holds its peaks at full scale as on a device (it delays the
    /// mix by a millisecond). Silent (with one error line) if OpenAL Soft cannot open one.
    /// A loopback closed before it ever mixed leaves its device open for the next one of
    /// the same rate and limiter in this process (one is kept; it closes at exit).
    static std::unique_ptr<AudioSystem> CreateLoopback(int sampleRate = 48000, bool limiter = false);
    /// With the limiter, the loopback's output sits this far under full scale (-0.18 dBFS),
    /// so a held peak is never a clipped sample once written as 16 bits.
    static constexpr float kLimiterCeiling = 0.98f;
    /// The default output device, or the named one; silent with one warning when it
    /// cannot be opened.
    static std::unique_ptr<AudioSystem> CreateDevice(const std::string& deviceName = "");
    /// The newest live system, or nullptr.
    static AudioSystem* Current();
    /// Closes the device a loopback left open for the next one (the process does at exit).
    static void CloseSpareLoopback();
    /// This loopback took the device a closed one left open.
    bool ReusesDevice() const { return _reusesDevice; }

    ~AudioSystem() override;
    AudioSystem(const AudioSystem&) = delete;
    AudioSystem& operator=(const AudioSystem&) = delete;

    /// Whether sounds can play (a device and context are open).
    bool HasDevice() const;
    bool IsLoopback() const;
    /// Output rate in Hz (0 without a device).
    int SampleRate() const { return _sampleRate; }

    /// Loopback: mixes this frame's share of samples (or, unheard, only counts them).
    void Render() override;
    /// An output device pauses in the background and resumes on return.
    void BackgroundChanged(bool inBackground) override;
    /// The output device is paused for the background.
    bool IsDevicePaused() const { return _devicePaused; }
    /// Loopback: with `unheard`, nothing reads the mix (a headless run without capture), so
    /// Render skips the mixing and only advances the sample clock; a one-shot still stops
    /// once its clip would have played out. A WAV capture is always mixed.
    /// Becoming heard (or starting a capture) stops what plays silent stand-ins: their
    /// clips are made and sound from their next play.
    void SetUnheard(bool unheard);
    /// Whether Render mixes: a loopback that is heard or captured.
    bool Mixes() const { return IsLoopback() && (!_unheard || _wav); }
    /// Loopback: mixes `count` samples now (what Render does with the frame's count).
    void RenderSamples(int count);
    /// The samples mixed by the last Render/RenderSamples call (valid until the next).
    std::span<const float> LastSamples() const { return {_samples.data(), _samples.size()}; }
    /// Largest magnitude among LastSamples(); 0 for silence.
    float LastPeak() const { return _lastPeak; }
    /// What the loopback has mixed so far: a level meter over every sample.
    struct MixMeter {
        /// A sample at or beyond this magnitude counts as clipped: ±32,700 of a 16-bit ±32,767.
        static constexpr float kClipLevel = 32700.0f / 32767.0f;
        uint64_t samples = 0;
        uint64_t clipped = 0;
        float peak = 0.0f;
        double sumSquares = 0.0;
    };
    const MixMeter& Meter() const { return _meter; }
    /// Samples mixed (or, unheard, passed) since the system was made: the system's clock.
    uint64_t RenderedSampleCount() const { return _rendered; }

    /// Loopback: from now on also writes the mix to `path` as a 16-bit mono PCM WAV file.
    /// False, with one error line, when the file cannot be written or there is no
    /// loopback mix to capture.
    bool StartWavCapture(const std::string& path);
    /// Completes the WAV header and closes the file; false if nothing was being captured
    /// or the write failed. The destructor finishes an open capture too.
    bool FinishWavCapture();
    bool IsCapturing() const { return _wav != nullptr; }

    /// Clips and sources: the OpenAL buffer of `clip` on this system, made on first use;
    /// 0 when it cannot be made.
    unsigned int BufferFor(AudioClip& clip);
    /// Drops the buffer of a clip that is going away (from whichever system made it).
    static void ReleaseClip(AudioClip& clip);
    /// Serial number of this system (never 0, never reused).
    uint64_t Serial() const { return _serial; }
    /// The live system with `serial`, or nullptr.
    static AudioSystem* Find(uint64_t serial);
    /// Makes this system's context the one OpenAL calls go to.
    void MakeContextCurrent() const;

private:
    struct Backend;
    AudioSystem();
    void Close();
    void WriteWav(std::span<const float> samples);
    void DropStandIns();

    std::unique_ptr<Backend> _backend;
    uint64_t _serial = 0;
    int _sampleRate = 0;
    double _pendingSamples = 0.0;  // fraction of a sample carried to the next frame
    std::vector<float> _samples;
    std::vector<int16_t> _wavScratch;
    float _lastPeak = 0.0f;
    MixMeter _meter;
    float _ceiling = 1.0f;
    uint64_t _rendered = 0;
    std::FILE* _wav = nullptr;
    std::string _wavPath;
    uint64_t _wavSamples = 0;
    bool _wavFailed = false;
    bool _devicePaused = false;
    bool _unheard = false;
    bool _limiter = false;
    bool _mixed = false;
    bool _reusesDevice = false;  // the loopback has rendered samples: its mixer has a history
    std::vector<AudioClip*> _clips;  // clips holding a buffer of this system
};

}  // namespace Engine
