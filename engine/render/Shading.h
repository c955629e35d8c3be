#pragma once
// The scene lighting as GLSL, shared by every program that draws lit surfaces (the built-in
// shapes, skinned models): paste kShadingGlsl into a fragment shader after the version
// line and call
//
//   vec3 Shade(vec3 albedo, vec3 normal, vec3 worldPosition)
//
// with a unit world normal. It adds the cool sky/ground fill, the warm key light with its
// filtered shadow map, and up to kMaxPointLights short-lived point lights (flashes). The
// renderer sets its uniforms (Renderer::DrawMeshes) for the program in use. Internal to
// engine/render.

namespace Engine::Shading {

inline constexpr int kMaxPointLights = 4;

inline constexpr const char* kShadingGlsl = R"(
uniform vec3 uLightDir;
uniform vec3 uLightColor;
uniform vec3 uSkyAmbient;
uniform vec3 uGroundAmbient;
uniform highp sampler2DShadow uShadowMap;
uniform mat4 uLightViewProj;
uniform int uShadows;
uniform float uShadowStrength;
uniform vec4 uPointPos[4];
uniform vec4 uPointColor[4];
uniform int uPointCount;

// 0 in full shadow .. 1 in full light: one comparison through the sampler's bilinear filter
// (2 x 2 texels: an edge one texel wide). One fetch only, and outside any branch: software
// rasterizers run both sides of a branch and pay for every fetch on every fragment.
float ShadowVisibility(vec3 worldPos, vec3 n) {
    vec4 p = uLightViewProj * vec4(worldPos + n * 0.04, 1.0);
    vec3 s = p.xyz / p.w * 0.5 + 0.5;
    float v = texture(uShadowMap, vec3(clamp(s.xy, 0.0, 1.0), s.z - 0.0015));
    bool outside = uShadows == 0 || s.x <= 0.0 || s.x >= 1.0 || s.y <= 0.0 || s.y >= 1.0 || s.z >= 1.0;
    return outside ? 1.0 : v;
}

vec3 Shade(vec3 albedo, vec3 n, vec3 worldPos) {
    vec3 light = mix(uGroundAmbient, uSkyAmbient, n.y * 0.5 + 0.5);
    float facing = max(dot(n, -uLightDir), 0.0);
    float shadow = mix(1.0 - uShadowStrength, 1.0, ShadowVisibility(worldPos, n));
    light += uLightColor * (facing * shadow);
    for (int i = 0; i < 4; ++i) {
        if (i >= uPointCount) break;
        vec3 d = uPointPos[i].xyz - worldPos;
        float dist = length(d);
        float reach = clamp(1.0 - dist / uPointPos[i].w, 0.0, 1.0);
        float wrap = clamp(dot(n, d / max(dist, 0.0001)) * 0.6 + 0.4, 0.0, 1.0);
        light += uPointColor[i].rgb * (reach * reach * wrap);
    }
    return albedo * light;
}
)";

}  // namespace Engine::Shading
