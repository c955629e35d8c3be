#pragma once
// Draws one built-in shape or a model at its node, lit by the scene light. Shapes, before
// the node's scale: "box" 1 × 1 × 1, "sphere" 1 across, "cylinder" and "capsule" 1 across
// and 2 high, "plane" 1 × 1 facing up, "cone" 1 across its base and 1 high (tip up); all
// centred on the node.
//
// With `model` set the model is drawn instead (its tinted parts in `color`). A skinned
// model with an `animator` plays the clips that the animator's current state names (its
// `motion`), cross-fading between states. With `attachTo` and `bone` the renderer is drawn
// at that node of the other renderer's posed model (a weapon in a hand), its own node's
// local transform applied on top. Poses are looks only: they are worked out while
// drawing and never move a scene node.
#include <string>
#include <vector>

#include "engine/core/Animator.h"
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/render/Model.h"

namespace Engine {

class TypeRegistry;

class MeshRenderer : public Component {
public:
    static void Register(TypeRegistry& registry);

    std::string mesh = "box";
    Color color{0.8f, 0.8f, 0.8f, 1.0f};
    Model* model = nullptr;
    Animator* animator = nullptr;
    MeshRenderer* attachTo = nullptr;
    std::string bone;

    /// Advances the pose by `dt` seconds of the animator's clock (the renderer calls it
    /// once a frame before drawing).
    void UpdatePose(float dt);
    /// Model-space transform of every node of `model` in the current pose (the rest pose
    /// before the first update); empty without a model.
    const std::vector<glm::mat4>& NodeGlobals() const { return _globals; }
    const std::vector<glm::mat4>& JointMatrices() const { return _jointMatrices; }
    /// Where the model is drawn: the node, or the bone of `attachTo` it hangs on.
    glm::mat4 ModelToWorld() const;
    /// World position of the model's node `name` as drawn (after UpdatePose); false when
    /// there is none.
    bool NodeWorldPosition(const std::string& name, Vec3& out) const;
    /// The clip playing now ("" for none or a blend's first clip), for tests and tools.
    const std::string& PlayingClip() const { return _playingName; }

private:
    void SampleMotion(const AnimatorController::Motion& motion, float time, bool normalized, Model::Pose& out);

    const AnimatorController::State* _state = nullptr;  // whose motion plays
    const AnimatorController::Motion* _motion = nullptr;
    bool _stateLoops = false;
    float _ownTime = 0.0f;  // seconds since the motion began
    float _fade = 1.0f;     // 0..1 of the cross-fade from `_from`
    float _fadeLength = 0.0f;
    Model::Pose _pose, _from, _scratch, _blendScratch;
    float _lastNormalized = 0.0f;
    std::vector<float> _weights;
    std::vector<glm::mat4> _globals, _jointMatrices;
    std::string _playingName;
    const Model* _posedModel = nullptr;
};

/// The one directional light and the ambient term (scene data, optional: defaults light
/// from above and a little behind).
class DirectionalLight : public Component {
public:
    static void Register(TypeRegistry& registry);

    Color color{1.0f, 0.97f, 0.9f, 1.0f};
    Color ambient{0.35f, 0.38f, 0.45f, 1.0f};
    float intensity = 1.0f;
};

}  // namespace Engine
