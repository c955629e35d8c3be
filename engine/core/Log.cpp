/*
 * Sends each log line, prefixed by its level, to stderr, an optional file and the registered
 * sinks, all through Write and one process-wide state. WarningOnce drops repeated keys before they
 * reach Write, and LogCapture is a sink that stores lines while it lives.
 */
#include "engine/core/Log.h"

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <set>
#include <utility>

namespace Engine {

namespace {

struct LogState {
    std::FILE* file = nullptr;
    bool toStderr = true;
    int nextSink = 1;
    std::vector<std::pair<int, Log::Sink>> sinks;
    std::mutex warnedMutex;
    // The transparent comparator lets find take a string_view without building a string.
    std::set<std::string, std::less<>> warned;
};

LogState& State() {
    static LogState state;
    return state;
}

void Write(LogLevel level, std::string_view line) {
    LogState& s = State();
    std::string text;
    if (level == LogLevel::Warning) text = "warning: ";
    if (level == LogLevel::Error) text = "error: ";
    text.append(line);
    if (s.toStderr) {
        std::fwrite(text.data(), 1, text.size(), stderr);
        std::fputc('\n', stderr);
    }
    if (s.file) {
        std::fwrite(text.data(), 1, text.size(), s.file);
        std::fputc('\n', s.file);
        // Flushing per line means lines logged before a crash have already left the stdio buffer.
        std::fflush(s.file);
    }
    // A sink may remove itself while being called: iterate over a copy of the ids.
    for (size_t i = 0; i < s.sinks.size(); ++i) {
        auto sink = s.sinks[i].second;
        sink(level, text);
    }
}

}  // namespace

void Log::Info(std::string_view line) { Write(LogLevel::Info, line); }
void Log::Warning(std::string_view line) { Write(LogLevel::Warning, line); }
void Log::Error(std::string_view line) { Write(LogLevel::Error, line); }

void Log::WarningOnce(std::string_view key, std::string_view line) {
    LogState& s = State();
    {
        // Lookup and insert share one lock, so two threads with the same key cannot both warn. It
        // is released before Write, because a sink calling WarningOnce would otherwise lock this
        // mutex again.
        std::lock_guard<std::mutex> lock(s.warnedMutex);
        if (s.warned.find(key) != s.warned.end()) return;
        s.warned.emplace(key);
    }
    Write(LogLevel::Warning, line);
}

void Log::ResetWarningsOnce() {
    LogState& s = State();
    std::lock_guard<std::mutex> lock(s.warnedMutex);
    s.warned.clear();
}

bool Log::OpenFile(const std::string& path) {
    CloseFile();
    // Mode "w" empties an existing file. On failure the pointer is null and Write skips the file.
    State().file = std::fopen(path.c_str(), "w");
    return State().file != nullptr;
}

void Log::CloseFile() {
    if (State().file) std::fclose(State().file);
    State().file = nullptr;
}

void Log::SetStderr(bool on) { State().toStderr = on; }

int Log::AddSink(Sink sink) {
    // Ids are not reused, so removing an old id cannot hit a newer sink.
    const int id = State().nextSink++;
    State().sinks.emplace_back(id, std::move(sink));
    return id;
}

void Log::RemoveSink(int id) {
    auto& sinks = State().sinks;
    sinks.erase(std::remove_if(sinks.begin(), sinks.end(), [id](const auto& s) { return s.first == id; }),
                sinks.end());
}

LogCapture::LogCapture() {
    Log::ResetWarningsOnce();
    // The sink holds `this`, so the destructor has to remove it.
    _sink = Log::AddSink([this](LogLevel, std::string_view line) { _lines.emplace_back(line); });
}

LogCapture::~LogCapture() { Log::RemoveSink(_sink); }

bool LogCapture::Contains(std::string_view line) const { return Find(line) >= 0; }

int LogCapture::Find(std::string_view line, int from) const {
    // A negative `from` counts as 0; one past the end gives -1.
    for (int i = std::max(from, 0); i < static_cast<int>(_lines.size()); ++i)
        if (_lines[i] == line) return i;
    return -1;
}

}  // namespace Engine
