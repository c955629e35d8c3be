/*
 * Owns an OpenAL device and context, either a real output or a loopback whose mix is pulled into
 * memory as frames pass. It uploads clips into buffers on first play, measures the loopback mix
 * and can write it to a WAV file. Systems register in a process-wide list, through which clips and
 * sources find them by serial. Closing takes sources off their buffers first, then deletes
 * buffers, context and device. A loopback that never mixed is put aside and handed to the next
 * matching system.
 */
#include "engine/audio/AudioSystem.h"

#include <cstdlib>

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

#include <algorithm>
#include <cmath>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/Synth.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"

namespace Engine {

// After creation, device and context are either both set or both null, as the factories close a
// device that gets no context. A null context is what running silent means.
struct AudioSystem::Backend {
    ALCdevice* device = nullptr;
    ALCcontext* context = nullptr;
    LPALCRENDERSAMPLESSOFT renderSamples = nullptr;  // set for the loopback device only
};

namespace {

// Never destroyed: clips in the asset cache may die during static destruction and still
// ask for their system.
std::vector<AudioSystem*>& LiveSystems() {
    static auto* systems = new std::vector<AudioSystem*>();
    return *systems;
}

// Starts at 1 because serial 0 means "no system". Numbers are not reused, so a stale serial cannot
// match a newer system.
uint64_t gNextSerial = 1;

// A loopback device and context that never mixed, kept from a closed system for the next
// loopback of the same rate and limiter: opening one costs about as much as a short match.
// Nothing in a context that never rendered depends on what played on it (its sources and
// buffers are gone), so a kept one mixes as a new one would.
struct SpareLoopback {
    ALCdevice* device = nullptr;
    ALCcontext* context = nullptr;
    LPALCRENDERSAMPLESSOFT renderSamples = nullptr;
    int sampleRate = 0;
    bool limiter = false;
};

SpareLoopback& Spare() {
    static auto* spare = new SpareLoopback();
    return *spare;
}

// The context is made not current, then destroyed, and the device closed last. The final reset
// makes a second call harmless.
void CloseSpare() {
    SpareLoopback& spare = Spare();
    if (spare.context) {
        if (alcGetCurrentContext() == spare.context) alcMakeContextCurrent(nullptr);
        alcDestroyContext(spare.context);
    }
    if (spare.device) alcCloseDevice(spare.device);
    spare = SpareLoopback{};
}

// Writes the low byte first whatever the machine's own order: 44100, or 0xAC44, goes out as 44 AC.
void PutU16(std::FILE* f, uint16_t v) {
    const unsigned char b[2] = {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8)};
    std::fwrite(b, 1, 2, f);
}

void PutU32(std::FILE* f, uint32_t v) {
    const unsigned char b[4] = {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8),
                                static_cast<unsigned char>(v >> 16), static_cast<unsigned char>(v >> 24)};
    std::fwrite(b, 1, 4, f);
}

constexpr long kWavHeaderBytes = 44;

// Writes the 44 bytes of a mono 16-bit header at the file's current position. A capture calls it
// twice: with size 0 when it starts, and with the real size when it ends.
void WriteWavHeader(std::FILE* f, int sampleRate, uint32_t dataBytes) {
    std::fwrite("RIFF", 1, 4, f);
    // The RIFF size leaves out its own first 8 bytes: 44 - 8 = 36, plus the data. 100 samples take
    // 200 bytes, so it says 236.
    PutU32(f, 36 + dataBytes);
    std::fwrite("WAVEfmt ", 1, 8, f);
    PutU32(f, 16);
    PutU16(f, 1);  // PCM
    PutU16(f, 1);  // mono
    PutU32(f, static_cast<uint32_t>(sampleRate));
    // Bytes per second at 2 bytes a sample: 96000 for 48000 Hz. The next two fields are the bytes
    // per frame and the bits per sample.
    PutU32(f, static_cast<uint32_t>(sampleRate) * 2);
    PutU16(f, 2);
    PutU16(f, 16);
    std::fwrite("data", 1, 4, f);
    PutU32(f, dataBytes);
}

}  // namespace

AudioSystem::AudioSystem() : _backend(std::make_unique<Backend>()), _serial(gNextSerial++) {
    _clips.reserve(Synth::Names().size() + 16);  // every sound's buffer: a first play allocates nothing
}

