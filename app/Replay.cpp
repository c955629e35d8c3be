/*
 * Records a run's input, frame times and wall-clock values, and plays them back while checking the
 * game against the recording. ReplayRecorder hooks input and clock between Start and Finish and
 * passes what it sees to the writer, with digests of the game as whole seconds go by. ReplayPlayer
 * is loaded, then begun, and feeds the stored events at the same frame numbers. Both sides use
 * TakeDigest, so the first difference names the second where playback departed. The hooks are
 * global and some hold `this`, so both destructors clear them.
 */
#include "app/Replay.h"

#include <charconv>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <sys/stat.h>

#include "app/Autopilot.h"
#include "app/MatchReport.h"
#include "engine/core/Log.h"
#include "engine/core/PreferenceStore.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/ui/Canvas.h"
#include "game/combat/WeaponHandler.h"
#include "game/gameplay/Character.h"
#include "game/match/LevelManager.h"
#include "kit/core/CoinsWallet.h"
#include "kit/core/GameManager.h"

#ifndef SKIRMORA_GAME_VERSION
// Used when the build defines no version. The value is written to the header, and a mismatch in
// Load only warns.
#define SKIRMORA_GAME_VERSION "dev"
#endif

namespace {

// The same step that PlatformHookup::NextFrameSeconds gives without a renderer, so recordings with
// fixed frames store no frame times.
constexpr float kFixedFrame = 1.0f / 60.0f;

// At 60 frames a second, 32 bits last for more than two years.
uint32_t FrameNow() { return static_cast<uint32_t>(Engine::Time::FrameCount()); }

// Whole seconds of a clock, as digests and blocks count them.
uint32_t WholeSeconds(double seconds) {
    // The small addition lets a sum of frame steps that falls a hair short, such as 2.9999999999,
    // count as 3. NaN, negative values and values from 4.0e9 up give 0, which keeps the cast
    // within uint32_t.
    return seconds > 0.0 && seconds < 4.0e9 ? static_cast<uint32_t>(std::floor(seconds + 1e-9)) : 0u;
}

// No character leaves the default figures. Ammo of -1 means no weapon handler, as distinct from 0
// for no bullets left; 30 bullets with 12 fired give 18.
ReplayDigest::Fighter FighterOf(const Skirmora::GamePlay::Character* c) {
    ReplayDigest::Fighter f;
    if (!c) return f;
    const Engine::Vec3 p = c->GetNode().Position();
    f.x = p.x;
    f.y = p.y;
    f.z = p.z;
    f.health = c->CurrentHealth();
    const Skirmora::Combat::WeaponHandler* handler = c->WeaponHandler();
    f.ammo = handler ? handler->MaxBullets() - handler->FiredBullets() : -1;
    return f;
}

std::string Decimal(double v) {
    char text[64];
    const auto [end, ec] = std::to_chars(text, text + sizeof text, v, std::chars_format::fixed);
    return ec == std::errc() ? std::string(text, end) : "0";
}

// from_chars stops at the first character it cannot use, so the end is compared too: 42 passes,
// 42x fails, and so does 4294967296, which is out of range.
bool ParseU32(const std::string& text, uint32_t& out) {
    if (text.empty() || text[0] < '0' || text[0] > '9') return false;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc() && end == text.data() + text.size();
}

// Takes a minus sign, unlike ParseU32. For text such as 12x `out` is already 12 when this returns
// false, so callers must look at the result.
bool ParseI32(const std::string& text, int& out) {
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return !text.empty() && ec == std::errc() && end == text.data() + text.size();
}

}  // namespace

// Samples the state that recorder and player compare. Without a level manager, rounds, gems and
// fighters keep their defaults. `second` is just a label; the digest at the end of a run uses 0.
ReplayDigest TakeDigest(uint32_t second) {
    ReplayDigest d;
    d.second = second;
    d.frame = FrameNow();
    if (const auto* level = Skirmora::Core::LevelManager::Instance()) {
        d.round = level->RoundCount();
        d.gems = level->GemCount();
        d.player = FighterOf(level->Player());
        d.opponent = FighterOf(level->Enemy());
    }
    if (const auto* manager = Lanthorn::Core::GameManager::Instance())
        d.wallet = manager->CoinsWallet()->CurrentValue();
    return d;
}

// [SECTION] Recording

ReplayRecorder::ReplayRecorder(const AppOptions& options, uint32_t seed, bool fixedFrames)
    : _options(options), _seed(seed), _fixedFrames(fixedFrames) {}

