#pragma once
// Registers the user-interface components, records and enums with the type registry.
namespace Engine {
void RegisterUITypes();
}
