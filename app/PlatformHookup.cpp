#include "app/PlatformHookup.h"

#include "engine/core/World.h"

// Headless stand-in until the window and renderer exist.
struct PlatformHookup::State {
    Engine::World* world = nullptr;
};

std::unique_ptr<PlatformHookup> PlatformHookup::Create(const AppOptions& /*options*/, Engine::World& world,
                                                       std::string& /*error*/) {
    std::unique_ptr<PlatformHookup> hookup(new PlatformHookup());
    hookup->_state = std::make_unique<State>();
    hookup->_state->world = &world;
    return hookup;
}

PlatformHookup::~PlatformHookup() = default;

bool PlatformHookup::QuitRequested() const { return false; }

float PlatformHookup::NextFrameSeconds() { return 1.0f / 60.0f; }

bool PlatformHookup::WriteScreenshot(const std::string& /*path*/, std::string& error) {
    error = "no frame was rendered (headless run)";
    return false;
}
