/*
 * Turns argv into an AppOptions, refusing bad input with a one-line reason instead of guessing. A
 * single table of flags drives both parsing and the help text: each entry carries its name, its
 * value's name, its help line and a function that checks the value and stores it. ParseCommandLine
 * looks up each argument in that table, hands the value over, and stops at the first failure.
 * Rules between flags are checked only after the last argument, so the order of flags does not
 * matter to them. The number and list parsers underneath take a whole string or refuse it.
 */
#include <charconv>
#include <cmath>
#include <cstring>
#include <algorithm>
#include <functional>

#include "app/AppOptions.h"
#include "app/Autopilot.h"

namespace {

// Longest run a time on the command line may name: a week, in seconds.
constexpr double kMaxSeconds = 7 * 24 * 3600;
// Small enough for an int, which lets --matches narrow its parsed uint32_t without loss. The help
// line and the error text spell the number out, so change all three together.
constexpr uint32_t kMaxMatches = 1000000;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// A plain decimal: digits, optionally a point and more digits. No sign, space, exponent or hex.
bool ParseNumber(const std::string& text, double& out) {
    // Walks the shape by hand first, because from_chars on its own would also take "-5", "inf" or
    // "nan". "2.5" passes, while ".5" fails for want of a leading digit and "5." for want of one
    // after the point.
    size_t i = 0;
    while (i < text.size() && IsDigit(text[i])) ++i;
    if (i == 0) return false;
    if (i < text.size() && text[i] == '.') {
        const size_t point = ++i;
        while (i < text.size() && IsDigit(text[i])) ++i;
        if (i == point) return false;
    }
    if (i != text.size()) return false;
    // from_chars ignores the locale, so the point is the decimal separator everywhere. A number
    // too large for a double comes back as an error code rather than as infinity.
    const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), out, std::chars_format::fixed);
    return ec == std::errc() && ptr == text.data() + text.size() && std::isfinite(out);
}

// On false, `out` may already hold the refused number: 604801 is parsed and stored before the
// upper limit turns it down. Callers must go by the result, not by `out`.
bool ParseSeconds(const std::string& text, double& out) {
    return ParseNumber(text, out) && out >= 0.0 && out <= kMaxSeconds;
}

// Decimal digits only, within uint32_t.
bool ParseUnsigned(const std::string& text, uint32_t& out) {
    if (text.empty() || !IsDigit(text[0])) return false;
    const char* end = text.data() + text.size();
    // Overflow is reported in `ec`, so 4294967296 is refused rather than wrapped to 0. Comparing
    // `ptr` with the end refuses trailing text such as "12x". Leading zeros are fine: "007" is 7.
    auto [ptr, ec] = std::from_chars(text.data(), end, out);
    return ec == std::errc() && ptr == end;
}

