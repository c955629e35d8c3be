#pragma once
// The renderer's parts, internal to engine/render: its GLSL programs (Shaders.cpp) and its
// built-in shapes, vertex streams and font atlas (Meshes.cpp). Renderer.cpp draws the frame
// with them.
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/Math.h"
#include "engine/render/Gl.h"
#include "engine/ui/UIDrawList.h"

namespace Engine {

class Font;
class Model;

namespace RenderParts {

using namespace Gl;

// --- Programs (Shaders.cpp)

// Sources without their version line. The lit pair is built once plain and once with
// SKINNED defined; the lighting (Shading.h) goes before kLitFragment.
extern const char* const kLitVertex;
extern const char* const kLitFragment;
extern const char* const kShadowVertex;
extern const char* const kShadowFragment;
extern const char* const kColorVertex;
extern const char* const kColorFragment;
extern const char* const kUIVertex;
extern const char* const kUIFragment;

struct Program {
    GLuint id = 0;
    std::unordered_map<std::string, GLint> uniforms;
    GLint U(const char* name) {
        auto it = uniforms.find(name);
        if (it != uniforms.end()) return it->second;
        return uniforms[name] = glGetUniformLocation(id, name);
    }
};

/// Compiles and links a program for GL 3.3 core or, with `gles`, OpenGL ES 3.0: the
/// fragment prelude goes after the version line, the vertex defines before the skinning.
bool Link(bool gles, const char* vertex, const char* fragment, Program& program, std::string& error,
          const char* fragmentPrelude = "", const char* vertexDefines = "");

// --- Meshes, streams, fonts (Meshes.cpp)

struct MeshVertex {
    Vec3 position;
    Vec3 normal;
    Vec4 color{1.0f};  // white, tinted by the renderer's colour
};

struct MeshData {
    std::vector<MeshVertex> vertices;
    std::vector<uint32_t> indices;
    void Quad(Vec3 a, Vec3 b, Vec3 c, Vec3 d, Vec3 n) {
        const auto base = static_cast<uint32_t>(vertices.size());
        for (Vec3 p : {a, b, c, d}) vertices.push_back({p, n, Vec4(1.0f)});
        for (uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u}) indices.push_back(base + i);
    }
};

MeshData MakeBox();
MeshData MakePlane();
MeshData MakeRound(float stretch);
MeshData MakeCylinder();
MeshData MakeCone();

struct GpuMesh {
    GLuint vao = 0, vbo = 0, ibo = 0;
    GLsizei count = 0;
};

GpuMesh Upload(const MeshData& data);
GpuMesh Upload(const Model& model);

struct ColorVertex {
    Vec3 position;
    Color color;
    Vec2 uv;
};

struct UIVertex {
    Vec2 position;
    Vec2 uv;
    Vec2 local;
    Color color;
    Vec4 params;
    Vec2 size;
};

// A vertex buffer refilled every frame.
struct Stream {
    GLuint vao = 0, vbo = 0;
    template <class V>
    void Fill(const std::vector<V>& vertices) {
        glBindVertexArray(vao);
        glBindBuffer(GL_ARRAY_BUFFER, vbo);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(V)), vertices.data(), GL_STREAM_DRAW);
    }
};

Stream MakeColorStream();
Stream MakeUIStream();
/// The font's atlas as a one-channel texture; 0 without a font.
GLuint UploadFont(const Font* font);
/// One UI item as the two triangles of its quad.
void PushItem(const UIDrawItem& item, std::vector<UIVertex>& out);

}  // namespace RenderParts
}  // namespace Engine
