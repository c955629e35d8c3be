/*
 * Stores a replay as a byte stream and reads it back: eight magic bytes, a version, then records
 * made of a type byte, a 32-bit length, a payload and a CRC. An 'H' record of key=value lines
 * comes first, 'B' blocks of tagged entries follow, and an 'E' record closes the file. On the
 * writing side the entry methods only gather bytes in _block; EndBlock wraps them into a record,
 * so the order of calls is Open, entries, EndBlock for each block, then Finish. ParseReplay walks
 * the bytes in memory and stops at the first problem with a one-line error. The Put functions and
 * Cursor mirror each other, so a change of field order or width on one side needs the same on the
 * other.
 */
#include "app/ReplayFile.h"

#include <array>
#include <cmath>
#include <cstring>

#include <sys/stat.h>

namespace {

constexpr char kMagic[8] = {'S', 'K', 'R', 'M', 'R', 'P', 'L', 'Y'};
// A record larger than this is not one of ours (a block of a second holds a few kB).
constexpr uint32_t kMaxPayload = 64u << 20;

// CRC-32 (IEEE 802.3, as zlib's crc32 and Python's zlib.crc32).
uint32_t Crc32(const char* data, size_t size, uint32_t crc = 0) {
    static const std::array<uint32_t, 256> table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i;
            // The reflected form of the polynomial: bits leave at the low end, which is why the
            // update loop below also shifts right and indexes with the low byte.
            for (int k = 0; k < 8; ++k) c = (c & 1u) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    // Inverting on entry and again on return lets calls be chained: passing the CRC of a first
    // piece as `crc` gives the CRC of both pieces joined.
    crc = ~crc;
    for (size_t i = 0; i < size; ++i) crc = table[(crc ^ static_cast<uint8_t>(data[i])) & 0xFFu] ^ (crc >> 8);
    return ~crc;
}

void PutU8(std::string& out, uint8_t v) { out.push_back(static_cast<char>(v)); }
// Lowest byte first whatever the machine's own order: 0x01020304 is written as 04 03 02 01.
void PutU32(std::string& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFFu));
}
void PutU16(std::string& out, uint16_t v) {
    out.push_back(static_cast<char>(v & 0xFFu));
    out.push_back(static_cast<char>(v >> 8));
}
void PutI32(std::string& out, int32_t v) { PutU32(out, static_cast<uint32_t>(v)); }
// Copies the bits rather than converting to text or integer, so the value read back is exactly the
// one written; Difference compares floats with no tolerance and relies on that.
void PutF32(std::string& out, float v) {
    uint32_t bits;
    std::memcpy(&bits, &v, 4);
    PutU32(out, bits);
}
void PutF64(std::string& out, double v) {
    uint64_t bits;
    std::memcpy(&bits, &v, 8);
    PutU32(out, static_cast<uint32_t>(bits));
    PutU32(out, static_cast<uint32_t>(bits >> 32));
}

// A digest takes 60 bytes: five 4-byte fields, then five for each of the two fighters. ReadDigest
// must take them in this same order.
void PutDigest(std::string& out, const ReplayDigest& d) {
    PutU32(out, d.second);
    PutU32(out, d.frame);
    PutI32(out, d.round);
    PutI32(out, d.wallet);
    PutI32(out, d.gems);
    for (const ReplayDigest::Fighter* f : {&d.player, &d.opponent}) {
        PutF32(out, f->x);
        PutF32(out, f->y);
        PutF32(out, f->z);
        PutI32(out, f->health);
        PutI32(out, f->ammo);
    }
}

// Reads little-endian fields from a payload; any read past its end sets `short_`.
struct Cursor {
    // Held by reference, so the string must outlive the cursor.
    const std::string& bytes;
    size_t at = 0;
    size_t end = 0;
    // Sticky: after one short read the later ones return zero and move nothing, so a caller can
    // read a whole group of fields and test this once at the end.
    bool short_ = false;