// Returns a system even when no device can be had. It then runs silent, without a context, and the
// reason is logged.
std::unique_ptr<AudioSystem> AudioSystem::CreateLoopback(int sampleRate, bool limiter) {
    std::unique_ptr<AudioSystem> system(new AudioSystem());
    Backend& b = *system->_backend;
    SpareLoopback& spare = Spare();
    auto openLoopback =
        reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
    // Rate and limiter are fixed when a context is created, so a kept one serves only a request
    // with the same two values. Another request leaves it where it is.
    if (spare.context && spare.sampleRate == sampleRate && spare.limiter == limiter) {
        b.device = spare.device;
        b.context = spare.context;
        b.renderSamples = spare.renderSamples;
        // The handles now belong to the new system; left here too, they would be closed twice.
        spare = SpareLoopback{};
        system->_reusesDevice = true;
    } else if (sampleRate <= 0 || !alcIsExtensionPresent(nullptr, "ALC_SOFT_loopback") || !openLoopback) {
        Log::Error("audio: OpenAL Soft's loopback device is not available; running silent");
    } else if (!(b.device = openLoopback(nullptr))) {
        Log::Error("audio: cannot open OpenAL Soft's loopback device; running silent");
    } else {
        b.renderSamples = reinterpret_cast<LPALCRENDERSAMPLESSOFT>(alcGetProcAddress(b.device, "alcRenderSamplesSOFT"));
        auto supported = reinterpret_cast<LPALCISRENDERFORMATSUPPORTEDSOFT>(
            alcGetProcAddress(b.device, "alcIsRenderFormatSupportedSOFT"));
        // Mono float, no HRTF, the limiter as asked; no effect sends (none are used, and
        // each costs every voice its buffers).
        const ALCint attributes[] = {ALC_FORMAT_CHANNELS_SOFT, ALC_MONO_SOFT, ALC_FORMAT_TYPE_SOFT, ALC_FLOAT_SOFT,
                                     ALC_FREQUENCY,            sampleRate,    ALC_HRTF_SOFT,        ALC_FALSE,
                                     ALC_OUTPUT_LIMITER_SOFT,  limiter ? ALC_TRUE : ALC_FALSE,
                                     ALC_MAX_AUXILIARY_SENDS, 0,
                                     0};
        if (!b.renderSamples || !supported || !supported(b.device, sampleRate, ALC_MONO_SOFT, ALC_FLOAT_SOFT)) {
            Log::Error("audio: the loopback device cannot mix mono float at " + std::to_string(sampleRate) +
                       " Hz; running silent");
        } else if (!(b.context = alcCreateContext(b.device, attributes))) {
            Log::Error("audio: cannot create a context on the loopback device; running silent");
        }
        // Covers both failures above. Clearing the render function as well makes IsLoopback false,
        // so Render does nothing later.
        if (!b.context) {
            alcCloseDevice(b.device);
            b.device = nullptr;
            b.renderSamples = nullptr;
        }
    }
    if (b.context) {
        system->_limiter = limiter;
        system->_ceiling = limiter ? kLimiterCeiling : 1.0f;
        system->_sampleRate = sampleRate;
        // Room for one second of mix, so that the shorter blocks of normal frames do not allocate.
        system->_samples.reserve(static_cast<size_t>(sampleRate));
        system->_wavScratch.reserve(static_cast<size_t>(sampleRate));
    }
    // Listed before the sources are told, because starting a voice looks the system up in this
    // list.
    LiveSystems().push_back(system.get());
    system->MakeContextCurrent();
    for (AudioSource* source : AudioSource::LiveSources()) source->Attach();
    return system;
}

namespace {
// The output limiter holds the mix's peaks below full scale (ALC_SOFT_output_limiter).
constexpr ALCint kDeviceAttributes[] = {ALC_OUTPUT_LIMITER_SOFT, ALC_TRUE, 0};
}  // namespace

