#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "engine/core/Files.h"
#include "engine/platform/PlatformFiles.h"

namespace {

namespace fs = std::filesystem;

// The plain reader (engine/core) and SDL's (engine/platform) give the same bytes and the
// same one-line errors, so moving the game onto SDL's reader changes nothing on a desktop.
class PlatformFilesTest : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        if (GetParam()) Engine::Files::UsePlatformReader();
        // A folder of this process: ctest runs each case in its own process, side by side.
        folder = fs::temp_directory_path() / ("skirmora-files-" + std::to_string(::getpid()) + (GetParam() ? "-sdl" : "-plain"));
        fs::create_directories(folder);
    }
    void TearDown() override {
        Engine::Files::SetReader({nullptr, nullptr});
        fs::remove_all(folder);
    }
    std::string Write(const std::string& name, const std::string& bytes) {
        const std::string path = (folder / name).string();
        std::FILE* file = std::fopen(path.c_str(), "wb");
        std::fwrite(bytes.data(), 1, bytes.size(), file);
        std::fclose(file);
        return path;
    }
    fs::path folder;
};

TEST_P(PlatformFilesTest, ReadGivesEveryByteOfFilesSmallEmptyAndLargerThanOneBuffer) {
    std::string large(40000, '\0');
    for (size_t i = 0; i < large.size(); ++i) large[i] = static_cast<char>(i * 7 + 3);
    for (const std::string& bytes : {std::string("{\"a\": 1}\n"), std::string(), std::string("\0\r\n\xff", 4), large}) {
        const std::string path = Write("data.bin", bytes);
        std::string out = "stale", error;
        ASSERT_TRUE(Engine::Files::Read(path, out, error)) << error;
        EXPECT_EQ(out, bytes);
        EXPECT_TRUE(error.empty());
        EXPECT_TRUE(Engine::Files::Readable(path));
    }
}

TEST_P(PlatformFilesTest, AMissingFileIsRefusedNamingThePath) {
    const std::string missing = (folder / "missing.json").string();
    std::string out, error;
    EXPECT_FALSE(Engine::Files::Read(missing, out, error));
    EXPECT_EQ(error, missing + ": cannot open the file");
    EXPECT_FALSE(Engine::Files::Readable(missing));
}

INSTANTIATE_TEST_SUITE_P(Readers, PlatformFilesTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Sdl" : "Plain"; });

}  // namespace
