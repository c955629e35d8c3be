/*
 * Turns a glTF file, binary or JSON, into a Model and evaluates its clips into poses. FromFile
 * parses the bytes with tinygltf, then runs the ModelReader passes in a fixed order: Nodes leaves
 * the index map and rest transforms, Skin the joint list, and Meshes and Animations read them. A
 * broken rule throws a Failure, which FromFile turns into a null result and a message. For
 * playback a pose starts from RestPose, Sample overwrites the animated nodes, Blend mixes in
 * another pose, and Globals followed by JointMatrices gives the matrices.
 */
#include "engine/render/Model.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <tiny_gltf.h>

#include "engine/core/Files.h"

namespace Engine {

namespace {

// Limit for the whole model, 1,048,576. It also keeps valid indices small enough to pass through
// ReadAccessor's floats without rounding.
constexpr size_t kMaxVertices = 1 << 20;
// Also bounds how deep the recursive walk in ModelReader::Nodes can go.
constexpr size_t kMaxNodes = 4096;

// Carries a load error out of nested reading code. It does not derive from std::exception, so the
// helpers that throw it belong inside FromFile's try block.
struct Failure {
    std::string message;
};

// Marked noreturn, so code after a failed check can rely on the condition without an else branch.
[[noreturn]] void Fail(const std::string& message) { throw Failure{message}; }

// Also refuses finite values of 1e7 or more in size, so a value such as 2e7 is reported as not
// finite too.
bool Finite(float v) { return std::isfinite(v) && std::fabs(v) < 1e7f; }

// Images are never drawn: skip their decoding (and any file they name).
bool SkipImage(tinygltf::Image*, const int, std::string*, std::string*, int, int, const unsigned char*, int, void*) {
    // True tells tinygltf that the image was handled; false would make the whole load fail.
    return true;
}

// Shortens a parser message to one log line: "Bad value. " followed by a line break and more text
// becomes "Bad value". A message with nothing left gets a stock text.
std::string FirstLine(std::string s) {
    const size_t end = s.find_first_of("\r\n");
    if (end != std::string::npos) s.resize(end);
    while (!s.empty() && (s.back() == ' ' || s.back() == '.')) s.pop_back();
    return s.empty() ? "not a glTF 2.0 file" : s;
}

// 0 stands for a type the reader does not take, such as MAT2. No caller wants 0 components, so
// ReadAccessor then refuses the accessor.
int ComponentCount(int type) {
    switch (type) {
        case TINYGLTF_TYPE_SCALAR: return 1;
        case TINYGLTF_TYPE_VEC2: return 2;
        case TINYGLTF_TYPE_VEC3: return 3;
        case TINYGLTF_TYPE_VEC4: return 4;
        case TINYGLTF_TYPE_MAT4: return 16;
        default: return 0;
    }
}

// Bytes per component; 0 makes ReadAccessor refuse the accessor.
int ComponentSize(int componentType) {
    switch (componentType) {
        case TINYGLTF_COMPONENT_TYPE_BYTE:
        case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE: return 1;
        case TINYGLTF_COMPONENT_TYPE_SHORT:
        case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: return 2;
        case TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT:
        case TINYGLTF_COMPONENT_TYPE_FLOAT: return 4;
        default: return 0;
    }
}

// Reads accessor `index` as floats, `want` components per element, every byte checked
// against its buffer. Integer components keep their value unless the accessor is
// normalized.
std::vector<float> ReadAccessor(const tinygltf::Model& m, int index, int want, const char* what) {
    if (index < 0 || static_cast<size_t>(index) >= m.accessors.size()) Fail(std::string(what) + ": no such accessor");
    const tinygltf::Accessor& a = m.accessors[static_cast<size_t>(index)];
    const int n = ComponentCount(a.type), size = ComponentSize(a.componentType);
    if (n != want || size == 0) Fail(std::string(what) + ": unexpected accessor type");
    if (a.sparse.isSparse) Fail(std::string(what) + ": sparse accessors are not supported");
    // Checked before the allocation below, so a count in the file cannot ask for an unbounded
    // amount of memory.
    if (a.count > kMaxVertices * 4) Fail(std::string(what) + ": too many elements");
    std::vector<float> out(a.count * static_cast<size_t>(n), 0.0f);
    if (a.bufferView < 0) return out;  // all zero, as glTF says
    if (static_cast<size_t>(a.bufferView) >= m.bufferViews.size()) Fail(std::string(what) + ": no such buffer view");
    const tinygltf::BufferView& v = m.bufferViews[static_cast<size_t>(a.bufferView)];
    if (v.buffer < 0 || static_cast<size_t>(v.buffer) >= m.buffers.size()) Fail(std::string(what) + ": no such buffer");
    const std::vector<unsigned char>& data = m.buffers[static_cast<size_t>(v.buffer)].data;
    const size_t element = static_cast<size_t>(n * size);
    // A stride of 0 means the elements are packed tightly; a larger one skips over interleaved
    // attributes.
    const size_t stride = v.byteStride ? v.byteStride : element;
    const size_t start = v.byteOffset + a.byteOffset;
    if (a.count > 0) {
        // One past the last byte read. The final element needs its own bytes but not a whole
        // stride: three float VEC3 at stride 32 from offset 0 end at 64 + 12 = 76, not 96.
        const size_t last = start + stride * (a.count - 1) + element;
        if (stride < element || last > v.byteOffset + v.byteLength || last > data.size())
            Fail(std::string(what) + ": accessor runs past its buffer");
    }
    for (size_t i = 0; i < a.count; ++i) {
        const unsigned char* p = data.data() + start + stride * i;
        for (int c = 0; c < n; ++c) {
            const unsigned char* q = p + c * size;
            float f = 0.0f;
            switch (a.componentType) {
                // Copied with memcpy because the bytes need not be aligned for the type. glTF data
                // is little-endian and is taken in the machine's own order.
                case TINYGLTF_COMPONENT_TYPE_FLOAT: std::memcpy(&f, q, 4); break;
                // Normalized bytes map 0..255 to 0..1, so 51 becomes 0.2; otherwise 51 stays 51,
                // as joint numbers need.
                case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE: f = *q / (a.normalized ? 255.0f : 1.0f); break;
                case TINYGLTF_COMPONENT_TYPE_BYTE:
                    f = static_cast<float>(static_cast<signed char>(*q)) / (a.normalized ? 127.0f : 1.0f);
                    break;
                case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: {
                    uint16_t s;
                    std::memcpy(&s, q, 2);
                    f = s / (a.normalized ? 65535.0f : 1.0f);
                    break;
                }
                case TINYGLTF_COMPONENT_TYPE_SHORT: {
                    int16_t s;
                    std::memcpy(&s, q, 2);
                    f = s / (a.normalized ? 32767.0f : 1.0f);
                    break;
                }
                case TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT: {
                    uint32_t s;
                    std::memcpy(&s, q, 4);
                    // Exact up to 16,777,216. A larger index may round, but it stays far above the
                    // vertex limit, so it is still refused.
                    f = static_cast<float>(s);
                    break;
                }
                default: break;
            }
            if (!Finite(f)) Fail(std::string(what) + ": a value is not a finite number");
            out[i * static_cast<size_t>(n) + static_cast<size_t>(c)] = f;
        }
    }
    return out;
}

// Scales first, then rotates, then translates, the order glTF gives for a node. Nodes and Globals
// share it, so rest transforms and posed ones agree.
glm::mat4 LocalMatrix(Vec3 t, Quat r, Vec3 s) {
    return glm::translate(glm::mat4(1.0f), t) * glm::mat4_cast(r) * glm::scale(glm::mat4(1.0f), s);
}

}  // namespace

// Fills `out` from the parsed file, one pass per method. The passes append, so a reader runs once
// on an empty Model, and a Failure can leave `out` half filled. It holds references, so both
// models must outlive it.
struct ModelReader {
    const tinygltf::Model& m;
    Model& out;
    std::vector<int> order;     // file node index -> our index
    std::vector<glm::mat4> rest;  // our index -> model-space rest transform

