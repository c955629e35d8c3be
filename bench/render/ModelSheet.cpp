// Writes a contact sheet of the weapon models, each in a fighter's hand, seen from the
// game's camera angle: build/bench/render/model_sheet [OUT.png] [--gles].
// With --pictures FOLDER it writes instead each weapon's card picture (FOLDER/<Type>.json,
// the cell pictures of assets/pictures/weapons): the model drawn from its side by the same
// renderer, read back and reduced to cells and a small palette, lightened for dark cards.
// With --state NAME [--at SECONDS] every fighter plays that state of the fighters' animator
// (PlayerMelee for the knife and axe) for that long first (a death, a roll, a swing).
// Uses the game's own renderer and model files (SDL's offscreen video driver, EGL).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Animator.h"
#include "engine/core/Assets.h"
#include "engine/core/Log.h"
#include "engine/core/SceneFile.h"
#include "engine/core/World.h"
#include "engine/platform/Window.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Model.h"
#include "engine/render/Renderer.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Font.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/UISystem.h"
#include "engine/ui/UITypes.h"

namespace {

// Renders the listed weapons offscreen, either as one labelled sheet of armed fighters or as
// separate cell pictures written as JSON. Both modes share the start-up in main: types are
// registered first, then the animation, window and renderer systems join the world in that order
// and are removed in reverse. Picture mode passes one camera through the weapons in turn, reading
// a frame back for each; sheet mode builds the whole scene, then advances it and saves a
// screenshot. The order here matters: the sheet treats the first two entries as melee weapons and
// fills a three by three grid.
const char* const kWeapons[] = {"Knife", "Axe", "HandGun", "Smg", "AR", "Shotgun", "Sniper", "CrossBow", "Bazooka"};

// One weapon, alone, seen from its right side (barrel to the right), into a cell picture.
bool WritePicture(Engine::World& world, Engine::Renderer& renderer, Engine::Camera& camera, const char* name,
                  const std::string& folder, std::string& error) {
    Engine::Model* model = Engine::Assets::Load<Engine::Model>(std::string("models/weapons/") + name, error);
    if (!model) return false;
    auto& o = world.CreateObject(name);
    auto& mr = o.AddComponent<Engine::MeshRenderer>();
    mr.model = model;
    mr.castShadows = false;
    // Centre the model's box in front of the camera. Blades and the crossbow's limbs lie
    // flat: those show their top (turned a quarter about the barrel), the guns their side.
    const std::string n = name;
    const bool top = n == "Knife" || n == "Axe" || n == "CrossBow";
    const Engine::Quat turn = top ? Engine::Euler({0, 0, 90}) : Engine::QuatIdentity;
    const Engine::Vec3 centre = (model->BoundsMin() + model->BoundsMax()) * 0.5f;
    // The rotation acts about the object's origin, so the turned centre is subtracted to bring the
    // middle of the box to the world origin. An unturned model centred at (0, 0, 0.2) is placed at
    // (0, 0, -0.2).
    o.GetNode().SetPositionAndRotation(-(turn * centre), turn);
    const float length = model->BoundsMax().z - model->BoundsMin().z;
    // The distance grows with the model's length along z, so short and long weapons fill a similar
    // share of the picture. A length of 0.5 puts the camera 1.6 away.
    camera.GetNode().SetPositionAndRotation({length * 3.2f, 0, 0}, Engine::Euler({0, -90, 0}));
    world.Frame(1.0f / 60.0f);
    std::vector<unsigned char> rgba;
    int w = 0, h = 0;
    const bool ok = renderer.CaptureFrame(rgba, w, h);
    // The weapon is removed before the capture result is checked, and a further frame is run, so
    // that it does not show up in the next weapon's picture.
    world.Destroy(o);
    world.Frame(1.0f / 60.0f);
    if (!ok) {
        error = "cannot read the frame back";
        return false;
    }
    // The background is pure magenta; everything else is the weapon.
    auto at = [&](int x, int y) { return &rgba[(static_cast<size_t>(y) * w + x) * 4]; };
    // The limits leave a little room around exact magenta. An edge pixel blended with the weapon,
    // such as (200, 40, 200), counts as weapon.
    auto isBackground = [](const unsigned char* p) { return p[0] > 240 && p[1] < 15 && p[2] > 240; };
    // The box starts inside out, so the first weapon pixel sets all four sides. If none is found,
    // x1 stays below x0, which the test after the loop reports.
    int x0 = w, x1 = -1, y0 = h, y1 = -1;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (!isBackground(at(x, y))) x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
    if (x1 < x0) {
        error = std::string(name) + ": nothing drawn";
        return false;
    }
    constexpr int kColumns = 48;
    // Cells are square and may have a fractional size; the width sets the size and the rows follow
    // from it. A weapon 480 pixels wide and 125 high gets cells of 10 pixels and 13 rows.
    const float cell = static_cast<float>(x1 - x0 + 1) / kColumns;
    const int rows = std::max(1, static_cast<int>(std::ceil((y1 - y0 + 1) / cell)));
    // Each cell: the mean colour of its weapon pixels when they cover half of it.
    std::vector<Engine::Vec3> colours;
    // A key of -1 marks an empty cell. Filled cells get 0 as a placeholder until the palette pass
    // gives them their real index.
    std::vector<int> keys(static_cast<size_t>(rows) * kColumns, -1);
    std::vector<Engine::Vec3> cells(keys.size());
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < kColumns; ++c) {
            Engine::Vec3 sum(0.0f);
            // Here n counts weapon pixels and hides the name string of the same name outside the
            // loops.
            int n = 0, all = 0;
            // A cell ends where the next begins, by the same rounding, so no pixel is counted
            // twice. With cells of 2.5 pixels the first three columns cover pixels 0 to 1, 2 to 4
            // and 5 to 6. The min keeps the last row inside the box.
            for (int y = y0 + static_cast<int>(r * cell); y < std::min(y1 + 1, y0 + static_cast<int>((r + 1) * cell)); ++y)
                for (int x = x0 + static_cast<int>(c * cell); x < std::min(x1 + 1, x0 + static_cast<int>((c + 1) * cell)); ++x) {
                    ++all;
                    const unsigned char* p = at(x, y);
                    if (isBackground(p)) continue;
                    sum += Engine::Vec3(p[0], p[1], p[2]) / 255.0f;
                    ++n;
                }
            // Exactly half covered still counts as filled: 4 of 8 pixels pass, 4 of 9 do not. A
            // weapon less than 48 pixels wide leaves some cells without pixels, which the first
            // test catches. Past this line n is at least 1, so the division is defined.
            if (all == 0 || n * 2 < all) continue;
            Engine::Vec3 colour = sum / static_cast<float>(n);
            colour = Engine::Vec3(0.3f) + colour * 0.7f;  // light enough on a dark card
            cells[static_cast<size_t>(r) * kColumns + c] = colour;
            keys[static_cast<size_t>(r) * kColumns + c] = 0;
        }
    // A small palette: colours closer than a step share a key.
    const std::string alphabet = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
    for (size_t i = 0; i < cells.size(); ++i) {
        if (keys[i] < 0) continue;
        // An index equal to the palette size means no match yet. The search does not stop early,
        // so with several colours in reach the last one wins, not the nearest.
        size_t best = colours.size();
        for (size_t k = 0; k < colours.size(); ++k)
            if (glm::length(colours[k] - cells[i]) < 0.09f) best = k;
        if (best == colours.size()) {
            // The alphabet has 52 letters, one per palette entry. Once they are used up, a colour
            // with no match takes the first entry. Otherwise the cell's own colour joins the
            // palette and is not averaged with later ones.
            if (colours.size() == alphabet.size()) best = 0;
            else colours.push_back(cells[i]);
        }
        keys[i] = static_cast<int>(best);
    }
    // The stream does not create folders, so the target folder must already exist.
    std::ofstream f(folder + "/" + name + ".json");
    f << "{\n  \"palette\": {";
    for (size_t k = 0; k < colours.size(); ++k) {
        char entry[96];
        std::snprintf(entry, sizeof(entry), "%s\"%c\": [%.2f, %.2f, %.2f]", k ? ", " : "", alphabet[k], colours[k].r,
                      colours[k].g, colours[k].b);
        f << entry;
    }
    f << "},\n  \"rows\": [\n";
    for (int r = 0; r < rows; ++r) {
        f << "    \"";
        for (int c = 0; c < kColumns; ++c) {
            const int k = keys[static_cast<size_t>(r) * kColumns + c];
            // The dot stands for an empty cell; it is not in the alphabet, so it cannot clash with
            // a palette key.
            f << (k < 0 ? '.' : alphabet[static_cast<size_t>(k)]);
        }
        f << (r + 1 < rows ? "\",\n" : "\"\n");
    }
    f << "  ]\n}\n";
    // A failed open or write leaves the stream in a failed state and later output does nothing, so
    // one test after the writing covers the steps before it.
    if (!f) {
        error = "cannot write " + folder + "/" + name + ".json";
        return false;
    }
    std::printf("%s/%s.json: %d x %d cells, %zu colours\n", folder.c_str(), name, kColumns, rows, colours.size());
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    // The final 0 keeps a value already in the environment, so the caller can choose another video
    // driver.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    std::string out = "weapons-sheet.png", pictures, state;
    float at = 0.5f;
    bool gles = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--gles") == 0) gles = true;
        else if (std::strcmp(argv[i], "--state") == 0 && i + 1 < argc) state = argv[++i];
        else if (std::strcmp(argv[i], "--at") == 0 && i + 1 < argc) at = std::strtof(argv[++i], nullptr);
        else if (std::strcmp(argv[i], "--pictures") == 0 && i + 1 < argc) pictures = argv[++i];
        else out = argv[i];
    }
    Engine::Assets::SetRoot(SKIRMORA_ASSETS);
    Engine::Font::SetFolder(std::string(SKIRMORA_ASSETS) + "/fonts");
    Engine::RegisterCoreAssets();
    Engine::RegisterUITypes();
    Engine::RegisterRenderTypes();
    // Made before the world, so that it outlives the animators the world destroys.
    std::unique_ptr<Engine::WorldSystem> animation = Engine::CreateAnimationSystem();
    Engine::World world;
    Engine::UISystem& ui = Engine::UISystem::Of(world);
    std::string error;
    Engine::WindowDesc desc;
    // The sheet size must agree with the canvas reference resolution and with the size given to
    // WorldToScreen below, or the labels drift away from their fighters.
    desc.width = pictures.empty() ? 1500 : 960;
    desc.height = pictures.empty() ? 1000 : 480;
    desc.vsync = false;
    desc.gles = gles;
    auto window = Engine::Window::Create(desc, world, error);
    auto renderer = window ? Engine::Renderer::Create(*window, world, &ui, error) : nullptr;
    // Either step may have failed: without a window the renderer is not attempted, and error then
    // holds the window's message.
    if (!renderer) {
        std::fprintf(stderr, "model_sheet: %s\n", error.c_str());
        return 1;
    }
    world.AddSystem(animation.get());

    world.AddSystem(window.get());
    world.AddSystem(renderer.get());
    Engine::Model* fighter = Engine::Assets::Load<Engine::Model>("models/Fighter", error);
    if (!fighter) {
        std::fprintf(stderr, "model_sheet: %s\n", error.c_str());
        return 1;
    }
    if (!pictures.empty()) {
        auto& cam = world.CreateObject("Camera");
        auto& camera = cam.AddComponent<Engine::Camera>();
        camera.fov = 20;
        // WritePicture recognises the background by this pure magenta, so the colour and its test
        // must change together.
        camera.backgroundColor = {1, 0, 1, 1};
        auto& light = world.CreateObject("Light");
        light.GetNode().SetRotation(Engine::Euler({50, -60, 0}));
        auto& key = light.AddComponent<Engine::DirectionalLight>();
        // Without shadows and with strong ambient light from above and below, the cell colours
        // stay close to the model's own.
        key.shadows = false;
        key.ambient = {0.55f, 0.55f, 0.6f, 1};
        key.groundAmbient = {0.45f, 0.45f, 0.5f, 1};
        for (const char* name : kWeapons)
            if (!WritePicture(world, *renderer, camera, name, pictures, error)) {
                std::fprintf(stderr, "model_sheet: %s\n", error.c_str());
                return 1;
            }
        // Window and renderer are declared after the world and so are destroyed before it. Taking
        // them out first keeps the world from holding pointers to systems that are gone.
        world.RemoveSystem(renderer.get());
        world.RemoveSystem(window.get());
        world.RemoveSystem(animation.get());
        return 0;
    }
    auto& cam = world.CreateObject("Camera");
    cam.GetNode().SetPositionAndRotation({0, 13.5f, -8.5f}, Engine::Euler({58, 0, 0}));
    auto& camera = cam.AddComponent<Engine::Camera>();
    camera.fov = 40;
    camera.backgroundColor = {0.78f, 0.8f, 0.78f, 1};
    auto& floor = world.CreateObject("Floor");
    floor.GetNode().SetLocalScale({40, 1, 40});
    auto& fm = floor.AddComponent<Engine::MeshRenderer>();
    fm.mesh = "plane";
    fm.color = {0.72f, 0.74f, 0.7f, 1};
    auto& canvasObject = world.CreateObject("Canvas");
    canvasObject.AddComponent<Engine::RectTransform>();
    canvasObject.AddComponent<Engine::Canvas>().referenceResolution = {1500, 1000};
    const char* const* weapons = kWeapons;
    for (int i = 0; i < 9; ++i) {
        // Lays the weapons out in rows of three, the first row farthest from the camera. Index 5
        // gives column 1 and row 0, so (3.6, 0, 0). This name hides the outer number of seconds,
        // which the frame loop further down uses.
        const Engine::Vec3 at{(i % 3 - 1) * 3.6f, 0, (1 - i / 3) * 3.0f};
        auto& body = world.CreateObject(weapons[i]);
        body.GetNode().SetPositionAndRotation(at, Engine::Euler({0, 125, 0}));
        auto& mr = body.AddComponent<Engine::MeshRenderer>();
        mr.model = fighter;
        mr.color = {0.2f, 0.5f, 0.9f, 1};
        if (!state.empty()) {
            const bool melee = i < 2;
            auto* controller = Engine::Assets::Load<Engine::AnimatorController>(
                melee ? "animators/fighters/PlayerMelee" : "animators/fighters/Player", error);
            // A missing controller and a missing state end the run alike, but the message differs:
            // the loader's error for the first, the state's name for the second.
            if (!controller || !controller->FindState(state)) {
                std::fprintf(stderr, "model_sheet: %s\n", controller ? ("no state " + state).c_str() : error.c_str());
                return 1;
            }
            auto& animator = body.AddComponent<Engine::Animator>();
            animator.SetController(controller);
            animator.Play(state);
            // Ties the fighter's mesh to the animator just started; without a state argument no
            // animator is added.
            mr.animator = &animator;
        }
        auto& weapon = world.CreateObject("Weapon", &body.GetNode());
        auto& wr = weapon.AddComponent<Engine::MeshRenderer>();
        wr.model = Engine::Assets::Load<Engine::Model>(std::string("models/weapons/") + weapons[i], error);
        if (!wr.model) {
            std::fprintf(stderr, "model_sheet: %s\n", error.c_str());
            return 1;
        }
        // The weapon's renderer is tied to the fighter's renderer and a named bone, so that it is
        // drawn in the hand and follows an animated pose.
        wr.attachTo = &mr;
        wr.bone = "Hand.R";
        Engine::Vec2 screen;
        // The point lies 0.9 nearer the camera than the fighter, which puts the label below its
        // feet in the picture. If it cannot be projected, the fighter simply has no label.
        if (camera.WorldToScreen(at + Engine::Vec3(0, 0, -0.9f), {1500, 1000}, screen)) {
            auto& label = world.CreateObject("Label", &canvasObject.GetNode());
            auto& rt = label.AddComponent<Engine::RectTransform>();
            // Both anchors sit on the same corner, so the projected position can be used directly
            // as an offset from it.
            rt.anchorMin = rt.anchorMax = {0, 0};
            rt.anchoredPosition = screen;
            rt.sizeDelta = {300, 50};
            auto& text = label.AddComponent<Engine::Text>();
            text.text = weapons[i];
            text.fontSize = 34;
            text.color = {0.1f, 0.1f, 0.12f, 1};
        }
    }
    // Without a state the limit is zero and the loop is skipped. The default of 0.5 s runs about
    // 30 frames. The single frame after the loop runs in both cases, so there is a drawn picture
    // to save.
    for (float t = 0.0f; t < (state.empty() ? 0.0f : at); t += 1.0f / 60.0f) world.Frame(1.0f / 60.0f);
    world.Frame(1.0f / 60.0f);
    if (!renderer->WriteScreenshot(out, error)) {
        std::fprintf(stderr, "model_sheet: %s\n", error.c_str());
        return 1;
    }
    std::printf("%s\n", out.c_str());
    world.RemoveSystem(renderer.get());
    world.RemoveSystem(window.get());
    world.RemoveSystem(animation.get());
    return 0;
}
