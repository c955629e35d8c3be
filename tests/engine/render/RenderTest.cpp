#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "engine/core/DrawnState.h"
#include "engine/platform/Input.h"
#include "engine/platform/Window.h"
#include "engine/render/Camera.h"
#include "engine/render/CameraShake.h"
#include "engine/render/DebugDraw.h"
#include "engine/render/Disc.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Renderer.h"
#include "engine/render/Trail.h"
#include "tests/engine/render/RenderOptions.h"
#include "tests/support/UITestWorld.h"

namespace {

using Engine::Vec3;

class RenderTest : public TestSupport::UITestWorld {
protected:
    void SetUp() override {
        UITestWorld::SetUp();
        std::string error;
        Engine::WindowDesc desc;
        desc.width = 320;
        desc.height = 240;
        desc.vsync = false;
        desc.gles = RenderTests::askForGLES;
        window = Engine::Window::Create(desc, *world, error);
        ASSERT_TRUE(window) << error;
        ASSERT_EQ(window->IsGLES(), RenderTests::askForGLES) << "the context is not the kind asked for";
        renderer = Engine::Renderer::Create(*window, *world, ui, error);
        ASSERT_TRUE(renderer) << error;
        world->AddSystem(window.get());
        world->AddSystem(renderer.get());
        auto& cam = Make("Camera");
        cam.GetNode().SetPosition({0, 0, -5});  // looking along +z at the origin
        camera = &cam.AddComponent<Engine::Camera>();
        camera->backgroundColor = {0, 0, 0, 1};
    }
    void TearDown() override {
        if (world) {
            world->RemoveSystem(renderer.get());
            world->RemoveSystem(window.get());
        }
        renderer.reset();
        window.reset();
        Engine::DebugDraw::SetOverlay(false);
        Engine::Input::Reset();
        UITestWorld::TearDown();
    }

    // RGBA of the pixel (x, y) counted from the top left of the last capture.
    Engine::Vec4 Pixel(int x, int y) {
        const size_t i = (static_cast<size_t>(y) * width + x) * 4;
        return {pixels[i] / 255.0f, pixels[i + 1] / 255.0f, pixels[i + 2] / 255.0f, pixels[i + 3] / 255.0f};
    }
    void Capture() { ASSERT_TRUE(renderer->CaptureFrame(pixels, width, height)); }
    // A 40 px blue image in the lower left corner of the screen, on its own canvas.
    void BlueCornerImage() {
        auto& canvas = MakeCanvas();
        auto& image = MakeBox("Corner", canvas, {40, 40});
        auto& rt = *image.GetComponent<Engine::RectTransform>();
        rt.anchorMin = rt.anchorMax = rt.pivot = {0, 0};
        image.GetComponent<Engine::Image>()->color = {0, 0, 1, 1};
        ui->Layout();
    }