// Takes the hooks off even if Finish was not reached, since they hold `this`.
ReplayRecorder::~ReplayRecorder() { TapInput(false); }

// The settings that Load, StoreValues and Begin read back to set up the same run. Start calls it
// before play is recorded, so the preferences are those the run began with.
std::vector<std::pair<std::string, std::string>> ReplayRecorder::Header(const Engine::PreferenceStore& store) const {
    std::vector<std::pair<std::string, std::string>> h;
    h.emplace_back("game", SKIRMORA_GAME_VERSION);
    h.emplace_back("seed", std::to_string(_seed));
    h.emplace_back("frames", _fixedFrames ? "fixed" : "window");
    const Engine::Vec2 screen = Engine::Canvas::ScreenSize();
    h.emplace_back("width", std::to_string(static_cast<int>(screen.x)));
    h.emplace_back("height", std::to_string(static_cast<int>(screen.y)));
    h.emplace_back("portrait", _options.portrait ? "1" : "0");
    // The screen's density sizes the touch stick, and so where the recorded fingers land;
    // a phone's (a headless run's) goes without saying.
    if (!Engine::Canvas::ScreenDpiKnown())
        h.emplace_back("dpi", "guessed");
    else if (Engine::Canvas::ScreenDpi() != Engine::Canvas::kUnknownDpi)
        h.emplace_back("dpi", std::to_string(static_cast<int>(std::lround(Engine::Canvas::ScreenDpi()))));
    h.emplace_back("autoplay", _options.autoplay ? "1" : "0");
    h.emplace_back("skill", _options.autoplaySkill);
    if (_options.matches > 0) h.emplace_back("matches", std::to_string(_options.matches));
    if (_options.seconds >= 0.0) h.emplace_back("seconds", Decimal(_options.seconds));
    std::string ops;
    for (const ScriptedOperation& op : _options.operations)
        ops += (ops.empty() ? "" : ",") + op.name + "@" + Decimal(op.atSeconds);
    if (!ops.empty()) h.emplace_back("do", ops);
    h.emplace_back("arena", std::to_string(store.GetInt(Lanthorn::Core::GameManager::CurrentMapNameKey, 0)));
    // The prefix keeps preferences apart from the other header keys; StoreValues cuts it off
    // again. A key with an equals sign or a line break is left out.
    for (const auto& [key, value] : store.Values())
        if (key.find_first_of("=\n") == std::string::npos) h.emplace_back("store." + key, std::to_string(value));
    return h;
}

void ReplayRecorder::TapInput(bool on) {
    if (!on) {
        Engine::InputEvents::SetListener(nullptr);
        Engine::Random::SetWallClockHook(nullptr);
        return;
    }
    Engine::InputEvents::SetListener([this](const Engine::InputEvent& e) { _writer.Input(FrameNow(), e); });
    // The value is noted and returned unchanged, so recording does not alter what the game gets.
    Engine::Random::SetWallClockHook([this](int ms) {
        _writer.WallClock(FrameNow(), ms);
        return ms;
    });
}

// The destination is checked against `keep` before anything is opened, and input is tapped last,
// when the writer has its header and can take events.
bool ReplayRecorder::Start(const std::string& path, const Engine::PreferenceStore& store,
                           const std::vector<std::string>& keep, std::string& error) {
    namespace fs = std::filesystem;
    std::error_code ec;
    // weakly_canonical also accepts a path whose last parts do not exist, so a kept file that is
    // not there yet can still match by name.
    const fs::path where = fs::weakly_canonical(path, ec);
    for (const std::string& other : keep)
        if (!other.empty() && !ec && where == fs::weakly_canonical(other, ec) && !ec) {
            error = "--record: " + path + " is the file " + other + "; the replay would replace it";
            return false;
        }
    // For a file that exists, device and inode find what names miss, such as a hard link.
    struct stat target{};
    if (::stat(path.c_str(), &target) == 0) {
        if (!S_ISREG(target.st_mode)) {
            error = "--record: " + path + " is not a regular file";
            return false;
        }
        for (const std::string& other : keep) {
            struct stat st{};
            if (!other.empty() && ::stat(other.c_str(), &st) == 0 && st.st_dev == target.st_dev && st.st_ino == target.st_ino) {
                error = "--record: " + path + " is the file " + other + "; the replay would replace it";
                return false;
            }
        }
    }
    if (!_writer.Open(path, Header(store), error)) return false;
    TapInput(true);
    return true;
}

