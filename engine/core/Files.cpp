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
    out.clear();
    long size = -1;
    if (std::fseek(file.get(), 0, SEEK_END) == 0) size = std::ftell(file.get());
    if (std::fseek(file.get(), 0, SEEK_SET) != 0) size = -1;
    if (size > 0) out.reserve(static_cast<size_t>(size));
    char buffer[16384];
    for (;;) {
        const size_t n = std::fread(buffer, 1, sizeof buffer, file.get());
        if (n == 0) break;
        out.append(buffer, n);
    }
    if (size >= 0 && static_cast<long>(out.size()) != size) {
        error = path + ": read " + std::to_string(out.size()) + " of " + std::to_string(size) + " bytes";
        return false;
    }
    return true;
}

bool ReadablePlain(const std::string& path) { return File(std::fopen(path.c_str(), "rb")) != nullptr; }

Reader& Current() {
    static Reader reader{ReadPlain, ReadablePlain};
    return reader;
}
}  // namespace

bool Read(const std::string& path, std::string& out, std::string& error) { return Current().read(path, out, error); }

bool Readable(const std::string& path) { return Current().readable(path); }

void SetReader(const Reader& reader) {
    Current() = {reader.read ? reader.read : ReadPlain, reader.readable ? reader.readable : ReadablePlain};
}

}  // namespace Engine::Files