    std::unique_ptr<Engine::Window> window;
    std::unique_ptr<Engine::Renderer> renderer;
    Engine::Camera* camera = nullptr;
    std::vector<unsigned char> pixels;
    int width = 0, height = 0;
};

TEST_F(RenderTest, LitBoxColourAppearsAtTheScreenCentre) {
    auto& box = Make("Box");
    auto& mr = box.AddComponent<Engine::MeshRenderer>();
    mr.color = {1, 0, 0, 1};
    Frame();
    EXPECT_EQ(renderer->FramesRendered(), 1u);
    Capture();
    ASSERT_EQ(width, 320);
    const auto centre = Pixel(160, 120);
    EXPECT_GT(centre.r, 0.3f);
    EXPECT_LT(centre.g, 0.1f);
    EXPECT_LT(centre.b, 0.1f);
    // The corner shows the background.
    EXPECT_LT(Pixel(2, 2).r, 0.05f);
}

TEST_F(RenderTest, WorldRightIsScreenRightAndUpIsUp) {
    // The world is left-handed (+x right, +z forward): a camera looking along +z must show
    // +x on the right and +y at the top, with the boxes' front faces kept by culling.
    struct Case {
        Vec3 position;
        int x, y;
    };
    for (const Case& c : {Case{{1.5f, 0, 0}, 222, 120}, Case{{-1.5f, 0, 0}, 98, 120}, Case{{0, 1.2f, 0}, 160, 70}}) {
        auto& box = Make("Box");
        box.GetNode().SetPosition(c.position);
        box.GetNode().SetLocalScale(Vec3(0.8f));
        box.AddComponent<Engine::MeshRenderer>().color = {0, 1, 0, 1};
        Frame();
        Capture();
        EXPECT_GT(Pixel(c.x, c.y).g, 0.3f) << c.position.x << "," << c.position.y;
        EXPECT_LT(Pixel(320 - c.x, 240 - c.y).g, 0.05f) << "mirror of " << c.position.x << "," << c.position.y;
        world->Destroy(box);
        Frame();
    }
}

TEST_F(RenderTest, CameraTurnedAwaySeesNothing) {
    Make("Box").AddComponent<Engine::MeshRenderer>().color = {1, 1, 1, 1};
    camera->GetNode().SetRotation(Engine::Euler({0, 180, 0}));
    Capture();
    EXPECT_LT(Pixel(160, 120).r, 0.05f);
}

TEST_F(RenderTest, DiscsAndScreenImagesDrawWhereTheySit) {
    // A green disc seen from straight above, half over ground (left), half over nothing.
    camera->GetNode().SetPositionAndRotation({0, 10, 0}, Engine::Euler({90, 0, 0}));
    auto& ground = Make("Ground");
    ground.GetNode().SetPosition({-1.5f, -0.5f, 0});
    ground.GetNode().SetLocalScale({3, 1, 6});
    auto& groundMesh = ground.AddComponent<Engine::MeshRenderer>();
    groundMesh.color = {0.3f, 0.3f, 0.3f, 1};
    groundMesh.ground = true;
    auto& disc = Make("Disc").AddComponent<Engine::Disc>();
    disc.radius = 2.0f;
    disc.thickness = 2.0f;
    disc.color = disc.outerColor = {0, 1, 0, 1};
    BlueCornerImage();
    Capture();
    auto pixelAt = [&](Vec3 world) {
        Engine::Vec2 at;
        EXPECT_TRUE(camera->WorldToScreen(world, {320, 240}, at));
        return Pixel(static_cast<int>(at.x), 239 - static_cast<int>(at.y));
    };
    EXPECT_GT(pixelAt({-1.0f, 0, 0}).g, 0.9f);  // on the ground
    EXPECT_LT(pixelAt({1.0f, 0, 0}).g, 0.05f);  // off it: a disc never lies over the void
    EXPECT_GT(Pixel(10, 230).b, 0.9f);          // 10 px from the left, 10 px above the bottom
    EXPECT_LT(Pixel(310, 10).b, 0.05f);
}

TEST_F(RenderTest, ASeeThroughMeshShowsWhatStandsBehindIt) {
    // A red box behind a faded grey one, and the other way round (the list order must not matter).
    for (bool fadedFirst : {true, false}) {
        SCOPED_TRACE(fadedFirst ? "faded made first" : "faded made last");
        Engine::SceneObject* made[2] = {};
        auto makeBack = [&] {
            auto& back = Make("Back");
            back.GetNode().SetPosition({0, 0, 2});
            back.AddComponent<Engine::MeshRenderer>().color = {1, 0, 0, 1};
            return &back;
        };
        auto makeFront = [&] {
            auto& front = Make("Front");
            front.GetNode().SetLocalScale(Vec3(1.5f));
            front.AddComponent<Engine::MeshRenderer>().color = {0.5f, 0.5f, 0.5f, 0.3f};
            return &front;
        };
        made[0] = fadedFirst ? makeFront() : makeBack();
        made[1] = fadedFirst ? makeBack() : makeFront();
        Capture();
        EXPECT_GT(Pixel(160, 120).r, Pixel(160, 120).g + 0.1f);
        for (auto* o : made) world->Destroy(*o);
        Frame();
    }
}

TEST_F(RenderTest, DebugLinesShowOnlyWithTheOverlay) {
    auto drawLine = [] { Engine::DebugDraw::Line({-3, 0, 0}, {3, 0, 0}, {1, 1, 0, 1}); };
    drawLine();
    Capture();
    EXPECT_LT(Pixel(160, 120).r, 0.05f);
    Engine::Input::SetKey(Engine::Key::F1, true);  // F1 toggles it in the next render
    renderer->Render();
    Engine::Input::SetKey(Engine::Key::F1, false);
    ASSERT_TRUE(Engine::DebugDraw::IsOverlayOn());
    drawLine();
    Capture();
    EXPECT_GT(Pixel(160, 120).r + Pixel(160, 119).r + Pixel(160, 121).r, 0.9f);
}

// Drawn-only state is worked out just before the frame is drawn, on active objects only.
class IntoViewWhenDrawn : public Engine::Component, public Engine::DrawnState {
public:
    void PrepareDrawing() override {
        ++prepared;
        GetNode().SetPosition({0, 0, 0});
    }
    int prepared = 0;
};

TEST_F(RenderTest, DrawnStateIsPreparedBeforeEachDrawnFrame) {
    auto& box = Make("Box");
    box.GetNode().SetPosition({100, 0, 0});
    box.AddComponent<Engine::MeshRenderer>().color = {1, 0, 0, 1};
    auto& drawn = box.AddComponent<IntoViewWhenDrawn>();
    auto& hidden = Make("Hidden").AddComponent<IntoViewWhenDrawn>();
    hidden.Object().SetActive(false);
    Frame();
    EXPECT_EQ(drawn.prepared, 1);
    EXPECT_EQ(hidden.prepared, 0);
    Capture();
    EXPECT_GT(Pixel(160, 120).r, 0.3f);
    world->RemoveSystem(renderer.get());
    Frame();  // nothing drawn: nothing prepared
    EXPECT_EQ(drawn.prepared, 1);
    world->AddSystem(renderer.get());
    Frame();
    EXPECT_EQ(drawn.prepared, 2);
}

TEST_F(RenderTest, ALostContextIsRebuiltBeforeTheNextFrame) {
    Make("Box").AddComponent<Engine::MeshRenderer>().color = {1, 0, 0, 1};
    BlueCornerImage();
    Frame();
    const uint32_t generation = window->ContextGeneration();
    // Every buffer, texture and program of the old context goes with it.
    ASSERT_TRUE(window->ResetContext());
    EXPECT_EQ(window->ContextGeneration(), generation + 1);
    Frame();
    EXPECT_EQ(renderer->FramesRendered(), 2u);
    Capture();
    EXPECT_GT(Pixel(160, 120).r, 0.3f);
    EXPECT_GT(Pixel(10, 230).b, 0.9f);
}

TEST_F(RenderTest, NothingIsDrawnWhileInTheBackground) {
    Make("Box").AddComponent<Engine::MeshRenderer>();
    Frame();
    auto send = [](Uint32 type) {
        SDL_Event e{};
        e.type = type;
        ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
    };
    send(SDL_APP_WILLENTERBACKGROUND);
    send(SDL_APP_DIDENTERBACKGROUND);
    Frame();
    Frame();
    EXPECT_TRUE(window->InBackground());
    EXPECT_EQ(renderer->FramesRendered(), 1u);
    send(SDL_APP_WILLENTERFOREGROUND);
    send(SDL_APP_DIDENTERFOREGROUND);
    Frame();
    EXPECT_FALSE(window->InBackground());
    EXPECT_EQ(renderer->FramesRendered(), 2u);
}

TEST_F(RenderTest, ScreenshotIsAPngFile) {
    Make("Box").AddComponent<Engine::MeshRenderer>();
    Frame();
    const std::string path = testing::TempDir() + "/skirmora_shot.png";
    std::string error;
    ASSERT_TRUE(renderer->WriteScreenshot(path, error)) << error;
    FILE* f = std::fopen(path.c_str(), "rb");
    ASSERT_TRUE(f);
    unsigned char magic[4] = {0};
    EXPECT_EQ(std::fread(magic, 1, 4, f), 4u);
    std::fclose(f);
    EXPECT_EQ(magic[1], 'P');
    EXPECT_EQ(magic[2], 'N');
    std::remove(path.c_str());
}

}  // namespace

