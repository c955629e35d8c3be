#pragma once
// Recording a run (--record, --record-matches, the window's own last and previous run) and
// playing one back (--replay). The file is app/ReplayFile.h's. A recording taps the input
// layer (engine/platform/InputEvents.h) and the wall clock; a playback feeds the recorded
// events at their frames, shuts the devices out, gives play the recorded frame times and
// wall-clock values, and checks each second's digest against the recorded one.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/AppOptions.h"
#include "app/ReplayFile.h"

class MatchReport;
namespace Engine {
class PreferenceStore;
}

/// The state a digest holds, read from the running game.
ReplayDigest TakeDigest(uint32_t second);

class ReplayRecorder {
public:
    /// `fixedFrames`: the run's frames are all 1/60 s (headless), so none are recorded.
    ReplayRecorder(const AppOptions& options, uint32_t seed, bool fixedFrames);
    ~ReplayRecorder();
    ReplayRecorder(const ReplayRecorder&) = delete;
    ReplayRecorder& operator=(const ReplayRecorder&) = delete;

    /// Starts writing `path`, which may be none of the files in `keep` (the store, the log,
    /// the report); its header keeps `store`'s values. False with a one-line reason.
    bool Start(const std::string& path, const Engine::PreferenceStore& store, const std::vector<std::string>& keep,
               std::string& error);
    /// Also writes one replay per finished match into `folder` (--record-matches).
    bool KeepMatches(const std::string& folder, std::string& error);
    /// The frame about to run takes `seconds` (recorded unless frames are fixed).
    void BeforeFrame(float seconds);
    /// After each frame: digests, match marks, the second's block.
    void AfterFrame(const MatchReport& report);
    /// The end record; false with a reason when the file could not be written whole.
    bool Finish(std::string& error);

private:
    void TapInput(bool on);
    std::vector<std::pair<std::string, std::string>> Header(const Engine::PreferenceStore& store) const;
    void WriteMatchFile(int match);

    AppOptions _options;
    uint32_t _seed = 0;
    bool _fixedFrames = true;
    ReplayWriter _writer;
    std::string _matchFolder;
    std::string _runCopy;  // --record-matches: the run so far, which every match's file begins with
    ReplayWriter _matchWriter;
    uint32_t _lastDigestSecond = 0;
    uint32_t _lastBlockSecond = 0;
    bool _wasInMatch = false;
    int _finished = 0;
    uint32_t _matchStart = 0;
    bool _writeFailed = false;
};

class ReplayPlayer {
public:
    ReplayPlayer() = default;
    ~ReplayPlayer();
    ReplayPlayer(const ReplayPlayer&) = delete;
    ReplayPlayer& operator=(const ReplayPlayer&) = delete;

    /// Reads the file and turns `options` into the recorded run's (seed, screen, operations;
    /// no autopilot, no scripted keys); false with a one-line reason.
    bool Load(const std::string& path, AppOptions& options, std::string& error);
    /// The store's values when the recording started.
    std::vector<std::pair<std::string, int>> StoreValues() const;
    /// The screen size the run had (pixels).
    bool ScreenSize(int& width, int& height) const;
    /// Takes over the input layer and the wall clock for the run.
    void Begin(bool headless);
    /// Feeds the events that a script made before the coming frame.
    void BeforeFrame();
    /// The coming frame's seconds: recorded, or 1/60 for a run of fixed frames.
    float FrameSeconds() const;
    /// Checks the digest of a second just reached; false once play has gone another way
    /// (Failure() says where).
    bool AfterFrame();
    /// Every recorded frame has been played.
    bool Done() const;
    /// The one-line result at the end: empty when the replay matched the recording to its end.
    std::string Finish();
    const std::string& Failure() const { return _failure; }
    /// The frame from which a window shows the run (earlier ones run unseen).
    uint32_t WatchFrom() const { return _data.watchFrom; }
    /// A window shows the run from the start of the last match it holds (--replay last).
    void WatchLastMatch() {
        if (!_data.matchStarts.empty()) _data.watchFrom = _data.matchStarts.back();
    }
    bool Headless() const { return _headless; }
    /// While held, the window's pump feeds nothing (a paused window still reads its events).
    void Hold(bool on) { _held = on; }

private:
    void Feed(Engine::InputEvent::Source source);

    std::string _path;
    ReplayData _data;
    bool _headless = true;
    bool _fixedFrames = true;
    size_t _nextInput = 0;
    size_t _nextFrameTime = 0;
    size_t _nextWallClock = 0;
    size_t _nextDigest = 0;
    uint32_t _lastDigestSecond = 0;
    std::string _failure;
    bool _held = false;
};
