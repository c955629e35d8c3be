// The renderer: creation and resource upload, context checks, a frame (world, then UI),
// frame capture and screenshots. Its programs are in Shaders.cpp, its built-in shapes,
// streams and font atlas in Meshes.cpp (both declared in RendererParts.h).
#include "engine/render/Renderer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <stb_image_write.h>

#include "engine/core/DrawnState.h"
#include "engine/core/Log.h"
#include "engine/core/Node.h"
#include "engine/core/ParticleSystem.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/platform/Input.h"
#include "engine/platform/Window.h"
#include "engine/render/Camera.h"
#include "engine/render/CameraShake.h"
#include "engine/render/DebugDraw.h"
#include "engine/render/Disc.h"
#include "engine/render/FloatingNumber.h"
#include "engine/render/Gl.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Model.h"
#include "engine/render/RendererParts.h"
#include "engine/render/Shading.h"
#include "engine/render/Trail.h"
#include "engine/ui/Font.h"
#include "engine/ui/UISystem.h"

namespace Engine {

using namespace RenderParts;

// One mesh renderer of the frame, resolved.
struct MeshDraw {
    MeshRenderer* renderer;
    // Points into one of the maps in Gpu. Unordered map elements keep their address when others
    // are inserted, so uploads later in the same collection don't invalidate it.
    const GpuMesh* mesh;
    glm::mat4 model;
    bool skinned = false;  // a model posed by its joint matrices
};

// The key light's depth from above the scene; sampled with comparison (hardware 2 × 2
// filtering; GL 3.3 and ES 3.0 both have depth textures and shadow samplers).
struct ShadowMap {
    GLuint fbo = 0, texture = 0;
    int size = 0;
    bool ok = false;
};

// GL names and per-frame scratch shared by the passes. CollectMeshes fills the draws,
// RenderShadowMap the light matrix, and DrawFrame the camera data that DrawMeshes and DrawUI read.
// It is replaced as a whole when the context is lost.
struct Renderer::Gpu {
    bool gles = false;
    Program lit, skinned, color, ui, shadow, skinnedShadow;
    ShadowMap shadowMap;
    std::vector<MeshDraw> draws;
    std::vector<ParticleSystem*> lights;
    // Both counters restart in DrawFrame and include the shadow pass and the UI.
    uint64_t drawCalls = 0;
    uint64_t triangles = 0;
    std::unordered_map<std::string, GpuMesh> meshes;
    std::unordered_map<const Model*, GpuMesh> models;  // uploaded on first use
    Stream colorStream, uiStream;
    GLuint font = 0, fontBold = 0;
    std::vector<ColorVertex> colorVertices;
    std::vector<UIVertex> uiVertices;
    UIDrawList drawList;
    glm::mat4 viewProj{1.0f};
    glm::mat4 lightViewProj{1.0f};
    Vec3 eye{0.0f};
    Camera* camera = nullptr;
    // Names already reported, so an unknown mesh is logged once and not every frame.
    std::unordered_map<std::string, bool> warnedMeshes;
};

// The window, world and UI are kept as plain pointers, so they must outlive the renderer. The UI
// may be null; DrawUI then works with an empty list. On failure the half-made renderer is
// destroyed with no _gpu, which the destructor allows for.
std::unique_ptr<Renderer> Renderer::Create(Window& window, World& world, UISystem* ui, std::string& error) {
    if (window.IsHeadless()) {
        error = "a headless window has no GL context to render into";
        return nullptr;
    }
    std::unique_ptr<Renderer> r(new Renderer());
    r->_window = &window;
    r->_world = &world;
    r->_ui = ui;
    if (!r->UploadResources(error)) return nullptr;
    return r;
}

// Everything the renderer keeps on the GPU, made in the window's current context.
bool Renderer::UploadResources(std::string& error) {
    const char* missing = nullptr;
    // Comes before anything else here, since linking and uploading need the GL functions it loads.
    if (!Gl::Load(&Window::GetProcAddress, missing)) {
        error = std::string("OpenGL function ") + missing + " is missing";
        return false;
    }
    // Held locally until everything has succeeded, so _gpu is either complete or null.
    auto gpu = std::make_unique<Gpu>();
    Gpu& g = *gpu;
    g.gles = _window->IsGLES();
    const char* skin = "#define SKINNED\n";
    // The plain and skinned variants share their sources and differ by the SKINNED define. The
    // chain stops at the first program that fails, leaving its message in error.
    if (!Link(g.gles, kLitVertex, kLitFragment, g.lit, error, Shading::kShadingGlsl) ||
        !Link(g.gles, kLitVertex, kLitFragment, g.skinned, error, Shading::kShadingGlsl, skin) ||
        !Link(g.gles, kColorVertex, kColorFragment, g.color, error) || !Link(g.gles, kUIVertex, kUIFragment, g.ui, error) ||
        !Link(g.gles, kShadowVertex, kShadowFragment, g.shadow, error) ||
        !Link(g.gles, kShadowVertex, kShadowFragment, g.skinnedShadow, error, "", skin))
        return false;
    // These keys are the names CollectMeshes looks up from a renderer's mesh field. A new shape
    // also belongs in the warning text there, and in ShapeBounds if it does not fit a unit box.
    g.meshes["box"] = Upload(MakeBox());
    g.meshes["plane"] = Upload(MakePlane());
    g.meshes["sphere"] = Upload(MakeRound(0.0f));
    g.meshes["capsule"] = Upload(MakeRound(0.5f));
    g.meshes["cylinder"] = Upload(MakeCylinder());
    g.meshes["cone"] = Upload(MakeCone());
    g.colorStream = MakeColorStream();
    g.uiStream = MakeUIStream();
    g.font = UploadFont(Font::Get(false));
    g.fontBold = UploadFont(Font::Get(true));
    _gpu = std::move(gpu);
    // Recorded only after success, so a failed restore still counts as out of date at the next
    // ContextReady.
    _contextGeneration = _window->ContextGeneration();
    return true;
}

// After a lost context the old names are gone with it: forget them and upload again.
bool Renderer::ContextReady() {
    if (_contextGeneration == _window->ContextGeneration()) return true;
    _gpu.reset();
    std::string error;
    if (!UploadResources(error)) {
        Log::Error("cannot restore the GL resources after the context was lost: " + error);
        // Without its resources the renderer can't draw at all, so the program is asked to end.
        // _gpu stays null, and callers must not go on to DrawFrame.
        _window->RequestQuit();
        return false;
    }
    Log::Info("GL context restored");
    return true;
}

// The deletes need the window's context to be current, so the renderer has to go before the window
// does. A null _gpu means the upload failed and there is nothing to release.
Renderer::~Renderer() {
    if (!_gpu) return;
    auto drop = [](GpuMesh& m) {
        glDeleteBuffers(1, &m.vbo);
        glDeleteBuffers(1, &m.ibo);
        glDeleteVertexArrays(1, &m.vao);
    };
    for (auto& [name, m] : _gpu->meshes) drop(m);
    for (auto& [model, m] : _gpu->models) drop(m);
    for (Stream* s : {&_gpu->colorStream, &_gpu->uiStream}) {
        glDeleteBuffers(1, &s->vbo);
        glDeleteVertexArrays(1, &s->vao);
    }
    for (GLuint t : {_gpu->font, _gpu->fontBold, _gpu->shadowMap.texture})
        if (t) glDeleteTextures(1, &t);
    if (_gpu->shadowMap.fbo) glDeleteFramebuffers(1, &_gpu->shadowMap.fbo);
    for (Program* p : {&_gpu->lit, &_gpu->skinned, &_gpu->color, &_gpu->ui, &_gpu->shadow, &_gpu->skinnedShadow})
        glDeleteProgram(p->id);
}

// Draws and presents one frame. Poses are advanced here and not in DrawFrame, so CaptureFrame can
// draw the same moment again without moving any animation.
void Renderer::Render() {
    if (Input::GetKeyDown(Key::F1)) DebugDraw::SetOverlay(!DebugDraw::IsOverlayOn());
    if (_window->InBackground() || !ContextReady()) {
        // A skipped frame still drops its debug segments; otherwise they would pile up while the
        // window is in the background.
        DebugDraw::Clear();
        return;
    }
    PrepareDrawing(*_world);
    // Poses advance once a frame, on the clock of each model's animator.
    for (MeshRenderer* mr : _world->FindComponents<MeshRenderer>())
        if (mr->model && mr->Enabled())
            mr->UpdatePose(mr->animator && mr->animator->unscaledTime ? Time::UnscaledDeltaTime() : Time::DeltaTime());
    DrawFrame();
    _window->SwapBuffers();
    DebugDraw::Clear();
    ++_frames;
}

void Renderer::DrawFrame() {
    Gpu& g = *_gpu;
    g.drawCalls = 0;
    g.triangles = 0;
    // The window's framebuffer need not be number 0 on every platform, so the one bound now is
    // remembered and bound again after the shadow pass.
    GLint screenFramebuffer = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &screenFramebuffer);
    // The camera's rigs place it and fade what hides the fighters before anything is collected.
    if (Camera* camera = Camera::Main(*_world)) camera->PrepareView();
    // The shadow pass and the main pass both use this one list, so it has to be filled before
    // either of them.
    CollectMeshes();
    RenderShadowMap();
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(screenFramebuffer));
    const Vec2 size = _window->Size();
    const float aspect = size.x / std::max(1.0f, size.y);
    // Set again each frame because the shadow pass leaves the viewport at the shadow map's size.
    glViewport(0, 0, static_cast<GLsizei>(size.x), static_cast<GLsizei>(size.y));
    g.camera = Camera::Main(*_world);
    Color background{0.1f, 0.1f, 0.12f, 1.0f};
    glm::mat4 view, proj;
    if (g.camera) {
        background = g.camera->backgroundColor;
        view = g.camera->ViewMatrix();
        proj = g.camera->ProjectionMatrix(aspect);
    } else {
        // Without a camera a fixed view from above is used. Its x is mirrored like the camera's,
        // so the clockwise front faces set below hold for both.
        view = glm::scale(glm::mat4(1.0f), Vec3(-1.0f, 1.0f, 1.0f)) * glm::lookAt(Vec3(0, 20, -14), Vec3(0), WorldUp);
        proj = glm::perspective(glm::radians(60.0f), aspect, 0.1f, 200.0f);
    }
    if (auto* shake = g.camera ? g.camera->GetComponent<CameraShake>() : nullptr) {
        // A shake moves the picture, not the camera.
        const Vec2 offset = shake->Offset();
        // The offset is in pixels and clip space is 2 wide, so 10 pixels of 1280 become 0.0156.
        // Multiplying from the left scales the shift by w, so after the perspective divide near
        // and far points move by the same amount.
        if (offset != Vec2(0.0f))
            proj = glm::translate(glm::mat4(1.0f), Vec3(2.0f * offset.x / std::max(1.0f, size.x),
                                                         2.0f * offset.y / std::max(1.0f, size.y), 0.0f)) *
                   proj;
    }
    g.eye = g.camera ? g.camera->GetNode().Position() : Vec3(0, 20, -14);
    g.viewProj = proj * view;
    glClearColor(background.r, background.g, background.b, 1.0f);
    glEnable(GL_DEPTH_TEST);
    // glClear obeys the depth mask, so writing must be on before the clear or the old depth would
    // survive.
    glDepthMask(GL_TRUE);
    // Stencil 0 means no ground here; DrawMeshes writes 1 where a ground mesh is visible, and the
    // discs test for it.
    glClearStencil(0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glFrontFace(GL_CW);  // the view mirrors x (see Camera::ViewMatrix)
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);

    DrawMeshes();

    // Discs, then particles: blended, over the depth of what is drawn, writing none.
    glDisable(GL_CULL_FACE);
    glFrontFace(GL_CCW);
    glDepthMask(GL_FALSE);
    glUseProgram(g.color.id);
    glUniformMatrix4fv(g.color.U("uViewProj"), 1, GL_FALSE, glm::value_ptr(g.viewProj));
    // Discs, particles, glowing particles, trails and debug lines share one vertex list, in that
    // order. The counts taken between the groups are what drawRange later uses to find them, so a
    // new group must be added at the same place in both sequences.
    auto& cv = g.colorVertices;
    cv.clear();
    for (Disc* d : _world->FindComponents<Disc>()) {
        if (!d->Enabled() || d->radius <= 0.0f) continue;
        const glm::mat4 m = d->GetNode().LocalToWorld();
        // A thickness of at least the radius brings the inner edge to 0 and gives a full disc in
        // place of a ring.
        const float outer = d->radius, inner = std::max(0.0f, d->radius - d->thickness);
        const float start = d->startAngle, end = std::max(d->startAngle, d->endAngle);
        // One step per 0.08 radians: a full circle of 6.283 gives 78 + 1 = 79 steps. The + 1 also
        // keeps a very short arc from getting none.
        const int steps = std::clamp(static_cast<int>((end - start) / 0.08f) + 1, 1, 128);
        // Angle 0 points along the node's local +Z and grows towards +X.
        auto at = [&](float angle, float r) {
            // Slightly above the ground so the floor does not hide it.
            return Vec3(m * glm::vec4(std::sin(angle) * r, 0.02f, std::cos(angle) * r, 1.0f));
        };
        for (int i = 0; i < steps; ++i) {
            const float a0 = start + (end - start) * static_cast<float>(i) / steps;
            const float a1 = start + (end - start) * static_cast<float>(i + 1) / steps;
            const ColorVertex i0{at(a0, inner), d->color, {}}, i1{at(a1, inner), d->color, {}};
            const ColorVertex o0{at(a0, outer), d->outerColor, {}}, o1{at(a1, outer), d->outerColor, {}};
            for (const ColorVertex& v : {i0, o0, o1, i0, o1, i1}) cv.push_back(v);
        }
    }
    const size_t discVertices = cv.size();
    const Vec3 camRight = g.camera ? g.camera->ViewRight() : WorldRight;
    const Vec3 camUp = g.camera ? g.camera->ViewUp() : WorldUp;
    const auto systems = _world->FindComponents<ParticleSystem>();
    // Run once for each blend mode, so that each mode's particles lie together and need a single
    // draw call.
    auto pushParticles = [&](bool additive) {
        for (ParticleSystem* ps : systems) {
            if (ps->additive != additive) continue;
            for (const auto& p : ps->Particles()) {
                // Runs from 0 at birth to 1 at the end. A lifetime of 0 counts as already over,
                // which makes the particle fully transparent and avoids the division.
                const float life = ps->lifetime > 0.0f ? Clamp01(p.age / ps->lifetime) : 1.0f;
                Color c = ps->color;
                c.a *= 1.0f - life;
                // The size moves linearly from size to size × endSize: with size 0.4 and endSize
                // 2, half is 0.2 at birth, 0.3 midway and 0.4 at the end.
                const float half = 0.5f * ps->size * (1.0f + (ps->endSize - 1.0f) * life);
                const Vec3 r = camRight * half, u = camUp * half;
                const ColorVertex a{p.position - r - u, c, {0, 0}}, b{p.position + r - u, c, {1, 0}};
                const ColorVertex e{p.position + r + u, c, {1, 1}}, f{p.position - r + u, c, {0, 1}};
                for (const ColorVertex& v : {a, b, e, a, e, f}) cv.push_back(v);
            }
        }
    };
    pushParticles(false);
    const size_t particleVertices = cv.size() - discVertices;
    pushParticles(true);
    const size_t glowVertices = cv.size() - discVertices - particleVertices;
    // Trails: ribbons across the line of sight, full width at the head, none at the tail.
    for (Trail* t : _world->FindComponents<Trail>()) {
        const auto& pts = t->Points();
        if (pts.size() < 2 || !t->IsActiveAndEnabled()) continue;
        const size_t n = pts.size();
        auto edge = [&](size_t i, Vec3& left, Vec3& right, Color& c) {
            // The direction at a point runs from its previous to its next neighbour; at either end
            // the point itself stands in for the missing one.
            const Vec3 along = pts[std::min(i + 1, n - 1)].position - pts[i == 0 ? 0 : i - 1].position;
            Vec3 across = glm::cross(along, g.eye - pts[i].position);
            const float len = glm::length(across);
            // Where the trail runs straight along the line of sight, or two points coincide, the
            // cross product vanishes and has no direction to normalize, so the camera's right is
            // used.
            across = len > 1e-6f ? across / len : camRight;
            // Points are ordered from tail to head: of five, the second gets 0.25 of the width and
            // opacity and the last gets all of it. The check for two points above keeps n - 1 from
            // being 0.
            const float k = static_cast<float>(i) / static_cast<float>(n - 1);
            const float w = 0.5f * t->width * k;
            left = pts[i].position - across * w;
            right = pts[i].position + across * w;
            c = t->color;
            c.a *= k;
        };
        // Each inner point is worked out for both of its segments with the same result, so
        // neighbouring quads meet without a gap.
        for (size_t i = 0; i + 1 < n; ++i) {
            Vec3 l0, r0, l1, r1;
            Color c0, c1;
            edge(i, l0, r0, c0);
            edge(i + 1, l1, r1, c1);
            const ColorVertex a{l0, c0, {}}, b{r0, c0, {}}, e{r1, c1, {}}, f{l1, c1, {}};
            for (const ColorVertex& v : {a, b, e, a, e, f}) cv.push_back(v);
        }
    }
    const size_t trailVertices = cv.size() - discVertices - particleVertices - glowVertices;
    const auto& segments = DebugDraw::Segments();
    for (const auto& s : segments) {
        cv.push_back({s.from, s.color, {}});
        cv.push_back({s.to, s.color, {}});
    }
    if (!cv.empty()) {
        g.colorStream.Fill(cv);
        GLint first = 0;
        // first moves on even when a range is empty, so the calls must follow the order in which
        // the groups were pushed.
        auto drawRange = [&](GLenum mode, size_t count) {
            if (count) {
                glDrawArrays(mode, first, static_cast<GLsizei>(count));
                ++g.drawCalls;
                if (mode == GL_TRIANGLES) g.triangles += count / 3;
            }
            first += static_cast<GLint>(count);
        };
        glUniform1i(g.color.U("uMode"), 0);
        // Discs lie on the ground: only where a ground mesh marked the stencil.
        glEnable(GL_STENCIL_TEST);
        // The discs only read the stencil. Keeping the values lets overlapping discs all pass the
        // same test.
        glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
        glStencilFunc(GL_EQUAL, 1, 0xFF);
        drawRange(GL_TRIANGLES, discVertices);
        glDisable(GL_STENCIL_TEST);
        glUniform1i(g.color.U("uMode"), 1);
        drawRange(GL_TRIANGLES, particleVertices);
        // Glow and trails add to the picture instead of covering it, so their order among
        // themselves does not matter.
        glBlendFunc(GL_SRC_ALPHA, GL_ONE);
        drawRange(GL_TRIANGLES, glowVertices);
        glUniform1i(g.color.U("uMode"), 0);
        drawRange(GL_TRIANGLES, trailVertices);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        if (DebugDraw::IsOverlayOn() && !segments.empty()) {
            // The overlay's lines show through solid meshes.
            glDisable(GL_DEPTH_TEST);
            drawRange(GL_LINES, segments.size() * 2);
        }
    }
    DrawUI();
    // The blended groups switched depth writing off; it is put back so the state does not leak
    // into the next drawing.
    glDepthMask(GL_TRUE);
    glBindVertexArray(0);
}

