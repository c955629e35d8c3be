// The looks as a player meets them in the shipped arena: effects on shots, hits and kills,
// and the player's fighter never mistaken for the opponent's.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>

#include "engine/core/Random.h"
#include "engine/core/SceneObject.h"
#include "engine/render/CameraShake.h"
#include "engine/render/Disc.h"
#include "engine/render/Effect.h"
#include "engine/render/MeshRenderer.h"
#include "kit/shop/BaseShop.h"
#include "kit/shop/PlayerSkinShopItem.h"
#include "kit/shop/ShopsManager.h"
#include "tests/game/match/MatchGame.h"

namespace MatchTests {
namespace {

class LooksTest : public MatchGame {
protected:
    // Hue in degrees (0..360) and saturation (0..1) of a colour.
    static void HueSat(Engine::Color c, float& hue, float& sat) {
        const float hi = std::max({c.r, c.g, c.b}), lo = std::min({c.r, c.g, c.b});
        sat = hi > 0.0f ? (hi - lo) / hi : 0.0f;
        hue = 0.0f;
        if (hi - lo < 1e-5f) return;
        if (hi == c.r) hue = 60.0f * std::fmod((c.g - c.b) / (hi - lo) + 6.0f, 6.0f);
        else if (hi == c.g) hue = 60.0f * ((c.b - c.r) / (hi - lo) + 2.0f);
        else hue = 60.0f * ((c.r - c.g) / (hi - lo) + 4.0f);
    }
    // Red to orange, clearly coloured: the opponent's family.
    static bool OpponentFamily(Engine::Color c) {
        float hue = 0, sat = 0;
        HueSat(c, hue, sat);
        return sat > 0.35f && (hue < 45.0f || hue > 330.0f);
    }
    static bool BlueFamily(Engine::Color c) {
        float hue = 0, sat = 0;
        HueSat(c, hue, sat);
        return sat > 0.35f && hue > 190.0f && hue < 250.0f;
    }
    static Engine::MeshRenderer* Body(Skirmora::GamePlay::Character& fighter) {
        Engine::Node* body = fighter.GetNode().Find("Body");
        return body ? body->Object().GetComponent<Engine::MeshRenderer>() : nullptr;
    }
};

TEST_F(LooksTest, ShotsHitsAndKillsSpawnTheirEffectsAndKillsShakeThePicture) {
    // An idle player against the opponent: the knife round, then a round with the seed's
    // weapon, which the opponent fires until someone falls.
    Engine::Random::Seed(1);
    ASSERT_TRUE(StartMatch());
    std::set<std::string> seen;
    int shakes = 0;
    bool wasShaking = false;
    for (long frame = 0; frame < 60L * 40; ++frame) {
        Frame();
        for (Engine::Effect* e : world->FindComponents<Engine::Effect>()) seen.insert(e->Object().Name());
        auto* shake = world->FindComponent<Engine::CameraShake>();
        ASSERT_NE(shake, nullptr) << "the arena's camera has no CameraShake";
        if (shake->IsShaking() && !wasShaking) ++shakes;
        wasShaking = shake->IsShaking();
    }
    std::string all;
    for (const auto& s : seen) all += s + " ";
    EXPECT_TRUE(seen.count("FighterHit")) << all;
    EXPECT_TRUE(seen.count("Kill")) << all;
    EXPECT_TRUE(seen.count("MuzzleFlash") || seen.count("MuzzleFlashLarge") || seen.count("Explosion") ||
                seen.count("WallHit"))
        << "no shot effect in " << all;
    EXPECT_GE(shakes, 1);
}

TEST_F(LooksTest, ThePlayerHasABlueRingAndOutlineAndNoSkinTakesTheOpponentsColours) {
    ASSERT_TRUE(StartMatch());
    Tick(3.0);
    Engine::MeshRenderer* player = Body(Player());
    Engine::MeshRenderer* opponent = Body(Opponent());
    ASSERT_TRUE(player && opponent);
    EXPECT_TRUE(BlueFamily(player->outlineColor));
    EXPECT_TRUE(OpponentFamily(opponent->outlineColor));
    EXPECT_TRUE(OpponentFamily(opponent->rimColor));
    EXPECT_FALSE(OpponentFamily(player->outlineColor));
    Engine::Node* marker = Player().GetNode().Find("Marker");
    ASSERT_NE(marker, nullptr);
    const auto* ring = marker->Object().GetComponent<Engine::Disc>();
    ASSERT_NE(ring, nullptr);
    EXPECT_TRUE(BlueFamily(ring->color));
    std::vector<Engine::Disc*> opponentDiscs;
    Opponent().Object().GetComponentsInChildren(opponentDiscs, true);
    for (const Engine::Disc* d : opponentDiscs) EXPECT_FALSE(BlueFamily(d->color)) << d->Object().Path();

    auto* shop = GameManager::Instance->ShopsManager()->GetShop(Lanthorn::Shop::ShopType::PlayerSkin);
    ASSERT_NE(shop, nullptr);
    ASSERT_FALSE(shop->Items().empty());
    for (const auto* item : shop->Items()) {
        const auto* skin = dynamic_cast<const Lanthorn::Shop::PlayerSkinShopItem*>(item);
        ASSERT_NE(skin, nullptr);
        EXPECT_FALSE(OpponentFamily(skin->SkinColor())) << skin->AssetName() << " looks like the opponent";
    }
}

}  // namespace
}  // namespace MatchTests