// An empty name opens the default device. As with the loopback, failure gives a silent system and
// not a null pointer, but it is logged as a warning.
std::unique_ptr<AudioSystem> AudioSystem::CreateDevice(const std::string& deviceName) {
    // OpenAL Soft prints its own errors to stderr; a missing device is reported once below
    // instead. Read once, before the first call, so a user's own setting still wins.
    setenv("ALSOFT_LOGLEVEL", "0", 0);
    std::unique_ptr<AudioSystem> system(new AudioSystem());
    Backend& b = *system->_backend;
    const std::string shown = deviceName.empty() ? "the default output device" : "output device '" + deviceName + "'";
    b.device = alcOpenDevice(deviceName.empty() ? nullptr : deviceName.c_str());
    if (!b.device) {
        Log::Warning("audio: cannot open " + shown + "; running silent");
    } else if (!(b.context = alcCreateContext(b.device, kDeviceAttributes))) {
        Log::Warning("audio: cannot create a context on " + shown + "; running silent");
        alcCloseDevice(b.device);
        b.device = nullptr;
    } else {
        ALCint frequency = 0;
        // Asks for the rate the device really runs at, since none was requested; voices' end times
        // are worked out with it.
        alcGetIntegerv(b.device, ALC_FREQUENCY, 1, &frequency);
        system->_sampleRate = frequency > 0 ? frequency : 48000;
    }
    LiveSystems().push_back(system.get());
    system->MakeContextCurrent();
    for (AudioSource* source : AudioSource::LiveSources()) source->Attach();
    return system;
}

// Pauses or resumes the whole device through an optional extension, so voices hold their place.
// Without a device, the extension or a change of state it does nothing.
void AudioSystem::BackgroundChanged(bool inBackground) {
    Backend& b = *_backend;
    // The loopback mix follows the frames, which stop in the background anyway.
    if (!b.device || b.renderSamples || inBackground == _devicePaused) return;
    if (!alcIsExtensionPresent(b.device, "ALC_SOFT_pause_device")) return;
    const char* name = inBackground ? "alcDevicePauseSOFT" : "alcDeviceResumeSOFT";
    auto call = reinterpret_cast<void(ALC_APIENTRY*)(ALCdevice*)>(alcGetProcAddress(b.device, name));
    if (!call) return;
    // Clears an older error, so that the check after the call speaks of this call alone.
    alcGetError(b.device);
    call(b.device);
    // The state changes only on success: after a failed pause, the device still counts as running
    // and a resume is not attempted.
    if (alcGetError(b.device) == ALC_NO_ERROR) _devicePaused = inBackground;
}

void AudioSystem::CloseSpareLoopback() { CloseSpare(); }

// The newest system still alive, whose context is the one to restore after work on another.
AudioSystem* AudioSystem::Current() {
    auto& systems = LiveSystems();
    return systems.empty() ? nullptr : systems.back();
}

AudioSystem* AudioSystem::Find(uint64_t serial) {
    for (AudioSystem* s : LiveSystems())
        if (s->_serial == serial) return s;
    return nullptr;
}

AudioSystem::~AudioSystem() { Close(); }

// Tears down in the order OpenAL needs: sources release their buffers, then the buffers go, then
// the context, then the device. Each handle is cleared once dealt with, so a second call finds
// nothing to free.
void AudioSystem::Close() {
    if (_wav) FinishWavCapture();
    if (_backend->context) {
        MakeContextCurrent();
        for (AudioSource* source : AudioSource::LiveSources()) source->Detach(_serial);
        for (AudioClip* clip : _clips) {
            alDeleteBuffers(1, &clip->_buffer);
            clip->_buffer = 0;
            clip->_bufferSystem = 0;
        }
        _clips.clear();
        // The context must not stay current when it is destroyed or put aside.
        alcMakeContextCurrent(nullptr);
        // A loopback that has mixed may carry state from its sounds into the next mix, so it is
        // destroyed.
        if (IsLoopback() && !_mixed) {
            // Kept for the next loopback of the process, in place of the one kept before.
            CloseSpare();
            // The static registers the exit handler once, however many systems close.
            static const bool closeAtExit = (std::atexit(CloseSpare), true);
            (void)closeAtExit;
            Spare() = SpareLoopback{_backend->device, _backend->context, _backend->renderSamples, _sampleRate, _limiter};
            // Ownership has passed to the spare; with the pointer cleared, the close below skips
            // the device.
            _backend->device = nullptr;
            _backend->renderSamples = nullptr;
        } else {
            alcDestroyContext(_backend->context);
        }
        _backend->context = nullptr;
    }
    if (_backend->device) {
        alcCloseDevice(_backend->device);
        _backend->device = nullptr;
    }
    // Leaves the list this late because the detaching sources above still look the system up by
    // its serial.
    auto& systems = LiveSystems();
    systems.erase(std::remove(systems.begin(), systems.end(), this), systems.end());
    if (AudioSystem* current = Current()) current->MakeContextCurrent();
}