    // Renumbers the nodes so that a parent's index is lower than its children's, which Globals
    // relies on. If file node 1 is the root and node 0 its child, node 1 becomes 0, node 0 becomes
    // 1, and `order` is {1, 0}. Later passes must send file indices through `order`.
    void Nodes() {
        if (m.nodes.size() > kMaxNodes) Fail("too many nodes");
        std::vector<int> parent(m.nodes.size(), -1);
        for (size_t i = 0; i < m.nodes.size(); ++i)
            for (int c : m.nodes[i].children) {
                // Refuses a second parent as well as a bad index or a node that is its own child.
                // The range test comes first because it guards the lookup in `parent`.
                if (c < 0 || static_cast<size_t>(c) >= m.nodes.size() || parent[static_cast<size_t>(c)] >= 0 ||
                    static_cast<size_t>(c) == i)
                    Fail("node " + std::to_string(i) + " has a bad child");
                parent[static_cast<size_t>(c)] = static_cast<int>(i);
            }
        // Parents first: a walk from the roots (a cycle leaves nodes unvisited).
        order.assign(m.nodes.size(), -1);
        // Depth-first, each node before its children. It starts at roots and each node has at most
        // one parent, so no node is visited twice.
        std::function<void(int, int)> visit = [&](int file, int ourParent) {
            const tinygltf::Node& n = m.nodes[static_cast<size_t>(file)];
            Model::NodeInfo info;
            info.name = n.name;
            info.parent = ourParent;
            // A pose stores translation, rotation and scale separately, so a matrix is split into
            // them; a shear has no place there and is not kept.
            if (n.matrix.size() == 16) {
                glm::mat4 mat;
                // glTF and glm both store matrices column by column, so the values copy straight
                // across.
                for (int k = 0; k < 16; ++k) glm::value_ptr(mat)[k] = static_cast<float>(n.matrix[static_cast<size_t>(k)]);
                info.translation = Vec3(mat[3]);
                // The length of each of the first three columns is the scale along that axis: a
                // first column of (0, 2, 0) gives x scale 2, and dividing by it leaves a pure
                // rotation.
                info.scale = Vec3(glm::length(Vec3(mat[0])), glm::length(Vec3(mat[1])), glm::length(Vec3(mat[2])));
                // Must come before the divisions below, which a zero scale would break.
                if (info.scale.x <= 0 || info.scale.y <= 0 || info.scale.z <= 0) Fail("node '" + n.name + "' has a flat matrix");
                info.rotation = glm::quat_cast(glm::mat3(Vec3(mat[0]) / info.scale.x, Vec3(mat[1]) / info.scale.y,
                                                         Vec3(mat[2]) / info.scale.z));
            } else {
                if (n.translation.size() == 3)
                    info.translation = Vec3(n.translation[0], n.translation[1], n.translation[2]);
                // glTF lists a quaternion as x, y, z, w, while the constructor takes w first.
                if (n.rotation.size() == 4)
                    info.rotation = Quat(static_cast<float>(n.rotation[3]), static_cast<float>(n.rotation[0]),
                                         static_cast<float>(n.rotation[1]), static_cast<float>(n.rotation[2]));
                if (n.scale.size() == 3) info.scale = Vec3(n.scale[0], n.scale[1], n.scale[2]);
            }
            for (int k = 0; k < 3; ++k)
                if (!Finite(info.translation[k]) || !Finite(info.scale[k])) Fail("node '" + n.name + "' is not finite");
            // The length is tested before normalizing, since a zero quaternion has no direction to
            // keep.
            if (!Finite(info.rotation.w) || glm::length(info.rotation) < 1e-6f) Fail("node '" + n.name + "' has a bad rotation");
            info.rotation = glm::normalize(info.rotation);
            const int ours = static_cast<int>(out._nodes.size());
            order[static_cast<size_t>(file)] = ours;
            const glm::mat4 local = LocalMatrix(info.translation, info.rotation, info.scale);
            // The parent's entry exists already, because a node is added before its children are
            // visited. `rest` and `out._nodes` grow together, so one index serves both.
            rest.push_back(ourParent >= 0 ? rest[static_cast<size_t>(ourParent)] * local : local);
            out._nodes.push_back(std::move(info));
            for (int c : n.children) visit(c, ours);
        };
        // Roots are taken in file order from the parent links alone; the file's scene lists are
        // not consulted.
        for (size_t i = 0; i < m.nodes.size(); ++i)
            if (parent[i] < 0) visit(static_cast<int>(i), -1);
        // Nodes on a cycle all have a parent, so no root leads to them and the count comes out
        // short.
        if (out._nodes.size() != m.nodes.size()) Fail("the node tree has a cycle");
    }