// Splits "NAME@SECONDS[,NAME@SECONDS...]" and hands each name and time to `take`, which
// returns false with its own reason; `flag` and `what` word the format errors.
template <class Take>
bool ParseTimedList(const std::string& text, const char* flag, const char* what, std::string& error, Take take) {
    size_t start = 0;
    // The `<=` is deliberate: after a trailing comma `start` equals the size, and one more pass
    // sees an empty item and reports it. "Pause@1," therefore fails, as does an empty list. With
    // `<` both would pass unnoticed.
    while (start <= text.size()) {
        const size_t comma = text.find(',', start);
        const std::string item = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        // Splits at the first '@'. In "Pause@1@2" the time is "1@2", which ParseSeconds refuses.
        const size_t at = item.find('@');
        if (item.empty() || at == std::string::npos || at == 0) {
            error = std::string(flag) + ": expected " + what + "@SECONDS, got '" + item + "'";
            return false;
        }
        double seconds = 0.0;
        if (!ParseSeconds(item.substr(at + 1), seconds)) {
            // 604800 is kMaxSeconds written out. The error and help texts of --seconds repeat it,
            // so they must change along with the constant.
            error = std::string(flag) + ": bad time in '" + item + "' (seconds from 0 to 604800)";
            return false;
        }
        // Items are handed over as they are read, so when a later one fails the earlier ones have
        // already been taken.
        if (!take(item.substr(0, at), seconds)) return false;
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return true;
}

// Appends to `out` without clearing it, so a repeated --do adds to the list. Entries keep the
// order they were typed in and are not sorted by time.
bool ParseOperations(const std::string& text, std::vector<ScriptedOperation>& out, std::string& error) {
    return ParseTimedList(text, "--do", "OP", error, [&](const std::string& name, double seconds) {
        bool known = false;
        // The match is exact, case included: "startgame" is unknown.
        for (const std::string& n : ScriptableOperations()) known = known || n == name;
        if (!known) {
            error = "--do: unknown operation '" + name + "'";
            return false;
        }
        out.push_back({name, seconds});
        return true;
    });
}

// Works as ParseOperations does, appending in typed order, but the input layer decides which key
// names exist.
bool ParseKeys(const std::string& text, std::vector<ScriptedKey>& out, std::string& error) {
    return ParseTimedList(text, "--keys", "KEY", error, [&](const std::string& name, double seconds) {
        ScriptedKey key;
        if (!Engine::Input::KeyFromName(name, key.key)) {
            error = "--keys: unknown key '" + name + "'";
            return false;
        }
        key.atSeconds = seconds;
        out.push_back(key);
        return true;
    });
}

// One flag: its name, the name of its value (nullptr for a switch), its line of help, and
// what it does with the value. `take` returns false with the whole reason in `error`.
struct Flag {
    const char* name;
    const char* value;
    const char* help;
    // For a switch the string passed in is empty.
    std::function<bool(AppOptions&, const std::string&, std::string&)> take;
};

// Takes a path or name as it stands.
auto Text(std::string AppOptions::*field) {
    return [field](AppOptions& o, const std::string& v, std::string&) {
        o.*field = v;
        return true;
    };
}
auto Switch(bool AppOptions::*field) {
    return [field](AppOptions& o, const std::string&, std::string&) {
        o.*field = true;
        return true;
    };
}

// Every flag, in the order --help lists them. A new flag is one more line here.
const std::vector<Flag>& Flags() {
    // Built on the first call and never changed afterwards, so the pointers FindFlag returns into
    // it stay valid for the rest of the run.
    static const std::vector<Flag> flags = {
        {"--headless", nullptr, "no window, no audio device, fixed 1/60 s frames, deterministic; the store is in memory unless --prefs names one",
         Switch(&AppOptions::headless)},
        {"--seconds", "N", "stop after N seconds of run time (0 to 604800; it counts on while paused)",
         [](AppOptions& o, const std::string& v, std::string& error) {
             if (ParseSeconds(v, o.seconds)) return true;
             error = "--seconds: expected a number of seconds from 0 to 604800, got '" + v + "'";
             return false;
         }},
        {"--seed", "N", "seed the shared random generator (0 to 4294967295; 0 when headless)",
         [](AppOptions& o, const std::string& v, std::string& error) {
             uint32_t seed = 0;
             if (!ParseUnsigned(v, seed)) {
                 error = "--seed: expected a whole number from 0 to 4294967295, got '" + v + "'";
                 return false;
             }
             // Stored only when given, which keeps an explicit seed of 0 distinct from no seed at
             // all.
             o.seed = seed;
             return true;
         }},
        {"--prefs", "PATH", "the preference store file (default: the user's data folder in a window, memory when headless)",
         Text(&AppOptions::prefsPath)},
        {"--log", "FILE", "also write every log line to FILE", Text(&AppOptions::logPath)},
        {"--do", "OP@T[,OP@T...]", "call a game manager operation at T seconds of run time (StartGame, Pause, ...)",
         [](AppOptions& o, const std::string& v, std::string& error) { return ParseOperations(v, o.operations, error); }},
        {"--keys", "KEY@T[,KEY@T...]", "press a key at T seconds (W, A, Space, Enter, Escape, Tab, Shift, F1..F24, letters, digits)",
         [](AppOptions& o, const std::string& v, std::string& error) { return ParseKeys(v, o.keys, error); }},
        {"--audio-wav", "FILE", "write the sound mix to a WAV file", Text(&AppOptions::audioWavPath)},
        {"--screenshot", "FILE", "write the last rendered frame as PNG before exiting", Text(&AppOptions::screenshotPath)},
        {"--portrait", nullptr, "a phone-shaped window (1080 x 2400)", Switch(&AppOptions::portrait)},
        {"--gles", nullptr, "draw with OpenGL ES 3.0 instead of desktop GL 3.3", Switch(&AppOptions::gles)},
        {"--autoplay", nullptr, "the autopilot plays the player's side", Switch(&AppOptions::autoplay)},
        {"--autoplay-skill", "S", "how well the autopilot plays: novice, median (default) or expert",
         [](AppOptions& o, const std::string& v, std::string& error) {
             if (!FindAutopilotSkill(v)) {
                 error = "--autoplay-skill: expected novice, median or expert, got '" + v + "'";
                 return false;
             }
             o.autoplaySkill = v;
             // The skill's default is already "median", so its value cannot tell whether the flag
             // was typed. CheckCombinations needs this mark to refuse the flag without --autoplay.
             o.autoplaySkillGiven = true;
             return true;
         }},
        {"--matches", "N", "with --autoplay: stop after N finished matches (1 to 1000000)",
         [](AppOptions& o, const std::string& v, std::string& error) {
             uint32_t n = 0;
             if (!ParseUnsigned(v, n) || n == 0 || n > kMaxMatches) {
                 error = "--matches: expected a whole number from 1 to 1000000, got '" + v + "'";
                 return false;
             }
             o.matches = static_cast<int>(n);
             return true;
         }},
        {"--report", "FILE", "write the match report as JSON when the run ends", Text(&AppOptions::reportPath)},
        {"--record", "FILE", "write a replay of the run: every input event, and a state digest a second",
         Text(&AppOptions::recordPath)},
        {"--replay", "FILE", "play a replay back (headless or in a window) and check it; FILE 'last' is the window's last run",
         Text(&AppOptions::replayPath)},
        {"--record-matches", "DIR", "write one replay per finished match into DIR, named by seed and match number",
         Text(&AppOptions::recordMatchesFolder)},
        {"--stats", "FILE", "write frame, screen and mix figures (draw calls, fighters' size and visibility, clipped samples) as JSON when the run ends",
         Text(&AppOptions::statsPath)},
        {"--help", nullptr, "print the flags, one line each, and exit (also -h)", Switch(&AppOptions::help)},
    };
    return flags;
}

// Compares the whole argument, so "--seed=5" is not found: a value has to be the next argument.
const Flag* FindFlag(const std::string& arg) {
    const std::string name = arg == "-h" ? "--help" : arg;
    for (const Flag& flag : Flags())
        if (name == flag.name) return &flag;
    return nullptr;
}

// Flags that only mean something with another.
bool CheckCombinations(const AppOptions& options, std::string& error) {
    // Being above 0 means the flag was given, since the default is -1 and the parser refuses 0.
    if (options.matches > 0 && !options.autoplay) {
        error = "--matches counts the autopilot's matches: it needs --autoplay";
        return false;
    }
    if (options.autoplaySkillGiven && !options.autoplay) {
        error = "--autoplay-skill sets how the autopilot plays: it needs --autoplay";
        return false;
    }
    if (!options.replayPath.empty()) {
        // Names the first clash in this order and no others. The seed is tested for presence, not
        // value, so --seed 0 clashes too.
        const char* clash = options.autoplay                        ? "--autoplay"
                            : !options.keys.empty()                 ? "--keys"
                            : !options.operations.empty()           ? "--do"
                            : options.matches > 0                   ? "--matches"
                            : options.seed                          ? "--seed"
                            : !options.recordPath.empty()           ? "--record"
                            : !options.recordMatchesFolder.empty()  ? "--record-matches"
                                                                    : nullptr;
        if (clash) {
            error = std::string("--replay plays what was recorded: it cannot take ") + clash;
            return false;
        }
    }
    return true;
}

}  // namespace

