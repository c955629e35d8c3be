// Every arena of the build list, on a landscape 16:9 and a portrait 9:20 screen: the camera
// shows the whole floor and the wall tops, and the touch stick covers no spawn point.
#include <algorithm>
#include <string>
#include <vector>

#include "app/ScreenStats.h"
#include "engine/core/Node.h"
#include "engine/core/SceneObject.h"
#include "engine/render/Camera.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/OnScreenJoystick.h"
#include "engine/ui/UISystem.h"
#include "game/core/LevelSpawnPoint.h"
#include "game/core/LevelSpawnPointSystem.h"
#include "engine/render/MeshRenderer.h"
#include "game/gameplay/Character.h"
#include "game/match/ArenaCamera.h"
#include "game/match/LevelManager.h"
#include "kit/core/GameManager.h"
#include "tests/app/GameSession.h"

namespace {

using Engine::Vec2;
using Engine::Vec3;

class ArenaViewTest : public GameSession {};

TEST_F(ArenaViewTest, EveryArenaIsWhollyInViewAndTheStickCoversNoSpawnPoint) {
    std::vector<std::string> arenas;
    for (const std::string& name : world->Scenes().BuildList())
        if (name.rfind("Arena", 0) == 0) arenas.push_back(name);
    ASSERT_GE(arenas.size(), 2u);
    const Vec2 screens[] = {{1280.0f, 720.0f}, {1080.0f, 2400.0f}};
    for (const std::string& arena : arenas) {
        std::string error;
        ASSERT_TRUE(world->Scenes().LoadScene(arena, Engine::LoadSceneMode::Single, error)) << error;
        for (int i = 0; i < 5; ++i) Frame();
        for (const Vec2 screen : screens) {
            SCOPED_TRACE(arena + " on " + std::to_string(int(screen.x)) + "x" + std::to_string(int(screen.y)));
            Engine::Canvas::SetScreenSize(screen);
            Frame();
            Frame();
            Engine::Camera* camera = Engine::Camera::Main(Engine::World::Current());
            ASSERT_NE(camera, nullptr);
            camera->PrepareView();  // nothing is drawn here: take the view as a drawn frame would
            Engine::SceneObject* floor = nullptr;
            for (Engine::Node* n : world->Scenes().ActiveScene()->Roots())
                if (Engine::Node* f = n->Find("Floor")) floor = &f->Object();
            ASSERT_NE(floor, nullptr);
            // The floor's top face and the walls' top edge round it (2 units high).
            const Vec3 half = floor->GetNode().LossyScale() * 0.5f, c = floor->GetNode().Position();
            for (float x : {-1.0f, 1.0f})
                for (float z : {-1.0f, 1.0f})
                    for (float y : {0.0f, 2.0f}) {
                        Vec2 at;
                        const Vec3 corner{c.x + x * (half.x + 0.5f), y, c.z + z * (half.z + 0.5f)};
                        ASSERT_TRUE(camera->WorldToScreen(corner, screen, at));
                        EXPECT_TRUE(at.x >= 0.0f && at.x <= screen.x && at.y >= 0.0f && at.y <= screen.y)
                            << "corner " << corner.x << "," << corner.y << "," << corner.z << " at " << at.x << ","
                            << at.y;
                    }

            auto* stick = world->FindComponent<Engine::OnScreenJoystick>();
            ASSERT_NE(stick, nullptr);
            Engine::UISystem& ui = platform->UI();
            ui.Layout();
            Vec2 lo, hi;
            ASSERT_TRUE(ui.ScreenPoint(stick->Object(), {0.0f, 0.0f}, lo));
            ASSERT_TRUE(ui.ScreenPoint(stick->Object(), {1.0f, 1.0f}, hi));
            auto* spawns = world->FindComponent<Skirmora::Core::LevelSpawnPointSystem>();
            ASSERT_NE(spawns, nullptr);
            for (Skirmora::Core::LevelSpawnPoint* s : spawns->spawnPoints) {
                // A fighter stands about a unit round its point, two units high.
                for (const Vec3 offset : {Vec3(-1, 0, -1), Vec3(1, 0, -1), Vec3(-1, 2, 1), Vec3(1, 2, 1)}) {
                    Vec2 at;
                    ASSERT_TRUE(camera->WorldToScreen(s->GetNode().Position() + offset, screen, at));
                    EXPECT_FALSE(at.x >= lo.x && at.x <= hi.x && at.y >= lo.y && at.y <= hi.y)
                        << s->Object().Name() << " under the stick at " << at.x << "," << at.y;
                }
            }
        }
    }
}

// Both fighters' boxes wholly on the screen; their smaller on-screen height in pixels.
float SmallerFighterHeight(Vec2 screen) {
    const auto* match = Skirmora::Core::LevelManager::Instance();
    Engine::Camera* camera = Engine::Camera::Main(Engine::World::Current());
    camera->PrepareView();
    float smallest = 1e9f;
    for (auto* fighter : {match->Player(), match->Enemy()}) {
        Vec3 lo, hi;
        EXPECT_TRUE(Skirmora::Core::ArenaCamera::FighterBox(fighter->Object(), lo, hi));
        float top = -1e9f, bottom = 1e9f;
        for (int c = 0; c < 8; ++c) {
            Vec2 at;
            EXPECT_TRUE(camera->WorldToScreen({c & 1 ? hi.x : lo.x, c & 2 ? hi.y : lo.y, c & 4 ? hi.z : lo.z}, screen, at));
            EXPECT_TRUE(at.x >= 0.0f && at.x <= screen.x && at.y >= 0.0f && at.y <= screen.y)
                << fighter->Object().Name() << " off the screen at " << at.x << "," << at.y;
            top = std::max(top, at.y);
            bottom = std::min(bottom, at.y);
        }
        smallest = std::min(smallest, top - bottom);
    }
    return smallest;
}

TEST_F(ArenaViewTest, TheFightIsFollowedCloserAndAWallInTheWayFades) {
    std::string error;
    ASSERT_TRUE(world->Scenes().LoadScene("Arena1", Engine::LoadSceneMode::Single, error)) << error;
    for (int i = 0; i < 5; ++i) Frame();
    auto* game = Lanthorn::Core::GameManager::Instance();
    auto* match = Skirmora::Core::LevelManager::Instance();
    auto* camera = world->FindComponent<Skirmora::Core::ArenaCamera>();
    ASSERT_TRUE(game && match && camera);
    const Vec2 screen = Engine::Canvas::ScreenSize();
    EXPECT_FALSE(camera->Following());
    const float wholeArena = SmallerFighterHeight(screen);
    game->StartGame();
    // The introduction shows the whole arena, then the camera closes in before the fight.
    Frame();
    EXPECT_FALSE(camera->Following());
    ASSERT_TRUE(FramesUntil([&] { return match->Player()->IsActive() && match->Enemy()->IsActive(); }, 3.0));
    EXPECT_TRUE(camera->Following());
    const float fight = SmallerFighterHeight(screen);
    EXPECT_GT(fight, wholeArena * 1.15f) << "the fight is seen closer than the whole arena";
    EXPECT_GE(fight, 60.0f);

    // Paused, the opponent stands just behind the inner wall: the wall fades, then comes back.
    game->Pause();
    Frame();
    Engine::MeshRenderer* wall = nullptr;
    for (auto* mesh : world->FindComponents<Engine::MeshRenderer>())
        if (mesh->Object().Name() == "WallInnerA") wall = mesh;
    ASSERT_NE(wall, nullptr);
    EXPECT_FLOAT_EQ(wall->color.a, 1.0f);
    const Vec3 away = match->Enemy()->GetNode().Position();
    match->Enemy()->GetNode().SetPosition({-4.0f, 0.0f, 4.0f});
    Engine::Camera* view = Engine::Camera::Main(Engine::World::Current());
    for (int i = 0; i < 30; ++i) {
        Frame();
        view->PrepareView();
    }
    EXPECT_LT(wall->color.a, 0.5f);
    // --stats counts the opponent shown, through the faded wall, and the player in plain view.
    ScreenStats stats;
    stats.Sample(0, 0, screen);
    ASSERT_EQ(stats.FightFrames(), 1u);
    EXPECT_EQ(stats.Opponent().shown, 1u);
    EXPECT_EQ(stats.Opponent().throughFaded, 1u);
    EXPECT_EQ(stats.Player().shown, 1u);
    EXPECT_EQ(stats.Player().throughFaded, 0u);
    match->Enemy()->GetNode().SetPosition(away);
    // Views taken now and then (a headless run draws one every half second) fade it back too.
    for (int i = 0; i < 60; ++i) {
        Frame();
        if (i % 30 == 29) view->PrepareView();
    }
    EXPECT_FLOAT_EQ(wall->color.a, 1.0f);
}

// The camera's eased view at a drawn frame is the same whether every frame was drawn or
// one in thirty: the rigs' per-frame state never depends on the views taken.
TEST_F(ArenaViewTest, TheViewDoesNotDependOnHowOftenFramesAreDrawn) {
    const Vec2 screens[] = {{1280.0f, 720.0f}, {1080.0f, 2400.0f}};
    for (const Vec2 screen : screens) {
        std::vector<Vec3> eyes[2];
        for (int run = 0; run < 2; ++run) {
            TearDown();
            Start(7);
            Engine::Canvas::SetScreenSize(screen);
            std::string error;
            ASSERT_TRUE(world->Scenes().LoadScene("Arena1", Engine::LoadSceneMode::Single, error)) << error;
            for (int i = 0; i < 5; ++i) Frame();
            Lanthorn::Core::GameManager::Instance()->StartGame();
            auto* camera = world->FindComponent<Skirmora::Core::ArenaCamera>();
            ASSERT_NE(camera, nullptr);
            Engine::Camera* view = Engine::Camera::Main(Engine::World::Current());
            bool followed = false;
            // The introduction, the push-in and some seconds of the fight (the opponent moves).
            for (int i = 0; i < 360; ++i) {
                Frame();
                followed = followed || camera->Following();
                if (run == 0 || i % 30 == 29) view->PrepareView();
                if (i % 30 == 29) eyes[run].push_back(view->GetNode().Position());
            }
            EXPECT_TRUE(followed);
        }
        ASSERT_EQ(eyes[0].size(), eyes[1].size());
        for (size_t i = 0; i < eyes[0].size(); ++i) {
            EXPECT_EQ(eyes[0][i].x, eyes[1][i].x) << "view " << i;
            EXPECT_EQ(eyes[0][i].y, eyes[1][i].y) << "view " << i;
            EXPECT_EQ(eyes[0][i].z, eyes[1][i].z) << "view " << i;
        }
        // It does move: the fight is followed.
        EXPECT_GT(glm::length(eyes[0].front() - eyes[0].back()), 0.5f);
    }
}

}  // namespace