    // Builds the joint list in the skin's own order, since JOINTS_0 values are positions in that
    // list and not node numbers. Needs `order` from Nodes. A file without a skin leaves the list
    // empty.
    void Skin() {
        if (m.skins.empty()) return;
        if (m.skins.size() > 1) Fail("more than one skin");
        const tinygltf::Skin& s = m.skins[0];
        if (s.joints.empty() || s.joints.size() > static_cast<size_t>(Model::kMaxJoints))
            Fail("a skin needs 1 to " + std::to_string(Model::kMaxJoints) + " joints");
        for (int j : s.joints) {
            if (j < 0 || static_cast<size_t>(j) >= m.nodes.size()) Fail("a skin joint is not a node");
            out._joints.push_back(order[static_cast<size_t>(j)]);
        }
        // Identity is what glTF prescribes when the skin gives no inverse bind matrices.
        out._inverseBind.assign(s.joints.size(), glm::mat4(1.0f));
        if (s.inverseBindMatrices >= 0) {
            const std::vector<float> f = ReadAccessor(m, s.inverseBindMatrices, 16, "inverse bind matrices");
            if (f.size() != s.joints.size() * 16) Fail("inverse bind matrices: one per joint expected");
            // 64 bytes are the 16 floats of one matrix, column by column on both sides.
            for (size_t j = 0; j < s.joints.size(); ++j) std::memcpy(glm::value_ptr(out._inverseBind[j]), &f[j * 16], 64);
        }
    }

