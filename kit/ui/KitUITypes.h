#pragma once

namespace Engine {
class TypeRegistry;
}

namespace Lanthorn::UI {

/// Registers the menus, popups and display widgets (and the tab system).
void RegisterKitUITypes(Engine::TypeRegistry& registry);

}  // namespace Lanthorn::UI