// Every enabled mesh renderer with a known shape, and its model matrix, for both passes.
void Renderer::CollectMeshes() {
    Gpu& g = *_gpu;
    g.draws.clear();
    for (MeshRenderer* mr : _world->FindComponents<MeshRenderer>()) {
        if (!mr->Enabled()) continue;
        if (mr->model) {
            // A frame drawn before any Render() (a headless screenshot) poses at rest.
            if (mr->NodeGlobals().empty()) mr->UpdatePose(0.0f);
            if (mr->attachTo && mr->attachTo->model && mr->attachTo->NodeGlobals().empty()) mr->attachTo->UpdatePose(0.0f);
            // Uploads are keyed by the model's address, so several renderers with the same model
            // share one GPU mesh.
            auto m = g.models.find(mr->model);
            if (m == g.models.end()) m = g.models.emplace(mr->model, Upload(*mr->model)).first;
            // Without one matrix per joint the model is drawn by the plain program. That also
            // guarantees SetJoints a filled array, as a skinned model has at least one joint.
            const bool skinned = mr->model->IsSkinned() && mr->JointMatrices().size() == mr->model->Joints().size();
            g.draws.push_back({mr, &m->second, mr->ModelToWorld(), skinned});
            continue;
        }
        auto it = g.meshes.find(mr->mesh);
        if (it == g.meshes.end()) {
            // Looking up a name for the first time inserts false, so the first sight of it logs
            // and later ones don't.
            if (!g.warnedMeshes[mr->mesh]) {
                g.warnedMeshes[mr->mesh] = true;
                Log::Warning("MeshRenderer on " + mr->Object().Path() + ": unknown mesh '" + mr->mesh +
                             "' (box, cylinder, capsule, sphere, plane, cone)");
            }
            continue;
        }
        g.draws.push_back({mr, &it->second, mr->GetNode().LocalToWorld(), false});
    }
}

