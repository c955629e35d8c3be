/*
 * Gathers figures on drawn frames and turns them into JSON. Sample adds a frame's cost to running
 * totals, then, when a fight is on and both fighters are alive, projects each fighter's box onto
 * the screen for its height and tests lines from the camera to its sight points. Json only reads
 * those totals, so it can be called at any time, and takes the sound figures from the audio
 * system's meter. Costs are averaged over all sampled frames, but the fighters' shares over fight
 * frames alone.
 */
#include "app/ScreenStats.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>

#include "engine/audio/AudioSystem.h"
#include "engine/core/Node.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"
#include "game/gameplay/Character.h"
#include "game/match/ArenaCamera.h"
#include "game/match/LevelManager.h"
#include "game/match/SightFade.h"
#include "kit/core/GameManager.h"

namespace {

using Engine::Vec2;
using Engine::Vec3;

// A mesh at or above this opacity hides what lies behind it.
constexpr float kOpaque = 0.9f;

// Text longer than the buffer is cut short but still terminated.
std::string Fixed(double value, int decimals) {
    char text[48];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

std::string Dbfs(double amplitude) {
    // Silence has no finite level and JSON has no infinity, so it becomes null; the negated test
    // sends NaN the same way.
    if (!(amplitude > 1e-9)) return "null";
    // Full scale, 1.0, gives 0.0 and half of it gives -6.0.
    return Fixed(20.0 * std::log10(amplitude), 1);
}

// Whether a box of the world other than the fighters' own lies across the line.
enum class Sight { Clear, Faded, Hidden };
// Meshes under either fighter are skipped, so one fighter never hides the other. Only Hidden ends
// the search early: after a faded mesh a later opaque one can still hide the point, so the order
// of the meshes does not matter.
Sight LineOfSight(const std::vector<Engine::MeshRenderer*>& meshes, const Engine::SceneObject& a,
                  const Engine::SceneObject& b, Vec3 from, Vec3 to) {
    Sight sight = Sight::Clear;
    for (const Engine::MeshRenderer* mesh : meshes) {
        const Engine::SceneObject& object = mesh->Object();
        if (object.GetNode().IsChildOf(a.GetNode()) || object.GetNode().IsChildOf(b.GetNode())) continue;
        if (!Skirmora::Core::SightFade::Blocks(*mesh, from, to)) continue;
        if (mesh->color.a >= kOpaque) return Sight::Hidden;
        sight = Sight::Faded;
    }
    return sight;
}

}  // namespace

void ScreenStats::Sample(uint64_t drawCalls, uint64_t triangles, Vec2 size) {
    ++_frames;
    // Costs are added ahead of the early returns below, so frames outside a fight count in them
    // too.
    _drawCallsSum += drawCalls;
    _drawCallsMax = std::max(_drawCallsMax, drawCalls);
    _trianglesSum += triangles;
    _trianglesMax = std::max(_trianglesMax, triangles);

    // The fighters count in frames of a fight: both let go and standing.
    const Lanthorn::Core::GameManager* game = Lanthorn::Core::GameManager::Instance();
    const Skirmora::Core::LevelManager* match = Skirmora::Core::LevelManager::Instance();
    Engine::Camera* camera = match ? Engine::Camera::Main(match->GetWorld()) : nullptr;
    // The negated comparisons turn away a NaN size as well as an empty one.
    if (!game || !game->IsGameOn() || !match || !camera || !(size.x > 0.0f) || !(size.y > 0.0f)) return;
    camera->PrepareView();  // done by the drawing already; the sample reads the view it drew
    Skirmora::GamePlay::Character* fighters[2] = {match->Player(), match->Enemy()};
    for (auto* f : fighters)
        if (!f || !f->IsActive() || !f->IsAlive()) return;
    // This is the divisor for both fighters' shares. A fighter dropped further down, for want of a
    // box or for being out of view, still has this frame counted against it.
    ++_fightFrames;
    const std::vector<Engine::MeshRenderer*> meshes = fighters[0]->GetWorld().FindComponents<Engine::MeshRenderer>();
    const Vec3 eye = camera->GetNode().Position();
    std::vector<Vec3> points;
    for (int i = 0; i < 2; ++i) {
        Fighter& out = _fighters[i];
        Vec3 lo, hi;
        if (!Skirmora::Core::ArenaCamera::FighterBox(fighters[i]->Object(), lo, hi)) continue;
        // The limits start crossed over, so the first projected corner sets both; if no corner
        // projects, top stays below bottom and no height is recorded.
        float top = -1e9f, bottom = 1e9f;
        bool inView = true;
        for (int c = 0; c < 8; ++c) {
            // The three bits of c pick the low or high side on each axis: c = 5 takes hi.x, lo.y
            // and hi.z.
            const Vec3 corner{c & 1 ? hi.x : lo.x, c & 2 ? hi.y : lo.y, c & 4 ? hi.z : lo.z};
            Vec2 screen;
            if (!camera->WorldToScreen(corner, size, screen)) {
                // One corner that cannot be projected puts the fighter out of view, yet the others
                // are still measured for the height.
                inView = false;
                continue;
            }
            top = std::max(top, screen.y);
            bottom = std::min(bottom, screen.y);
            // The whole box has to be on the screen, edges included, for the fighter to count as
            // in view.
            inView = inView && screen.x >= 0.0f && screen.x <= size.x && screen.y >= 0.0f && screen.y <= size.y;
        }
        // The height is not clipped to the screen: a box from -50 to 700 records 750, even though
        // that fighter is then not in view.
        if (top > bottom) out.heights.push_back(top - bottom);
        if (!inView) continue;
        points.clear();
        Skirmora::Core::SightFade::SightPoints(fighters[i]->Object(), points);
        // Shown when any of its sight points is seen; through a faded wall when any is seen
        // through one (the rule the fade itself follows: any point in the way fades a wall).
        bool seen = false, throughFaded = false;
        for (const Vec3& p : points) {
            const Sight s = LineOfSight(meshes, fighters[0]->Object(), fighters[1]->Object(), eye, p);
            seen = seen || s != Sight::Hidden;
            throughFaded = throughFaded || s == Sight::Faded;
        }
        // A fighter without sight points ends here too, as not seen.
        if (!seen) continue;
        ++out.shown;
        if (throughFaded) ++out.throughFaded;
    }
}

std::string ScreenStats::Json(const Engine::AudioSystem* audio) const {
    auto mean = [&](uint64_t sum) { return _frames ? Fixed(static_cast<double>(sum) / _frames, 1) : "0.0"; };
    std::string out = "{\"frames\": " + std::to_string(_frames);
    out += ", \"drawCalls\": {\"mean\": " + mean(_drawCallsSum) + ", \"max\": " + std::to_string(_drawCallsMax) + "}";
    out += ", \"triangles\": {\"mean\": " + mean(_trianglesSum) + ", \"max\": " + std::to_string(_trianglesMax) + "}";
    out += ", \"fightFrames\": " + std::to_string(_fightFrames) + ", \"fighters\": {";
    const char* names[2] = {"player", "opponent"};
    for (int i = 0; i < 2; ++i) {
        const Fighter& f = _fighters[i];
        // A copy is sorted because this method is const; the samples keep their frame order.
        std::vector<float> sorted = f.heights;
        std::sort(sorted.begin(), sorted.end());
        const std::string min = sorted.empty() ? "null" : Fixed(sorted.front(), 1);
        // With an even count this is the upper of the two middle values: 10, 20, 30, 40 gives 30.
        const std::string median = sorted.empty() ? "null" : Fixed(sorted[sorted.size() / 2], 1);
        // With no fight frames there is no share to give, so it is null, where the means above
        // fall back to 0.0.
        auto share = [&](uint64_t n) { return _fightFrames ? Fixed(static_cast<double>(n) / _fightFrames, 3) : "null"; };
        out += std::string(i ? ", " : "") + "\"" + names[i] + "\": {\"heightPx\": {\"min\": " + min +
               ", \"median\": " + median + "}, \"shown\": " + share(f.shown) +
               ", \"throughFadedWall\": " + share(f.throughFaded) + "}";
    }
    out += "}, \"mix\": ";
    if (audio && audio->Mixes()) {
        const Engine::AudioSystem::MixMeter& m = audio->Meter();
        // With no samples the level is 0, which Dbfs writes as null.
        const double rms = m.samples ? std::sqrt(m.sumSquares / static_cast<double>(m.samples)) : 0.0;
        out += "{\"samples\": " + std::to_string(m.samples) + ", \"peakDbfs\": " + Dbfs(m.peak) +
               ", \"rmsDbfs\": " + Dbfs(rms) + ", \"clipped\": " + std::to_string(m.clipped) + "}";
    } else {
        out += "null";
    }
    out += "}\n";
    return out;
}

bool ScreenStats::Write(const std::string& path, const Engine::AudioSystem* audio, std::string& error) const {
    const std::string temporary = path + ".tmp";
    {
        std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
        file << Json(audio);
        // Flushing before the check brings out errors still held in the buffer; a failed open
        // shows up in the same test. The block then closes the file before it is renamed.
        file.flush();
        if (!file) {
            error = "--stats: cannot write " + temporary;
            std::remove(temporary.c_str());
            return false;
        }
    }
    // On POSIX the rename replaces an existing file in one step, so a reader finds either the old
    // statistics or the complete new ones.
    if (std::rename(temporary.c_str(), path.c_str()) != 0) {
        error = "--stats: cannot rename " + temporary + " to " + path;
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}