    bool Has(size_t n) {
        // Subtracting keeps the test from overflowing for a large `n`; it needs `at` to be no
        // greater than `end`, which holds because `at` moves only after this check.
        if (end - at < n) short_ = true;
        return !short_;
    }
    uint8_t U8() { return Has(1) ? static_cast<uint8_t>(bytes[at++]) : 0; }
    uint32_t U32() {
        if (!Has(4)) return 0;
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + i])) << (8 * i);
        at += 4;
        return v;
    }
    uint16_t U16() {
        if (!Has(2)) return 0;
        const uint16_t v = static_cast<uint16_t>(static_cast<uint8_t>(bytes[at]) | (static_cast<uint8_t>(bytes[at + 1]) << 8));
        at += 2;
        return v;
    }
    int32_t I32() { return static_cast<int32_t>(U32()); }
    float F32() {
        const uint32_t bits = U32();
        float v;
        std::memcpy(&v, &bits, 4);
        return v;
    }
    double F64() {
        // The low half is read in its own statement because C++ does not fix which operand of | is
        // evaluated first, and the two reads must happen in file order.
        const uint64_t low = U32();
        const uint64_t bits = low | (static_cast<uint64_t>(U32()) << 32);
        double v;
        std::memcpy(&v, &bits, 8);
        return v;
    }
};

// False when the payload ran out or a coordinate is NaN or infinite. Missing fields read as zero,
// which is finite, so the short flag has to be tested as well.
bool ReadDigest(Cursor& c, ReplayDigest& d) {
    d.second = c.U32();
    d.frame = c.U32();
    d.round = c.I32();
    d.wallet = c.I32();
    d.gems = c.I32();
    bool finite = true;
    for (ReplayDigest::Fighter* f : {&d.player, &d.opponent}) {
        f->x = c.F32();
        f->y = c.F32();
        f->z = c.F32();
        f->health = c.I32();
        f->ammo = c.I32();
        finite = finite && std::isfinite(f->x) && std::isfinite(f->y) && std::isfinite(f->z);
    }
    return !c.short_ && finite;
}

std::string Number(double v) {
    char text[32];
    // Nine significant digits tell any two different floats apart, so a mismatch in the last bit
    // still prints as two different numbers: 0.1f shows as 0.100000001.
    std::snprintf(text, sizeof text, "%.9g", v);
    return text;
}

std::string Place(const ReplayDigest::Fighter& f) {
    return "(" + Number(f.x) + " " + Number(f.y) + " " + Number(f.z) + ")";
}

}  // namespace

// Reports only the first field that differs, in the order frame, player, opponent, round, wallet,
// gems, and returns an empty string when they all agree. A health of 80 against a recorded 100
// gives "player health 80 (recorded 100)". The `second` field is not compared.
std::string ReplayDigest::Difference(const ReplayDigest& recorded) const {
    auto differs = [](const std::string& field, const std::string& now, const std::string& then) {
        return field + " " + now + " (recorded " + then + ")";
    };
    if (frame != recorded.frame)
        return differs("frame", std::to_string(frame), std::to_string(recorded.frame));
    const std::pair<const char*, std::pair<const Fighter*, const Fighter*>> fighters[] = {
        {"player", {&player, &recorded.player}}, {"opponent", {&opponent, &recorded.opponent}}};
    for (const auto& [name, pair] : fighters) {
        const Fighter& a = *pair.first;
        const Fighter& b = *pair.second;
        if (a.x != b.x || a.y != b.y || a.z != b.z)
            return differs(std::string(name) + " position", Place(a), Place(b));
        if (a.health != b.health)
            return differs(std::string(name) + " health", std::to_string(a.health), std::to_string(b.health));
        if (a.ammo != b.ammo) return differs(std::string(name) + " ammo", std::to_string(a.ammo), std::to_string(b.ammo));
    }
    if (round != recorded.round) return differs("round", std::to_string(round), std::to_string(recorded.round));
    if (wallet != recorded.wallet) return differs("wallet", std::to_string(wallet), std::to_string(recorded.wallet));
    if (gems != recorded.gems) return differs("gems", std::to_string(gems), std::to_string(recorded.gems));
    return "";
}

// When a key occurs more than once in the header, the first one wins.
std::string ReplayData::Value(const std::string& key, const std::string& fallback) const {
    for (const auto& [k, v] : header)
        if (k == key) return v;
    return fallback;
}

bool ReadReplay(const std::string& path, ReplayData& out, std::string& error) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) {
        error = "cannot read the replay " + path + ": " + std::strerror(errno);
        return false;
    }
    std::string bytes;
    char buffer[65536];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) bytes.append(buffer, n);
    // fread returns 0 both at the end of the file and on an error, so the stream must be asked
    // which it was, before it is closed.
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed) {
        error = "cannot read the replay " + path;
        return false;
    }
    return ParseReplay(bytes, path, out, error);
}

