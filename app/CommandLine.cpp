#include <charconv>
#include <cmath>
#include <cstring>

#include "app/AppOptions.h"
#include "app/Autopilot.h"

namespace {

// Longest run a time on the command line may name: a week, in seconds.
constexpr double kMaxSeconds = 7 * 24 * 3600;

bool ParseNumber(const std::string& text, double& out) {
    const char* begin = text.c_str();
    char* end = nullptr;
    out = std::strtod(begin, &end);
    return end != begin && *end == '\0' && std::isfinite(out);
}

bool ParseSeconds(const std::string& text, double& out) {
    return ParseNumber(text, out) && out >= 0.0 && out <= kMaxSeconds;
}

bool ParseUnsigned(const std::string& text, uint32_t& out) {
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, out);
    return ec == std::errc() && ptr == end && !text.empty();
}

// Splits "NAME@SECONDS[,NAME@SECONDS...]" and hands each name and time to `take`, which
// returns false with its own reason; `flag` and `what` word the format errors.
template <class Take>
bool ParseTimedList(const std::string& text, const char* flag, const char* what, std::string& error, Take take) {
    size_t start = 0;
    while (start <= text.size()) {
        const size_t comma = text.find(',', start);
        const std::string item = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        const size_t at = item.find('@');
        if (item.empty() || at == std::string::npos || at == 0) {
            error = std::string(flag) + ": expected " + what + "@SECONDS, got '" + item + "'";
            return false;
        }
        double seconds = 0.0;
        if (!ParseSeconds(item.substr(at + 1), seconds)) {
            error = std::string(flag) + ": bad time in '" + item + "'";
            return false;
        }
        if (!take(item.substr(0, at), seconds)) return false;
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return true;
}

bool ParseOperations(const std::string& text, std::vector<ScriptedOperation>& out, std::string& error) {
    return ParseTimedList(text, "--do", "OP", error, [&](const std::string& name, double seconds) {
        bool known = false;
        for (const std::string& n : ScriptableOperations()) known = known || n == name;
        if (!known) {
            error = "--do: unknown operation '" + name + "'";
            return false;
        }
        out.push_back({name, seconds});
        return true;
    });
}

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

}  // namespace

const std::vector<std::string>& ScriptableOperations() {
    static const std::vector<std::string> names = {"StartGame", "Pause",   "ContinuePause", "RestartGame", "PlayAgain", "LoseGame",
                                                   "WinGame",   "OpenNextLevel", "AddScore", "AddCoin"};
    return names;
}

bool ParseCommandLine(int argc, char** argv, AppOptions& options, std::string& error) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        auto value = [&](std::string& out) {
            if (i + 1 >= argc) {
                error = arg + " needs a value";
                return false;
            }
            out = argv[++i];
            // Every value names something: an empty one would silently mean "none" or the default.
            if (out.empty()) {
                error = arg + ": expected a value, got ''";
                return false;
            }
            return true;
        };
        std::string v;
        if (arg == "--headless") {
            options.headless = true;
        } else if (arg == "--autoplay") {
            options.autoplay = true;
        } else if (arg == "--portrait") {
            options.portrait = true;
        } else if (arg == "--gles") {
            options.gles = true;
        } else if (arg == "--seconds") {
            if (!value(v)) return false;
            if (!ParseSeconds(v, options.seconds)) {
                error = "--seconds: expected a number of seconds from 0 to 604800, got '" + v + "'";
                return false;
            }
        } else if (arg == "--seed") {
            if (!value(v)) return false;
            uint32_t seed = 0;
            if (!ParseUnsigned(v, seed)) {
                error = "--seed: expected a whole number from 0 to 4294967295, got '" + v + "'";
                return false;
            }
            options.seed = seed;
        } else if (arg == "--matches") {
            if (!value(v)) return false;
            uint32_t n = 0;
            if (!ParseUnsigned(v, n) || n == 0 || n > 1000000) {
                error = "--matches: expected a positive whole number, got '" + v + "'";
                return false;
            }
            options.matches = static_cast<int>(n);
        } else if (arg == "--autoplay-skill") {
            if (!value(options.autoplaySkill)) return false;
            if (!FindAutopilotSkill(options.autoplaySkill)) {
                error = "--autoplay-skill: expected novice, median or expert, got '" + options.autoplaySkill + "'";
                return false;
            }
        } else if (arg == "--prefs") {
            if (!value(options.prefsPath)) return false;
        } else if (arg == "--log") {
            if (!value(options.logPath)) return false;
        } else if (arg == "--screenshot") {
            if (!value(options.screenshotPath)) return false;
        } else if (arg == "--report") {
            if (!value(options.reportPath)) return false;
        } else if (arg == "--audio-wav") {
            if (!value(options.audioWavPath)) return false;
        } else if (arg == "--keys") {
            if (!value(v) || !ParseKeys(v, options.keys, error)) return false;
        } else if (arg == "--do") {
            if (!value(v) || !ParseOperations(v, options.operations, error)) return false;
        } else {
            error = "unknown flag '" + arg + "' (see README.md for the command line)";
            return false;
        }
    }
    return true;
}