    // Sets `tint` on each path, so a caller need not clear it. A primitive without a valid
    // material gets untinted light grey; a base colour factor that does not have four values
    // leaves white.
    Vec4 MaterialColor(int material, bool& tint) const {
        tint = false;
        if (material < 0 || static_cast<size_t>(material) >= m.materials.size()) return Vec4(0.8f, 0.8f, 0.8f, 1.0f);
        const tinygltf::Material& mat = m.materials[static_cast<size_t>(material)];
        Vec4 c(1.0f);
        const auto& f = mat.pbrMetallicRoughness.baseColorFactor;
        if (f.size() == 4)
            for (int k = 0; k < 4; ++k) c[k] = std::clamp(static_cast<float>(f[static_cast<size_t>(k)]), 0.0f, 1.0f);
        // `tint` is a custom flag in the material's extras; a value that is not a boolean is
        // ignored, not refused.
        if (mat.extras.IsObject() && mat.extras.Has("tint") && mat.extras.Get("tint").IsBool())
            tint = mat.extras.Get("tint").Get<bool>();
        return c;
    }

    // Flattens the meshes into one vertex list and one index list. It goes node by node, so a mesh
    // used by two nodes is copied twice, each copy at its own place. Needs the results of Nodes
    // and Skin.
    void Meshes() {
        for (size_t fileNode = 0; fileNode < m.nodes.size(); ++fileNode) {
            const tinygltf::Node& n = m.nodes[fileNode];
            if (n.mesh < 0) continue;
            if (static_cast<size_t>(n.mesh) >= m.meshes.size()) Fail("node '" + n.name + "' names no mesh");
            const bool skinned = n.skin >= 0;
            if (skinned && n.skin != 0) Fail("node '" + n.name + "' names no skin");
            // A skinned mesh is placed by its joints; any other by its node.
            const glm::mat4 place = skinned ? glm::mat4(1.0f) : rest[static_cast<size_t>(order[fileNode])];
            // The inverse transpose keeps normals at right angles to the surface under uneven
            // scale: a scale of (2, 1, 1) multiplies normals by (0.5, 1, 1) before they are
            // normalized.
            const glm::mat3 normalPlace = glm::transpose(glm::inverse(glm::mat3(place)));
            for (const tinygltf::Primitive& p : m.meshes[static_cast<size_t>(n.mesh)].primitives) {
                // -1 is tinygltf's mark for a mode the file left out, which glTF defines as
                // triangles.
                if (p.mode != TINYGLTF_MODE_TRIANGLES && p.mode != -1) Fail("only triangle meshes are supported");
                auto attr = [&](const char* name) {
                    auto it = p.attributes.find(name);
                    return it == p.attributes.end() ? -1 : it->second;
                };
                if (attr("POSITION") < 0) Fail("a mesh has no POSITION");
                const std::vector<float> pos = ReadAccessor(m, attr("POSITION"), 3, "POSITION");
                const size_t count = pos.size() / 3;
                if (out._vertices.size() + count > kMaxVertices) Fail("too many vertices");
                std::vector<float> nrm, col, joints, weights;
                if (attr("NORMAL") >= 0) nrm = ReadAccessor(m, attr("NORMAL"), 3, "NORMAL");
                if (attr("COLOR_0") >= 0) {
                    const int comps = ComponentCount(m.accessors[static_cast<size_t>(attr("COLOR_0"))].type);
                    col = ReadAccessor(m, attr("COLOR_0"), comps == 3 ? 3 : 4, "COLOR_0");
                }
                if (skinned) {
                    if (attr("JOINTS_0") < 0 || attr("WEIGHTS_0") < 0) Fail("a skinned mesh needs JOINTS_0 and WEIGHTS_0");
                    joints = ReadAccessor(m, attr("JOINTS_0"), 4, "JOINTS_0");
                    weights = ReadAccessor(m, attr("WEIGHTS_0"), 4, "WEIGHTS_0");
                    if (joints.size() != count * 4 || weights.size() != count * 4) Fail("skin attributes do not match POSITION");
                }
                if ((!nrm.empty() && nrm.size() != count * 3)) Fail("NORMAL does not match POSITION");
                const size_t colComps = col.empty() ? 0 : col.size() / std::max<size_t>(count, 1);
                if (!col.empty() && col.size() != count * colComps) Fail("COLOR_0 does not match POSITION");
                bool tint = false;
                const Vec4 base = MaterialColor(p.material, tint);
                const auto first = static_cast<uint32_t>(out._vertices.size());
                for (size_t i = 0; i < count; ++i) {
                    Model::Vertex v;
                    v.position = Vec3(place * Vec4(pos[i * 3], pos[i * 3 + 1], pos[i * 3 + 2], 1.0f));
                    // A mesh without normals gets straight up for each vertex; none are worked out
                    // from the triangles.
                    v.normal = nrm.empty() ? Vec3(0, 1, 0) : Normalize(normalPlace * Vec3(nrm[i * 3], nrm[i * 3 + 1], nrm[i * 3 + 2]));
                    Vec3 rgb(base);
                    if (colComps) rgb *= Vec3(col[i * colComps], col[i * colComps + 1], col[i * colComps + 2]);
                    // Alpha holds the tint flag, 1 or 0, not opacity; the material's own alpha
                    // goes no further than this.
                    v.color = Vec4(rgb, tint ? 1.0f : 0.0f);
                    v.joints = Vec4(0.0f);
                    v.weights = Vec4(0.0f);
                    if (skinned) {
                        float sum = 0.0f;
                        for (int k = 0; k < 4; ++k) {
                            const float j = joints[i * 4 + static_cast<size_t>(k)];
                            const float w = weights[i * 4 + static_cast<size_t>(k)];
                            if (w < 0.0f) Fail("a negative skin weight");
                            if (w > 0.0f && (j < 0.0f || j >= static_cast<float>(out._joints.size())))
                                Fail("a vertex names a joint the skin does not have");
                            v.joints[k] = j;
                            v.weights[k] = w;
                            sum += w;
                        }
                        // Refused before the division below. The weights are then scaled to add up
                        // to 1, so (0.5, 0.25, 0, 0) becomes about (0.667, 0.333, 0, 0) and
                        // skinning does not shrink the vertex towards the origin.
                        if (sum <= 1e-6f) Fail("a vertex has no skin weight");
                        v.weights /= sum;
                    }
                    out._vertices.push_back(v);
                }
                if (p.indices >= 0) {
                    const std::vector<float> idx = ReadAccessor(m, p.indices, 1, "indices");
                    if (idx.size() % 3) Fail("indices are not whole triangles");
                    for (float f : idx) {
                        // Indices count from the primitive's own first vertex, so they are checked
                        // against its count and then shifted: index 3 of a primitive that starts
                        // at vertex 24 is stored as 27.
                        if (f < 0.0f || f >= static_cast<float>(count)) Fail("an index points past its vertices");
                        out._indices.push_back(first + static_cast<uint32_t>(f));
                    }
                } else {
                    if (count % 3) Fail("vertices are not whole triangles");
                    // Without indices each run of three vertices is one triangle, so the list
                    // simply counts up.
                    for (size_t i = 0; i < count; ++i) out._indices.push_back(first + static_cast<uint32_t>(i));
                }
            }
        }
        // Also guarantees at least one vertex for front() below, since an index is accepted only
        // when it names one.
        if (out._indices.empty()) Fail("no triangles");
        // Bounds of the stored positions. For a skinned mesh that is the bind shape, so a pose can
        // reach outside them.
        out._boundsMin = out._boundsMax = out._vertices.front().position;
        for (const Model::Vertex& v : out._vertices) {
            out._boundsMin = glm::min(out._boundsMin, v.position);
            out._boundsMax = glm::max(out._boundsMax, v.position);
        }
    }