// A 2 m high box on a light floor, seen from straight above, lit from the left (-x) and
// high: its shadow lies on the floor to its right.
class ShadowTest : public RenderTest {
protected:
    void SetUp() override {
        RenderTest::SetUp();
        camera->GetNode().SetPositionAndRotation({0, 10, 0}, Engine::Euler({90, 0, 0}));
        auto& floor = Make("Floor");
        floor.GetNode().SetPosition({0, -0.05f, 0});
        floor.GetNode().SetLocalScale({12, 0.1f, 12});
        floor.AddComponent<Engine::MeshRenderer>().color = {0.8f, 0.8f, 0.8f, 1};
        auto& box = Make("Box");
        box.GetNode().SetPosition({0, 1, 0});
        box.GetNode().SetLocalScale({1, 2, 1});
        boxRenderer = &box.AddComponent<Engine::MeshRenderer>();
        boxRenderer->color = {0.5f, 0.5f, 0.5f, 1};
        auto& sun = Make("Sun");
        sun.GetNode().SetRotation(Engine::LookRotation(Engine::Normalize(Vec3(1, -1.2f, 0))));
        light = &sun.AddComponent<Engine::DirectionalLight>();
        light->ambient = light->groundAmbient = {0.3f, 0.3f, 0.3f, 1};
        light->shadowStrength = 1.0f;
    }
    // Mean brightness of the floor 1.5 m right (in the shadow) and left (in the light) of the box.
    void Sides(float& right, float& left) {
        Capture();
        auto grey = [&](int x, int y) {
            const auto p = Pixel(x, y);
            return (p.r + p.g + p.b) / 3.0f;
        };
        right = grey(160 + 31, 120);
        left = grey(160 - 31, 120);
    }
    Engine::MeshRenderer* boxRenderer = nullptr;
    Engine::DirectionalLight* light = nullptr;
};

