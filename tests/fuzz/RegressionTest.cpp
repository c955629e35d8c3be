// Every input a fuzzer once crashed on (and the seeds worth keeping) goes through its target
// again: tests/fuzz/regressions/<target>/<case>.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/fuzz/FuzzTargets.h"

namespace fs = std::filesystem;

namespace {

TEST(FuzzRegressions, EveryKeptInputRunsThroughItsTarget) {
    FuzzTargets::Setup(SKIRMORA_ASSETS_DIR);
    const fs::path root = fs::path(SKIRMORA_TEST_ASSETS);
    size_t cases = 0;
    // Each name serves both as Find's key and as the folder name, so the two must agree.
    for (const char* name : {"scene", "template", "animator", "navigation", "prefs", "replay"}) {
        const FuzzTargets::Target target = FuzzTargets::Find(name);
        ASSERT_NE(target, nullptr) << name;
        if (!fs::is_directory(root / name)) continue;
        std::vector<fs::path> files;
        for (const auto& e : fs::directory_iterator(root / name)) files.push_back(e.path());
        // Directory order is unspecified; sorting makes the cases run in the same order
        // everywhere.
        std::sort(files.begin(), files.end());
        for (const fs::path& file : files) {
            SCOPED_TRACE(file.string());
            std::ifstream in(file, std::ios::binary);
            // The extra parentheses keep this from being parsed as a function declaration.
            const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            target(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
            ++cases;
        }
    }
    // Targets without a folder are skipped, so a wrong root path would otherwise pass without
    // running a single case.
    EXPECT_GT(cases, 0u);
}

}  // namespace
