// The renderer's built-in shapes (box, plane, sphere, capsule, cylinder, cone), their upload
// and a model's, the vertex streams of coloured lines and UI quads, and the font atlas.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/render/Model.h"
#include "engine/render/RendererParts.h"
#include "engine/ui/Font.h"

namespace Engine::RenderParts {

namespace {
// Describes one float attribute of the bound vertex array. GL records the buffer bound to
// GL_ARRAY_BUFFER at this call, so the vertex buffer must be bound first; `offset` is in bytes
// from the start of a vertex, passed as a pointer because the GL signature asks for one.
void Attrib(GLuint index, int components, size_t stride, size_t offset) {
    glEnableVertexAttribArray(index);
    glVertexAttribPointer(index, components, GL_FLOAT, GL_FALSE, static_cast<GLsizei>(stride), reinterpret_cast<void*>(offset));
}

// A new vertex array with its vertex buffer, both left bound for the attributes that follow.
void NewVertexArray(GLuint& vao, GLuint& vbo) {
    glGenVertexArrays(1, &vao);
    glBindVertexArray(vao);
    glGenBuffers(1, &vbo);
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
}

// A mesh's vertex array, its vertices and indices uploaded once; the attributes follow.
GpuMesh NewMesh(const void* vertices, size_t vertexBytes, const std::vector<uint32_t>& indices) {
    GpuMesh g;
    NewVertexArray(g.vao, g.vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertexBytes), vertices, GL_STATIC_DRAW);
    glGenBuffers(1, &g.ibo);
    // The index buffer binding is stored in the vertex array, so this must happen while the array
    // from NewVertexArray is still bound; drawing then needs the vertex array alone.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(uint32_t)), indices.data(),
                 GL_STATIC_DRAW);
    g.count = static_cast<GLsizei>(indices.size());
    return g;
}
}  // namespace

// Four corners per face rather than eight shared ones, so that each face keeps its own flat
// normal. Corners run counter-clockwise seen from outside, which matters once back faces are
// culled.
MeshData MakeBox() {
    MeshData m;
    const float h = 0.5f;
    m.Quad({-h, -h, h}, {h, -h, h}, {h, h, h}, {-h, h, h}, {0, 0, 1});
    m.Quad({h, -h, -h}, {-h, -h, -h}, {-h, h, -h}, {h, h, -h}, {0, 0, -1});
    m.Quad({h, -h, h}, {h, -h, -h}, {h, h, -h}, {h, h, h}, {1, 0, 0});
    m.Quad({-h, -h, -h}, {-h, -h, h}, {-h, h, h}, {-h, h, -h}, {-1, 0, 0});
    m.Quad({-h, h, h}, {h, h, h}, {h, h, -h}, {-h, h, -h}, {0, 1, 0});
    m.Quad({-h, -h, -h}, {h, -h, -h}, {h, -h, h}, {-h, -h, h}, {0, -1, 0});
    return m;
}

MeshData MakePlane() {
    MeshData m;
    m.Quad({-0.5f, 0, 0.5f}, {0.5f, 0, 0.5f}, {0.5f, 0, -0.5f}, {-0.5f, 0, -0.5f}, {0, 1, 0});
    return m;
}

// A sphere of radius 0.5 whose upper half is lifted by `stretch` and lower half lowered by
// it: a capsule for stretch > 0.
MeshData MakeRound(float stretch) {
    // 17 rings of 25 vertices. The last vertex of a ring repeats the first one's place, so the
    // quads close the seam without wrapping an index.
    MeshData m;
    constexpr int kRings = 16, kSegments = 24;
    for (int r = 0; r <= kRings; ++r) {
        const float v = static_cast<float>(r) / kRings;
        const float phi = v * 3.14159265f;
        for (int s = 0; s <= kSegments; ++s) {
            const float theta = static_cast<float>(s) / kSegments * 6.2831853f;
            const Vec3 n{std::sin(phi) * std::cos(theta), std::cos(phi), std::sin(phi) * std::sin(theta)};
            Vec3 p = n * 0.5f;
            // The normal stays that of the plain sphere. No ring is doubled at the equator: the
            // band of quads where n.y changes sign is pulled apart into the capsule's straight
            // side. A stretch of 0.5 gives heights from -1 to 1.
            p.y += n.y >= 0.0f ? stretch : -stretch;
            m.vertices.push_back({p, n, Vec4(1.0f)});
        }
    }
    for (int r = 0; r < kRings; ++r)
        for (int s = 0; s < kSegments; ++s) {
            // b lies one ring below a: ring 1, segment 2 gives a = 27 and b = 52. At the poles a
            // ring shrinks to a point, so one triangle of each quad there has no visible area.
            const uint32_t a = r * (kSegments + 1) + s, b = a + kSegments + 1;
            for (uint32_t i : {a, a + 1, b, a + 1, b + 1, b}) m.indices.push_back(i);
        }
    return m;
}

