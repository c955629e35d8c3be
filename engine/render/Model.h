#pragma once
// A model read from a glTF 2.0 file (.glb or .gltf) under assets/models: every mesh of
// the file merged into one vertex list in model space, its node tree, its skin (joints
// and inverse bind matrices) and its animation clips. Each vertex carries its material's
// base colour; a material with the extra `"tint": true` takes the drawing renderer's
// colour instead (multiplied by its own). Poses are sampled here; drawing them is the
// renderer's. Nothing here touches GL, so headless code and tests can load and query
// models.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Assets.h"
#include "engine/core/Math.h"

namespace Engine {

class Model : public Asset {
public:
    /// Joints a skinned mesh may use (the vertex shader's array).
    static constexpr int kMaxJoints = 32;

    struct Vertex {
        Vec3 position;
        Vec3 normal;
        Vec4 color;    // rgb; a = 1 where the renderer's colour tints it
        Vec4 joints;   // joint indices (into Joints())
        Vec4 weights;  // their weights, summing to 1; all 0 for an unskinned model
    };
    struct NodeInfo {
        std::string name;
        int parent = -1;  // parents come before their children
        Vec3 translation{0.0f};
        Quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
        Vec3 scale{1.0f};
    };
    struct Channel {
        int node = 0;
        enum class Path { Translation, Rotation, Scale } path = Path::Translation;
        std::vector<float> times;   // rising
        std::vector<Vec4> values;   // xyz, or a quaternion's xyzw
    };
    struct Clip {
        std::string name;
        float duration = 0.0f;
        std::vector<Channel> channels;
    };
    /// Local transforms of every node.
    struct Pose {
        std::vector<Vec3> translation;
        std::vector<Quat> rotation;
        std::vector<Vec3> scale;
    };

    /// Reads a model file; nullptr with "file: reason" (one line) in `error`.
    static std::unique_ptr<Model> FromFile(const std::string& path, std::string& error);

    const std::vector<Vertex>& Vertices() const { return _vertices; }
    const std::vector<uint32_t>& Indices() const { return _indices; }
    const std::vector<NodeInfo>& Nodes() const { return _nodes; }
    const std::vector<Clip>& Clips() const { return _clips; }
    /// Node index of each joint, and the joints' inverse bind matrices.
    const std::vector<int>& Joints() const { return _joints; }
    const std::vector<glm::mat4>& InverseBind() const { return _inverseBind; }
    bool IsSkinned() const { return !_joints.empty(); }
    /// The box round every vertex in the rest pose.
    Vec3 BoundsMin() const { return _boundsMin; }
    Vec3 BoundsMax() const { return _boundsMax; }

    int FindNode(std::string_view name) const;
    const Clip* FindClip(std::string_view name) const;

    void RestPose(Pose& out) const;
    /// The clip's channels at `time` seconds (clamped to the clip) written over `pose`.
    void Sample(const Clip& clip, float time, Pose& pose) const;
    /// `into` moved towards `other` by `weight` (0 keeps `into`).
    static void Blend(Pose& into, const Pose& other, float weight);
    /// Each node's transform in model space.
    void Globals(const Pose& pose, std::vector<glm::mat4>& out) const;
    /// Skinning matrices (joint global × inverse bind) from the globals.
    void JointMatrices(const std::vector<glm::mat4>& globals, std::vector<glm::mat4>& out) const;

private:
    friend struct ModelReader;
    std::vector<Vertex> _vertices;
    std::vector<uint32_t> _indices;
    std::vector<NodeInfo> _nodes;
    std::vector<Clip> _clips;
    std::vector<int> _joints;
    std::vector<glm::mat4> _inverseBind;
    Vec3 _boundsMin{0.0f}, _boundsMax{0.0f};
};

/// Registers the loader of "models/*" assets (name + ".glb", else + ".gltf").
void RegisterModelLoader();

}  // namespace Engine
