/*
 * Computes sound effects and an ambient loop from arithmetic alone, as mono float samples at
 * whatever rate is asked for. A table maps each clip name to a maker; Make looks the name up, runs
 * the maker and scales the result by MixLevel. Most makers sum tones, noise bursts and plucks
 * through Builder into one growing buffer, which is then normalised and faded, while the ambient
 * loop mixes into a fixed buffer that wraps round. A thread-local flag switches the same code to
 * measuring only, which is how Length learns a clip's size without synthesising it.
 */
#include "engine/audio/Synth.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <utility>

namespace Engine::Synth {

namespace {

constexpr float kTwoPi = 6.283185307179586f;
// Every sound ends on a short ramp so that it never stops on a step.
constexpr float kEndRampSeconds = 0.004f;

// Gain of a part at `t` seconds: a straight rise from 0 to 1 over `attack`, then an exponential
// fall with time constant `decay`. With attack 0.001 and decay 0.008 the gain at 0.009 s is
// exp(-1), about 0.37. A zero attack never reaches the division, because t starts at 0, and the
// floor on decay keeps the other division finite.
float Envelope(float t, float seconds, float attack, float decay) {
    float e = t < attack ? t / attack : std::exp(-(t - attack) / std::max(decay, 1e-4f));
    // The last 4 ms are scaled down in a straight line on top of the decay: 2 ms before the end
    // the gain is halved. A part shorter than 4 ms is under this ramp from its first sample.
    const float untilEnd = seconds - t;
    if (untilEnd < kEndRampSeconds) e *= std::max(untilEnd, 0.0f) / kEndRampSeconds;
    return e;
}

// Band-limited by summing harmonics below Nyquist (at most `maxHarmonics`).
float WaveValue(Wave wave, float phase, float hz, int sampleRate) {
    // `phase` is in radians and alone sets the position in the wave; `hz` serves only to decide
    // how many harmonics the square and the saw may have.
    switch (wave) {
        case Wave::Sine:
            return std::sin(phase);
        case Wave::Triangle:
            // asin(sin(x)) folds the phase into a triangle between -pi/2 and pi/2, and the factor
            // 2/pi brings that to ±1. It is a closed form, so the harmonic limit below plays no
            // part in it.
            return 0.63661977f * std::asin(std::sin(phase));
        case Wave::Square:
        case Wave::Saw: {
            const bool odd = wave == Wave::Square;
            // The highest harmonic allowed stays under 0.45 of the sample rate, a little below
            // Nyquist, since anything above would fold back as a false pitch. At 48,000 Hz a 2,000
            // Hz tone gets 10, while a 220 Hz tone would get 98 and is held to 16. The lower bound
            // of 1 always keeps the fundamental.
            const int limit = std::clamp(static_cast<int>(0.45f * sampleRate / std::max(hz, 1.0f)), 1, 16);
            float sum = 0.0f;
            // A square has only odd harmonics and a saw has all of them, each at 1/k strength.
            // With a limit of 10 the square sums k = 1, 3, 5, 7 and 9.
            for (int k = 1; k <= limit; k += odd ? 2 : 1) sum += std::sin(phase * k) / k;
            // The full series would level out at pi/4 for the square and pi/2 for the saw, so 4/pi
            // and 2/pi scale both to about ±1. A cut-off series still overshoots a little beside
            // its steps.
            return (odd ? 1.2732395f : 0.63661977f) * sum;
        }
    }
    // Reached only for a value outside the cases above, which then sounds as silence.
    return 0.0f;
}

// One-pole low-pass coefficient for a cutoff.
float PoleFor(float hz, int sampleRate) { return 1.0f - std::exp(-kTwoPi * hz / sampleRate); }

// While set, the mixers only grow their buffers to the size they would write (Length).
thread_local bool gLengthOnly = false;

// Grows `out` as a mix of `count` samples from `start` would.
void GrowOnly(std::vector<float>& out, size_t start, size_t count, bool wrap) {
    // Must leave the same size as the real mixers do: they grow the buffer up to the last sample
    // written, start + count, never shrink it, and leave it alone when count is 0 or the mix
    // wraps.
    if (!wrap && count > 0 && start + count > out.size()) out.resize(start + count, 0.0f);
}

// Turns a mix position into a valid element. Wrapping needs a buffer that is not empty, or the
// modulo would divide by zero, so the mixers return early for that. Otherwise the buffer grows
// with zeros, which also fills any gap before a part that starts late.
size_t Index(std::vector<float>& out, size_t index, bool wrap) {
    if (wrap) return index % out.size();
    if (index >= out.size()) out.resize(index + 1, 0.0f);
    return index;
}

// Rounds to the nearest sample and treats negative times as 0; 0.25 s at 48,000 Hz is sample
// 12,000. The measuring path and the mixing path both use it, so they agree on where a part
// begins.
size_t StartIndex(float atSeconds, int sampleRate) {
    return static_cast<size_t>(std::lround(std::max(atSeconds, 0.0f) * sampleRate));
}

// Collects the parts of one clip. Parts are added onto what is already there, so they may overlap,
// and the clip is as long as its latest-ending part. Each call returns the builder for chaining.
class Builder {
public:
    explicit Builder(int sampleRate) : _rate(sampleRate) {}
    Builder& Add(float at, const Tone& t) {
        AddTone(_out, _rate, at, t);
        return *this;
    }
    Builder& Add(float at, const NoiseBurst& n) {
        AddNoise(_out, _rate, at, n);
        return *this;
    }
    Builder& Pluck(float at, float hz, float seconds, float gain, uint32_t seed) {
        AddPluck(_out, _rate, at, hz, seconds, gain, seed);
        return *this;
    }
    // Ends the chain and hands the buffer over, so it is called once per builder. The fade comes
    // after the normalising, so it can only lower samples and `peak` stays an upper bound. It also
    // makes the very last sample exactly 0, which the parts' own end ramps only approach.
    std::vector<float> Done(float peak) {
        Normalize(_out, peak);
        FadeOut(_out, _rate, kEndRampSeconds);
        return std::move(_out);
    }

private:
    int _rate;
    std::vector<float> _out;
};

// A gunshot: a bright noise crack, a falling low thump and a darker tail.
std::vector<float> Shot(int rate, float seconds, float crackDecay, float brightHz, float thumpHz, float tail,
                        uint32_t seed) {
    // The tail outlasts the crack and sets the clip's length at 0.004 + 1.6 × seconds: 0.26 s for
    // a `seconds` of 0.16. The crack's upper cutoff falls to a quarter while the thump drops to
    // 35% of its pitch, 160 Hz to 56 Hz. The tail's seed is offset so that its noise is not seeded
    // like the crack's.
    return Builder(rate)
        .Add(0.0f, NoiseBurst{.seconds = seconds, .attackSeconds = 0.001f, .decaySeconds = crackDecay, .lowHz = 250.0f,
                              .highHz = brightHz, .highEndHz = brightHz * 0.25f, .gain = 1.0f, .seed = seed})
        .Add(0.0f, Tone{.wave = Wave::Sine, .startHz = thumpHz, .endHz = thumpHz * 0.35f, .seconds = seconds * 0.8f,
                        .attackSeconds = 0.001f, .decaySeconds = crackDecay * 1.3f, .gain = 0.7f})
        .Add(0.004f, NoiseBurst{.seconds = seconds * 1.6f, .attackSeconds = 0.001f, .decaySeconds = tail,
                                .lowHz = 90.0f, .highHz = 1400.0f, .highEndHz = 500.0f, .gain = 0.3f, .seed = seed + 7})
        .Done(0.85f);
}

// A projectile striking a body: a muffled noise thud and a falling tone.
std::vector<float> Thud(int rate, float seconds, float decay, float highHz, float toneHz, uint32_t seed) {
    // Both layers start together and darken as they fade: with highHz 2500 and toneHz 200 the
    // noise cutoff falls to 625 Hz and the tone to 80 Hz. The noise is the longer layer, so the
    // clip lasts `seconds`.
    return Builder(rate)
        .Add(0.0f, NoiseBurst{.seconds = seconds, .attackSeconds = 0.001f, .decaySeconds = decay, .lowHz = 70.0f,
                              .highHz = highHz, .highEndHz = highHz * 0.25f, .gain = 0.9f, .seed = seed})
        .Add(0.0f, Tone{.wave = Wave::Sine, .startHz = toneHz, .endHz = toneHz * 0.4f, .seconds = seconds * 0.9f,
                        .attackSeconds = 0.001f, .decaySeconds = decay, .gain = 0.6f})
        .Done(0.8f);
}

// A low noise thump with a short falling tone, then a quieter, brighter scuff after `scuffAt`
// seconds. The scuff lasts 0.05 s, so up to a `scuffAt` of 0.04 the clip keeps the thump's length
// of 0.09 s. The scuff uses seed + 3, so callers should space their seeds wider than that.
std::vector<float> Footstep(int rate, float highHz, float toneHz, float scuffAt, uint32_t seed) {
    return Builder(rate)
        .Add(0.0f, NoiseBurst{.seconds = 0.09f, .attackSeconds = 0.004f, .decaySeconds = 0.022f, .lowHz = 40.0f,
                              .highHz = highHz, .highEndHz = highHz * 0.45f, .gain = 0.9f, .seed = seed})
        .Add(0.0f, Tone{.wave = Wave::Sine, .startHz = toneHz, .endHz = toneHz * 0.65f, .seconds = 0.07f,
                        .attackSeconds = 0.003f, .decaySeconds = 0.02f, .gain = 0.45f})
        .Add(scuffAt, NoiseBurst{.seconds = 0.05f, .attackSeconds = 0.003f, .decaySeconds = 0.012f, .lowHz = 900.0f,
                                 .highHz = 3500.0f, .highEndHz = 2000.0f, .gain = 0.2f, .seed = seed + 3})
        .Done(0.5f);
}

// Eight seconds of low drone with slow swells, wind and a few distant chimes. Every
// part is periodic over the length, so the clip loops without a seam.
std::vector<float> Ambient(int rate) {
    // The length is fixed up front, 384,000 samples at 48,000 Hz. Everything below writes inside
    // it and nothing grows it, which is why the measuring path can return the zeroed buffer at
    // once.
    const size_t count = static_cast<size_t>(8) * rate;
    std::vector<float> out(count, 0.0f);
    if (gLengthOnly) return out;
    // Frequencies are whole multiples of 1/8 Hz, swells whole cycles per loop.
    struct Partial {
        // Double, because the phase computed from it reaches about 11,000 radians by the end of
        // the loop, where a float would step by roughly a thousandth of a radian.
        double hz;
        float gain;
        int swellCycles;
        float swellPhase;
    };
    // Any new frequency has to be a multiple of 0.125 Hz and any swell a whole count, or the loop
    // clicks at the seam. 220.125 Hz makes exactly 1,761 cycles in 8 s. The pair 110 and 110.25 Hz
    // beats every 4 s, so twice per loop.
    const Partial partials[] = {{55.0, 0.25f, 1, 0.0f},  {82.5, 0.14f, 2, 1.3f},  {110.0, 0.09f, 1, 2.1f},
                                {110.25, 0.08f, 3, 0.4f}, {165.0, 0.05f, 2, 4.0f}, {220.125, 0.03f, 4, 5.2f}};
    for (size_t n = 0; n < count; ++n) {
        const double cycle = static_cast<double>(n) / static_cast<double>(count);
        float v = 0.0f;
        for (const Partial& p : partials) {
            // The swell moves each partial's level between 0.4 and 1.0 of its gain, so none of
            // them falls silent. The differing phases keep the peaks from coinciding.
            const float swell = 0.7f + 0.3f * std::sin(static_cast<float>(kTwoPi * p.swellCycles * cycle) + p.swellPhase);
            v += p.gain * swell * static_cast<float>(std::sin(2.0 * M_PI * p.hz * static_cast<double>(n) / rate));
        }
        out[n] = v;
    }
    // Wind: noise low-passed around the loop twice, so the filter state at the seam
    // matches the start; its gusts are one whole cycle per loop.
    Noise noise(2024);
    // The noise is stored rather than drawn inside the filter loop because both passes have to
    // filter the very same samples.
    std::vector<float> wind(count);
    for (float& w : wind) w = noise.Next();
    const float a = PoleFor(350.0f, rate);
    float y1 = 0.0f, y2 = 0.0f;
    // The first pass only brings the two filter stages to the state they have at the end of the
    // loop, and the second pass is the one that is heard. With a single pass the filter would
    // start from zero and the wind would jump at the seam.
    for (int pass = 0; pass < 2; ++pass)
        for (size_t n = 0; n < count; ++n) {
            y1 += a * (wind[n] - y1);
            y2 += a * (y1 - y2);
            if (pass == 1) {
                const double cycle = static_cast<double>(n) / static_cast<double>(count);
                // Gusts swing the wind between 0.1 and 1.0. The shift of one radian moves the
                // sine's start but not its period, so the gain still meets itself at the seam.
                const float gust = 0.55f + 0.45f * static_cast<float>(std::sin(2.0 * M_PI * cycle - 1.0));
                out[n] += 0.9f * y2 * gust;
            }
        }
    // Chimes added around the loop: the one near the end rings on into the start.
    Tone chime{.wave = Wave::Sine, .startHz = 659.25f, .endHz = 659.25f, .seconds = 2.5f, .attackSeconds = 0.01f,
                      .decaySeconds = 0.8f, .gain = 0.05f};
    chime.vibratoDepth = 0.002f;
    chime.vibratoHz = 4.0f;
    // Start time in seconds and pitch. A chime lasts 2.5 s, so the one at 7.4 s runs to 9.9 s and
    // its last 1.9 s are added at the beginning of the buffer.
    const std::pair<float, float> chimes[] = {{1.0f, 659.25f}, {3.1f, 987.75f}, {5.2f, 784.0f}, {7.4f, 1318.5f}};
    for (const auto& [at, hz] : chimes) {
        // Equal start and end pitches switch the glide off and leave just the vibrato of 0.2%
        // either way.
        chime.startHz = chime.endHz = hz;
        AddTone(out, rate, at, chime, true);
    }
    // Normalised but not faded: a ramp at the end would be heard as a dip each time the clip
    // loops.
    Normalize(out, 0.35f);
    return out;
}

using Maker = std::function<std::vector<float>(int rate)>;

// Built on the first call and kept until the process ends, so references to it stay valid; the
// language makes that first build happen once even if threads race for it. Lookup takes the first
// equal name, so names must be unique, and Names() reports them in this order.
const std::vector<std::pair<std::string, Maker>>& Table() {
    static const std::vector<std::pair<std::string, Maker>> table = [] {
        std::vector<std::pair<std::string, Maker>> t;
        // The kit's effects.
        t.emplace_back("Click", [](int r) {
            return Builder(r)
                .Add(0.0f, Tone{.wave = Wave::Sine, .startHz = 1800.0f, .endHz = 1500.0f, .seconds = 0.03f,
                                .attackSeconds = 0.001f, .decaySeconds = 0.008f, .gain = 0.6f})
                .Add(0.0f, NoiseBurst{.seconds = 0.012f, .attackSeconds = 0.001f, .decaySeconds = 0.002f,
                                      .lowHz = 3000.0f, .highHz = 10000.0f, .highEndHz = 10000.0f, .gain = 0.3f,
                                      .seed = 5})
                .Done(0.7f);
        });
        // Three rising notes 0.11 s apart, each with a softer sine an octave up, then a held chord
        // at 0.33 s. Notes last 0.3 s, so they ring into one another; the top note ends last and
        // makes the clip 1.23 s long.
        t.emplace_back("Win", [](int r) {
            Builder b(r);
            const float notes[] = {523.25f, 659.25f, 783.99f};
            for (int i = 0; i < 3; ++i) {
                b.Add(0.11f * i, Tone{.wave = Wave::Triangle, .startHz = notes[i], .endHz = notes[i], .seconds = 0.3f,
                                      .attackSeconds = 0.003f, .decaySeconds = 0.14f, .gain = 0.5f});
                b.Add(0.11f * i, Tone{.wave = Wave::Sine, .startHz = notes[i] * 2, .endHz = notes[i] * 2,
                                      .seconds = 0.25f, .attackSeconds = 0.003f, .decaySeconds = 0.08f, .gain = 0.15f});
            }
            Tone top = Tone{.wave = Wave::Triangle, .startHz = 1046.5f, .endHz = 1046.5f, .seconds = 0.9f,
                            .attackSeconds = 0.003f, .decaySeconds = 0.35f, .gain = 0.55f};
            top.vibratoDepth = 0.006f;
            top.vibratoHz = 5.5f;
            b.Add(0.33f, top);
            b.Add(0.33f, Tone{.wave = Wave::Sine, .startHz = 783.99f, .endHz = 783.99f, .seconds = 0.8f,
                              .attackSeconds = 0.003f, .decaySeconds = 0.3f, .gain = 0.2f});
            b.Add(0.33f, Tone{.wave = Wave::Sine, .startHz = 659.25f, .endHz = 659.25f, .seconds = 0.8f,
                              .attackSeconds = 0.003f, .decaySeconds = 0.3f, .gain = 0.15f});
            return b.Done(0.8f);
        });
        // Here the notes do not overlap: each lasts 0.26 s, exactly the spacing, and sags by 2%.
        // The last one begins at 0.78 = 3 × 0.26, so a change of spacing has to be carried into
        // that number too.
        t.emplace_back("Lose", [](int r) {
            Builder b(r);
            const float notes[] = {392.0f, 369.99f, 349.23f};
            for (int i = 0; i < 3; ++i) {
                b.Add(0.26f * i, Tone{.wave = Wave::Square, .startHz = notes[i], .endHz = notes[i] * 0.98f,
                                      .seconds = 0.26f, .attackSeconds = 0.01f, .decaySeconds = 0.3f, .gain = 0.25f});
                b.Add(0.26f * i, Tone{.wave = Wave::Triangle, .startHz = notes[i], .endHz = notes[i] * 0.98f,
                                      .seconds = 0.26f, .attackSeconds = 0.01f, .decaySeconds = 0.3f, .gain = 0.3f});
            }
            Tone last = Tone{.wave = Wave::Square, .startHz = 329.63f, .endHz = 246.94f, .seconds = 1.0f,
                             .attackSeconds = 0.01f, .decaySeconds = 0.5f, .gain = 0.25f};
            last.vibratoDepth = 0.012f;
            last.vibratoHz = 6.0f;
            b.Add(0.78f, last);
            // The same tone is added again as a triangle. Since pitch, glide and vibrato are
            // shared, the two layers stay in phase and merge into one fuller note.
            last.wave = Wave::Triangle;
            last.gain = 0.3f;
            b.Add(0.78f, last);
            return b.Done(0.75f);
        });
        // The opening sweep covers two octaves at an even musical pace, passing 600 Hz at its
        // middle. The first square note enters at 0.2 s, before the sweep ends at 0.25 s.
        t.emplace_back("StartGame", [](int r) {
            return Builder(r)
                .Add(0.0f, Tone{.wave = Wave::Triangle, .startHz = 300.0f, .endHz = 1200.0f, .seconds = 0.25f,
                                .attackSeconds = 0.02f, .decaySeconds = 0.2f, .gain = 0.4f})
                .Add(0.2f, Tone{.wave = Wave::Square, .startHz = 783.99f, .endHz = 783.99f, .seconds = 0.2f,
                                .attackSeconds = 0.003f, .decaySeconds = 0.1f, .gain = 0.3f})
                .Add(0.3f, Tone{.wave = Wave::Square, .startHz = 1174.66f, .endHz = 1174.66f, .seconds = 0.45f,
                                .attackSeconds = 0.003f, .decaySeconds = 0.18f, .gain = 0.3f})
                .Done(0.8f);
        });
        // A decay of 1 s over a note of 0.075 s costs only about 7% of its level, so the first
        // note is nearly flat. The second starts exactly where it stops, and its quicker decay
        // gives the ring.
        t.emplace_back("Coin", [](int r) {
            return Builder(r)
                .Add(0.0f, Tone{.wave = Wave::Square, .startHz = 987.77f, .endHz = 987.77f, .seconds = 0.075f,
                                .attackSeconds = 0.001f, .decaySeconds = 1.0f, .gain = 0.4f})
                .Add(0.075f, Tone{.wave = Wave::Square, .startHz = 1318.51f, .endHz = 1318.51f, .seconds = 0.3f,
                                  .attackSeconds = 0.001f, .decaySeconds = 0.11f, .gain = 0.4f})
                .Done(0.7f);
        });
        t.emplace_back("Score", [](int r) {
            return Builder(r)
                .Add(0.0f, Tone{.wave = Wave::Sine, .startHz = 700.0f, .endHz = 1400.0f, .seconds = 0.12f,
                                .attackSeconds = 0.003f, .decaySeconds = 0.06f, .gain = 0.6f})
                .Add(0.06f, Tone{.wave = Wave::Triangle, .startHz = 1400.0f, .endHz = 2100.0f, .seconds = 0.12f,
                                 .attackSeconds = 0.003f, .decaySeconds = 0.05f, .gain = 0.3f})
                .Done(0.7f);
        });

        // Weapons: what firing sounds like.
        t.emplace_back("FireAR", [](int r) { return Shot(r, 0.16f, 0.035f, 6000.0f, 160.0f, 0.08f, 11); });
        // A short crack, then a long noise whose cutoff opens from 800 to 3,000 Hz, so it
        // brightens as it goes, over a low saw. The long noise sets the length of 1.01 s.
        t.emplace_back("FireBazooka", [](int r) {
            return Builder(r)
                .Add(0.0f, NoiseBurst{.seconds = 0.06f, .attackSeconds = 0.001f, .decaySeconds = 0.012f,
                                      .lowHz = 200.0f, .highHz = 5000.0f, .highEndHz = 2000.0f, .gain = 0.8f,
                                      .seed = 21})
                .Add(0.01f, NoiseBurst{.seconds = 1.0f, .attackSeconds = 0.08f, .decaySeconds = 0.4f, .lowHz = 150.0f,
                                       .highHz = 800.0f, .highEndHz = 3000.0f, .gain = 0.8f, .seed = 22})
                .Add(0.0f, Tone{.wave = Wave::Saw, .startHz = 70.0f, .endHz = 45.0f, .seconds = 0.6f,
                                .attackSeconds = 0.02f, .decaySeconds = 0.25f, .gain = 0.35f})
                .Done(0.85f);
        });
        t.emplace_back("FireShotgun", [](int r) {
            return Builder(r)
                .Add(0.0f, NoiseBurst{.seconds = 0.5f, .attackSeconds = 0.001f, .decaySeconds = 0.09f, .lowHz = 80.0f,
                                      .highHz = 5000.0f, .highEndHz = 800.0f, .gain = 1.0f, .seed = 31})
                .Add(0.01f, NoiseBurst{.seconds = 0.3f, .attackSeconds = 0.001f, .decaySeconds = 0.05f, .lowHz = 600.0f,
                                       .highHz = 7000.0f, .highEndHz = 2000.0f, .gain = 0.4f, .seed = 32})
                .Add(0.0f, Tone{.wave = Wave::Sine, .startHz = 110.0f, .endHz = 40.0f, .seconds = 0.3f,
                                .attackSeconds = 0.001f, .decaySeconds = 0.1f, .gain = 0.9f})
                .Done(0.9f);
        });
        t.emplace_back("FireHandGun", [](int r) { return Shot(r, 0.2f, 0.04f, 7000.0f, 180.0f, 0.07f, 41); });
        t.emplace_back("FireSmg", [](int r) { return Shot(r, 0.09f, 0.02f, 8000.0f, 220.0f, 0.04f, 51); });
        // The crack stands almost alone for the first 2 ms before the longer, darker noise enters,
        // and the low tone falls beneath both.
        t.emplace_back("FireSniper", [](int r) {
            return Builder(r)
                .Add(0.0f, NoiseBurst{.seconds = 0.05f, .attackSeconds = 0.001f, .decaySeconds = 0.008f,
                                      .lowHz = 1500.0f, .highHz = 12000.0f, .highEndHz = 12000.0f, .gain = 1.0f,
                                      .seed = 61})
                .Add(0.002f, NoiseBurst{.seconds = 0.8f, .attackSeconds = 0.001f, .decaySeconds = 0.2f, .lowHz = 60.0f,
                                        .highHz = 2500.0f, .highEndHz = 400.0f, .gain = 0.7f, .seed = 62})
                .Add(0.0f, Tone{.wave = Wave::Sine, .startHz = 90.0f, .endHz = 35.0f, .seconds = 0.5f,
                                .attackSeconds = 0.001f, .decaySeconds = 0.15f, .gain = 0.7f})
                .Done(0.9f);
        });
        // A slow 60 ms attack and a rising cutoff make this a swish, with no sharp onset.
        t.emplace_back("FireKnife", [](int r) {
            return Builder(r).Add(0.0f, NoiseBurst{.seconds = 0.22f, .attackSeconds = 0.06f, .decaySeconds = 0.05f,
                                                   .lowHz = 1500.0f, .highHz = 3000.0f, .highEndHz = 9000.0f,
                                                   .gain = 0.8f, .seed = 71}).Done(0.6f);
        });
        t.emplace_back("FireAxe", [](int r) {
            return Builder(r)
                .Add(0.0f, NoiseBurst{.seconds = 0.35f, .attackSeconds = 0.1f, .decaySeconds = 0.08f, .lowHz = 300.0f,
                                      .highHz = 900.0f, .highEndHz = 3500.0f, .gain = 0.9f, .seed = 81})
                .Add(0.0f, Tone{.wave = Wave::Sine, .startHz = 140.0f, .endHz = 90.0f, .seconds = 0.3f,
                                .attackSeconds = 0.08f, .decaySeconds = 0.1f, .gain = 0.2f})
                .Done(0.7f);
        });
        // The plucked string gives the pitch and, at 0.45 s, the length. The noise is a 20 ms
        // click at the release, and the triangle sits an octave above the string.
        t.emplace_back("FireCrossBow", [](int r) {
            return Builder(r)
                .Pluck(0.0f, 196.0f, 0.45f, 0.8f, 91)
                .Add(0.0f, NoiseBurst{.seconds = 0.02f, .attackSeconds = 0.001f, .decaySeconds = 0.004f,
                                      .lowHz = 2000.0f, .highHz = 9000.0f, .highEndHz = 9000.0f, .gain = 0.5f,
                                      .seed = 92})
                .Add(0.0f, Tone{.wave = Wave::Triangle, .startHz = 392.0f, .endHz = 380.0f, .seconds = 0.3f,
                                .attackSeconds = 0.003f, .decaySeconds = 0.08f, .gain = 0.2f})
                .Done(0.75f);
        });

        // Weapons: what their hits sound like.
        t.emplace_back("HitAR", [](int r) { return Thud(r, 0.12f, 0.03f, 2500.0f, 200.0f, 111); });
        t.emplace_back("HitBazooka", [](int r) {
            return Builder(r)
                .Add(0.0f, NoiseBurst{.seconds = 1.4f, .attackSeconds = 0.005f, .decaySeconds = 0.35f, .lowHz = 30.0f,
                                      .highHz = 3000.0f, .highEndHz = 300.0f, .gain = 1.0f, .seed = 121})
                .Add(0.0f, Tone{.wave = Wave::Sine, .startHz = 80.0f, .endHz = 30.0f, .seconds = 1.0f,
                                .attackSeconds = 0.002f, .decaySeconds = 0.3f, .gain = 0.8f})
                .Add(0.05f, NoiseBurst{.seconds = 0.6f, .attackSeconds = 0.001f, .decaySeconds = 0.15f,
                                       .lowHz = 2000.0f, .highHz = 6000.0f, .highEndHz = 6000.0f, .gain = 0.2f,
                                       .seed = 122})
                .Done(0.95f);
        });
        // Four impacts in quick succession. The gaps of 15, 16 and 21 ms are uneven, which keeps
        // them from fusing into a buzz. Each has its own seed, and its tone starts 20 Hz lower
        // than the one before: 220, 200, 180, 160.
        t.emplace_back("HitShotgun", [](int r) {
            Builder b(r);
            const float at[] = {0.0f, 0.015f, 0.031f, 0.052f};
            for (int i = 0; i < 4; ++i) {
                b.Add(at[i], NoiseBurst{.seconds = 0.08f, .attackSeconds = 0.001f, .decaySeconds = 0.018f,
                                        .lowHz = 100.0f, .highHz = 3000.0f, .highEndHz = 800.0f, .gain = 0.6f,
                                        .seed = static_cast<uint32_t>(131 + i)});
                b.Add(at[i], Tone{.wave = Wave::Sine, .startHz = 220.0f - 20.0f * i, .endHz = 90.0f, .seconds = 0.06f,
                                  .attackSeconds = 0.001f, .decaySeconds = 0.02f, .gain = 0.35f});
            }
            return b.Done(0.8f);
        });
        t.emplace_back("HitHandGun", [](int r) { return Thud(r, 0.1f, 0.025f, 3000.0f, 230.0f, 141); });
        t.emplace_back("HitSmg", [](int r) { return Thud(r, 0.08f, 0.02f, 3500.0f, 260.0f, 151); });
        t.emplace_back("HitSniper", [](int r) {
            return Builder(r)
                .Add(0.0f, NoiseBurst{.seconds = 0.15f, .attackSeconds = 0.001f, .decaySeconds = 0.03f, .lowHz = 100.0f,
                                      .highHz = 4000.0f, .highEndHz = 800.0f, .gain = 1.0f, .seed = 161})
                .Add(0.0f, Tone{.wave = Wave::Sine, .startHz = 150.0f, .endHz = 60.0f, .seconds = 0.15f,
                                .attackSeconds = 0.001f, .decaySeconds = 0.05f, .gain = 0.8f})
                .Add(0.0f, Tone{.wave = Wave::Sine, .startHz = 1200.0f, .endHz = 1180.0f, .seconds = 0.3f,
                                .attackSeconds = 0.003f, .decaySeconds = 0.08f, .gain = 0.1f})
                .Done(0.85f);
        });
        t.emplace_back("HitKnife", [](int r) {
            Builder b(r);
            b.Add(0.0f, NoiseBurst{.seconds = 0.07f, .attackSeconds = 0.001f, .decaySeconds = 0.015f, .lowHz = 2000.0f,
                                   .highHz = 9000.0f, .highEndHz = 4000.0f, .gain = 0.7f, .seed = 171});
            b.Add(0.0f, Tone{.wave = Wave::Sine, .startHz = 180.0f, .endHz = 90.0f, .seconds = 0.06f,
                             .attackSeconds = 0.001f, .decaySeconds = 0.02f, .gain = 0.4f});
            // Three partials that are not whole multiples of one another (about 1 : 1.58 : 2.18)
            // give a metallic ring where a harmonic set would give a note. They also outlast the
            // strike and set the length of 0.252 s.
            for (float hz : {2350.0f, 3720.0f, 5130.0f}) b.Add(0.002f, Tone{.wave = Wave::Sine, .startHz = hz,
                                                                            .endHz = hz, .seconds = 0.25f,
                                                                            .attackSeconds = 0.003f,
                                                                            .decaySeconds = 0.06f, .gain = 0.12f});
            return b.Done(0.7f);
        });
        t.emplace_back("HitAxe", [](int r) {
            return Builder(r)
                .Add(0.0f, NoiseBurst{.seconds = 0.15f, .attackSeconds = 0.001f, .decaySeconds = 0.03f, .lowHz = 60.0f,
                                      .highHz = 1800.0f, .highEndHz = 500.0f, .gain = 1.0f, .seed = 181})
                .Add(0.0f, Tone{.wave = Wave::Sine, .startHz = 120.0f, .endHz = 60.0f, .seconds = 0.12f,
                                .attackSeconds = 0.001f, .decaySeconds = 0.04f, .gain = 0.8f})
                .Add(0.005f, NoiseBurst{.seconds = 0.06f, .attackSeconds = 0.001f, .decaySeconds = 0.02f,
                                        .lowHz = 1200.0f, .highHz = 5000.0f, .highEndHz = 5000.0f, .gain = 0.4f,
                                        .seed = 182})
                .Done(0.85f);
        });
        t.emplace_back("HitCrossBow", [](int r) {
            return Builder(r)
                .Add(0.0f, Tone{.wave = Wave::Triangle, .startHz = 320.0f, .endHz = 260.0f, .seconds = 0.12f,
                                .attackSeconds = 0.001f, .decaySeconds = 0.03f, .gain = 0.7f})
                .Add(0.0f, NoiseBurst{.seconds = 0.05f, .attackSeconds = 0.001f, .decaySeconds = 0.01f, .lowHz = 500.0f,
                                      .highHz = 5000.0f, .highEndHz = 5000.0f, .gain = 0.5f, .seed = 191})
                .Add(0.0f, Tone{.wave = Wave::Sine, .startHz = 95.0f, .endHz = 95.0f, .seconds = 0.15f,
                                .attackSeconds = 0.002f, .decaySeconds = 0.05f, .gain = 0.4f})
                .Done(0.8f);
        });

        // World objects: a healing pickup's warm rising chime.
        t.emplace_back("Heal", [](int r) {
            // Notes enter every 0.07 s and each drifts up by 2%. The shimmer enters together with
            // the third note at 0.14 s and ends last, at 0.54 s.
            Builder b(r);
            const float notes[] = {523.25f, 659.25f, 880.0f};
            for (int i = 0; i < 3; ++i) b.Add(0.07f * i, Tone{.wave = Wave::Sine, .startHz = notes[i],
                                                              .endHz = notes[i] * 1.02f, .seconds = 0.35f,
                                                              .attackSeconds = 0.01f, .decaySeconds = 0.16f,
                                                              .gain = 0.45f});
            Tone shimmer = Tone{.wave = Wave::Triangle, .startHz = 1760.0f, .endHz = 1760.0f, .seconds = 0.4f,
                                .attackSeconds = 0.02f, .decaySeconds = 0.18f, .gain = 0.15f};
            shimmer.vibratoDepth = 0.01f;
            shimmer.vibratoHz = 7.0f;
            b.Add(0.14f, shimmer);
            return b.Done(0.7f);
        });

        // Three variants of one step, differing in brightness, pitch, scuff delay and seed. Each
        // lasts 0.09 s.
        t.emplace_back("Footstep1", [](int r) { return Footstep(r, 900.0f, 110.0f, 0.02f, 201); });
        t.emplace_back("Footstep2", [](int r) { return Footstep(r, 1200.0f, 95.0f, 0.03f, 211); });
        t.emplace_back("Footstep3", [](int r) { return Footstep(r, 700.0f, 125.0f, 0.015f, 221); });
        // Moves and the round's moments.
        t.emplace_back("Roll", [](int r) {
            return Builder(r)
                .Add(0.0f, NoiseBurst{.seconds = 0.26f, .attackSeconds = 0.06f, .decaySeconds = 0.12f, .lowHz = 300.0f,
                                      .highHz = 1200.0f, .highEndHz = 5000.0f, .gain = 0.9f, .seed = 231})
                .Add(0.02f, Tone{.wave = Wave::Sine, .startHz = 180.0f, .endHz = 90.0f, .seconds = 0.2f,
                                 .attackSeconds = 0.02f, .decaySeconds = 0.08f, .gain = 0.25f})
                .Done(0.6f);
        });
        // Two equal beeps a quarter of a second apart, then a longer one an octave higher. The
        // triangle beneath it repeats the beeps' pitch.
        t.emplace_back("RoundStart", [](int r) {
            return Builder(r)
                .Add(0.0f, Tone{.wave = Wave::Square, .startHz = 587.33f, .endHz = 587.33f, .seconds = 0.12f,
                                .attackSeconds = 0.003f, .decaySeconds = 0.08f, .gain = 0.3f})
                .Add(0.25f, Tone{.wave = Wave::Square, .startHz = 587.33f, .endHz = 587.33f, .seconds = 0.12f,
                                 .attackSeconds = 0.003f, .decaySeconds = 0.08f, .gain = 0.3f})
                .Add(0.5f, Tone{.wave = Wave::Square, .startHz = 1174.66f, .endHz = 1174.66f, .seconds = 0.35f,
                                .attackSeconds = 0.003f, .decaySeconds = 0.15f, .gain = 0.35f})
                .Add(0.5f, Tone{.wave = Wave::Triangle, .startHz = 587.33f, .endHz = 587.33f, .seconds = 0.35f,
                                .attackSeconds = 0.003f, .decaySeconds = 0.15f, .gain = 0.3f})
                .Done(0.75f);
        });
        t.emplace_back("RoundWin", [](int r) {
            return Builder(r)
                .Add(0.0f, Tone{.wave = Wave::Triangle, .startHz = 659.25f, .endHz = 659.25f, .seconds = 0.14f,
                                .attackSeconds = 0.003f, .decaySeconds = 0.08f, .gain = 0.5f})
                .Add(0.12f, Tone{.wave = Wave::Triangle, .startHz = 987.77f, .endHz = 987.77f, .seconds = 0.4f,
                                 .attackSeconds = 0.003f, .decaySeconds = 0.18f, .gain = 0.5f})
                .Add(0.12f, Tone{.wave = Wave::Sine, .startHz = 1318.51f, .endHz = 1318.51f, .seconds = 0.4f,
                                 .attackSeconds = 0.003f, .decaySeconds = 0.15f, .gain = 0.2f})
                .Done(0.7f);
        });
        // The second note starts 10 ms before the first ends, so no gap is heard, and it slides
        // down from 311 to 294 Hz as it fades.
        t.emplace_back("RoundLose", [](int r) {
            return Builder(r)
                .Add(0.0f, Tone{.wave = Wave::Triangle, .startHz = 440.0f, .endHz = 440.0f, .seconds = 0.16f,
                                .attackSeconds = 0.003f, .decaySeconds = 0.1f, .gain = 0.5f})
                .Add(0.15f, Tone{.wave = Wave::Triangle, .startHz = 311.13f, .endHz = 293.66f, .seconds = 0.45f,
                                 .attackSeconds = 0.003f, .decaySeconds = 0.2f, .gain = 0.5f})
                .Done(0.7f);
        });
        // A weapon card counting over a level: a quick rising run and a shimmering top note.
        t.emplace_back("LevelUp", [](int r) {
            // Four notes 0.07 s apart, each doubled an octave up by a sine. The top note starts at
            // 0.28 = 4 × 0.07, where a fifth note would fall, so the spacing and that time have to
            // change together.
            Builder b(r);
            const float notes[] = {587.33f, 739.99f, 880.0f, 1174.66f};
            for (int i = 0; i < 4; ++i) {
                b.Add(0.07f * i, Tone{.wave = Wave::Square, .startHz = notes[i], .endHz = notes[i], .seconds = 0.12f,
                                      .attackSeconds = 0.002f, .decaySeconds = 0.06f, .gain = 0.22f});
                b.Add(0.07f * i, Tone{.wave = Wave::Sine, .startHz = notes[i] * 2, .endHz = notes[i] * 2,
                                      .seconds = 0.12f, .attackSeconds = 0.003f, .decaySeconds = 0.05f, .gain = 0.15f});
            }
            Tone top = Tone{.wave = Wave::Triangle, .startHz = 1760.0f, .endHz = 1760.0f, .seconds = 0.6f,
                            .attackSeconds = 0.003f, .decaySeconds = 0.25f, .gain = 0.4f};
            top.vibratoDepth = 0.008f;
            top.vibratoHz = 7.0f;
            b.Add(0.28f, top);
            b.Add(0.28f, Tone{.wave = Wave::Sine, .startHz = 1174.66f, .endHz = 1174.66f, .seconds = 0.5f,
                              .attackSeconds = 0.003f, .decaySeconds = 0.22f, .gain = 0.25f});
            return b.Done(0.7f);
        });
        t.emplace_back("Death", [](int r) {
            return Builder(r)
                .Add(0.0f, NoiseBurst{.seconds = 0.18f, .attackSeconds = 0.002f, .decaySeconds = 0.06f, .lowHz = 60.0f,
                                      .highHz = 1500.0f, .highEndHz = 300.0f, .gain = 0.8f, .seed = 241})
                .Add(0.0f, Tone{.wave = Wave::Saw, .startHz = 220.0f, .endHz = 55.0f, .seconds = 0.5f,
                                .attackSeconds = 0.005f, .decaySeconds = 0.2f, .gain = 0.35f})
                .Done(0.75f);
        });
        // Kept out of Builder because its closing fade would break the loop.
        t.emplace_back("Ambient", [](int r) { return Ambient(r); });
        return t;
    }();
    return table;
}

}  // namespace

// Adds the tone onto `out`, sample by sample. Without `wrap` the buffer grows as needed; with it
// the buffer must already have its final length, and an empty one is left as it is.
void AddTone(std::vector<float>& out, int sampleRate, float atSeconds, const Tone& tone, bool wrap) {
    if (wrap && out.empty()) return;
    const size_t start = StartIndex(atSeconds, sampleRate);
    const size_t count = static_cast<size_t>(std::max(tone.seconds, 0.0f) * sampleRate);
    // Comes after start and count are computed, so that measuring and mixing use the same
    // rounding.
    if (gLengthOnly) return GrowOnly(out, start, count, wrap);
    const float ratio = tone.endHz / std::max(tone.startHz, 1e-3f);
    // Phase is accumulated from the pitch of each sample. Computing it as pitch × time would make
    // the wave jump whenever the glide or the vibrato changes the pitch.
    double phase = 0.0;
    for (size_t i = 0; i < count; ++i) {
        const float t = static_cast<float>(i) / sampleRate;
        // A glide by equal ratios, which the ear hears as steady: from 300 to 1,200 Hz it is at
        // 600 Hz halfway, not 750. The division cannot meet a zero length, because then count is 0
        // and the loop never runs.
        float hz = tone.startHz * std::pow(ratio, t / tone.seconds);
        // Depth is a fraction of the pitch: 0.012 sways it by 1.2% either way.
        if (tone.vibratoDepth > 0.0f) hz *= 1.0f + tone.vibratoDepth * std::sin(kTwoPi * tone.vibratoHz * t);
        const float env = Envelope(t, tone.seconds, tone.attackSeconds, tone.decaySeconds);
        const float v = tone.gain * env * WaveValue(tone.wave, static_cast<float>(phase), hz, sampleRate);
        out[Index(out, start + i, wrap)] += v;
        // Advances after the sample is written, so every wave shape starts at phase 0, which is a
        // zero value. Wrapping at a full turn keeps the phase small enough to survive the cast to
        // float.
        phase = std::fmod(phase + kTwoPi * hz / sampleRate, 2.0 * M_PI);
    }
}

// White noise shaped into a band: the part below `lowHz` is subtracted, then two low-pass stages
// cut what lies above a cutoff gliding from `highHz` to `highEndHz`. The filtering takes away
// level, so `gain` sets a burst's weight against the other parts and not its actual peak.
void AddNoise(std::vector<float>& out, int sampleRate, float atSeconds, const NoiseBurst& burst, bool wrap) {
    if (wrap && out.empty()) return;
    Noise noise(burst.seed);
    const size_t start = StartIndex(atSeconds, sampleRate);
    const size_t count = static_cast<size_t>(std::max(burst.seconds, 0.0f) * sampleRate);
    if (gLengthOnly) return GrowOnly(out, start, count, wrap);
    // This pole belongs to the filter that follows the content below `lowHz`; subtracting that
    // filter's output is what makes the high-pass.
    const float highPole = PoleFor(burst.lowHz, sampleRate);
    const float ratio = burst.highEndHz / std::max(burst.highHz, 1.0f);
    float below = 0.0f, low1 = 0.0f, low2 = 0.0f;
    for (size_t i = 0; i < count; ++i) {
        const float t = static_cast<float>(i) / sampleRate;
        const float x = noise.Next();
        below += highPole * (x - below);
        // Recomputed for each sample because the cutoff moves, again by equal ratios: from 6,000
        // to 1,500 Hz it stands at 3,000 Hz halfway.
        const float lowPole = PoleFor(burst.highHz * std::pow(ratio, t / burst.seconds), sampleRate);
        // Two equal stages in a row roll off twice as steeply as one. The order matters: the
        // second stage takes the value the first has just produced.
        low1 += lowPole * ((x - below) - low1);
        low2 += lowPole * (low1 - low2);
        const float env = Envelope(t, burst.seconds, burst.attackSeconds, burst.decaySeconds);
        out[Index(out, start + i, wrap)] += burst.gain * env * low2;
    }
}

// A plucked string by the Karplus-Strong method: a short delay line filled with noise is played
// round and round and smoothed a little on each pass, so that it settles into a pitch and dies
// away. It never wraps.
void AddPluck(std::vector<float>& out, int sampleRate, float atSeconds, float hz, float seconds, float gain,
              uint32_t seed) {
    if (gLengthOnly)
        return GrowOnly(out, StartIndex(atSeconds, sampleRate), static_cast<size_t>(std::max(seconds, 0.0f) * sampleRate),
                        false);
    // The length of the line sets the pitch: 196 Hz at 48,000 Hz gives 244 samples, fractions
    // dropped. The floor of 20 Hz bounds the line's size, and at least two cells are needed for
    // the averaging to have a neighbour.
    const size_t period = std::max<size_t>(2, static_cast<size_t>(sampleRate / std::max(hz, 20.0f)));
    std::vector<float> line(period);
    Noise noise(seed);
    for (float& v : line) v = noise.Next();
    const size_t start = StartIndex(atSeconds, sampleRate);
    const size_t count = static_cast<size_t>(std::max(seconds, 0.0f) * sampleRate);
    // Loss per period so that the string falls by about 60 dB over `seconds`.
    const float periods = std::max(seconds * hz, 1.0f);
    // The loss is applied once per trip round the line. For 0.45 s at 196 Hz there are about 88
    // trips, so the factor is about 0.925, and 88 such steps multiply to 0.001.
    const float loss = std::pow(0.001f, 1.0f / periods);
    for (size_t i = 0; i < count; ++i) {
        const size_t k = i % period;
        const float v = line[k];
        // Averaging with the neighbour damps high harmonics faster than low ones, so the string
        // mellows as it fades. At the last cell the neighbour is cell 0, which already holds its
        // value for the next pass; that is the next output sample, so the chain has no break.
        line[k] = loss * 0.5f * (v + line[(k + 1) % period]);
        const float t = static_cast<float>(i) / sampleRate;
        // A decay this long leaves the envelope flat, because the fading is done by the line
        // itself. What remains is the 1 ms attack, needed as the line starts on raw noise, and the
        // end ramp.
        out[Index(out, start + i, false)] += gain * v * Envelope(t, seconds, 0.001f, 1e6f);
    }
}

// Scales up as well as down, so the largest magnitude becomes `peak`. Silent or empty input is
// left as it is, which avoids dividing by zero and lets a zeroed buffer pass through when only the
// length is wanted.
void Normalize(std::vector<float>& samples, float peak) {
    float largest = 0.0f;
    for (float s : samples) largest = std::max(largest, std::fabs(s));
    if (largest <= 0.0f) return;
    const float scale = peak / largest;
    for (float& s : samples) s *= scale;
}

// Walks back from the end: the last sample is multiplied by 0, the one before by 1/count, and so
// on. 4 ms at 48,000 Hz covers 192 samples. A clip shorter than the fade is ramped over its whole
// length.
void FadeOut(std::vector<float>& samples, int sampleRate, float seconds) {
    const size_t count = std::min(samples.size(), static_cast<size_t>(seconds * sampleRate));
    for (size_t i = 0; i < count; ++i)
        samples[samples.size() - 1 - i] *= static_cast<float>(i) / static_cast<float>(count);
}

// The mix: each kind of clip at its own level against the others, so that a burst of shots
// and hits stays under full scale with the limiter barely working, no event drowns the
// rest, and the ambient loop sits under the fight. Longest matching name prefix wins.
float MixLevel(std::string_view name) {
    static const std::pair<std::string_view, float> levels[] = {
        {"Fire", 0.5f},      {"FireBazooka", 0.55f}, {"FireShotgun", 0.45f}, {"FireKnife", 0.6f},
        {"FireAxe", 0.6f},   {"Hit", 0.4f},          {"HitShotgun", 0.3f},   {"HitBazooka", 0.45f},
        {"Footstep", 0.5f},  {"Roll", 0.6f},         {"Death", 0.7f},        {"Ambient", 0.6f},
        {"Click", 0.7f},     {"Coin", 0.6f},         {"Heal", 0.6f},         {"Score", 0.6f},
    };
    float level = 0.7f;  // jingles: start, round and match results
    size_t best = 0;
    // The strict comparison of lengths makes the result independent of the table's order.
    // FireShotgun matches both Fire and FireShotgun and gets 0.45, while FireAR matches only Fire
    // and gets 0.5. A name shorter than a prefix cannot match it.
    for (const auto& [prefix, l] : levels)
        if (name.substr(0, prefix.size()) == prefix && prefix.size() > best) {
            best = prefix.size();
            level = l;
        }
    // The whole mix: loud enough that a fight sits near -17 dBFS RMS; the output limiter
    // holds what the sum of a burst puts over full scale.
    constexpr float kMixGain = 1.4f;
    // The largest product is 0.7 × 1.4 = 0.98, so a clip normalised to below 1 stays under full
    // scale on its own. Raising a level or the gain has to keep that in view.
    return level * kMixGain;
}

// Synthesises afresh on every call and keeps nothing, so a caller that plays a clip repeatedly
// should hold on to the result. The name must match exactly, and an unknown one gives nullopt.
std::optional<std::vector<float>> Make(std::string_view name, int sampleRate) {
    for (const auto& [n, make] : Table())
        if (n == name) {
            std::vector<float> samples = make(sampleRate);
            // The level comes on top of the peak chosen by the maker: Click is normalised to 0.7
            // and leaves here at 0.7 × 0.98, about 0.69.
            const float level = MixLevel(name);
            for (float& v : samples) v *= level;
            return samples;
        }
    return std::nullopt;
}

// Runs the real maker with the mixers reduced to resizing, so the count equals the size Make would
// return without a second table of durations to maintain. The buffer is still allocated, but no
// waveform is computed. An unknown name gives 0.
size_t Length(std::string_view name, int sampleRate) {
    // The flag is per thread, so a Make running on another thread meanwhile still produces sound.
    // It has to be cleared before returning, or later clips made on this thread would come out
    // silent.
    gLengthOnly = true;
    const auto samples = Make(name, sampleRate);
    gLengthOnly = false;
    return samples ? samples->size() : 0;
}

// Copies the table's keys once, in table order, and returns the same list from then on.
const std::vector<std::string>& Names() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> out;
        for (const auto& entry : Table()) out.push_back(entry.first);
        return out;
    }();
    return names;
}

}  // namespace Engine::Synth