// Each segment adds ten vertices: four for the side with normals pointing outwards, so
// neighbouring segments shade smoothly, and three for each cap, which need their own because a
// cap's normal is straight up or down.
MeshData MakeCylinder() {
    MeshData m;
    constexpr int kSegments = 24;
    for (int s = 0; s < kSegments; ++s) {
        const float a0 = static_cast<float>(s) / kSegments * 6.2831853f, a1 = static_cast<float>(s + 1) / kSegments * 6.2831853f;
        const Vec3 d0{std::cos(a0), 0, std::sin(a0)}, d1{std::cos(a1), 0, std::sin(a1)};
        const auto base = static_cast<uint32_t>(m.vertices.size());
        m.vertices.push_back({d0 * 0.5f + Vec3(0, -1, 0), d0, Vec4(1.0f)});
        m.vertices.push_back({d1 * 0.5f + Vec3(0, -1, 0), d1});
        m.vertices.push_back({d1 * 0.5f + Vec3(0, 1, 0), d1});
        m.vertices.push_back({d0 * 0.5f + Vec3(0, 1, 0), d0});
        for (uint32_t i : {0u, 2u, 1u, 0u, 3u, 2u}) m.indices.push_back(base + i);
        for (float y : {1.0f, -1.0f}) {
            const auto c = static_cast<uint32_t>(m.vertices.size());
            const Vec3 n{0, y, 0};
            m.vertices.push_back({Vec3(0, y, 0), n});
            m.vertices.push_back({d0 * 0.5f + Vec3(0, y, 0), n});
            m.vertices.push_back({d1 * 0.5f + Vec3(0, y, 0), n});
            // The bottom cap reverses the order of the top one, so both wind counter-clockwise
            // seen from outside.
            if (y > 0) for (uint32_t i : {0u, 2u, 1u}) m.indices.push_back(c + i);
            else for (uint32_t i : {0u, 1u, 2u}) m.indices.push_back(c + i);
        }
    }
    return m;
}

// A cone 1 across at its base (y = -0.5) and 1 high, its tip at y = 0.5.
MeshData MakeCone() {
    MeshData m;
    constexpr int kSegments = 24;
    const float slope = 1.0f / std::sqrt(5.0f);  // the side's normal leans up by atan(0.5)
    for (int s = 0; s < kSegments; ++s) {
        const float a0 = static_cast<float>(s) / kSegments * 6.2831853f, a1 = static_cast<float>(s + 1) / kSegments * 6.2831853f;
        const float am = 0.5f * (a0 + a1);
        const Vec3 d0{std::cos(a0), 0, std::sin(a0)}, d1{std::cos(a1), 0, std::sin(a1)}, dm{std::cos(am), 0, std::sin(am)};
        // From base to tip the side moves 0.5 in and 1 up; (2, 1) is at right angles to that, and
        // times 1/sqrt(5) it has length 1, about (0.894, 0.447).
        auto side = [&](Vec3 d) { return Normalize(d * (2.0f * slope) + Vec3(0, slope, 0)); };
        const auto base = static_cast<uint32_t>(m.vertices.size());
        m.vertices.push_back({d0 * 0.5f + Vec3(0, -0.5f, 0), side(d0)});
        m.vertices.push_back({d1 * 0.5f + Vec3(0, -0.5f, 0), side(d1)});
        // The tip has no single normal, so each segment gets its own tip vertex, facing the middle
        // of the segment.
        m.vertices.push_back({Vec3(0, 0.5f, 0), side(dm)});
        for (uint32_t i : {0u, 2u, 1u}) m.indices.push_back(base + i);
        const auto c = static_cast<uint32_t>(m.vertices.size());
        const Vec3 down{0, -1, 0};
        m.vertices.push_back({Vec3(0, -0.5f, 0), down});
        m.vertices.push_back({d0 * 0.5f + Vec3(0, -0.5f, 0), down});
        m.vertices.push_back({d1 * 0.5f + Vec3(0, -0.5f, 0), down});
        for (uint32_t i : {0u, 1u, 2u}) m.indices.push_back(c + i);
    }
    return m;
}

