#pragma once

namespace Lanthorn {

/// Registers every kit component, record and enumeration with the type registry.
/// Safe to call more than once.
void RegisterKitTypes();

}  // namespace Lanthorn