// An existing folder is no error for create_directories and is used as it is. Setting _matchFolder
// is what makes WriteMatchFile write.
bool ReplayRecorder::KeepMatches(const std::string& folder, std::string& error) {
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec || !std::filesystem::is_directory(folder)) {
        error = "--record-matches: cannot make the folder " + folder + (ec ? ": " + ec.message() : "");
        return false;
    }
    _matchFolder = folder;
    return true;
}

// Call it ahead of the frame, while FrameNow still gives the previous number, hence the + 1.
// ReplayPlayer::FrameSeconds looks for that same number.
void ReplayRecorder::BeforeFrame(float seconds) {
    if (!_fixedFrames) _writer.FrameTime(FrameNow() + 1, seconds);
}

// Within a call, the match start and the digest are written before the block ends, so they belong
// to it. Match files come last, because they copy the recording from disk.
void ReplayRecorder::AfterFrame(const MatchReport& report) {
    if (!_writer.IsOpen()) return;
    const uint32_t frame = FrameNow();
    if (report.InMatch() && !_wasInMatch) {
        _writer.MatchStart(frame);
        _matchStart = frame;
    }
    _wasInMatch = report.InMatch();
    const uint32_t second = WholeSeconds(Engine::Time::GameTime());
    // At most one digest for each call, for the latest second: if one frame took game time from
    // second 4 to 6, second 5 would have none.
    if (second > _lastDigestSecond) {
        _lastDigestSecond = second;
        _writer.Digest(TakeDigest(second));
    }
    const uint32_t runSecond = WholeSeconds(Engine::Time::UnscaledTime());
    // A finished match ends the block early, so that its file can be copied at once and not after
    // the second is over.
    const bool matchEnded = report.FinishedCount() > _finished;
    if (runSecond > _lastBlockSecond || matchEnded) {
        // A failure is logged once and remembered, so Finish reports it even if later writes
        // succeed.
        if (!_writer.EndBlock(_lastBlockSecond, frame) && !_writeFailed) {
            _writeFailed = true;
            Engine::Log::Error("cannot write the replay " + _writer.Path() + " (the disk may be full)");
        }
        _lastBlockSecond = std::max(_lastBlockSecond, runSecond);
    }
    while (report.FinishedCount() > _finished) WriteMatchFile(++_finished);
}