    // Copies the clips with their channels pointing at our node indices, so Nodes must have run.
    // The checks here let Sample work without any of its own on the keys.
    void Animations() {
        for (const tinygltf::Animation& a : m.animations) {
            Model::Clip clip;
            clip.name = a.name;
            for (const tinygltf::AnimationChannel& c : a.channels) {
                if (c.sampler < 0 || static_cast<size_t>(c.sampler) >= a.samplers.size()) Fail("clip '" + a.name + "': bad sampler");
                // glTF allows a channel without a target node; such a channel is skipped and the
                // rest of the clip is kept.
                if (c.target_node < 0 || static_cast<size_t>(c.target_node) >= m.nodes.size()) continue;
                const tinygltf::AnimationSampler& s = a.samplers[static_cast<size_t>(c.sampler)];
                Model::Channel ch;
                ch.node = order[static_cast<size_t>(c.target_node)];
                int comps = 3;
                if (c.target_path == "translation") ch.path = Model::Channel::Path::Translation;
                else if (c.target_path == "rotation") ch.path = Model::Channel::Path::Rotation, comps = 4;
                else if (c.target_path == "scale") ch.path = Model::Channel::Path::Scale;
                else continue;  // morph weights: not used
                // Cubic keys store two tangents beside each value, three entries per key, which
                // the layout read below does not hold.
                if (s.interpolation == "CUBICSPLINE") Fail("clip '" + a.name + "': cubic spline keys are not supported");
                ch.times = ReadAccessor(m, s.input, 1, "animation times");
                const std::vector<float> v = ReadAccessor(m, s.output, comps, "animation values");
                if (ch.times.empty() || v.size() != ch.times.size() * static_cast<size_t>(comps))
                    Fail("clip '" + a.name + "': keys and values do not match");
                for (size_t i = 0; i < ch.times.size(); ++i) {
                    // Equal neighbouring times are allowed and make a jump. Sample's binary search
                    // needs the times in order.
                    if (ch.times[i] < 0.0f || (i > 0 && ch.times[i] < ch.times[i - 1]))
                        Fail("clip '" + a.name + "': key times must rise from 0");
                    Vec4 value(0.0f);
                    for (int k = 0; k < comps; ++k) value[k] = v[i * static_cast<size_t>(comps) + static_cast<size_t>(k)];
                    // Sample normalizes rotation keys, which a zero one would not survive.
                    if (comps == 4 && glm::length(value) < 1e-6f) Fail("clip '" + a.name + "': a zero rotation");
                    ch.values.push_back(value);
                }
                // The clip lasts as long as its longest channel: channels ending at 0.8 and 1.2
                // seconds give 1.2, and the shorter one holds its last value. A clip with no
                // usable channel is kept, with the duration it started with.
                clip.duration = std::max(clip.duration, ch.times.back());
                clip.channels.push_back(std::move(ch));
            }
            out._clips.push_back(std::move(clip));
        }
    }
};

// Returns the finished model, or null with the reason in `error`. Parser errors and broken rules
// both get the path in front, so callers need not add it.
std::unique_ptr<Model> Model::FromFile(const std::string& path, std::string& error) {
    std::string bytes;
    if (!Files::Read(path, bytes, error)) return nullptr;
    tinygltf::TinyGLTF loader;
    loader.SetImageLoader(&SkipImage, nullptr);
    tinygltf::Model file;
    std::string err, warn;
    // The first four bytes decide between binary and JSON, whatever the file's extension says.
    const bool binary = bytes.size() >= 4 && bytes.compare(0, 4, "glTF") == 0;
    const size_t slash = path.find_last_of('/');
    // The folder against which tinygltf resolves buffer files that the model names:
    // "models/crate.gltf" gives "models", and a bare "crate.gltf" gives ".".
    const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash);
    // tinygltf takes the length as an unsigned int, so a larger size would be cut short by the
    // casts below.
    if (bytes.size() > 0xFFFFFFFFu) {
        error = path + ": too large";
        return nullptr;
    }
    const bool ok = binary ? loader.LoadBinaryFromMemory(&file, &err, &warn, reinterpret_cast<const unsigned char*>(bytes.data()),
                                                         static_cast<unsigned int>(bytes.size()), folder)
                           : loader.LoadASCIIFromString(&file, &err, &warn, bytes.data(),
                                                        static_cast<unsigned int>(bytes.size()), folder);
    if (!ok) {
        error = path + ": " + FirstLine(err);
        return nullptr;
    }
    auto model = std::make_unique<Model>();
    try {
        ModelReader reader{file, *model, {}, {}};
        reader.Nodes();
        reader.Skin();
        reader.Meshes();
        reader.Animations();
    } catch (const Failure& f) {
        // Returning here also frees the half-filled model through its unique_ptr, so a caller
        // never sees one.
        error = path + ": " + f.message;
        return nullptr;
    }
    return model;
}