namespace {

// These defaults light a scene that has no directional light.
struct KeyLight {
    Vec3 direction = Normalize(Vec3(-0.35f, -1.0f, 0.45f));
    Vec3 color{1.0f, 0.97f, 0.9f};
    Vec3 sky{0.35f, 0.38f, 0.45f};
    Vec3 ground{0.3f, 0.3f, 0.32f};
    bool shadows = true;
    float shadowStrength = 0.65f;
    int shadowMapSize = 1024;
};

KeyLight FindKeyLight(World& world) {
    KeyLight k;
    if (auto* light = world.FindComponent<DirectionalLight>()) {
        const Vec3 forward = light->GetNode().Forward();
        // A forward vector of almost no length can't be normalized, so the default direction
        // stays.
        if (glm::length(forward) > 1e-5f) k.direction = Normalize(forward);
        k.color = Vec3(light->color) * light->intensity;
        k.sky = Vec3(light->ambient);
        k.ground = Vec3(light->groundAmbient);
        k.shadows = light->shadows;
        k.shadowStrength = Clamp01(light->shadowStrength);
        k.shadowMapSize = std::clamp(light->shadowMapSize, 256, 4096);
    }
    return k;
}

// World corners of a shape's local box (the capsule and cylinder are 2 high).
void ShapeBounds(const MeshDraw& d, Vec3& lo, Vec3& hi) {
    const float h = d.renderer->mesh == "capsule" || d.renderer->mesh == "cylinder" ? 1.0f : 0.5f;
    Vec3 low(-0.5f, -h, -0.5f), high(0.5f, h, 0.5f);
    if (const Model* m = d.renderer->model) {
        // The rest pose's box, with room for the limbs a clip moves.
        low = m->BoundsMin() - Vec3(0.5f);
        high = m->BoundsMax() + Vec3(0.5f);
    }
    // Each bit of i picks the low or high side of one axis: 5 is binary 101, so high x, low y,
    // high z. All eight corners are transformed because a rotated box can have its extremes at any
    // of them.
    for (int i = 0; i < 8; ++i) {
        const glm::vec4 c(i & 1 ? high.x : low.x, i & 2 ? high.y : low.y, i & 4 ? high.z : low.z, 1.0f);
        const Vec3 w(d.model * c);
        lo = glm::min(lo, w);
        hi = glm::max(hi, w);
    }
}

// Makes the texture and framebuffer the first time, and later only gives the same texture new
// storage. It leaves its own framebuffer bound; DrawFrame binds the screen's again.
bool MakeShadowMap(ShadowMap& m, int size) {
    if (!m.texture) glGenTextures(1, &m.texture);
    glBindTexture(GL_TEXTURE_2D, m.texture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, size, size, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // Makes a lookup compare a reference depth with the stored one and return the result, which a
    // shadow sampler requires.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    if (!m.fbo) glGenFramebuffers(1, &m.fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, m.fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, m.texture, 0);
    const GLenum none = GL_NONE;
    // The framebuffer has depth only, so colour drawing and reading are turned off; some GL
    // versions call it incomplete otherwise.
    glDrawBuffers(1, &none);
    glReadBuffer(GL_NONE);
    // Stored even when the framebuffer turns out incomplete, so RenderShadowMap does not build it
    // again every frame until another size is asked for.
    m.size = size;
    m.ok = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    return m.ok;
}

}  // namespace

namespace {

// The program must be in use and the list not empty, as front() needs an element. The matrices lie
// one after another in the vector, so one call uploads them all.
void SetJoints(Program& p, const MeshRenderer& mr) {
    const auto& joints = mr.JointMatrices();
    glUniformMatrix4fv(p.U("uJoints"), static_cast<GLsizei>(joints.size()), GL_FALSE, glm::value_ptr(joints.front()));
}

}  // namespace

// The key light's view of everything that casts, fitted round the scene's shapes.
void Renderer::RenderShadowMap() {
    Gpu& g = *_gpu;
    const KeyLight key = FindKeyLight(*_world);
    ShadowMap& m = g.shadowMap;
    // Rebuilt only when the wanted size differs, which includes the first frame, when the size is
    // 0.
    if (m.size != key.shadowMapSize && !MakeShadowMap(m, key.shadowMapSize))
        Log::WarningOnce("shadow-map", "the shadow map's framebuffer is incomplete: drawing without shadows");
    if (!m.ok || !key.shadows) return;
    // Starts inverted, so the first corner replaces both ends.
    Vec3 lo(1e9f), hi(-1e9f);
    bool any = false;
    for (const MeshDraw& d : g.draws)
        if (d.renderer->castShadows) {
            ShapeBounds(d, lo, hi);
            any = true;
        }
    if (!any) return;
    const Vec3 centre = (lo + hi) * 0.5f;
    const float radius = std::max(0.5f * glm::length(hi - lo), 0.5f);
    const Vec3 dir = key.direction;
    // lookAt breaks down when up is parallel to the view direction, so a light shining almost
    // straight down or up uses another axis.
    const Vec3 up = std::abs(dir.y) > 0.99f ? WorldForward : WorldUp;
    const glm::mat4 lightView = glm::lookAt(centre - dir * (radius * 2.0f), centre, up);
    // A tight box round the shapes' corners in the light's frame.
    Vec3 llo(1e9f), lhi(-1e9f);
    for (int i = 0; i < 8; ++i) {
        const Vec3 c(i & 1 ? hi.x : lo.x, i & 2 ? hi.y : lo.y, i & 4 ? hi.z : lo.z);
        const Vec3 l(lightView * glm::vec4(c, 1.0f));
        llo = glm::min(llo, l);
        lhi = glm::max(lhi, l);
    }
    // The view looks down -z, so the largest z is the nearest. Corners from z = -30 to -10 give a
    // near plane of 9.5 and a far one of 30.5, with the half unit as margin on each side.
    const glm::mat4 lightProj = glm::ortho(llo.x, lhi.x, llo.y, lhi.y, -lhi.z - 0.5f, -llo.z + 0.5f);
    g.lightViewProj = lightProj * lightView;

    glBindFramebuffer(GL_FRAMEBUFFER, m.fbo);
    glViewport(0, 0, m.size, m.size);
    glEnable(GL_DEPTH_TEST);
    // The previous DrawUI or disc pass may have changed the depth state, and the clear below needs
    // writing enabled.
    glDepthMask(GL_TRUE);
    glClear(GL_DEPTH_BUFFER_BIT);
    // The faces turned away from the light: half the fill, and no acne on lit faces. The
    // light's view is not mirrored, so front faces wind counter-clockwise here.
    glEnable(GL_CULL_FACE);
    glFrontFace(GL_CCW);
    glCullFace(GL_FRONT);
    glDisable(GL_BLEND);
    glEnable(GL_POLYGON_OFFSET_FILL);
    // Pushes the stored depth slightly away from the light, more on steep faces, so that surfaces
    // don't shadow themselves.
    glPolygonOffset(1.5f, 3.0f);
    // The plain program comes last and so is the one in use when the loop ends, as bound assumes
    // below.
    for (Program* p : {&g.skinnedShadow, &g.shadow}) {
        glUseProgram(p->id);
        glUniformMatrix4fv(p->U("uLightViewProj"), 1, GL_FALSE, glm::value_ptr(g.lightViewProj));
    }
    Program* bound = &g.shadow;
    for (const MeshDraw& d : g.draws) {
        // A mesh that has faded below half opacity loses its shadow at once, as a depth map can't
        // hold a partial one.
        if (!d.renderer->castShadows || d.renderer->color.a < 0.5f) continue;
        Program& p = d.skinned ? g.skinnedShadow : g.shadow;
        if (bound != &p) glUseProgram((bound = &p)->id);
        if (d.skinned) SetJoints(p, *d.renderer);
        glUniformMatrix4fv(p.U("uModel"), 1, GL_FALSE, glm::value_ptr(d.model));
        glBindVertexArray(d.mesh->vao);
        glDrawElements(GL_TRIANGLES, d.mesh->count, GL_UNSIGNED_INT, nullptr);
        ++g.drawCalls;
        g.triangles += static_cast<uint64_t>(d.mesh->count / 3);
    }
    glDisable(GL_POLYGON_OFFSET_FILL);
}

// The built-in shapes: solid ones, then their outlines, then the fading ones.
void Renderer::DrawMeshes() {
    Gpu& g = *_gpu;
    const KeyLight key = FindKeyLight(*_world);
    // Flashes: the brightest few particle systems that give light.
    g.lights.clear();
    for (ParticleSystem* ps : _world->FindComponents<ParticleSystem>())
        if (ps->LightLevel() > 0.0f) g.lights.push_back(ps);
    // Sorted by current level times intensity, so when there are more lights than the shader
    // takes, the weakest are left out.
    std::sort(g.lights.begin(), g.lights.end(), [](const ParticleSystem* a, const ParticleSystem* b) {
        return a->LightLevel() * a->lightIntensity > b->LightLevel() * b->lightIntensity;
    });
    const int lightCount = std::min(static_cast<int>(g.lights.size()), Shading::kMaxPointLights);
    Vec4 pointPos[Shading::kMaxPointLights], pointColor[Shading::kMaxPointLights];
    for (int i = 0; i < lightCount; ++i) {
        const ParticleSystem& ps = *g.lights[static_cast<size_t>(i)];
        // The range travels in w and is kept to at least 0.1.
        pointPos[i] = Vec4(ps.GetNode().Position(), std::max(ps.lightRange, 0.1f));
        pointColor[i] = Vec4(Vec3(ps.color) * (ps.lightIntensity * ps.LightLevel()), 1.0f);
    }
    // The same frame uniforms on the plain and the skinned program.
    for (Program* q : {&g.skinned, &g.lit}) {
    Program& p = *q;
    glUseProgram(p.id);
    glUniformMatrix4fv(p.U("uViewProj"), 1, GL_FALSE, glm::value_ptr(g.viewProj));
    glUniform3fv(p.U("uEye"), 1, glm::value_ptr(g.eye));
    glUniform3fv(p.U("uLightDir"), 1, glm::value_ptr(key.direction));
    glUniform3fv(p.U("uLightColor"), 1, glm::value_ptr(key.color));
    glUniform3fv(p.U("uSkyAmbient"), 1, glm::value_ptr(key.sky));
    glUniform3fv(p.U("uGroundAmbient"), 1, glm::value_ptr(key.ground));
    const bool shadows = key.shadows && g.shadowMap.ok;
    glUniform1i(p.U("uShadows"), shadows ? 1 : 0);
    glUniform1f(p.U("uShadowStrength"), key.shadowStrength);
    glUniformMatrix4fv(p.U("uLightViewProj"), 1, GL_FALSE, glm::value_ptr(g.lightViewProj));
    // Units 0 and 1 hold the font textures in DrawUI, so the shadow map gets unit 2.
    glActiveTexture(GL_TEXTURE2);
    glBindTexture(GL_TEXTURE_2D, g.shadowMap.texture);
    glUniform1i(p.U("uShadowMap"), 2);
    glUniform1i(p.U("uPointCount"), lightCount);
    // With no lights the two arrays hold no values, so they are not passed on.
    if (lightCount) {
        glUniform4fv(p.U("uPointPos"), lightCount, glm::value_ptr(pointPos[0]));
        glUniform4fv(p.U("uPointColor"), lightCount, glm::value_ptr(pointColor[0]));
    }
    }
    glActiveTexture(GL_TEXTURE0);

    Program* bound = &g.lit;
    auto draw = [&](const MeshDraw& d, bool outline) {
        const MeshRenderer& mr = *d.renderer;
        Program& p = d.skinned ? g.skinned : g.lit;
        // Switches programs only when the kind of mesh changes. Uniforms belong to a program, so
        // the per-mesh ones below are set for each draw.
        if (bound != &p) glUseProgram((bound = &p)->id);
        if (d.skinned) SetJoints(p, mr);
        // The inverse transpose keeps normals at right angles to the surface under uneven scale;
        // the model matrix alone would tilt them on a stretched mesh.
        const glm::mat3 normalMat = glm::transpose(glm::inverse(glm::mat3(d.model)));
        glUniformMatrix4fv(p.U("uModel"), 1, GL_FALSE, glm::value_ptr(d.model));
        glUniformMatrix3fv(p.U("uNormalMat"), 1, GL_FALSE, glm::value_ptr(normalMat));
        if (outline) {
            Color c = mr.outlineColor;
            // The outline takes on the mesh's own opacity as well.
            c.a *= mr.color.a;
            glUniform4fv(p.U("uColor"), 1, glm::value_ptr(c));
            glUniform1f(p.U("uOutline"), mr.outlineWidth);
            glUniform1i(p.U("uFlat"), 1);
        } else {
            glUniform4fv(p.U("uColor"), 1, glm::value_ptr(mr.color));
            glUniform4fv(p.U("uTopColor"), 1, glm::value_ptr(mr.topColor));
            const Vec4 pattern(static_cast<float>(mr.pattern), mr.patternScale, Clamp01(mr.patternStrength), 0.0f);
            glUniform4fv(p.U("uPattern"), 1, glm::value_ptr(pattern));
            glUniform4fv(p.U("uRim"), 1, glm::value_ptr(mr.rimColor));
            glUniform1f(p.U("uOutline"), 0.0f);
            glUniform1i(p.U("uFlat"), 0);
        }
        glBindVertexArray(d.mesh->vao);
        // With GL_REPLACE on a passed depth test, a visible ground pixel becomes 1 and any other
        // mesh or outline in front of it sets 0 again, so discs don't paint over a fighter
        // standing on them.
        glStencilFunc(GL_ALWAYS, !outline && mr.ground ? 1 : 0, 0xFF);
        glDrawElements(GL_TRIANGLES, d.mesh->count, GL_UNSIGNED_INT, nullptr);
        ++g.drawCalls;
        g.triangles += static_cast<uint64_t>(d.mesh->count / 3);
    };
    // Just below 1 instead of exactly 1, so rounding in a fade that has come back to full doesn't
    // move a mesh into the fading group.
    auto solid = [](const MeshDraw& d) { return d.renderer->color.a >= 0.999f; };
    // Ground meshes mark the stencil (1), everything drawn over them clears it.
    glEnable(GL_STENCIL_TEST);
    glStencilOp(GL_KEEP, GL_KEEP, GL_REPLACE);
    for (const MeshDraw& d : g.draws)
        if (solid(d)) draw(d, false);
    // Outlines: the shape's hull pushed out, its front faces culled, so only a rim shows.
    glCullFace(GL_FRONT);
    for (const MeshDraw& d : g.draws)
        if (solid(d) && d.renderer->outlineColor.a > 0.0f && d.renderer->outlineWidth > 0.0f) draw(d, true);
    glCullFace(GL_BACK);
    // Drawn after the solid meshes and their outlines, so that blending finds those colours
    // already in place. These meshes get no outline.
    for (const MeshDraw& d : g.draws)
        if (!solid(d) && d.renderer->color.a > 0.0f) draw(d, false);
    glDisable(GL_STENCIL_TEST);
    // Unbound again before the next shadow pass draws into it.
    glActiveTexture(GL_TEXTURE2);
    glBindTexture(GL_TEXTURE_2D, 0);
    glActiveTexture(GL_TEXTURE0);
}

// Builds one vertex buffer holding the floating numbers followed by the UI's items, then draws it
// in up to three groups. It relies on the camera and viewProj that DrawFrame has set for this
// frame.
void Renderer::DrawUI() {
    Gpu& g = *_gpu;
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    const Vec2 size = _window->Size();
    // Floating numbers become screen text at their projected position, drawn first.
    UIDrawList numbers;
    if (g.camera) {
        std::vector<Font::Quad> quads;
        const Font* font = Font::Get(true);
        for (FloatingNumber* n : _world->FindComponents<FloatingNumber>()) {
            Vec2 screen;
            // A number whose position can't be projected is skipped for this frame.
            if (!font || !g.camera->WorldToScreen(n->GetNode().Position(), size, screen)) continue;
            quads.clear();
            const std::string text = std::to_string(n->value);
            const float width = font->Layout(text, n->fontSize, quads);
            Color c = n->color;
            c.a = n->Alpha();
            for (const auto& q : quads) {
                UIDrawItem item;
                // The layout's width is halved to centre the text on the projected point.
                const Vec2 o{screen.x - width * 0.5f, screen.y};
                item.corners[0] = o + q.min;
                item.corners[1] = o + Vec2(q.max.x, q.min.y);
                item.corners[2] = o + q.max;
                item.corners[3] = o + Vec2(q.min.x, q.max.y);
                item.uvMin = q.uvMin;
                item.uvMax = q.uvMax;
                item.color = c;
                item.kind = UIDrawKind::TextBold;
                numbers.items.push_back(item);
            }
        }
    }
    // Without a UI the list is emptied, so the batch loops below find nothing.
    if (_ui) _ui->BuildDrawList(g.drawList);
    else g.drawList.Clear();
    if (numbers.items.empty() && g.drawList.items.empty()) return;

    auto& uv = g.uiVertices;
    uv.clear();
    // The numbers go in first, which is why each batch offset below has numberCount added.
    for (const auto& item : numbers.items) PushItem(item, uv);
    for (const auto& item : g.drawList.items) PushItem(item, uv);
    g.uiStream.Fill(uv);
    glUseProgram(g.ui.id);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, g.font);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, g.fontBold);
    glUniform1i(g.ui.U("uFont"), 0);
    glUniform1i(g.ui.U("uFontBold"), 1);
    // One unit is one pixel, with the origin at the bottom left and y pointing up.
    const glm::mat4 screen = glm::ortho(0.0f, size.x, 0.0f, size.y, -1.0f, 1.0f);
    // World canvases first (bars over fighters), then numbers, then screen canvases.
    const GLint numberCount = static_cast<GLint>(numbers.items.size() * 6);
    for (const auto& b : g.drawList.batches) {
        if (!b.worldSpace || b.count == 0) continue;
        // World canvases use the frame's viewProj, so they also move with a camera shake. The
        // depth test is off, so meshes don't hide them.
        const glm::mat4 t = g.viewProj * b.toWorld;
        glUniformMatrix4fv(g.ui.U("uTransform"), 1, GL_FALSE, glm::value_ptr(t));
        glDrawArrays(GL_TRIANGLES, numberCount + static_cast<GLint>(b.first * 6), static_cast<GLsizei>(b.count * 6));
        ++g.drawCalls;
        g.triangles += b.count * 2;
    }
    glUniformMatrix4fv(g.ui.U("uTransform"), 1, GL_FALSE, glm::value_ptr(screen));
    if (numberCount) {
        glDrawArrays(GL_TRIANGLES, 0, numberCount);
        ++g.drawCalls;
        g.triangles += static_cast<uint64_t>(numberCount / 3);
    }
    for (const auto& b : g.drawList.batches) {
        if (b.worldSpace || b.count == 0) continue;
        glDrawArrays(GL_TRIANGLES, numberCount + static_cast<GLint>(b.first * 6), static_cast<GLsizei>(b.count * 6));
        ++g.drawCalls;
        g.triangles += b.count * 2;
    }
    glActiveTexture(GL_TEXTURE0);
}