bool AudioSystem::HasDevice() const { return _backend->context != nullptr; }

bool AudioSystem::IsLoopback() const { return _backend->renderSamples != nullptr; }

// For a silent system the context is null, which leaves no context current.
void AudioSystem::MakeContextCurrent() const { alcMakeContextCurrent(_backend->context); }

// Turns the frame's time into a whole number of samples and carries the fraction over. At 22050 Hz
// a frame of 1/60 s is 367.5 samples, so frames alternate between 367 and 368 and the mix keeps
// pace with the game.
void AudioSystem::Render() {
    if (!IsLoopback()) return;
    _pendingSamples += static_cast<double>(Time::UnscaledDeltaTime()) * _sampleRate;
    // The epsilon keeps 799.99999 from becoming 799 now and 801 next frame.
    const double whole = std::floor(_pendingSamples + 1e-6);
    _pendingSamples -= whole;
    if (!Mixes()) {
        _samples.clear();
        _lastPeak = 0.0f;
        // The clock moves on even when nothing is mixed, since voices compare it with their end
        // times.
        _rendered += static_cast<uint64_t>(whole);
        return;
    }
    RenderSamples(static_cast<int>(whole));
}

// Mixes one block and updates the peak, the meter and the capture from it. A negative count is
// treated as 0 and gives an empty block.
void AudioSystem::RenderSamples(int count) {
    if (!IsLoopback()) return;
    _samples.resize(static_cast<size_t>(std::max(count, 0)));
    _lastPeak = 0.0f;
    if (_samples.empty()) return;
    // From now on the context may hold traces of what it played, so Close will not keep it as the
    // spare.
    _mixed = true;
    _backend->renderSamples(_backend->device, _samples.data(), static_cast<ALCsizei>(_samples.size()));
    // The limiter holds peaks at full scale; the ceiling keeps them a little under it.
    if (_ceiling < 1.0f)
        for (float& v : _samples) v *= _ceiling;
    for (float s : _samples) {
        const float magnitude = std::fabs(s);
        _lastPeak = std::max(_lastPeak, magnitude);
        // Counted after the ceiling was applied, so the meter describes the samples that are
        // handed on and captured.
        if (magnitude >= MixMeter::kClipLevel) ++_meter.clipped;
        _meter.sumSquares += static_cast<double>(s) * s;
    }
    // The meter gathers over many blocks, while `_lastPeak` covers this block alone.
    _meter.peak = std::max(_meter.peak, _lastPeak);
    _meter.samples += _samples.size();
    _rendered += _samples.size();
    if (_wav) WriteWav(LastSamples());
}

bool AudioSystem::StartWavCapture(const std::string& path) {
    if (!IsLoopback()) {
        Log::Error("audio: cannot capture to " + path + ": WAV capture needs the loopback mix (a headless run)");
        return false;
    }
    // A capture still running is completed first, so its file gets a proper header.
    if (_wav) FinishWavCapture();
    _wav = std::fopen(path.c_str(), "wb");
    if (!_wav) {
        Log::Error("audio: cannot write WAV file " + path);
        return false;
    }
    _wavPath = path;
    _wavSamples = 0;
    DropStandIns();
    _wavFailed = false;
    // A placeholder that reserves the 44 bytes; the data size is not known until the capture ends.
    WriteWavHeader(_wav, _sampleRate, 0);
    return true;
}

void AudioSystem::WriteWav(std::span<const float> samples) {
    _wavScratch.resize(samples.size());
    for (size_t i = 0; i < samples.size(); ++i) {
        // Clamping first keeps the result within 16 bits: 1.2 becomes 32767, where 1.2 × 32767
        // would not fit. 0.5 gives 16383.5, which rounds to 16384.
        const float s = std::clamp(samples[i], -1.0f, 1.0f);
        _wavScratch[i] = static_cast<int16_t>(std::lround(s * 32767.0f));
    }
    // The file is little-endian, as is every machine we build for.
    if (std::fwrite(_wavScratch.data(), sizeof(int16_t), _wavScratch.size(), _wav) != _wavScratch.size()) {
        if (!_wavFailed) Log::Error("audio: writing WAV file " + _wavPath + " failed");
        // Logged once per capture, but remembered, so that finishing reports the file as failed.
        _wavFailed = true;
        return;
    }
    _wavSamples += samples.size();
}