// Index in our order, parents first, not the file's. With duplicate names the first one wins; -1
// when there is none.
int Model::FindNode(std::string_view name) const {
    for (size_t i = 0; i < _nodes.size(); ++i)
        if (_nodes[i].name == name) return static_cast<int>(i);
    return -1;
}

// The pointer leads into the model's own clip list, so it must not be kept longer than the model.
// The first of several equal names wins.
const Model::Clip* Model::FindClip(std::string_view name) const {
    for (const Clip& c : _clips)
        if (c.name == name) return &c;
    return nullptr;
}

// Sizes all three arrays to one entry per node, which Sample and Globals index without checking. A
// pose has to pass through here before either uses it.
void Model::RestPose(Pose& out) const {
    out.translation.resize(_nodes.size());
    out.rotation.resize(_nodes.size());
    out.scale.resize(_nodes.size());
    for (size_t i = 0; i < _nodes.size(); ++i) {
        out.translation[i] = _nodes[i].translation;
        out.rotation[i] = _nodes[i].rotation;
        out.scale[i] = _nodes[i].scale;
    }
}

// Writes just the nodes and paths the clip animates and leaves the rest of `pose` as it was, so
// start from the rest pose or old values remain. Time is clamped, not wrapped: looping is up to
// the caller.
void Model::Sample(const Clip& clip, float time, Pose& pose) const {
    time = std::clamp(std::isfinite(time) ? time : 0.0f, 0.0f, clip.duration);
    for (const Channel& c : clip.channels) {
        const size_t n = c.times.size();
        // k is the first key later than `time`. With keys at 0, 0.5 and 1, a time of 0.6 gives k =
        // 2, so a is key 1, b is key 2 and t is 0.1 / 0.5 = 0.2.
        size_t k = static_cast<size_t>(std::upper_bound(c.times.begin(), c.times.end(), time) - c.times.begin());
        // Before the first key both ends are that key, and from the last key on both are the last,
        // so t can stay 0 there.
        Vec4 a = c.values[k == 0 ? 0 : k - 1], b = c.values[std::min(k, n - 1)];
        float t = 0.0f;
        if (k > 0 && k < n) {
            const float span = c.times[k] - c.times[k - 1];
            // Keys closer together than this hold the earlier value rather than divide by a tiny
            // span.
            t = span > 1e-6f ? (time - c.times[k - 1]) / span : 0.0f;
        }
        const auto node = static_cast<size_t>(c.node);
        switch (c.path) {
            case Channel::Path::Translation: pose.translation[node] = glm::mix(Vec3(a), Vec3(b), t); break;
            case Channel::Path::Scale: pose.scale[node] = glm::mix(Vec3(a), Vec3(b), t); break;
            case Channel::Path::Rotation: {
                // The keys keep the file's x, y, z, w order. They were checked only for not being
                // zero, so they are normalized before the Slerp.
                const Quat qa(a.w, a.x, a.y, a.z), qb(b.w, b.x, b.y, b.z);
                pose.rotation[node] = glm::normalize(Slerp(glm::normalize(qa), glm::normalize(qb), t));
                break;
            }
        }
    }
}