// `name` only labels the error messages. When this returns false, `out` may hold the records read
// up to the problem, so use it only after true.
bool ParseReplay(const std::string& bytes, const std::string& name, ReplayData& out, std::string& error) {
    out = ReplayData{};
    if (bytes.size() < 12 || std::memcmp(bytes.data(), kMagic, 8) != 0) {
        error = name + ": not a replay file (it does not begin with SKRMRPLY)";
        return false;
    }
    Cursor head{bytes, 8, 12};
    out.version = head.U32();
    // Versions from 1 up to the current one all go through the same parsing below.
    if (out.version > kReplayFormatVersion) {
        error = name + ": replay format version " + std::to_string(out.version) + " is newer than this game reads (" +
                std::to_string(kReplayFormatVersion) + ")";
        return false;
    }
    if (out.version == 0) {
        error = name + ": replay format version 0 is not one";
        return false;
    }
    size_t at = 12;
    uint32_t record = 0;
    uint32_t lastSecond = 0;
    bool haveBlock = false;
    // Names a record by its number and the second of run time it holds (or would).
    auto where = [&](uint32_t index) {
        // A faulty record is placed one second after the last good block: if that block was second
        // 4, the message says second 5. Before any block it says 0.
        const uint32_t second = haveBlock ? lastSecond + 1 : 0;
        return name + ": record " + std::to_string(index) + " (second " + std::to_string(second) + ")";
    };
    while (at < bytes.size()) {
        ++record;
        if (out.ended) {
            error = name + ": record " + std::to_string(record) + " follows the end record";
            return false;
        }
        // Type and length take five bytes. Checking for them first also keeps the subtraction of 5
        // below from wrapping around.
        if (bytes.size() - at < 5) {
            error = where(record) + " is cut short: the file ends inside it";
            return false;
        }
        const char type = bytes[at];
        Cursor lengthField{bytes, at + 1, at + 5};
        const uint32_t length = lengthField.U32();
        if (length > kMaxPayload || bytes.size() - at - 5 < static_cast<size_t>(length) + 4) {
            // A damaged length reads as a cut record; the checksum cannot be found to tell.
            error = where(record) + (length > kMaxPayload ? " is damaged: its length is absurd"
                                                          : " is cut short or damaged: the file ends inside it");
            return false;
        }
        // The checksum follows the payload and covers the type and length bytes too. With a
        // 10-byte payload it sits at offset 15 of the record, and the next record starts at offset
        // 19.
        Cursor crcField{bytes, at + 5 + length, at + 9 + length};
        if (Crc32(bytes.data() + at, 5 + length) != crcField.U32()) {
            error = where(record) + " is damaged: its checksum does not match";
            return false;
        }
        Cursor c{bytes, at + 5, at + 5 + length};
        // Moves on to the next record before this one is decoded; from here on only `c` points
        // into the payload.
        at += 9 + length;
        if (record == 1 && type != 'H') {
            error = name + ": the first record is not the header";
            return false;
        }
        auto bad = [&](const std::string& what) {
            error = where(record) + ": " + what;
            return false;
        };
        if (type == 'H') {
            if (record != 1) return bad("a second header");
            const std::string text = bytes.substr(c.at, length);
            size_t start = 0;
            while (start < text.size()) {
                size_t end = text.find('\n', start);
                if (end == std::string::npos) end = text.size();
                const std::string line = text.substr(start, end - start);
                // Splits at the first '=', so a value may contain more of them: "a=b=c" gives key
                // "a" and value "b=c". An empty line has none and is refused.
                const size_t eq = line.find('=');
                if (eq == std::string::npos || eq == 0) return bad("a header line without key=value");
                out.header.emplace_back(line.substr(0, eq), line.substr(eq + 1));
                start = end + 1;
            }
        } else if (type == 'B') {
            const uint32_t second = c.U32();
            const uint32_t lastFrame = c.U32();
            if (c.short_) return bad("a block without its second");
            // Equal seconds are allowed, and so are equal last frames below; only going backwards
            // is refused.
            if (haveBlock && second < lastSecond) return bad("seconds out of order");
            if (lastFrame < out.lastFrame) return bad("frames out of order");
            // The range includes the previous block's last frame at its lower end. If that block
            // ended at frame 120 and this one ends at 180, entries from 120 to 180 pass. It is
            // copied here because out.lastFrame changes once the block is done.
            const uint32_t firstFrame = out.lastFrame;
            auto frameOk = [&](uint32_t f) { return f >= firstFrame && f <= lastFrame; };
            while (c.at < c.end) {
                const char tag = static_cast<char>(c.U8());
                if (tag == 'I') {
                    ReplayInput in;
                    in.frame = c.U32();
                    const uint8_t source = c.U8();
                    const uint8_t kind = c.U8();
                    const uint8_t down = c.U8();
                    in.event.code = c.I32();
                    in.event.x = c.F64();
                    in.event.y = c.F64();
                    if (c.short_) return bad("an input event cut short");
                    // The raw bytes are checked against Count before they are cast, so no value
                    // outside the enums reaches the event.
                    if (source >= static_cast<uint8_t>(Engine::InputEvent::Source::Count) ||
                        kind >= static_cast<uint8_t>(Engine::InputEvent::Kind::Count) || down > 1 ||
                        !std::isfinite(in.event.x) || !std::isfinite(in.event.y) || !frameOk(in.frame))
                        return bad("an input event with a bad value");
                    in.event.source = static_cast<Engine::InputEvent::Source>(source);
                    in.event.kind = static_cast<Engine::InputEvent::Kind>(kind);
                    in.event.down = down != 0;
                    // Several events may share a frame, so equal frames pass here, while a frame
                    // time must have a frame greater than the one before it. Both orders are
                    // checked across blocks as well.
                    if (!out.inputs.empty() && in.frame < out.inputs.back().frame) return bad("input events out of order");
                    out.inputs.push_back(in);
                } else if (tag == 'T') {
                    const uint32_t frame = c.U32();
                    const float seconds = c.F32();
                    if (c.short_) return bad("a frame time cut short");
                    if (!std::isfinite(seconds) || seconds < 0.0f || seconds > 1.0f || !frameOk(frame) ||
                        (!out.frameTimes.empty() && frame <= out.frameTimes.back().first))
                        return bad("a bad frame time");
                    out.frameTimes.emplace_back(frame, seconds);
                } else if (tag == 'W') {
                    const uint32_t frame = c.U32();
                    const uint16_t ms = c.U16();
                    if (c.short_) return bad("a wall-clock value cut short");
                    if (ms > 999 || !frameOk(frame)) return bad("a bad wall-clock value");
                    out.wallClock.emplace_back(frame, ms);
                } else if (tag == 'D') {
                    ReplayDigest d;
                    if (!ReadDigest(c, d)) return bad("a digest cut short or not finite");
                    if (!frameOk(d.frame)) return bad("a digest outside its block");
                    out.digests.push_back(d);
                } else if (tag == 'M') {
                    const uint32_t frame = c.U32();
                    if (c.short_ || !frameOk(frame)) return bad("a bad match start");
                    out.matchStarts.push_back(frame);
                } else {
                    // Entries carry no length of their own, so an unknown tag cannot be skipped.
                    return bad("an entry of unknown kind");
                }
            }
            out.lastFrame = lastFrame;
            lastSecond = second;
            haveBlock = true;
            ++out.blocks;
        } else if (type == 'E') {
            out.endFrame = c.U32();
            out.watchFrom = c.U32();
            // The payload must be exactly 68 bytes: two frame numbers and a digest. Extra bytes
            // are refused as well as missing ones.
            if (c.short_ || !ReadDigest(c, out.endDigest) || c.at != c.end) return bad("an end record of the wrong size");
            if (out.endFrame < out.lastFrame) return bad("an end before the last block");
            out.ended = true;
        } else {
            return bad("a record of unknown type");
        }
    }
    // Reached with no record at all when the file is just its 12-byte preamble, since a first
    // record of another type has already been refused.
    if (out.header.empty() && record == 0) {
        error = name + ": the replay has no header";
        return false;
    }
    // A file that stops cleanly between records also gets here; `ended` then stays false, which is
    // how a caller can tell it from a finished one.
    return true;
}

