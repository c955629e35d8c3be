#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "engine/audio/Synth.h"

namespace {

// Every synthesised clip at 48 kHz: its length and a hash (FNV-1a) of its samples' bits, as
// made when the sound table was written with positional arguments. A change to the table
// or to the synthesiser that alters one sample changes the hash.
struct Clip {
    const char* name;
    size_t samples;
    uint64_t hash;
};
const Clip kClips[] = {
    {"Click", 1440, 0xac4625cbf80fa7d4u},
    {"Win", 59040, 0xe0f462be8c2eb88fu},
    {"Lose", 85440, 0x67814064dad573c9u},
    {"StartGame", 36000, 0x346c0a285a5c8cceu},
    {"Coin", 18000, 0x7177822a1f85a3ecu},
    {"Score", 8640, 0x93f12d5d0bdd0fd5u},
    {"FireAR", 12480, 0x64a17105e391a6e3u},
    {"FireBazooka", 48480, 0x6d56e41d5d466bf6u},
    {"FireShotgun", 24000, 0x58205372c9e49821u},
    {"FireHandGun", 15552, 0x354fc77b33d49f83u},
    {"FireSmg", 7104, 0x9e5809bb63f84451u},
    {"FireSniper", 38496, 0x878aeb1383bb43c2u},
    {"FireKnife", 10560, 0xa82de3d1609958adu},
    {"FireAxe", 16800, 0x5d5fb75df794a490u},
    {"FireCrossBow", 21600, 0x7ee2fc64ba3c0905u},
    {"HitAR", 5760, 0xbc74173e0eadb26au},
    {"HitBazooka", 67200, 0xcfccf1bd91d8660au},
    {"HitShotgun", 6336, 0xb5044bc321dc942du},
    {"HitHandGun", 4800, 0xb10c6101aa215274u},
    {"HitSmg", 3840, 0x7bf698bb2cff34f6u},
    {"HitSniper", 14400, 0x5ba0e7132c025b90u},
    {"HitKnife", 12096, 0x20daa65b182f8f09u},
    {"HitAxe", 7200, 0x8b09601f027c8fb5u},
    {"HitCrossBow", 7200, 0xe88448d08bbf1948u},
    {"Heal", 25920, 0x78e3af5e44a02a4bu},
    {"Footstep1", 4320, 0x27969f23fa128093u},
    {"Footstep2", 4320, 0xab8e7f9ef9bd73d1u},
    {"Footstep3", 4320, 0xf664ced5b8885d24u},
    {"Roll", 12480, 0x10837dd971100458u},
    {"RoundStart", 40800, 0xe9234db4c4b578b3u},
    {"RoundWin", 24960, 0x6592403d2f7723c9u},
    {"RoundLose", 28800, 0x7c4984d1149452f2u},
    {"LevelUp", 42240, 0x1cfa87da8d6f33b5u},
    {"Death", 24000, 0x82ae8981d75893a1u},
    {"Ambient", 384000, 0x309f768c61ac364du},
};

uint64_t Hash(const std::vector<float>& samples) {
    uint64_t h = 1469598103934665603ull;
    for (float s : samples) {
        uint32_t bits = 0;
        std::memcpy(&bits, &s, sizeof bits);
        for (int i = 0; i < 4; ++i) {
            h ^= (bits >> (8 * i)) & 0xffu;
            h *= 1099511628211ull;
        }
    }
    return h;
}

TEST(SynthTest, EveryClipKeepsItsSamplesBitForBit) {
    ASSERT_EQ(Engine::Synth::Names().size(), std::size(kClips));
    for (const Clip& clip : kClips) {
        const auto samples = Engine::Synth::Make(clip.name, 48000);
        ASSERT_TRUE(samples) << clip.name;
        EXPECT_EQ(samples->size(), clip.samples) << clip.name;
#if defined(__x86_64__)
        // The hashes are of x86-64 glibc's sin and exp; elsewhere only the lengths are held.
        EXPECT_EQ(Hash(*samples), clip.hash) << clip.name << " sounds different";
#endif
    }
}

}  // namespace