// Goes back to the start and writes the header again with the real size, 2 bytes a sample. Returns
// false when no capture runs or any write failed.
bool AudioSystem::FinishWavCapture() {
    if (!_wav) return false;
    const uint32_t dataBytes = static_cast<uint32_t>(_wavSamples * sizeof(int16_t));
    bool ok = !_wavFailed && std::fseek(_wav, 0, SEEK_SET) == 0;
    if (ok) WriteWavHeader(_wav, _sampleRate, dataBytes);
    // Standing at byte 44 shows that the header was written whole.
    ok = ok && std::ftell(_wav) == kWavHeaderBytes;
    // fclose comes first in the expression, so the file is closed even after a failure; it also
    // flushes, and can itself fail.
    ok = std::fclose(_wav) == 0 && ok;
    _wav = nullptr;
    if (!ok) Log::Error("audio: cannot complete WAV file " + _wavPath);
    return ok;
}

// Gives the clip's buffer on this system, making it on first use. 0 means the clip cannot play: no
// device, an empty clip or an OpenAL error.
unsigned int AudioSystem::BufferFor(AudioClip& clip) {
    if (clip._bufferSystem == _serial) return clip._buffer;
    // Unheard, a clip not made yet plays a silent stand-in of its length: voices still end
    // on time, and nothing is synthesised that nobody hears.
    const bool standIn = !Mixes() && IsLoopback() && !clip.IsMade();
    if (!HasDevice() || clip.FrameCount() == 0) return 0;
    // A clip moves to the newest system; the old one forgets its buffer.
    if (clip._bufferSystem) ReleaseClip(clip);
    alGetError();
    ALuint buffer = 0;
    alGenBuffers(1, &buffer);
    if (alGetError() != AL_NO_ERROR) {
        Log::Error("audio: cannot make a buffer for clip '" + clip.Name() + "'");
        return 0;
    }
    // One silent sample is enough: while nothing is mixed, a voice's end comes from the clip's
    // frame count and not from its buffer.
    static const float kSilence = 0.0f;
    const float* data = standIn ? &kSilence : clip.Samples().data();
    const size_t count = standIn ? 1 : clip.Samples().size();
    alBufferData(buffer, AL_FORMAT_MONO_FLOAT32, data, static_cast<ALsizei>(count * sizeof(float)), clip._sampleRate);
    if (alGetError() != AL_NO_ERROR) {
        Log::Error("audio: cannot fill the buffer of clip '" + clip.Name() + "'");
        alDeleteBuffers(1, &buffer);
        return 0;
    }
    clip._buffer = buffer;
    clip._bufferSystem = _serial;
    clip._standIn = standIn;
    // Listed so that Close can delete the buffer and DropStandIns can find it.
    _clips.push_back(&clip);
    return buffer;
}

// Acts on the system that made the buffer, whichever one is current, and does nothing for a clip
// without a buffer.
void AudioSystem::ReleaseClip(AudioClip& clip) {
    if (!clip._bufferSystem) return;
    if (AudioSystem* owner = Find(clip._bufferSystem)) {
        owner->MakeContextCurrent();
        // Voices let go of the buffer first, as OpenAL refuses to delete one still in use.
        for (AudioSource* source : AudioSource::LiveSources()) source->DetachBuffer(owner->_serial, clip._buffer);
        alDeleteBuffers(1, &clip._buffer);
        owner->_clips.erase(std::remove(owner->_clips.begin(), owner->_clips.end(), &clip), owner->_clips.end());
        // The work above switched contexts; this returns to the newest system's.
        if (AudioSystem* current = Current(); current && current != owner) current->MakeContextCurrent();
    }
    clip._buffer = 0;
    clip._bufferSystem = 0;
    clip._standIn = false;
}

void AudioSystem::DropStandIns() {
    // Collected in a list of its own, because ReleaseClip erases from `_clips` and would upset a
    // loop over it.
    std::vector<AudioClip*> standIns;
    for (AudioClip* clip : _clips)
        if (clip->_standIn) standIns.push_back(clip);
    for (AudioClip* clip : standIns) ReleaseClip(*clip);
}

void AudioSystem::SetUnheard(bool unheard) {
    _unheard = unheard;
    // Once the mix is heard, silent buffers must go: voices playing them stop, and the next start
    // uploads the real samples.
    if (Mixes()) DropStandIns();
}

}  // namespace Engine
