/*
 * Routes whole-file reads and can-it-open checks through one process-wide pair of function
 * pointers, which starts out as the stdio versions. SetReader swaps the pair, and later calls go
 * through the new one.
 */
#include "engine/core/Files.h"

#include <cstdio>
#include <memory>

namespace Engine::Files {

namespace {
struct FileClose {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileClose>;

bool ReadPlain(const std::string& path, std::string& out, std::string& error) {
    File file(std::fopen(path.c_str(), "rb"));
    if (!file) {
        error = path + ": cannot open the file";
        return false;
    }
    // Stays -1 when the length cannot be found, and ReadChunks then accepts however many bytes
    // arrive. With a known length it insists on it: 10 reported but 8 read is a failure.
    long size = -1;
    if (std::fseek(file.get(), 0, SEEK_END) == 0) size = std::ftell(file.get());
    if (std::fseek(file.get(), 0, SEEK_SET) != 0) size = -1;
    return ReadChunks(path, size, [&](char* buffer, size_t n) { return std::fread(buffer, 1, n, file.get()); }, out,
                      error);
}

bool ReadablePlain(const std::string& path) { return File(std::fopen(path.c_str(), "rb")) != nullptr; }

// The process's file reader: plain files until the platform installs its own (SetReader).
Reader& ProcessReader() {
    static Reader reader{ReadPlain, ReadablePlain};
    return reader;
}
}  // namespace

bool Read(const std::string& path, std::string& out, std::string& error) {
    return ProcessReader().read(path, out, error);
}

bool Readable(const std::string& path) { return ProcessReader().readable(path); }

void SetReader(const Reader& reader) {
    // Each member falls back separately, so ProcessReader never holds a null pointer to call.
    ProcessReader() = {reader.read ? reader.read : ReadPlain, reader.readable ? reader.readable : ReadablePlain};
}

}  // namespace Engine::Files
