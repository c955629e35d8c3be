#pragma once
// Plain log lines to stderr, to an optional file, and to any sinks (tests capture lines
// with LogCapture). Lines carry no time stamps so that headless runs log byte for byte alike.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace Engine {

enum class LogLevel { Info, Warning, Error };

class Log {
public:
    using Sink = std::function<void(LogLevel, std::string_view line)>;

    static void Info(std::string_view line);
    /// Written as "warning: " followed by the line.
    static void Warning(std::string_view line);
    /// Written as "error: " followed by the line.
    static void Error(std::string_view line);
    /// Warns with `line` the first time `key` is given (since the start or the last
    /// ResetWarningsOnce); later calls with the same key write nothing.
    static void WarningOnce(std::string_view key, std::string_view line);
    /// Forgets which keys have warned, so each test sees its own first warnings.
    static void ResetWarningsOnce();

    /// Also appends every line to `path`; false when the file cannot be opened.
    static bool OpenFile(const std::string& path);
    static void CloseFile();
    /// Switches the stderr copy on or off (tests keep it quiet).
    static void SetStderr(bool on);

    static int AddSink(Sink sink);
    static void RemoveSink(int id);
};

/// Collects the lines logged while it lives (as written, prefixes included). Starting a
/// capture resets the once-only warnings, so what it sees does not depend on earlier tests.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    const std::vector<std::string>& Lines() const { return _lines; }
    bool Contains(std::string_view line) const;
    /// Index of the first line equal to `line` at or after `from`, or -1.
    int Find(std::string_view line, int from = 0) const;
    void Clear() { _lines.clear(); }

private:
    std::vector<std::string> _lines;
    int _sink;
};

}  // namespace Engine