// The stick is 22 mm across at a density the display tells; where it is only guessed (a
// phone's 400 dpi) it takes at most a third of the screen's short side, so a small desktop
// window keeps its fight clear of it.
TEST_F(ArenaViewTest, TheStickIsThumbSizedWhereTheDensityIsKnownAndBoundedWhereItIsGuessed) {
    std::string error;
    ASSERT_TRUE(world->Scenes().LoadScene("Arena1", Engine::LoadSceneMode::Single, error)) << error;
    for (int i = 0; i < 5; ++i) Frame();
    Lanthorn::Core::GameManager::Instance()->StartGame();
    auto* match = Skirmora::Core::LevelManager::Instance();
    ASSERT_TRUE(FramesUntil([&] { return match->Player()->IsActive(); }, 3.0));
    auto* stick = world->FindComponent<Engine::OnScreenJoystick>();
    ASSERT_NE(stick, nullptr);
    struct Case {
        Vec2 screen;
        float dpi;  // 0: the display does not tell
        float widthPx;
    };
    const Case cases[] = {
        {{1280.0f, 720.0f}, 0.0f, 0.33f * 720.0f},            // guessed: bounded (22 mm would be 346 px)
        {{1280.0f, 720.0f}, 160.0f, 22.0f * 160.0f / 25.4f},  // told: 22 mm
        {{1080.0f, 2400.0f}, 0.0f, 22.0f * 400.0f / 25.4f},   // a phone's guess on a phone: 22 mm, under the bound
        {{2400.0f, 1080.0f}, 420.0f, 22.0f * 420.0f / 25.4f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(int(c.screen.x)) + "x" + std::to_string(int(c.screen.y)) + " at " + std::to_string(int(c.dpi)));
        Engine::Canvas::SetScreenSize(c.screen);
        Engine::Canvas::SetScreenDpi(c.dpi);
        EXPECT_EQ(Engine::Canvas::ScreenDpiKnown(), c.dpi > 0.0f);
        Frame();
        Frame();
        Engine::UISystem& ui = platform->UI();
        ui.Layout();
        Vec2 lo, hi;
        ASSERT_TRUE(ui.ScreenPoint(stick->Object(), {0.0f, 0.0f}, lo));
        ASSERT_TRUE(ui.ScreenPoint(stick->Object(), {1.0f, 1.0f}, hi));
        EXPECT_NEAR(hi.x - lo.x, c.widthPx, 1.0f);
    }
    Engine::Canvas::SetScreenDpi(Engine::Canvas::kUnknownDpi);
}