TEST_F(ShadowTest, AStandingBoxDarkensTheFloorOnTheSideAwayFromTheLight) {
    float right = 0, left = 0;
    Sides(right, left);
    EXPECT_GT(left, 0.45f);
    EXPECT_LT(right, left * 0.7f) << "no shadow beside the box";

    // Without shadows, or with a box that casts none, both sides are lit alike.
    struct Case {
        bool shadows, casts;
    };
    for (const Case& c : {Case{false, true}, Case{true, false}}) {
        light->shadows = c.shadows;
        boxRenderer->castShadows = c.casts;
        Sides(right, left);
        EXPECT_NEAR(right, left, 0.03f) << "shadows " << c.shadows << ", casts " << c.casts;
    }
}

TEST_F(ShadowTest, ASoftShadowEdgeHasInBetweenShades) {
    // Across the shadow's far edge (about 2.2 m right of the box's side) the floor goes from
    // dark to light through a shade between, not in one step: the map's texels (about 7 cm
    // at the smallest map, 1.4 px here) are filtered; unfiltered, a pixel is either lit or not.
    light->shadowMapSize = 256;
    Capture();
    std::vector<float> row;
    for (int x = 160 + 40; x < 160 + 90; ++x) row.push_back(Pixel(x, 120).r);
    const float lo = *std::min_element(row.begin(), row.end()), hi = *std::max_element(row.begin(), row.end());
    ASSERT_GT(hi - lo, 0.2f) << "no shadow edge in the row";
    int between = 0;
    for (float v : row)
        if (v > lo + 0.15f * (hi - lo) && v < hi - 0.15f * (hi - lo)) ++between;
    EXPECT_GE(between, 1);
}

