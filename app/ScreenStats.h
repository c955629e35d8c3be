#pragma once
// --stats: what the drawn frames cost and how the fighters stand on the screen, and how
// loud the mix ran. A window run samples every drawn frame, a headless run a frame drawn
// offscreen every half second of game time. Written as JSON when the run ends.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/Math.h"

namespace Engine {
class AudioSystem;
}

class ScreenStats {
public:
    /// The last drawn frame: its GL draw calls and triangles, on a screen of `size` pixels.
    void Sample(uint64_t drawCalls, uint64_t triangles, Engine::Vec2 size);
    /// Writes FILE.tmp, then renames it to `path`; false with a one-line reason.
    bool Write(const std::string& path, const Engine::AudioSystem* audio, std::string& error) const;
    /// The JSON text.
    std::string Json(const Engine::AudioSystem* audio) const;
    uint64_t Frames() const { return _frames; }

    struct Fighter {
        std::vector<float> heights;  // on-screen height in pixels, one per fight frame
        uint64_t shown = 0;          // in view and in plain sight or behind a faded wall
        uint64_t throughFaded = 0;   // of those, seen through a faded wall (any of its sight points)
    };
    const Fighter& Player() const { return _fighters[0]; }
    const Fighter& Opponent() const { return _fighters[1]; }
    uint64_t FightFrames() const { return _fightFrames; }

private:
    uint64_t _frames = 0;
    uint64_t _drawCallsSum = 0, _drawCallsMax = 0, _trianglesSum = 0, _trianglesMax = 0;
    uint64_t _fightFrames = 0;
    Fighter _fighters[2];
};