// The copy holds the run from its beginning and not just the match, because the state at the
// match's start comes from all the frames before it.
void ReplayRecorder::WriteMatchFile(int match) {
    if (_matchFolder.empty()) return;
    namespace fs = std::filesystem;
    // Seed 7 and match 2 give seed7-match2.rep. The data goes to a .tmp name first, so an
    // incomplete file does not get the final name.
    const fs::path path = fs::path(_matchFolder) / ("seed" + std::to_string(_seed) + "-match" + std::to_string(match) + ".rep");
    const fs::path temporary = path.string() + ".tmp";
    // The run so far (flushed with the block just ended), then an end record that says
    // where the match began.
    std::ifstream in(_writer.Path(), std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out << bytes.str() << ReplayWriter::EndRecord(FrameNow(), TakeDigest(0), _matchStart);
    // Closed before the check below, so that a failed flush shows in the stream's state.
    out.close();
    std::error_code ec;
    if (!in || !out) {
        fs::remove(temporary, ec);
        Engine::Log::Error("--record-matches: cannot write " + path.string());
        return;
    }
    fs::rename(temporary, path, ec);
    if (ec) Engine::Log::Error("--record-matches: cannot write " + path.string() + ": " + ec.message());
}

// With nothing open this succeeds at once. The hooks come off first, so no event can follow the
// end record.
bool ReplayRecorder::Finish(std::string& error) {
    if (!_writer.IsOpen()) return true;
    TapInput(false);
    const uint32_t frame = FrameNow();
    // Evaluated from left to right: the last block is ended before the end record is written, and
    // a failure there skips the end record. An earlier lost block also makes the result false.
    const bool ok = _writer.EndBlock(_lastBlockSecond, frame) && _writer.Finish(frame, TakeDigest(0)) && !_writeFailed;
    if (!ok) error = "cannot write the replay " + _writer.Path() + " whole (the disk may be full)";
    return ok;
}

// [SECTION] Playback

ReplayPlayer::~ReplayPlayer() {
    // Undoes what Begin installed. The pump source and the wall-clock hook hold `this` and must
    // not outlive the player.
    Engine::Canvas::HoldScreenDpi(false);
    Engine::InputEvents::SetDeviceFilter(nullptr);
    Engine::InputEvents::SetPumpSource(nullptr);
    Engine::Random::SetWallClockHook(nullptr);
}

// Reads and checks the recording, then turns its header into options. An unknown skill is found
// after the seed and autoplay are already set, so `options` is not to be used when this returns
// false.
bool ReplayPlayer::Load(const std::string& path, AppOptions& options, std::string& error) {
    _path = path;
    if (!ReadReplay(path, _data, error)) return false;
    auto bad = [&](const std::string& what) {
        error = path + ": the header " + what;
        return false;
    };
    uint32_t seed = 0;
    if (!ParseU32(_data.Value("seed"), seed)) return bad("has no seed");
    const std::string frames = _data.Value("frames");
    if (frames != "fixed" && frames != "window") return bad("names no kind of frames");
    _fixedFrames = frames == "fixed";
    int width = 0, height = 0;
    if (!ScreenSize(width, height)) return bad("has no screen size");
    // No value and the word guessed are both valid and are told apart in Begin. Otherwise it must
    // be a whole number from 50 to 2000.
    if (const std::string dpi = _data.Value("dpi"); !dpi.empty() && dpi != "guessed") {
        int value = 0;
        if (!ParseI32(dpi, value) || value < 50 || value > 2000) return bad("has a screen density that is no number of dots per inch: '" + dpi + "'");
    }
    // Checked here because StoreValues passes over values it cannot read; after a successful Load
    // it has none to pass over.
    for (const auto& [key, value] : _data.header) {
        int v = 0;
        if (key.rfind("store.", 0) == 0 && !ParseI32(value, v)) return bad("has a store value that is not a number: " + key);
    }
    std::vector<ScriptedOperation> operations;
    if (const std::string ops = _data.Value("do"); !ops.empty() && !ParseOperationList(ops, operations, error)) {
        error = path + ": the header's " + error;
        return false;
    }
    if (const std::string game = _data.Value("game"); game != SKIRMORA_GAME_VERSION)
        Engine::Log::Warning("replay " + path + " was made by game version " + game + ", this is " + SKIRMORA_GAME_VERSION +
                             ": it may play another way");
    options.seed = seed;
    options.autoplay = false;
    // The report names the recorded autopilot's skill; the autopilot itself stays away.
    if (const std::string skill = _data.Value("skill"); !skill.empty()) {
        if (!FindAutopilotSkill(skill)) return bad("names no autopilot skill: '" + skill + "'");
        options.autoplaySkill = skill;
    }
    options.keys.clear();
    options.operations = operations;
    options.matches = -1;
    options.portrait = _data.Value("portrait") == "1";
    return true;
}

std::vector<std::pair<std::string, int>> ReplayPlayer::StoreValues() const {
    std::vector<std::pair<std::string, int>> values;
    for (const auto& [key, value] : _data.header) {
        int v = 0;
        if (key.rfind("store.", 0) == 0 && ParseI32(value, v)) values.emplace_back(key.substr(6), v);
    }
    return values;
}

// The numbers are compared only after both were read; each side must be from 1 to 16384.
bool ReplayPlayer::ScreenSize(int& width, int& height) const {
    return ParseI32(_data.Value("width"), width) && ParseI32(_data.Value("height"), height) && width > 0 &&
           height > 0 && width <= 16384 && height <= 16384;
}

// Call it after Load has succeeded: the density is converted here without reporting an error.
void ReplayPlayer::Begin(bool headless) {
    _headless = headless;
    // The recorded density sizes the touch stick, and so what the recorded fingers did: the
    // screen takes it (a guessed one is guessed again; none is a phone's, as a headless run's),
    // and a window keeps it through its own size changes.
    const std::string dpi = _data.Value("dpi");
    int value = 0;  // checked by Load
    if (dpi.empty()) Engine::Canvas::SetScreenDpi(Engine::Canvas::kUnknownDpi);
    else Engine::Canvas::SetScreenDpi(dpi != "guessed" && ParseI32(dpi, value) ? static_cast<float>(value) : 0.0f);
    if (!headless) Engine::Canvas::HoldScreenDpi(true);
    // Nothing from the devices reaches play; a window's viewer sets its own filter.
    Engine::InputEvents::SetDeviceFilter([](const Engine::InputEvent&) {});
    Engine::InputEvents::SetPumpSource([this] { Feed(Engine::InputEvent::Source::Device); });
    // Values are handed out in the order they are asked for, whatever the frame. When they run
    // out, the live value is used.
    Engine::Random::SetWallClockHook([this](int ms) {
        if (_nextWallClock < _data.wallClock.size()) return static_cast<int>(_data.wallClock[_nextWallClock++].second);
        return ms;
    });
}

// Both callers share the cursor _nextInput, so each event is taken once and in recorded order.
// While _held is set nothing is taken and the events wait.
void ReplayPlayer::Feed(Engine::InputEvent::Source source) {
    if (_held) return;
    const uint32_t frame = FrameNow();
    while (_nextInput < _data.inputs.size()) {
        // Take two device events and then a script event, all of frame 12: the pump takes the
        // first two and stops, and BeforeFrame takes the third. With the Script source only an
        // event of a later frame stops the loop.
        const ReplayInput& in = _data.inputs[_nextInput];
        // In the pump: the devices' events of this frame. Before a frame: everything of
        // this frame that is left (a script's events come after the devices').
        if (in.frame > frame || (source == Engine::InputEvent::Source::Device && in.event.source != source)) break;
        // Advanced before the event is applied, so that a call back into Feed from there would not
        // repeat it.
        ++_nextInput;
        if (in.event.kind == Engine::InputEvent::Kind::ScreenSize) {
            // A window keeps its own size; without one the screen takes the recorded size.
            if (_headless && in.event.x >= 1.0 && in.event.y >= 1.0 && in.event.x <= 16384.0 && in.event.y <= 16384.0)
                Engine::Canvas::SetScreenSize(Engine::Vec2(static_cast<float>(in.event.x), static_cast<float>(in.event.y)));
            continue;
        }
        Engine::InputEvents::Apply(in.event);
    }
}

void ReplayPlayer::BeforeFrame() { Feed(Engine::InputEvent::Source::Script); }

// Gives the length of the coming frame, hence the + 1, matching ReplayRecorder::BeforeFrame. A
// frame without an entry lasts 1/60 s.
float ReplayPlayer::FrameSeconds() const {
    if (_fixedFrames) return kFixedFrame;
    const uint32_t frame = FrameNow() + 1;
    // Only entries of earlier frames are skipped and the matching one is not used up, so asking
    // twice for the same frame gives the same answer.
    auto& self = const_cast<ReplayPlayer&>(*this);
    while (self._nextFrameTime < _data.frameTimes.size() && _data.frameTimes[self._nextFrameTime].first < frame)
        ++self._nextFrameTime;
    if (_nextFrameTime < _data.frameTimes.size() && _data.frameTimes[_nextFrameTime].first == frame)
        return _data.frameTimes[_nextFrameTime].second;
    return kFixedFrame;
}

// Compares one digest when game time enters a new whole second. The first difference is kept in
// _failure, and from then on this returns false without comparing.
bool ReplayPlayer::AfterFrame() {
    if (!_failure.empty()) return false;
    const uint32_t second = WholeSeconds(Engine::Time::GameTime());
    if (second <= _lastDigestSecond) return true;
    _lastDigestSecond = second;
    if (_nextDigest >= _data.digests.size()) return true;  // the recording ended before this second
    const ReplayDigest& recorded = _data.digests[_nextDigest];
    const ReplayDigest now = TakeDigest(second);
    // Digests are used in order, so the next one must carry this very second. If the recording
    // went from 4 to 6, playback has to do the same; reaching 5 is a difference in time itself.
    if (recorded.second != second) {
        _failure = "replay " + _path + ": second " + std::to_string(second) + ": game time reached it at frame " +
                   std::to_string(now.frame) + ", the recording reached second " + std::to_string(recorded.second) +
                   " at frame " + std::to_string(recorded.frame);
        return false;
    }
    ++_nextDigest;
    if (const std::string difference = now.Difference(recorded); !difference.empty()) {
        _failure = "replay " + _path + ": second " + std::to_string(second) + ": " + difference;
        return false;
    }
    return true;
}

// Without an end record, the last frame known from the data counts as the end.
bool ReplayPlayer::Done() const { return FrameNow() >= (_data.ended ? _data.endFrame : _data.lastFrame); }

// Empty text means there is nothing to report. An earlier difference comes first, then a playback
// stopped early, then a recording without its end record, and only then is the final state
// compared.
std::string ReplayPlayer::Finish() {
    if (!_failure.empty()) return _failure;
    if (!Done()) return "";  // stopped early (the window was closed): nothing to say
    if (!_data.ended)
        return "replay " + _path + ": it ends after second " + std::to_string(_lastDigestSecond) +
               " without its end record (the recording run stopped early); it played back the same to there";
    // The label is 0 because the recorder also uses 0 for the end record's digest.
    if (const std::string difference = TakeDigest(0).Difference(_data.endDigest); !difference.empty())
        return "replay " + _path + ": at the end (frame " + std::to_string(_data.endFrame) + "): " + difference;
    return "";
}
