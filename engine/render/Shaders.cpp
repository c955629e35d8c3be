// The GLSL sources of the renderer's programs, and compiling and linking them.
#include <string>

#include "engine/render/RendererParts.h"

namespace Engine::RenderParts {

namespace {

// The bone-weighted vertex's joints and weights, and its skinning matrix: put before every
// vertex shader (after its defines); it declares nothing unless SKINNED is defined.
constexpr const char* kSkinningGlsl = R"(
#ifdef SKINNED
layout(location = 3) in vec4 aJoints;
layout(location = 4) in vec4 aWeights;
uniform mat4 uJoints[32];
mat4 Skin() {
    return aWeights.x * uJoints[int(aJoints.x)] + aWeights.y * uJoints[int(aJoints.y)] +
           aWeights.z * uJoints[int(aJoints.z)] + aWeights.w * uJoints[int(aJoints.w)];
}
#endif
)";

// Returns false with the driver's log in error when the source is rejected. Like Link, which calls
// it once per stage, it needs a current GL context on the calling thread.
bool Compile(GLenum type, const std::string& source, GLuint& out, std::string& error) {
    out = glCreateShader(type);
    const char* text = source.c_str();
    // One string with a null length array tells GL to read up to the terminating zero. GL copies
    // the text during this call, so the pointer into source need not outlive it.
    glShaderSource(out, 1, &text, nullptr);
    glCompileShader(out);
    GLint ok = 0;
    // glCompileShader returns nothing, so a rejected source shows up only through this query.
    glGetShaderiv(out, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        // GL writes at most the buffer's size, terminator included, so a longer log is cut short.
        // The zero fill leaves a valid empty string if the driver has nothing to say.
        char log[1024] = {0};
        glGetShaderInfoLog(out, sizeof(log), nullptr, log);
        error = std::string("shader does not compile: ") + log;
        return false;
    }
    return true;
}

}  // namespace


// Built once plain and once with SKINNED defined (bone-weighted models); both share the
// fragment shader. A vertex's colour alpha says how much uColor tints it: built-in shapes
// are white and fully tinted, a model keeps its own colours where its material asks.
const char* const kLitVertex = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 aColor;
uniform mat4 uModel;
uniform mat4 uViewProj;
uniform mat3 uNormalMat;
uniform float uOutline;
out vec3 vNormal;
out vec3 vWorld;
out vec3 vLocal;
out vec3 vLocalNormal;
out vec4 vColor;
void main() {
    vec4 pos = vec4(aPos, 1.0);
    vec3 normal = aNormal;
#ifdef SKINNED
    mat4 skin = Skin();
    pos = skin * pos;
    normal = mat3(skin) * normal;
#endif
    vec3 n = normalize(uNormalMat * normal);
    vec4 world = uModel * pos;
    world.xyz += n * uOutline;  // the outline's hull stands out along the normal
    vNormal = n;
    vWorld = world.xyz;
    vLocal = pos.xyz;
    vLocalNormal = normal;
    vColor = aColor;
    gl_Position = uViewProj * world;
})";

// The lighting (Shading.h) goes between the version line and this.
const char* const kLitFragment = R"(
in vec3 vNormal;
in vec3 vWorld;
in vec3 vLocal;
in vec3 vLocalNormal;
in vec4 vColor;
uniform vec4 uColor;
uniform vec4 uTopColor;
uniform vec4 uPattern;
uniform vec4 uRim;
uniform vec3 uEye;
uniform int uFlat;
out vec4 fragColor;
float Hash(vec2 p) { return fract(sin(dot(p, vec2(127.1, 311.7))) * 43758.5453); }
// Distance in metres from x to the nearest multiple of step, step in metres.
float ToLine(float x, float step) { float f = fract(x / step); return min(f, 1.0 - f) * step; }
vec3 Surface(vec3 base, vec3 n) {
    int kind = int(uPattern.x + 0.5);
    float scale = max(uPattern.y, 0.01);
    float k = uPattern.z;
    if (kind == 1) {
        vec2 t = vWorld.xz / scale;
        float edge = min(ToLine(vWorld.x, scale), ToLine(vWorld.z, scale));
        float grout = 1.0 - smoothstep(0.01, 0.035, edge);
        float tone = (Hash(floor(t)) - 0.5) * k;
        return base * (1.0 + tone) * (1.0 - grout * k);
    }
    if (kind == 2) {
        vec3 a = abs(vLocalNormal);
        vec2 uv = a.x > 0.5 ? vLocal.zy : (a.y > 0.5 ? vLocal.xz : vLocal.xy);
        float border = max(abs(uv.x), abs(uv.y));
        float frame = step(0.4, border);
        float groove = 1.0 - smoothstep(0.008, 0.02, abs(border - 0.4));
        float seam = 1.0 - smoothstep(0.006, 0.018, ToLine(uv.y + 0.5, 1.0 / scale));
        float tone = (Hash(vec2(floor((uv.y + 0.5) * scale), a.x + 2.0 * a.z)) - 0.5) * k;
        vec3 c = base * (1.0 + tone) * (1.0 - 0.35 * k * frame);
        return c * (1.0 - k * 1.5 * max(groove, seam * (1.0 - frame)));
    }
    if (kind == 3 && abs(n.y) < 0.6) {
        float along = abs(n.x) > abs(n.z) ? vWorld.z : vWorld.x;
        float row = floor(vWorld.y / scale);
        float shifted = along + mod(row, 2.0) * scale;
        float mortar = min(ToLine(vWorld.y, scale), ToLine(shifted, 2.0 * scale));
        float line = 1.0 - smoothstep(0.012, 0.03, mortar);
        float tone = (Hash(vec2(floor(shifted / (2.0 * scale)), row)) - 0.5) * k;
        return base * (1.0 + tone) * (1.0 - line * k * 1.5);
    }
    return base;
}
void main() {
    if (uFlat == 1) {
        fragColor = uColor;
        return;
    }
    vec3 n = normalize(vNormal);
    if (!gl_FrontFacing) n = -n;
    vec3 base = mix(vColor.rgb, vColor.rgb * uColor.rgb, vColor.a);
    if (uTopColor.a > 0.0 && n.y > 0.6) base = mix(base, uTopColor.rgb, uTopColor.a);
    vec3 c = Shade(Surface(base, n), n, vWorld);
    if (uRim.a > 0.0) {
        float edge = 1.0 - max(dot(n, normalize(uEye - vWorld)), 0.0);
        c += uRim.rgb * (uRim.a * edge * edge * edge);
    }
    fragColor = vec4(c, uColor.a);
})";

