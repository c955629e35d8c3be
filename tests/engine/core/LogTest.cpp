/*
 * Checks that once-only warnings are filtered by key rather than by text, and that clearing the
 * remembered keys lets a key warn again.
 */
#include <gtest/gtest.h>

#include "engine/core/Log.h"

using namespace Engine;

TEST(LogTest, WarningOnceWarnsOncePerKeyUntilReset) {
    Log::ResetWarningsOnce();
    LogCapture log;
    Log::WarningOnce("a", "first a");
    Log::WarningOnce("a", "second a");
    Log::WarningOnce("b", "first b");
    Log::ResetWarningsOnce();
    Log::WarningOnce("a", "a after reset");
    EXPECT_EQ(log.Lines(), (std::vector<std::string>{"warning: first a", "warning: first b", "warning: a after reset"}));
}
