// main() of the test executables whose scene and template texts may name the stand-in TestFighter.
#include <gtest/gtest.h>

#include "app/GameRun.h"
#include "engine/core/TypeRegistry.h"
#include "tests/support/TestFighter.h"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    RegisterAllTypes();
    TestSupport::TestFighter::Register(Engine::TypeRegistry::Global());
    return RUN_ALL_TESTS();
}
