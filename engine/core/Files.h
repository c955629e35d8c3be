#pragma once
// Reading the game's data. Plain files by default; the platform layer installs its own
// reader at start (engine/platform/PlatformFiles.h), through which, on Android, a relative
// path names a file packed in the APK.
#include <string>

namespace Engine::Files {

/// The whole file at `path`; false with a one-line reason naming the path.
bool Read(const std::string& path, std::string& out, std::string& error);
/// True when `path` can be opened for reading.
bool Readable(const std::string& path);

/// How Read and Readable reach the files.
struct Reader {
    bool (*read)(const std::string& path, std::string& out, std::string& error);
    bool (*readable)(const std::string& path);
};
/// Replaces the reader; null members keep the plain-file ones.
void SetReader(const Reader& reader);

/// For readers: the whole of an open file into `out`, through `chunk(buffer, n)` (the bytes
/// read, 0 at the end). `size` is the length the file reports (-1 when unknown); reading
/// fewer bytes than that fails with a one-line reason naming `path`.
template <class Chunk>
bool ReadChunks(const std::string& path, long long size, Chunk chunk, std::string& out, std::string& error) {
    out.clear();
    if (size > 0) out.reserve(static_cast<size_t>(size));
    char buffer[16384];
    for (;;) {
        const size_t n = chunk(buffer, sizeof buffer);
        if (n == 0) break;
        out.append(buffer, n);
    }
    if (size >= 0 && static_cast<long long>(out.size()) != size) {
        error = path + ": read " + std::to_string(out.size()) + " of " + std::to_string(size) + " bytes";
        return false;
    }
    return true;
}

}  // namespace Engine::Files
