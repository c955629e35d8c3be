#pragma once
// Watching a replay in a window: 1x, 2x or 4x (keys 1, 2, 4), Space pauses and goes on,
// period steps one frame while paused, and a mark at the top of the screen says REPLAY and
// the speed. The keys reach it through the input layer's device filter, so nothing from
// the devices reaches play. Frames before the replay's watch-from frame run unseen.
#include <chrono>
#include <cstdint>
#include <string>

#include "engine/platform/InputEvents.h"

namespace Engine {
class Text;
class World;
}  // namespace Engine
class PlatformHookup;
class ReplayPlayer;

class ReplayViewer {
public:
    ReplayViewer(Engine::World& world, PlatformHookup& platform, ReplayPlayer& player);
    ~ReplayViewer();
    ReplayViewer(const ReplayViewer&) = delete;
    ReplayViewer& operator=(const ReplayViewer&) = delete;

    /// Before each frame that plays `seconds` of recorded time: waits while paused (the
    /// window still reads its events and shows the frame), keeps the speed's pace and decides
    /// whether the frame is drawn. False when the window asked to quit meanwhile.
    bool BeforeFrame(float seconds);

    /// A key from the devices (the filter's): 1, 2, 4, Space, period.
    void OnKey(const Engine::InputEvent& event);
    int Speed() const { return _speed; }
    bool Paused() const { return _paused; }
    /// The mark's text: "REPLAY 2x", "REPLAY paused".
    std::string MarkText() const;

private:
    void MakeMark();
    void Restart();

    Engine::World& _world;
    PlatformHookup& _platform;
    ReplayPlayer& _player;
    Engine::Text* _mark = nullptr;
    int _speed = 1;
    bool _paused = false;
    bool _step = false;
    uint64_t _shown = 0;
    // Pace: recorded seconds played since the anchor, at the current speed.
    std::chrono::steady_clock::time_point _anchor;
    double _owed = 0.0;
};
