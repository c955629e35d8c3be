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

}  // namespace Engine::Files
