#include "engine/core/Component.h"

#include "engine/core/World.h"

namespace Engine {

Node& Component::GetNode() const { return _object->GetNode(); }

World& Component::GetWorld() const { return _object->GetWorld(); }

void Component::SetEnabled(bool enabled) {
    if (_enabled == enabled) return;
    _enabled = enabled;
    if (!_object->ActiveInHierarchy() || !_created || _destroyed) return;
    if (enabled) {
        GetWorld().EnableComponent(*this);
    } else {
        GetWorld().DisableComponent(*this);
    }
}

void Component::WakeUpdate() {
    if (!(_sleepingHooks & kPlainUpdate)) return;
    _sleepingHooks &= static_cast<unsigned char>(~kPlainUpdate);
    // The frame's walks look again at every place, this one included.
    if (_object) ++GetWorld()._hookVersion;
}

bool Component::IsActiveAndEnabled() const { return _hooksEnabled && !_destroyed; }

SequenceHandle Component::StartSequence(Sequence sequence) {
    // A sequence cannot start on an inactive object (it would never be resumed).
    if (!_object->ActiveInHierarchy() || _destroyed) return {};
    return GetWorld().Sequences().Start(this, std::move(sequence));
}

void Component::StopSequence(SequenceHandle handle) { GetWorld().Sequences().Stop(handle); }

void Component::StopAllSequences() { GetWorld().Sequences().StopAll(this); }

bool Component::IsSequenceRunning(SequenceHandle handle) const { return GetWorld().Sequences().IsRunning(handle); }

}  // namespace Engine
