// A frame of an arena (walls, crates, two fighters, discs, particles, a full-screen UI) at
// 1280 × 720 under whatever GL the machine has (llvmpipe in CI), and the UI layout pass
// of 500 widgets (goal: under 50 µs). BM_FightFrame is the same arena with the fight's own
// fighters: the skinned fighter model running (its animator in the run), a weapon model in
// each hand, in landscape 1280 × 720 and portrait 1080 × 2400; it counts the draw calls.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "engine/core/Animator.h"
#include "engine/core/Assets.h"
#include "engine/core/Log.h"
#include "engine/core/ParticleSystem.h"
#include "engine/core/SceneFile.h"
#include "engine/core/World.h"
#include "engine/platform/Window.h"
#include "engine/render/Camera.h"
#include "engine/render/Disc.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Model.h"
#include "engine/render/Renderer.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "engine/ui/UISystem.h"

namespace {

using Engine::Vec2;
using Engine::Vec3;

// Builds one coloured mesh object at the world's root. The mesh name doubles as the object's name,
// so many objects here share one. The returned reference lets the caller add more components, as
// the capsule fighter does.
Engine::SceneObject& Shape(Engine::World& w, const char* mesh, Vec3 position, Vec3 scale, Engine::Color color) {
    auto& o = w.CreateObject(mesh);
    o.GetNode().SetPosition(position);
    o.GetNode().SetLocalScale(scale);
    auto& mr = o.AddComponent<Engine::MeshRenderer>();
    mr.mesh = mesh;
    mr.color = color;
    return o;
}

// Makes a widget with either a Text or a rounded Image, depending on `text`. Both anchors get the
// same point, so it hangs from one spot of its parent instead of spanning a part of it. Parenting
// goes by node, which is how the layout benchmark nests children in panels.
Engine::SceneObject& Widget(Engine::World& w, Engine::SceneObject& parent, Vec2 anchor, Vec2 size, bool text) {
    auto& o = w.CreateObject("Widget", &parent.GetNode());
    auto& rt = o.AddComponent<Engine::RectTransform>();
    rt.anchorMin = rt.anchorMax = anchor;
    rt.sizeDelta = size;
    if (text) {
        auto& t = o.AddComponent<Engine::Text>();
        t.text = "Score 1234";
    } else {
        o.AddComponent<Engine::Image>().shape = Engine::ImageShape::RoundedRect;
    }
    return o;
}

Engine::SceneObject& ScreenCanvas(Engine::World& w) {
    auto& c = w.CreateObject("Canvas");
    c.AddComponent<Engine::RectTransform>();
    c.AddComponent<Engine::Canvas>().referenceResolution = {1920, 1080};
    return c;
}

// Builds the whole scene, warms it up, and times nothing but world.Frame; `models` picks loaded
// fighters or plain capsules. A failed load or window marks the run as skipped and returns before
// anything is timed.
void ArenaFrame(benchmark::State& state, bool models, int width, int height) {
    // The last argument 0 leaves a driver already set in the environment as it is. The variable
    // has to be in place before the window is created.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    Engine::Log::SetStderr(false);
    // Made before the world, so that it outlives the animators the world destroys.
    std::unique_ptr<Engine::WorldSystem> animation = Engine::CreateAnimationSystem();
    Engine::World world;
    Engine::UISystem& ui = Engine::UISystem::Of(world);
    std::string error;
    Engine::WindowDesc desc;
    // Waiting for the display's refresh would cap the frame rate and hide the real cost of a
    // frame.
    desc.vsync = false;
    desc.width = width;
    desc.height = height;
    world.AddSystem(animation.get());
    // The benchmark library may call this function several times to settle its iteration count;
    // the static makes the registration happen once per process.
    static const bool registered = (Engine::RegisterCoreAssets(), true);  // the controller file's records
    (void)registered;
    std::unique_ptr<Engine::Model> fighterModel, weaponModel;
    std::unique_ptr<Engine::AnimatorController> run;
    if (models) {
        const std::string assets = SKIRMORA_ASSETS;
        // Each load runs only if the one before it succeeded, so the single test of `run` below
        // covers all three.
        fighterModel = Engine::Model::FromFile(assets + "/models/Fighter.glb", error);
        weaponModel = fighterModel ? Engine::Model::FromFile(assets + "/models/weapons/AR.glb", error) : nullptr;
        run = weaponModel ? Engine::AnimatorController::FromFile(assets + "/animators/fighters/Player.json", error) : nullptr;
        if (!run) {
            state.SkipWithError(error.c_str());
            return;
        }
    }
    auto window = Engine::Window::Create(desc, world, error);
    auto renderer = window ? Engine::Renderer::Create(*window, world, &ui, error) : nullptr;
    if (!renderer) {
        state.SkipWithError(error.c_str());
        return;
    }
    // Both are added after both exist, so an early return above leaves no pointer to a destroyed
    // window or renderer in the world.
    world.AddSystem(window.get());
    world.AddSystem(renderer.get());
    auto& cam = world.CreateObject("Camera");
    // 18 / tan 52° is about 14.1, close to the 14 the camera stands back, so its view centres near
    // the arena's origin.
    cam.GetNode().SetPositionAndRotation({0, 18, -14}, Engine::Euler({52, 0, 0}));
    cam.AddComponent<Engine::Camera>();
    // The floor is 1 thick and centred at y -0.5, which puts its top at y 0; walls 2 high at y 1
    // and crates 1 high at y 0.5 stand on it.
    Shape(world, "box", {0, -0.5f, 0}, {24, 1, 24}, {0.45f, 0.5f, 0.45f, 1});
    // Each pass adds one wall on the x axis and one on the z axis, at -12 and then at 12: four
    // walls in all.
    for (float s : {-1.0f, 1.0f}) {
        Shape(world, "box", {12 * s, 1, 0}, {1, 2, 24}, {0.6f, 0.55f, 0.5f, 1});
        Shape(world, "box", {0, 1, 12 * s}, {24, 2, 1}, {0.6f, 0.55f, 0.5f, 1});
    }
    // Crates run along x from -7.5 to 7.5 in steps of 3, even ones at z -4 and odd ones at z 4.
    for (int i = 0; i < 6; ++i) Shape(world, "box", {-7.5f + 3 * i, 0.5f, (i % 2 ? 4.0f : -4.0f)}, {1.5f, 1, 1.5f}, {0.7f, 0.5f, 0.3f, 1});
    for (float s : {-1.0f, 1.0f}) {
        Engine::SceneObject* body = nullptr;
        if (models) {
            body = &world.CreateObject("Fighter");
            body->GetNode().SetPosition({4 * s, 0, 0});
            auto& animator = body->AddComponent<Engine::Animator>();
            animator.SetController(run.get());
            animator.SetFloat("Speed", 5.0f);
            auto& mr = body->AddComponent<Engine::MeshRenderer>();
            mr.model = fighterModel.get();
            mr.animator = &animator;
            mr.color = {0.2f, 0.4f, 0.9f, 1};
            mr.outlineColor = {0.25f, 0.65f, 1.0f, 1};
            mr.outlineWidth = 0.04f;
            auto& weapon = world.CreateObject("Weapon", &body->GetNode());
            auto& wr = weapon.AddComponent<Engine::MeshRenderer>();
            wr.model = weaponModel.get();
            // The weapon refers to the fighter's own renderer and names a bone there, so that
            // renderer has to exist first.
            wr.attachTo = &mr;
            wr.bone = "Hand.R";
        } else {
            body = &Shape(world, "capsule", {4 * s, 1, 0}, {1, 1, 1}, {0.2f, 0.4f, 0.9f, 1});
            Shape(world, "box", {4 * s + 0.4f, 1, 0.5f}, {0.15f, 0.15f, 0.8f}, {0.1f, 0.1f, 0.1f, 1});
        }
        // From here both variants share the code: `body` is whichever fighter was just made, at x
        // -4 or 4.
        auto& fighter = *body;
        auto& disc = fighter.AddComponent<Engine::Disc>();
        disc.radius = 6;
        disc.thickness = 6;
        disc.SetAngles(-0.5f, 0.5f);
        auto& ring = world.CreateObject("Ring", &fighter.GetNode());
        auto& r = ring.AddComponent<Engine::Disc>();
        r.radius = 1.2f;
        r.thickness = 0.15f;
        // At 200 particles a second living 0.5 s, about 100 are alive per fighter once the system
        // has run for one lifetime.
        auto& ps = fighter.AddComponent<Engine::ParticleSystem>();
        ps.loop = true;
        ps.rate = 200;
        ps.lifetime = 0.5f;
        ps.Play();
    }
    auto& canvas = ScreenCanvas(world);
    // A grid of 8 columns by 5 rows: i / 8 is an integer division giving the row. Widget 11 lands
    // at column 3, row 1, so at (0.435, 0.3). Every fourth widget is text, making 10 texts and 30
    // images.
    for (int i = 0; i < 40; ++i) Widget(world, canvas, {(i % 8) / 8.0f + 0.06f, (i / 8) / 5.0f + 0.1f}, {150, 60}, i % 4 == 0);
    auto& joystick = Widget(world, canvas, {0.15f, 0.2f}, {300, 300}, false);
    // The joystick was made with `text` false, so it has the Image this line needs.
    joystick.GetComponent<Engine::Image>()->shape = Engine::ImageShape::Circle;
    // 30 frames of 1/60 s make 0.5 s, exactly one particle lifetime.
    for (int i = 0; i < 30; ++i) world.Frame(1.0f / 60.0f);  // particles up to speed
    // The time step is fixed, so the scene advances equally per iteration on a slow and a fast
    // machine.
    for (auto _ : state) {
        world.Frame(1.0f / 60.0f);
    }
    // kIsRate divides the iterations by the elapsed time, which gives frames per second.
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    // The count of the last frame, not a sum over the run; it is read while the renderer still
    // exists.
    state.counters["drawCalls"] = static_cast<double>(renderer->LastFrameDrawCalls());
    // Window and renderer are declared after the world and so destroyed before it; they must leave
    // its list of systems first.
    world.RemoveSystem(renderer.get());
    world.RemoveSystem(window.get());
    world.RemoveSystem(animation.get());
}

void BM_ArenaFrame(benchmark::State& state) { ArenaFrame(state, false, 1280, 720); }
// Wall-clock time, because CPU time of the calling thread would miss work done on other threads or
// on a GPU.
BENCHMARK(BM_ArenaFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FightFrame(benchmark::State& state) {
    ArenaFrame(state, true, static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
}
BENCHMARK(BM_FightFrame)->Args({1280, 720})->Args({1080, 2400})->Unit(benchmark::kMillisecond)->UseRealTime();

// Needs no window or renderer: it measures the layout pass alone.
void BM_Layout500Widgets(benchmark::State& state) {
    Engine::World world;
    Engine::UISystem& ui = Engine::UISystem::Of(world);
    auto& canvas = ScreenCanvas(world);
    // 50 panels of 9 children each, plus the panels: 500 widgets.
    for (int p = 0; p < 50; ++p) {
        auto& panel = Widget(world, canvas, {(p % 10) / 10.0f, (p / 10) / 5.0f}, {180, 200}, false);
        // A 3 by 3 grid in which the middle child, c == 4, is the text; 50 × 9 children and 50
        // panels give 500.
        for (int c = 0; c < 9; ++c) Widget(world, panel, {(c % 3) / 3.0f, (c / 3) / 3.0f}, {50, 50}, c == 4);
    }
    // One pass before the loop keeps the work of the first layout out of the timing.
    ui.Layout();
    for (auto _ : state) {
        ui.Layout();
        // Marks the result as used, so the compiler cannot drop work whose outcome nothing reads.
        benchmark::DoNotOptimize(ui.Elements().data());
    }
    state.counters["widgets"] = static_cast<double>(ui.Elements().size());
}
BENCHMARK(BM_Layout500Widgets)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