GpuMesh Upload(const MeshData& data) {
    GpuMesh g = NewMesh(data.vertices.data(), data.vertices.size() * sizeof(MeshVertex), data.indices);
    Attrib(0, 3, sizeof(MeshVertex), 0);
    Attrib(1, 3, sizeof(MeshVertex), sizeof(Vec3));
    Attrib(2, 4, sizeof(MeshVertex), offsetof(MeshVertex, color));
    // Unbound so that a later index buffer binding cannot change this mesh's vertex array.
    glBindVertexArray(0);
    return g;
}

// A model's vertices as they are: position, normal, colour, joints, weights.
GpuMesh Upload(const Model& model) {
    using V = Model::Vertex;
    GpuMesh g = NewMesh(model.Vertices().data(), model.Vertices().size() * sizeof(V), model.Indices());
    Attrib(0, 3, sizeof(V), offsetof(V, position));
    Attrib(1, 3, sizeof(V), offsetof(V, normal));
    Attrib(2, 4, sizeof(V), offsetof(V, color));
    // Joint numbers go up as floats, since Attrib passes GL_FLOAT for each attribute.
    Attrib(3, 4, sizeof(V), offsetof(V, joints));
    Attrib(4, 4, sizeof(V), offsetof(V, weights));
    glBindVertexArray(0);
    return g;
}

// Sets up the layout alone; no storage is given to the buffer here, so vertices must be uploaded
// before a draw. Slot 1 is colour here, not the normal as in a mesh.
Stream MakeColorStream() {
    Stream s;
    NewVertexArray(s.vao, s.vbo);
    Attrib(0, 3, sizeof(ColorVertex), offsetof(ColorVertex, position));
    Attrib(1, 4, sizeof(ColorVertex), offsetof(ColorVertex, color));
    Attrib(2, 2, sizeof(ColorVertex), offsetof(ColorVertex, uv));
    glBindVertexArray(0);
    return s;
}

Stream MakeUIStream() {
    Stream s;
    NewVertexArray(s.vao, s.vbo);
    Attrib(0, 2, sizeof(UIVertex), offsetof(UIVertex, position));
    Attrib(1, 2, sizeof(UIVertex), offsetof(UIVertex, uv));
    Attrib(2, 2, sizeof(UIVertex), offsetof(UIVertex, local));
    Attrib(3, 4, sizeof(UIVertex), offsetof(UIVertex, color));
    Attrib(4, 4, sizeof(UIVertex), offsetof(UIVertex, params));
    Attrib(5, 2, sizeof(UIVertex), offsetof(UIVertex, size));
    glBindVertexArray(0);
    return s;
}

// Returns 0, GL's name for no texture, without a font; otherwise the caller owns the new texture.
GLuint UploadFont(const Font* font) {
    if (!font) return 0;
    GLuint tex = 0;
    glGenTextures(1, &tex);
    glBindTexture(GL_TEXTURE_2D, tex);
    // Atlas rows are one byte per pixel with no padding; GL's default alignment of 4 would misread
    // rows whose width is not a multiple of 4.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, Font::kAtlasWidth, Font::kAtlasHeight, 0, GL_RED, GL_UNSIGNED_BYTE,
                 font->Atlas().data());
    // The default minifying filter expects mipmaps, and with level 0 alone the texture would be
    // incomplete.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    return tex;
}

// Appends two triangles, 0-1-2 and 0-2-3, as six whole vertices, since the UI stream has no index
// buffer. `item.corners` must follow the order of `locals`. The params are the same at all four
// corners, so they reach the pixels unchanged by interpolation.
void PushItem(const UIDrawItem& item, std::vector<UIVertex>& out) {
    const Vec2 locals[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    const Vec2 uvs[4] = {item.uvMin, {item.uvMax.x, item.uvMin.y}, item.uvMax, {item.uvMin.x, item.uvMax.y}};
    const Vec4 params{static_cast<float>(item.kind), static_cast<float>(item.fillMethod), item.fillAmount, item.cornerRadius};
    UIVertex v[4];
    for (int i = 0; i < 4; ++i) v[i] = {item.corners[i], uvs[i], locals[i], item.color, params, item.size};
    for (int i : {0, 1, 2, 0, 2, 3}) out.push_back(v[i]);
}

}  // namespace Engine::RenderParts