// _gpu is null after a failed restore, and the counts then read 0. A capture overwrites them too,
// since it runs DrawFrame.
uint64_t Renderer::LastFrameDrawCalls() const { return _gpu ? _gpu->drawCalls : 0; }
uint64_t Renderer::LastFrameTriangles() const { return _gpu ? _gpu->triangles : 0; }

// Draws a fresh frame and reads it back before any buffer swap, as the back buffer's content is
// undefined after one. Poses stay as the last Render left them, and a false result can leave width
// and height already changed.
bool Renderer::CaptureFrame(std::vector<unsigned char>& rgba, int& width, int& height) {
    if (!ContextReady()) return false;
    DrawFrame();
    width = static_cast<int>(_window->Size().x);
    height = static_cast<int>(_window->Size().y);
    if (width <= 0 || height <= 0) return false;
    std::vector<unsigned char> raw(static_cast<size_t>(width) * height * 4);
    // Rows are written without padding, matching the tight row size used for the flip below.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, raw.data());
    // GL rows run bottom-up; images top-down.
    rgba.resize(raw.size());
    // Bytes in a row, four per pixel. With a height of 3, image row 0 comes from GL row 2 and row
    // 2 from GL row 0.
    const size_t row = static_cast<size_t>(width) * 4;
    for (int y = 0; y < height; ++y)
        std::copy_n(raw.data() + static_cast<size_t>(height - 1 - y) * row, row, rgba.data() + static_cast<size_t>(y) * row);
    // The error flag also keeps errors raised earlier and not yet read, so a fault while drawing
    // makes the capture fail too.
    return glGetError() == GL_NO_ERROR;
}

// Captures a frame and writes it as a PNG. Either step can fail, and error then says which one it
// was.
bool Renderer::WriteScreenshot(const std::string& path, std::string& error) {
    std::vector<unsigned char> rgba;
    int w = 0, h = 0;
    if (!CaptureFrame(rgba, w, h)) {
        error = "cannot read the frame back from OpenGL";
        return false;
    }
    // The rows follow each other without gaps, so the stride is exactly w × 4 bytes.
    if (!stbi_write_png(path.c_str(), w, h, 4, rgba.data(), w * 4)) {
        error = "cannot write " + path;
        return false;
    }
    return true;
}

}  // namespace Engine

