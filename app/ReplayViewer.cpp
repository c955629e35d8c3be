/*
 * Holds each replayed frame back until it is due, and decides whether it is drawn. BeforeFrame
 * runs ahead of every frame: it lets those before the watch-from frame through undrawn, loops on
 * idle frames while paused, then adds the frame's time to what is owed and sleeps if it is early.
 * Device keys come in through OnKey, which sets the speed, pause and step fields that BeforeFrame
 * reads. Each accepted key also restarts the pace, so time counted at the old speed does not carry
 * over to the new one.
 */
#include "app/ReplayViewer.h"

#include <thread>

#include "app/PlatformHookup.h"
#include "app/Replay.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

namespace {
// Behind by more than this, the pace starts again from now instead of rushing to catch up.
constexpr double kMostBehind = 0.25;
}

ReplayViewer::ReplayViewer(Engine::World& world, PlatformHookup& platform, ReplayPlayer& player)
    : _world(world), _platform(platform), _player(player) {
    Engine::InputEvents::SetDeviceFilter([this](const Engine::InputEvent& e) { OnKey(e); });
    Restart();
}

ReplayViewer::~ReplayViewer() {
    // An empty filter takes the place of the one that captured `this`, so a later device event
    // cannot call into a destroyed viewer.
    Engine::InputEvents::SetDeviceFilter([](const Engine::InputEvent&) {});
    _platform.SetDrawing(true);
}

void ReplayViewer::Restart() {
    _anchor = std::chrono::steady_clock::now();
    _owed = 0.0;
}

void ReplayViewer::OnKey(const Engine::InputEvent& e) {
    if (e.kind != Engine::InputEvent::Kind::Key || !e.down) return;
    switch (static_cast<Engine::Key>(e.code)) {
        case Engine::Key::Num1: _speed = 1; break;
        case Engine::Key::Num2: _speed = 2; break;
        case Engine::Key::Num4: _speed = 4; break;
        case Engine::Key::Space: _paused = !_paused; break;
        case Engine::Key::Period:
            // Pausing as well makes a step taken from running play stop again after its one frame.
            _paused = true;
            _step = true;
            break;
        default: return;
    }
    Restart();
    // A key can come before the first BeforeFrame has made the mark.
    if (_mark) _mark->SetText(MarkText());
}

std::string ReplayViewer::MarkText() const {
    return _paused ? "REPLAY paused" : "REPLAY " + std::to_string(_speed) + "x";
}

void ReplayViewer::MakeMark() {
    // A screen canvas above every other, kept across scene loads; the pointer passes through.
    Engine::SceneObject& root = _world.CreateObject("ReplayMark");
    root.AddComponent<Engine::RectTransform>();
    Engine::Canvas& canvas = root.AddComponent<Engine::Canvas>();
    canvas.sortingOrder = 10000;
    // A dark plate at the bottom middle, clear of the counters and the joystick.
    Engine::SceneObject& plate = _world.CreateObject("Plate", &root.GetNode());
    auto& rect = plate.AddComponent<Engine::RectTransform>();
    rect.anchorMin = rect.anchorMax = Engine::Vec2(0.5f, 0.0f);
    rect.pivot = Engine::Vec2(0.5f, 0.0f);
    rect.anchoredPosition = Engine::Vec2(0.0f, 24.0f);
    rect.sizeDelta = Engine::Vec2(340.0f, 64.0f);
    auto& back = plate.AddComponent<Engine::Image>();
    back.color = Engine::Color(0.05f, 0.05f, 0.08f, 0.7f);
    back.raycastTarget = false;
    Engine::SceneObject& label = _world.CreateObject("Label", &plate.GetNode());
    auto& labelRect = label.AddComponent<Engine::RectTransform>();
    labelRect.anchorMin = Engine::Vec2(0.0f);
    labelRect.anchorMax = Engine::Vec2(1.0f);
    labelRect.sizeDelta = Engine::Vec2(0.0f);
    _mark = &label.AddComponent<Engine::Text>();
    _mark->fontSize = 44.0f;
    _mark->bold = true;
    _mark->color = Engine::Color(1.0f, 0.85f, 0.2f, 0.9f);
    _mark->raycastTarget = false;
    _mark->SetText(MarkText());
    _world.KeepAlive(root);
}

bool ReplayViewer::BeforeFrame(float seconds) {
    if (!_mark) MakeMark();
    // Frames before the part to watch run unseen, as fast as they can.
    if (Engine::Time::FrameCount() + 1 < _player.WatchFrom()) {
        _platform.SetDrawing(false);
        // Restarting on each skipped frame leaves nothing owed when watching begins. With
        // WatchFrom at 100, a FrameCount of 98 still skips and 99 goes on to be paced.
        Restart();
        return true;
    }
    // The hold spans the whole wait and is let go on both ways out, quitting included.
    _player.Hold(true);
    while (_paused && !_step) {
        // At 2x or 4x the last frame may have left drawing off.
        _platform.SetDrawing(true);
        _platform.IdleFrame();
        if (_platform.QuitRequested()) {
            _player.Hold(false);
            return false;
        }
    }
    _player.Hold(false);
    const bool stepping = _step;
    _step = false;
    if (stepping) Restart();
    ++_shown;
    // At 4x only every fourth frame is drawn, but a stepped one always is.
    const bool draw = stepping || _shown % static_cast<uint64_t>(_speed) == 0;
    _platform.SetDrawing(draw);
    // Undrawn frames add their time too: at 2x two frames of 1/60 s owe 1/120 s each, so the drawn
    // one waits for both.
    _owed += static_cast<double>(seconds) / _speed;
    if (draw && !stepping) {
        const auto due = _anchor + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                       std::chrono::duration<double>(_owed));
        const auto now = std::chrono::steady_clock::now();
        if (now < due) std::this_thread::sleep_until(due);
        else if (std::chrono::duration<double>(now - due).count() > kMostBehind) Restart();
    }
    return true;
}
