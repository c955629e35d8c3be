#pragma once
// A character's looks: pairs of body and head parts, one pair picked at random at start when
// chooseRandomly is set. The parts not picked keep the state they have in the scene.
#include <cstdint>
#include <vector>

#include "engine/core/Component.h"

namespace Engine {
class Image;
class TypeRegistry;
}  // namespace Engine

namespace Skirmora::Core {

enum class BodyPartType : int32_t { Head = 0, Body = 1 };

/// One look of a head or a body: its own scene object, shown or hidden.
class BodyPart : public Engine::Component {
public:
    static void Register(Engine::TypeRegistry& registry);

    Core::BodyPartType BodyPartType() const { return bodyPartType; }
    Engine::Image* PartImage() const { return partImage; }

    /// Switches its own scene object on or off.
    void SetActive(bool value);

    // Scene data.
    Core::BodyPartType bodyPartType = Core::BodyPartType::Body;
    Engine::Image* partImage = nullptr;
};

class CharacterBody : public Engine::Component {
public:
    static void Register(Engine::TypeRegistry& registry);

    // Scene data.
    bool chooseRandomly = false;
    std::vector<BodyPart*> bodies;
    /// Paired with bodies by index; at least as many entries.
    std::vector<BodyPart*> heads;

    /// The chosen look; nullptr until chosen.
    BodyPart* CurrentBody() const { return _currentBody; }
    BodyPart* CurrentHead() const { return _currentHead; }

protected:
    void OnStart() override;

private:
    BodyPart* _currentBody = nullptr;
    BodyPart* _currentHead = nullptr;
};

}  // namespace Skirmora::Core
