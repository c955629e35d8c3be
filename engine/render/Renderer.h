#pragma once
// Draws the world each frame in its Render stage: the key light's shadow map, the main
// camera's view of mesh renderers under that light (Shading.h), discs, particle billboards
// and trails, floating numbers,
// the developer overlay, then every canvas of the UI system; then swaps the window.
// Nothing is drawn while the app is in the background; when the window's GL context was
// made anew, everything is uploaded again before the next frame.
#include <memory>
#include <string>
#include <vector>

#include "engine/core/World.h"

namespace Engine {

class UISystem;
class Window;

class Renderer : public WorldSystem {
public:
    /// Loads GL and builds shaders and meshes; nullptr with a one-line reason. The window
    /// must have a GL context (not headless).
    static std::unique_ptr<Renderer> Create(Window& window, World& world, UISystem* ui, std::string& error);
    ~Renderer() override;

    void Render() override;

    /// Draws the current state again without swapping and reads it back: RGBA rows, top
    /// row first.
    bool CaptureFrame(std::vector<unsigned char>& rgba, int& width, int& height);
    /// CaptureFrame written as PNG; false with a reason.
    bool WriteScreenshot(const std::string& path, std::string& error);
    /// Frames drawn so far.
    uint64_t FramesRendered() const { return _frames; }
    /// Draw calls of the last frame drawn (shadow pass, world and UI).
    uint64_t LastFrameDrawCalls() const;
    /// Triangles those draw calls drew.
    uint64_t LastFrameTriangles() const;

private:
    Renderer() = default;
    struct Gpu;
    bool UploadResources(std::string& error);
    bool ContextReady();
    void DrawFrame();
    void CollectMeshes();
    void RenderShadowMap();
    void DrawMeshes();
    void DrawUI();

    Window* _window = nullptr;
    World* _world = nullptr;
    UISystem* _ui = nullptr;
    std::unique_ptr<Gpu> _gpu;
    uint64_t _frames = 0;
    uint32_t _contextGeneration = 0;  // the window's, when last uploaded
};

/// Registers Camera, MeshRenderer, DirectionalLight, Disc, FloatingNumber, Trail,
/// CameraShake and Effect.
void RegisterRenderTypes();

}  // namespace Engine
