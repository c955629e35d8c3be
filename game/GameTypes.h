#pragma once

namespace Skirmora {

/// Registers every game component, record and enumeration with the type registry, so
/// that scene files can name them. Safe to call more than once.
void RegisterGameTypes();

}  // namespace Skirmora