TEST_F(RenderTest, ACameraShakeMovesThePictureButNotTheCamera) {
    auto& box = Make("Box");
    box.GetNode().SetLocalScale({0.4f, 4.0f, 0.4f});  // tall, so a row through the middle always meets it
    box.AddComponent<Engine::MeshRenderer>().color = {1, 0, 0, 1};
    auto& shake = camera->Object().AddComponent<Engine::CameraShake>();
    shake.pixels = 20.0f;
    shake.seconds = 10.0f;  // long enough to catch it mid-shake
    const Vec3 before = camera->GetNode().Position();
    // Where the box's right edge is when still.
    auto rightEdge = [&] {
        Capture();
        int edge = 0;
        for (int x = 0; x < width; ++x)
            if (Pixel(x, 120).r > 0.3f) edge = x;
        return edge;
    };
    const int still = rightEdge();
    shake.Shake(1.0f);
    int largest = 0;
    for (int i = 0; i < 10; ++i) {
        Frame();
        largest = std::max(largest, std::abs(rightEdge() - still));
    }
    EXPECT_GE(largest, 3);
    EXPECT_LE(largest, 21);
    EXPECT_EQ(camera->GetNode().Position(), before);
    shake.seconds = 0.1f;
    shake.Shake(1.0f);
    for (int i = 0; i < 30; ++i) Frame();
    EXPECT_FALSE(shake.IsShaking());
    EXPECT_EQ(rightEdge(), still);
    // Idle between shakes (its frame hook asleep), the next one shakes all the same.
    shake.seconds = 10.0f;
    shake.Shake(1.0f);
    largest = 0;
    for (int i = 0; i < 10; ++i) {
        Frame();
        largest = std::max(largest, std::abs(rightEdge() - still));
    }
    EXPECT_GE(largest, 3);
}

TEST_F(RenderTest, OutlineRimTrailAndGlowDrawOnBothPaths) {
    // An outlined sphere: its outline colour rings it, just outside its own colour.
    auto& ball = Make("Ball");
    auto& mr = ball.AddComponent<Engine::MeshRenderer>();
    mr.mesh = "sphere";
    mr.color = {0.2f, 0.2f, 0.2f, 1};
    mr.outlineColor = {0, 0, 1, 1};
    mr.outlineWidth = 0.1f;
    mr.rimColor = {1, 0, 0, 1};
    Capture();
    // The sphere (1 across, 5 m away) spans about ±21 px; its outline reaches a few px further.
    EXPECT_GT(Pixel(160 + 23, 120).b, 0.8f);
    EXPECT_GT(Pixel(160 + 18, 120).r, Pixel(160, 120).r + 0.1f) << "no rim towards the silhouette";
    world->Destroy(ball);

    // A trail from left to right and an additive particle flash.
    auto& bullet = Make("Bullet");
    bullet.GetNode().SetPosition({-1, 0, 0});
    auto& trail = bullet.AddComponent<Engine::Trail>();
    trail.seconds = 1.0f;
    trail.width = 0.3f;
    trail.color = {0, 1, 0, 1};
    for (int i = 0; i <= 10; ++i) {
        bullet.GetNode().SetPosition({-1.0f + 0.2f * i, 0, 0});
        Frame();
    }
    Capture();
    EXPECT_GT(Pixel(160 + 15, 120).g, 0.3f);
    EXPECT_LT(Pixel(160 + 15, 100).g, 0.05f);
    world->Destroy(bullet);
}