// Takes positions from location 0, and joints and weights from 3 and 4 when SKINNED is defined,
// the same slots as kLitVertex, so one vertex layout suits both. Skinning comes before uModel here
// as it does there; a different order would part a skinned body from its shadow. ShadowVisibility
// projects with a uniform of the same name, uLightViewProj, and both need the same matrix for a
// lookup to land on the texel drawn here.
const char* const kShadowVertex = R"(
layout(location = 0) in vec3 aPos;
uniform mat4 uModel;
uniform mat4 uLightViewProj;
void main() {
    vec4 pos = vec4(aPos, 1.0);
#ifdef SKINNED
    pos = Skin() * pos;
#endif
    gl_Position = uLightViewProj * uModel * pos;
})";

// Writes no colour: the depth that rasterization stores is the whole result. The empty main is
// still needed, because Link builds each program from two stages and GLES 3.0 does not link a
// program without a fragment shader.
const char* const kShadowFragment = R"(
void main() {})";

// Positions arrive in world space already, so there is no model matrix. Locations 1 and 2 are
// colour and UV here but normal and colour in kLitVertex, so the two need different attribute
// setups. The UV matters to kColorFragment in mode 1: at (0.75, 0.5) d is 0.5 and alpha is scaled
// by 0.75, while at a corner d is about 1.41 and the fragment is discarded.
const char* const kColorVertex = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec4 aColor;
layout(location = 2) in vec2 aUV;
uniform mat4 uViewProj;
out vec4 vColor;
out vec2 vUV;
void main() {
    vColor = aColor;
    vUV = aUV;
    gl_Position = uViewProj * vec4(aPos, 1.0);
})";

// Mode 1 rounds billboards into soft dots (particles).
const char* const kColorFragment = R"(
in vec4 vColor;
in vec2 vUV;
uniform int uMode;
out vec4 fragColor;
void main() {
    float a = 1.0;
    if (uMode == 1) {
        float d = length(vUV - vec2(0.5)) * 2.0;
        if (d > 1.0) discard;
        a = 1.0 - d * d;
    }
    fragColor = vec4(vColor.rgb, vColor.a * a);
})";

// Shape data travels per vertex instead of in uniforms, so quads of different kinds can share a
// draw call. aParams holds kind, fill, fill amount and corner radius; give a quad's vertices equal
// values, since they are interpolated. That is also why kUIFragment adds 0.5 before truncating:
// 2.9999 still reads as kind 3. aLocal runs from 0 to 1 across the element, and aSize turns it
// into distances. A 100 by 40 rounded rect asking for radius 30 gets 20, half its shorter side,
// and a point exactly on its edge has d = 0 and alpha 0.5.
const char* const kUIVertex = R"(
layout(location = 0) in vec2 aPos;
layout(location = 1) in vec2 aUV;
layout(location = 2) in vec2 aLocal;
layout(location = 3) in vec4 aColor;
layout(location = 4) in vec4 aParams;
layout(location = 5) in vec2 aSize;
uniform mat4 uTransform;
out vec2 vUV;
out vec2 vLocal;
out vec4 vColor;
out vec4 vParams;
out vec2 vSize;
void main() {
    vUV = aUV; vLocal = aLocal; vColor = aColor; vParams = aParams; vSize = aSize;
    gl_Position = uTransform * vec4(aPos, 0.0, 1.0);
})";