// Closes the file without an end record; only Finish writes one.
ReplayWriter::~ReplayWriter() { Close(); }

// Replaces any file still open and empties an existing one at `path`. Header keys must be
// non-empty and free of '=', and neither keys nor values may contain a newline, or the header will
// not read back as it was given.
bool ReplayWriter::Open(const std::string& path, const std::vector<std::pair<std::string, std::string>>& header,
                        std::string& error) {
    Close();
    _file = std::fopen(path.c_str(), "wb");
    if (!_file) {
        error = "cannot write the replay " + path + ": " + std::strerror(errno);
        return false;
    }
    // Replays hold the store's values: the user's alone, as the store is.
    ::fchmod(fileno(_file), 0600);
    _path = path;
    _size = 0;
    _failed = false;
    _block.clear();
    std::string preamble(kMagic, 8);
    PutU32(preamble, kReplayFormatVersion);
    std::string text;
    for (const auto& [k, v] : header) text += k + "=" + v + "\n";
    if (std::fwrite(preamble.data(), 1, preamble.size(), _file) != preamble.size()) _failed = true;
    _size += preamble.size();
    // Flushing now makes a write error show at the start of the recording rather than a block
    // later.
    if (!WriteRecord('H', text) || std::fflush(_file) != 0) {
        error = "cannot write the replay " + path + ": " + std::strerror(errno);
        Close();
        return false;
    }
    return true;
}

