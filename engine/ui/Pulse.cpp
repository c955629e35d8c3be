/*
 * Swings a node's scale along a sine of unscaled time, replacing whatever x and y scale the node
 * had, and puts the scale back to 1 when disabled.
 */
#include "engine/ui/Pulse.h"

#include <cmath>

#include "engine/core/Node.h"
#include "engine/core/Time.h"
#include "engine/core/TypeRegistry.h"

namespace Engine {

void Pulse::Register(TypeRegistry& registry) {
    registry.Component<Pulse>("Pulse").Field("amount", &Pulse::amount).Field("period", &Pulse::period);
}

void Pulse::OnUpdate() {
    if (!(period > 0.0f) || !std::isfinite(amount)) return;
    // The remainder is taken in double, so the motion stays smooth after long running times. A
    // time of 3 with a period of 2.4 gives phase 0.25, the largest scale.
    const double phase = std::fmod(Time::UnscaledTime(), static_cast<double>(period)) / period;
    const float s = 1.0f + amount * static_cast<float>(std::sin(phase * 2.0 * M_PI));
    GetNode().SetLocalScale(Vec3(s, s, 1.0f));
}

void Pulse::OnDisable() { GetNode().SetLocalScale(Vec3(1.0f)); }

}  // namespace Engine