// Moves `into` towards `other`: 0 or less leaves it alone, 1 or more replaces it. An x of 0
// against 4 at weight 0.25 becomes 1. If the poses differ in size, the extra nodes of `into` stay
// as they are.
void Model::Blend(Pose& into, const Pose& other, float weight) {
    if (weight <= 0.0f) return;
    weight = std::min(weight, 1.0f);
    for (size_t i = 0; i < into.translation.size() && i < other.translation.size(); ++i) {
        into.translation[i] = glm::mix(into.translation[i], other.translation[i], weight);
        into.scale[i] = glm::mix(into.scale[i], other.scale[i], weight);
        into.rotation[i] = glm::normalize(Slerp(into.rotation[i], other.rotation[i], weight));
    }
}

// One forward loop is enough because Nodes put parents before children, so out[p] is already this
// pose's matrix when a child reads it. `pose` needs an entry for each node.
void Model::Globals(const Pose& pose, std::vector<glm::mat4>& out) const {
    out.resize(_nodes.size());
    for (size_t i = 0; i < _nodes.size(); ++i) {
        const glm::mat4 local = LocalMatrix(pose.translation[i], pose.rotation[i], pose.scale[i]);
        const int p = _nodes[i].parent;
        out[i] = p >= 0 ? out[static_cast<size_t>(p)] * local : local;
    }
}

void Model::JointMatrices(const std::vector<glm::mat4>& globals, std::vector<glm::mat4>& out) const {
    out.resize(_joints.size());
    // Read from right to left: the inverse bind matrix takes a vertex from the bind shape into the
    // joint's space, and the joint's global matrix takes it to the current pose. Where the pose
    // equals the bind pose the product is the identity and the vertex stays put. `globals` must
    // come from Globals of the same model.
    for (size_t j = 0; j < _joints.size(); ++j) out[j] = globals[static_cast<size_t>(_joints[j])] * _inverseBind[j];
}

// Lets the asset system load models by name without extension. The .glb file is preferred and
// .gltf is tried when that is not readable; with neither, the path stays at .glb and FromFile
// reports the failure for it.
void RegisterModelLoader() {
    Assets::RegisterLoader<Model>([](const std::string& name, std::string& error) -> std::unique_ptr<Model> {
        std::string path = Assets::PathOf(name + ".glb");
        if (!Files::Readable(path)) {
            const std::string gltf = Assets::PathOf(name + ".gltf");
            if (Files::Readable(gltf)) path = gltf;
        }
        return Model::FromFile(path, error);
    });
}

}  // namespace Engine
