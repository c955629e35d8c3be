// The looks as a player meets them in the shipped arena: effects on shots, hits and kills,
// and the player's fighter never mistaken for the opponent's.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>

#include "engine/audio/AudioClip.h"
#include "engine/core/Assets.h"
#include "engine/core/PreferenceStore.h"
#include "engine/core/Random.h"
#include "engine/core/SceneObject.h"
#include "engine/render/CameraShake.h"
#include "engine/render/Disc.h"
#include "engine/render/Effect.h"
#include "engine/render/MeshRenderer.h"
#include "engine/ui/Text.h"
#include "game/core/PickupCounter.h"
#include "game/ui/CoinFlight.h"
#include "game/ui/WeaponCard.h"
#include "kit/shop/BaseShop.h"
#include "kit/shop/PlayerSkinShopItem.h"
#include "kit/shop/ShopsManager.h"
#include "tests/game/match/MatchGame.h"

namespace MatchTests {
namespace {

// Adds colour classification and a body lookup to the shipped match. The two colour families share
// no hue, so one colour cannot belong to both, while a green or a grey belongs to neither.
class LooksTest : public MatchGame {
protected:
    // Hue in degrees (0..360) and saturation (0..1) of a colour.
    static void HueSat(Engine::Color c, float& hue, float& sat) {
        const float hi = std::max({c.r, c.g, c.b}), lo = std::min({c.r, c.g, c.b});
        // Black has no largest channel to divide by, so its saturation is set to 0.
        sat = hi > 0.0f ? (hi - lo) / hi : 0.0f;
        hue = 0.0f;
        // A grey has no hue and keeps 0, which would read as red. The callers' saturation limit is
        // what rejects it.
        if (hi - lo < 1e-5f) return;
        // Adding 6 before the modulo keeps hues just below red positive: (1, 0, 0.5) gives -0.5 +
        // 6 = 5.5, so 330 degrees rather than -30.
        if (hi == c.r) hue = 60.0f * std::fmod((c.g - c.b) / (hi - lo) + 6.0f, 6.0f);
        else if (hi == c.g) hue = 60.0f * ((c.b - c.r) / (hi - lo) + 2.0f);
        else hue = 60.0f * ((c.r - c.g) / (hi - lo) + 4.0f);
    }
    // Red to orange, clearly coloured: the opponent's family.
    static bool OpponentFamily(Engine::Color c) {
        float hue = 0, sat = 0;
        HueSat(c, hue, sat);
        // Red lies at the wrap of the hue circle, so the family needs one range on either side of
        // 0.
        return sat > 0.35f && (hue < 45.0f || hue > 330.0f);
    }
    static bool BlueFamily(Engine::Color c) {
        float hue = 0, sat = 0;
        HueSat(c, hue, sat);
        // For example (0, 0.5, 1) has saturation 1 and hue 60 * (4 - 0.5) = 210, which is inside
        // the range.
        return sat > 0.35f && hue > 190.0f && hue < 250.0f;
    }
    // Returns null when the fighter has no Body child or the child has no mesh renderer, so a
    // caller must check before reading colours.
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
    // 2400 frames of 1/60 s are 40 s of play.
    for (long frame = 0; frame < 60L * 40; ++frame) {
        Frame();
        // Names are collected on every frame because an effect may be gone again before the loop
        // ends.
        for (Engine::Effect* e : world->FindComponents<Engine::Effect>()) seen.insert(e->Object().Name());
        auto* shake = world->FindComponent<Engine::CameraShake>();
        ASSERT_NE(shake, nullptr) << "the arena's camera has no CameraShake";
        // Counts the starts of shaking, not the frames it lasts. A second shake that begins during
        // the first adds nothing.
        if (shake->IsShaking() && !wasShaking) ++shakes;
        wasShaking = shake->IsShaking();
    }
    std::string all;
    for (const auto& s : seen) all += s + " ";
    EXPECT_TRUE(seen.count("FighterHit")) << all;
    EXPECT_TRUE(seen.count("Kill")) << all;
    // Which of these appears depends on the weapon the seed picks for the second round, so one of
    // them is enough.
    EXPECT_TRUE(seen.count("MuzzleFlash") || seen.count("MuzzleFlashLarge") || seen.count("Explosion") ||
                seen.count("WallHit"))
        << "no shot effect in " << all;
    EXPECT_GE(shakes, 1);
}

TEST_F(LooksTest, ThePlayerHasABlueRingAndOutlineAndNoSkinTakesTheOpponentsColours) {
    ASSERT_TRUE(StartMatch());
    // Three seconds outlast the round's introduction of 2 s.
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
    // An opponent without discs passes as well; what matters is that none of its discs could be
    // taken for the player's ring.
    for (const Engine::Disc* d : opponentDiscs) EXPECT_FALSE(BlueFamily(d->color)) << d->Object().Path();

    auto* shop = GameManager::Instance()->ShopsManager()->GetShop(Lanthorn::Shop::ShopType::PlayerSkin);
    ASSERT_NE(shop, nullptr);
    ASSERT_FALSE(shop->Items().empty());
    for (const auto* item : shop->Items()) {
        const auto* skin = dynamic_cast<const Lanthorn::Shop::PlayerSkinShopItem*>(item);
        ASSERT_NE(skin, nullptr);
        EXPECT_FALSE(OpponentFamily(skin->SkinColor())) << skin->AssetName() << " looks like the opponent";
    }
}

TEST_F(LooksTest, APickedCoinFliesToTheGemsCounter) {
    ASSERT_TRUE(StartMatch());
    Tick(3.0);
    auto* flight = world->FindComponent<Skirmora::UI::CoinFlight>();
    ASSERT_NE(flight, nullptr) << "the arena's HUD has no CoinFlight";
    ASSERT_NE(flight->target, nullptr);
    // The heal goes first, while nothing is flying, so a counter that ignored the kind would show
    // up as 1 here.
    Skirmora::Core::PickupCounter::Count(Skirmora::Core::PickupKind::Heal, {0, 0, 0});
    EXPECT_EQ(flight->Flying(), 0u) << "a heal is no coin";
    Skirmora::Core::PickupCounter::Count(Skirmora::Core::PickupKind::Coin, {5, 0, -5});
    // Checked without a frame in between: the flight begins inside the Count call.
    ASSERT_EQ(flight->Flying(), 1u);
    Tick(0.3);
    EXPECT_EQ(flight->Flying(), 1u);
    // The coin is still in the air after 0.3 s and has landed by 0.8 s, which brackets the flight
    // time without fixing it.
    Tick(0.5);
    EXPECT_EQ(flight->Flying(), 0u);
    EXPECT_EQ(flight->Landed(), 1);
    // Idle between coins (its frame hook asleep), the next one flies and lands all the same.
    Tick(1.0);
    Skirmora::Core::PickupCounter::Count(Skirmora::Core::PickupKind::Coin, {-5, 0, 5});
    ASSERT_EQ(flight->Flying(), 1u);
    Tick(0.8);
    EXPECT_EQ(flight->Flying(), 0u);
    EXPECT_EQ(flight->Landed(), 2);
}

TEST_F(LooksTest, AWeaponCardCountingOverALevelPopsLevelUpWithItsSound) {
    // The knife halfway to level 2 before the first round: its result card counts over.
    Engine::Random::Seed(1);
    // Boot is used instead of StartMatch so that the experience can be stored before the match
    // starts.
    ASSERT_TRUE(Boot());
    // A lost round adds 60 and a won one 80, as PanelTest shows, and a level takes 100. From 50
    // the count therefore passes the level whoever wins, at 110 or 130.
    prefs->SetInt("KnifeExperience", 50);
    Tick(1.0);
    GameManager::Instance()->StartGame();
    Skirmora::UI::WeaponCard* card = nullptr;
    std::vector<float> mix;
    size_t popAt = 0;
    // A popAt of 0 means not found yet, which works because earlier frames have already put
    // samples into the mix.
    for (long frame = 0; frame < 60L * 40 && !popAt; ++frame) {
        Frame();
        const auto samples = audio->LastSamples();
        for (Skirmora::UI::WeaponCard* c : world->FindComponents<Skirmora::UI::WeaponCard>())
            if (c->IsShowingLevelUp()) {
                card = c;
                // Taken before this frame's samples are appended, so it is the index of the
                // frame's first sample.
                popAt = mix.size();
            }
        mix.insert(mix.end(), samples.begin(), samples.end());
    }
    ASSERT_NE(card, nullptr) << "no card counted over a level";
    ASSERT_NE(card->levelUp, nullptr);
    EXPECT_TRUE(card->levelUp->ActiveInHierarchy());
    std::vector<Engine::Text*> texts;
    card->levelUp->GetComponentsInChildren(texts);
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(texts.front()->GetText(), "LEVEL UP");
    EXPECT_EQ(card->weaponLevel->GetText(), "2");
    // 100 frames are about 1.67 s. They also record the tail of the mix that the search below
    // needs.
    for (int i = 0; i < 100; ++i) {  // past the sign's 1.5 s
        Frame();
        const auto samples = audio->LastSamples();
        mix.insert(mix.end(), samples.begin(), samples.end());
    }
    EXPECT_FALSE(card->IsShowingLevelUp()) << "the sign stays up";

    // The level-up clip starts in the mix at the pop (allowing a frame either way).
    std::string error;
    const auto* clip = Engine::Assets::Load<Engine::AudioClip>("audio/LevelUp", error);
    ASSERT_NE(clip, nullptr) << error;
    const std::vector<float>& c = clip->Samples();
    // The latest start tried is popAt + 1600, and the whole clip must still fit behind it or the
    // loop would read past the end of the mix.
    ASSERT_LT(popAt + c.size() + 1600, mix.size());
    double best = 0.0;
    // The lower bound is clamped because popAt is unsigned and a subtraction below 0 would wrap to
    // a huge index. Steps of 8 give at most 401 starts.
    for (size_t start = popAt > 1600 ? popAt - 1600 : 0; start <= popAt + 1600; start += 8) {
        double dot = 0.0, norm = 0.0, clipNorm = 0.0;
        for (size_t i = 0; i < c.size(); ++i) {
            dot += double(mix[start + i]) * c[i];
            norm += double(mix[start + i]) * mix[start + i];
            clipNorm += double(c[i]) * c[i];
        }
        // Dividing by both norms makes the score independent of volume: 1 is the clip alone, and
        // other sounds playing over it lower the score. A silent stretch is skipped, as its norm
        // of 0 cannot be a divisor.
        if (norm > 0.0) best = std::max(best, dot / std::sqrt(norm * clipNorm));
    }
    EXPECT_GT(best, 0.5) << "the level-up sound is not in the mix";
}

}  // namespace
}  // namespace MatchTests
