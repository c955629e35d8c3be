#pragma once
// Draws one built-in shape at its node, lit by the scene light. Shapes, before the node's
// scale: "box" 1 × 1 × 1, "sphere" 1 across, "cylinder" and "capsule" 1 across and 2 high,
// "plane" 1 × 1 facing up, "cone" 1 across its base and 1 high (tip up); all centred on
// the node. The material fields below are scene data; their defaults give a plain,
// evenly coloured shape that casts a shadow.
//
// With `model` set the model is drawn instead (its tinted parts in `color`; the material
// fields apply to it too). A skinned model with an `animator` plays the clips that the
// animator's current state names (its `motion`), cross-fading between states. With
// `attachTo` and `bone` the renderer is drawn at that node of the other renderer's posed
// model (a weapon in a hand), its own node's local transform applied on top. Poses are
// looks only: they are worked out while drawing and never move a scene node.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/Animator.h"
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/render/Model.h"

namespace Engine {

class TypeRegistry;

/// A procedural surface pattern, drawn in the mesh shader.
enum class SurfacePattern : int32_t {
    None = 0,
    /// Floor tiles on a world grid of patternScale metres, each tile a touch lighter or darker.
    Tiles = 1,
    /// Boards: a frame round each face of the shape and patternScale boards across it (crates).
    Boards = 2,
    /// Blocks in courses of patternScale metres, every other course shifted (walls).
    Blocks = 3,
};

class MeshRenderer : public Component {
public:
    static void Register(TypeRegistry& registry);

    std::string mesh = "box";
    /// Alpha below 1 fades the shape (drawn after the solid ones; below 0.5 it casts no shadow).
    Color color{0.8f, 0.8f, 0.8f, 1.0f};
    /// The colour of faces pointing up, when its alpha is above 0 (mixed in by alpha).
    Color topColor{0.0f, 0.0f, 0.0f, 0.0f};
    SurfacePattern pattern = SurfacePattern::None;
    float patternScale = 1.0f;
    /// 0..1: how far the pattern's lines and tiles move from the colour.
    float patternStrength = 0.15f;
    /// A glow at the silhouette as seen from the camera; alpha is its strength.
    Color rimColor{0.0f, 0.0f, 0.0f, 0.0f};
    /// A flat outline round the shape, when its alpha is above 0.
    Color outlineColor{0.0f, 0.0f, 0.0f, 0.0f};
    /// Metres the outline stands out from the surface.
    float outlineWidth = 0.05f;
    bool castShadows = true;
    /// Floor that markings lie on: discs (fire cones, ranges) are drawn only over ground.
    bool ground = false;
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
    /// The clip playing now ("" for none; a blend's heaviest clip), for tests and tools.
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

/// The one directional light (the key light, shining along its node's forward), its shadow
/// and the ambient fill: a sky colour from above blending into a ground colour from below
/// (scene data, optional: defaults light from above and a little behind).
class DirectionalLight : public Component {
public:
    static void Register(TypeRegistry& registry);

    Color color{1.0f, 0.97f, 0.9f, 1.0f};
    Color ambient{0.35f, 0.38f, 0.45f, 1.0f};
    Color groundAmbient{0.3f, 0.3f, 0.32f, 1.0f};
    float intensity = 1.0f;
    bool shadows = true;
    /// 0..1: how much of the key light a shadow takes away.
    float shadowStrength = 0.65f;
    /// Texels per side of the shadow map (256..4096), fitted round the scene: fewer give
    /// softer, wider edges (each edge is filtered over one texel).
    int32_t shadowMapSize = 1024;
};

}  // namespace Engine
