#pragma once
// The replay file (--record, --replay): what a run read at its start, then every input event
// as it reached the input layer, with the frame it arrived in, and a digest of the game's
// state once a second of game time. The layout is in README.md ("Replays"); in short:
//
//   "SKRMRPLY", u32 format version, then records: u8 type, u32 payload length, payload,
//   u32 CRC-32 of the type, length and payload bytes. All numbers little-endian.
//   'H' header: "key=value\n" lines.  'B' block: one second of run time.  'E' end.
//
// A writer appends and flushes a block each second, so a run that crashes keeps all but its
// last second. A reader takes the whole file or names the first thing wrong with it.
#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "engine/platform/InputEvents.h"

constexpr uint32_t kReplayFormatVersion = 1;

/// The state a replay checks once a second: fighters, round and wallet.
struct ReplayDigest {
    struct Fighter {
        float x = 0.0f, y = 0.0f, z = 0.0f;
        /// -1 for both when there is no such fighter.
        int32_t health = -1;
        int32_t ammo = -1;
    };
    /// Whole seconds of game time reached (0 for the end digest).
    uint32_t second = 0;
    /// The frame after which it was taken.
    uint32_t frame = 0;
    int32_t round = 0;
    int32_t wallet = 0;
    int32_t gems = 0;
    Fighter player;
    Fighter opponent;

    /// The first field that differs from `other`, in words: "player position (1.25 0 3.5)
    /// against (1.25 0 3.75)"; empty when none does.
    std::string Difference(const ReplayDigest& recorded) const;
};

struct ReplayInput {
    uint32_t frame = 0;
    Engine::InputEvent event;
};

/// A whole replay file as read.
struct ReplayData {
    uint32_t version = 0;
    std::vector<std::pair<std::string, std::string>> header;
    std::vector<ReplayInput> inputs;
    /// Frame → its real seconds (window runs; fixed 1/60 s frames record none).
    std::vector<std::pair<uint32_t, float>> frameTimes;
    /// Every wall-clock millisecond that play read, in order, with its frame.
    std::vector<std::pair<uint32_t, int32_t>> wallClock;
    std::vector<ReplayDigest> digests;
    /// The frame each match started in, in order.
    std::vector<uint32_t> matchStarts;
    /// Frames covered by the blocks read (the last block's last frame).
    uint32_t lastFrame = 0;
    uint32_t blocks = 0;
    /// The end record: how many frames the run played, and the state after the last.
    bool ended = false;
    uint32_t endFrame = 0;
    ReplayDigest endDigest;
    /// With --record-matches: watch from this frame (0: from the start).
    uint32_t watchFrom = 0;

    /// The header's value of `key`, or `fallback`.
    std::string Value(const std::string& key, const std::string& fallback = "") const;
};

/// Reads a replay file; false with a one-line reason naming the file and, for damage, the
/// record and the second it holds.
bool ReadReplay(const std::string& path, ReplayData& out, std::string& error);
/// The same from bytes in memory (`name` words the reasons; the fuzz target uses it).
bool ParseReplay(const std::string& bytes, const std::string& name, ReplayData& out, std::string& error);

class ReplayWriter {
public:
    ReplayWriter() = default;
    ~ReplayWriter();
    ReplayWriter(const ReplayWriter&) = delete;
    ReplayWriter& operator=(const ReplayWriter&) = delete;

    /// Creates `path` (replacing it) and writes the preamble and the header; false with a reason.
    bool Open(const std::string& path, const std::vector<std::pair<std::string, std::string>>& header,
              std::string& error);
    bool IsOpen() const { return _file != nullptr; }
    const std::string& Path() const { return _path; }

    void Input(uint32_t frame, const Engine::InputEvent& event);
    void FrameTime(uint32_t frame, float seconds);
    void WallClock(uint32_t frame, int32_t millisecond);
    void Digest(const ReplayDigest& digest);
    void MatchStart(uint32_t frame);
    /// Writes the block gathered since the last one (`second` of run time, up to `lastFrame`)
    /// and flushes the file.
    bool EndBlock(uint32_t second, uint32_t lastFrame);
    /// The end record; the file is then closed.
    bool Finish(uint32_t endFrame, const ReplayDigest& digest, uint32_t watchFrom = 0);
    /// Closes without an end record (as a crash would leave it).
    void Close();
    /// The bytes of the end record alone (--record-matches appends one to a copy).
    static std::string EndRecord(uint32_t endFrame, const ReplayDigest& digest, uint32_t watchFrom);
    /// Bytes written so far.
    uint64_t Size() const { return _size; }

private:
    bool WriteRecord(char type, const std::string& payload);

    std::FILE* _file = nullptr;
    std::string _path;
    std::string _block;
    uint64_t _size = 0;
    bool _failed = false;
};