// Kinds: 0 rect, 1 rounded rect, 2 circle, 3 star, 4 text, 5 bold text.
// Fill: 1 horizontal (left to right), 2 radial (clockwise from the top).
const char* const kUIFragment = R"(
in vec2 vUV;
in vec2 vLocal;
in vec4 vColor;
in vec4 vParams;
in vec2 vSize;
uniform sampler2D uFont;
uniform sampler2D uFontBold;
out vec4 fragColor;
float star(vec2 p, float r) {
    const vec2 k1 = vec2(0.809016994, -0.587785252);
    const vec2 k2 = vec2(-k1.x, k1.y);
    p.x = abs(p.x);
    p -= 2.0 * max(dot(k1, p), 0.0) * k1;
    p -= 2.0 * max(dot(k2, p), 0.0) * k2;
    p.x = abs(p.x);
    p.y -= r;
    vec2 ba = 0.4 * vec2(-k1.y, k1.x) - vec2(0.0, 1.0);
    float h = clamp(dot(p, ba) / dot(ba, ba), 0.0, r);
    return length(p - ba * h) * sign(p.y * ba.x - p.x * ba.y);
}
void main() {
    int kind = int(vParams.x + 0.5);
    int fill = int(vParams.y + 0.5);
    float amount = vParams.z;
    vec2 p = (vLocal - vec2(0.5)) * vSize;
    if (kind < 4) {
        if (fill == 1 && vLocal.x > amount) discard;
        if (fill == 2) {
            float a = atan(p.x, p.y);
            if (a < 0.0) a += 6.2831853;
            if (a / 6.2831853 > amount) discard;
        }
    }
    float alpha = 1.0;
    if (kind == 1) {
        float r = min(vParams.w, 0.5 * min(vSize.x, vSize.y));
        vec2 q = abs(p) - (vSize * 0.5 - vec2(r));
        float d = length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - r;
        alpha = clamp(0.5 - d, 0.0, 1.0);
    } else if (kind == 2) {
        float d = length(p) - 0.5 * min(vSize.x, vSize.y);
        alpha = clamp(0.5 - d, 0.0, 1.0);
    } else if (kind == 3) {
        float s = 0.5 * min(vSize.x, vSize.y);
        alpha = clamp(0.5 - star(p * vec2(1.0, -1.0) / s, 1.0) * s, 0.0, 1.0);
    } else if (kind == 4) {
        alpha = texture(uFont, vUV).r;
    } else if (kind == 5) {
        alpha = texture(uFontBold, vUV).r;
    }
    if (alpha <= 0.0) discard;
    fragColor = vec4(vColor.rgb, vColor.a * alpha);
})";

// Assembles each stage's text, compiles both and links them into program. The pieces have a fixed
// order: GLSL wants the version line first, the defines must precede kSkinningGlsl because it
// tests SKINNED, and a prelude must come before the body that calls it, as kLitFragment calls
// Shade. fragmentPrelude and vertexDefines are appended as C strings, so pass an empty string for
// none, not null. Go by the return value and not by program.id, which is filled in before the link
// result is known.
bool Link(bool gles, const char* vertex, const char* fragment, Program& program, std::string& error,
          const char* fragmentPrelude, const char* vertexDefines) {
    // The same sources serve GL 3.3 core and GLES 3.0: only the version line differs.
    const std::string header = gles ? "#version 300 es\nprecision highp float;\nprecision highp int;\n" : "#version 330 core\n";
    GLuint vs = 0, fs = 0;
    // A vertex shader that fails ends the work here, so error describes the first stage that went
    // wrong and program is left untouched.
    if (!Compile(GL_VERTEX_SHADER, header + vertexDefines + kSkinningGlsl + vertex, vs, error)) return false;
    if (!Compile(GL_FRAGMENT_SHADER, header + fragmentPrelude + fragment, fs, error)) return false;
    program.id = glCreateProgram();
    // Linking pairs the stages by name: every input a fragment shader uses, such as vNormal, needs
    // an output of the same name and type in the vertex shader. Rename such a variable in both
    // sources together.
    glAttachShader(program.id, vs);
    glAttachShader(program.id, fs);
    glLinkProgram(program.id);
    // Deleting an attached shader only marks it; GL frees it once the program it belongs to is
    // gone. Doing this before the status check covers a good and a failed link alike.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    // Two stages that compile can still fail to link, for instance when their shared variables
    // disagree in type, so this status is checked separately.
    glGetProgramiv(program.id, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[1024] = {0};
        glGetProgramInfoLog(program.id, sizeof(log), nullptr, log);
        error = std::string("shader program does not link: ") + log;
        return false;
    }
    // Uniform locations are assigned by the link, so they can be looked up only from this point
    // on.
    return true;
}

}  // namespace Engine::RenderParts
