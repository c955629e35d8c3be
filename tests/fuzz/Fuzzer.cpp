// One libFuzzer executable per target; SKIRMORA_FUZZ_TARGET names it.
#include <cstdlib>

#include "tests/fuzz/FuzzTargets.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const char* assets = std::getenv("SKIRMORA_ASSETS");
    // An unset or empty SKIRMORA_ASSETS falls back to the folder fixed at build time.
    FuzzTargets::Setup(assets && *assets ? assets : SKIRMORA_ASSETS_DIR);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Looked up on the first input only; later inputs reuse the pointer.
    static const FuzzTargets::Target target = FuzzTargets::Find(SKIRMORA_FUZZ_TARGET);
    target(data, size);
    return 0;
}
