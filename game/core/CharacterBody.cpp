/*
 * Registers both components and, at start, switches on one random body with the head at the same
 * index. Nothing is switched off here, so looks meant to stay hidden must already be inactive in
 * the scene.
 */
#include "game/core/CharacterBody.h"

#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/SceneObject.h"
#include "engine/core/TypeRegistry.h"
#include "engine/ui/Image.h"

namespace Skirmora::Core {

void BodyPart::Register(Engine::TypeRegistry& registry) {
    registry.Enum<Core::BodyPartType>("BodyPartType", {{"Head", Core::BodyPartType::Head}, {"Body", Core::BodyPartType::Body}});
    registry.Component<BodyPart>("BodyPart")
        .Field("bodyPartType", &BodyPart::bodyPartType)
        .Field("partImage", &BodyPart::partImage);
}

void BodyPart::SetActive(bool value) { Object().SetActive(value); }

void CharacterBody::Register(Engine::TypeRegistry& registry) {
    registry.Component<CharacterBody>("CharacterBody")
        .Field("chooseRandomly", &CharacterBody::chooseRandomly)
        .Field("bodies", &CharacterBody::bodies)
        .Field("heads", &CharacterBody::heads);
}

void CharacterBody::OnStart() {
    if (!chooseRandomly || bodies.empty()) return;
    // The index is drawn from the bodies alone, so too few heads would read past the end; surplus
    // heads are never picked.
    if (heads.size() < bodies.size()) {
        Engine::Log::Error("CharacterBody " + Object().Path() + ": fewer heads than bodies");
        return;
    }
    const size_t i = static_cast<size_t>(Engine::Random::Range(0, static_cast<int>(bodies.size())));
    _currentBody = bodies[i];
    _currentHead = heads[i];
    // Empty slots are allowed: a pair with one part missing shows just the other.
    if (_currentBody) _currentBody->SetActive(true);
    if (_currentHead) _currentHead->SetActive(true);
}

}  // namespace Skirmora::Core