// Lets code outside this file read a --do list. Errors still begin with "--do:", and new entries
// are appended to whatever `out` holds.
bool ParseOperationList(const std::string& text, std::vector<ScriptedOperation>& out, std::string& error) {
    return ParseOperations(text, out, error);
}

// ParseOperations checks names against this list, so an operation has to be added here before --do
// accepts it.
const std::vector<std::string>& ScriptableOperations() {
    static const std::vector<std::string> names = {"StartGame", "Pause",   "ContinuePause", "RestartGame", "PlayAgain", "LoseGame",
                                                   "WinGame",   "OpenNextLevel", "AddScore", "AddCoin"};
    return names;
}

bool ParseCommandLine(int argc, char** argv, AppOptions& options, std::string& error) {
    // Starts at 1 because argv[0] is the program's own name. `options` is filled along the way, so
    // after a failure it keeps what the earlier flags set.
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const Flag* flag = FindFlag(arg);
        if (!flag) {
            error = "unknown flag '" + arg + "' (skirmora --help lists them)";
            return false;
        }
        std::string value;
        if (flag->value) {
            if (i + 1 >= argc) {
                error = arg + " needs a value (" + flag->value + ")";
                return false;
            }
            // Advancing `i` here keeps the value from being read as a flag on the next turn. The
            // next argument is taken as the value even if it starts with dashes.
            value = argv[++i];
            // Every value names something: an empty one would silently mean "none" or the default.
            if (value.empty()) {
                error = arg + ": expected a value, got ''";
                return false;
            }
        }
        if (!flag->take(options, value, error)) return false;
        // Help ends parsing at once: later arguments are not read and combinations are not
        // checked. "--help --bogus" succeeds, while "--bogus --help" fails at its first argument.
        if (options.help) return true;
    }
    return CheckCombinations(options, error);
}

std::string HelpText() {
    std::string text = "usage: skirmora [flags]; with none, open the window and play\n";
    size_t width = 0;
    auto left = [](const Flag& f) { return std::string(f.name) + (f.value ? std::string(" ") + f.value : ""); };
    // A first pass finds the widest "name value" pair so that the help column lines up.
    for (const Flag& flag : Flags()) width = std::max(width, left(flag).size());
    for (const Flag& flag : Flags()) {
        std::string line = "  " + left(flag);
        // Two of the four extra characters are the indent, and the other two are the gap after the
        // widest entry. "--keys KEY@T[,KEY@T...]" is the widest at 23, so every description starts
        // after 27 characters and resize never cuts a name.
        line.resize(width + 4, ' ');
        text += line + flag.help + "\n";
    }
    return text;
}