// Adds 28 bytes to the pending block; nothing reaches the file until EndBlock. Frames must not go
// backwards between calls, or ParseReplay refuses the file.
void ReplayWriter::Input(uint32_t frame, const Engine::InputEvent& e) {
    PutU8(_block, 'I');
    PutU32(_block, frame);
    PutU8(_block, static_cast<uint8_t>(e.source));
    PutU8(_block, static_cast<uint8_t>(e.kind));
    PutU8(_block, e.down ? 1 : 0);
    PutI32(_block, e.code);
    PutF64(_block, e.x);
    PutF64(_block, e.y);
}

void ReplayWriter::FrameTime(uint32_t frame, float seconds) {
    PutU8(_block, 'T');
    PutU32(_block, frame);
    PutF32(_block, seconds);
}

// `millisecond` must lie in 0 to 999, the range the reader accepts; it is stored in 16 bits.
void ReplayWriter::WallClock(uint32_t frame, int32_t millisecond) {
    PutU8(_block, 'W');
    PutU32(_block, frame);
    PutU16(_block, static_cast<uint16_t>(millisecond));
}

void ReplayWriter::Digest(const ReplayDigest& digest) {
    PutU8(_block, 'D');
    PutDigest(_block, digest);
}

void ReplayWriter::MatchStart(uint32_t frame) {
    PutU8(_block, 'M');
    PutU32(_block, frame);
}

bool ReplayWriter::WriteRecord(char type, const std::string& payload) {
    if (!_file) return false;
    std::string record;
    PutU8(record, static_cast<uint8_t>(type));
    PutU32(record, static_cast<uint32_t>(payload.size()));
    record += payload;
    // The CRC is computed before its own four bytes are appended, so it covers the type, length
    // and payload and nothing else.
    PutU32(record, Crc32(record.data(), record.size()));
    // A failure is remembered in _failed until the next Open, so one lost write makes the later
    // records and Finish report false too.
    if (std::fwrite(record.data(), 1, record.size(), _file) != record.size()) _failed = true;
    _size += record.size();
    return !_failed;
}

// `lastFrame` must be no lower than the frame of any entry gathered since the last call, and
// neither argument may go backwards from block to block. An empty block is valid and still records
// how far the run got.
bool ReplayWriter::EndBlock(uint32_t second, uint32_t lastFrame) {
    if (!_file) return false;
    std::string payload;
    PutU32(payload, second);
    PutU32(payload, lastFrame);
    payload += _block;
    // Cleared whether or not the write succeeds, so a failed block is not tried again with the
    // next one.
    _block.clear();
    // Flushing each block hands it to the system, so if the process dies only the entries gathered
    // since the last block are lost.
    const bool ok = WriteRecord('B', payload) && std::fflush(_file) == 0;
    _failed = _failed || !ok;
    return ok;
}

// Builds the closing record as bytes without touching the file or the pending block, so it can
// also be appended to a copy of the stream.
std::string ReplayWriter::EndRecord(uint32_t endFrame, const ReplayDigest& digest, uint32_t watchFrom) {
    std::string payload;
    PutU32(payload, endFrame);
    PutU32(payload, watchFrom);
    PutDigest(payload, digest);
    std::string record;
    PutU8(record, 'E');
    PutU32(record, static_cast<uint32_t>(payload.size()));
    record += payload;
    PutU32(record, Crc32(record.data(), record.size()));
    return record;
}

// Call EndBlock first: entries still pending are not written here. Afterwards the file is closed
// whatever the result, and a second call returns false.
bool ReplayWriter::Finish(uint32_t endFrame, const ReplayDigest& digest, uint32_t watchFrom) {
    if (!_file) return false;
    const std::string record = EndRecord(endFrame, digest, watchFrom);
    bool ok = std::fwrite(record.data(), 1, record.size(), _file) == record.size();
    _size += record.size();
    // fclose stands first so that it runs even after a failed write. Its result counts because
    // buffered bytes may only reach the disk then.
    ok = std::fclose(_file) == 0 && ok && !_failed;
    _file = nullptr;
    return ok;
}

void ReplayWriter::Close() {
    if (_file) std::fclose(_file);
    // Clearing the pointer makes repeated calls harmless, as when the destructor runs after
    // Finish.
    _file = nullptr;
}
