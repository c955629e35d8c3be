#pragma once
// The scene lighting as GLSL, shared by every program that draws lit surfaces (the built-in
// shapes, skinned models): paste kShadingGlsl into a fragment shader after the version
// line and call
//
//   vec3 Shade(vec3 albedo, vec3 normal, vec3 worldPosition)
//
// with a unit world normal. It adds the cool sky/ground fill, the warm key light with its
// filtered shadow map, and up to kMaxPointLights short-lived point lights (flashes). Its
// uniforms are set by Renderer::Gpu's SetLighting for the program in use. Internal to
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
uniform vec2 uShadowStep;
uniform vec4 uPointPos[4];
uniform vec4 uPointColor[4];
uniform int uPointCount;

// 0 in full shadow .. 1 in full light; four bilinear comparisons (16 texels) round the point.
float ShadowVisibility(vec3 worldPos, vec3 n) {
    if (uShadows == 0) return 1.0;
    vec4 p = uLightViewProj * vec4(worldPos + n * 0.04, 1.0);
    vec3 s = p.xyz / p.w * 0.5 + 0.5;
    if (s.x <= 0.0 || s.x >= 1.0 || s.y <= 0.0 || s.y >= 1.0 || s.z >= 1.0) return 1.0;
    float z = s.z - 0.0015;
    float v = texture(uShadowMap, vec3(s.xy + vec2(-uShadowStep.x, -uShadowStep.y), z));
    v += texture(uShadowMap, vec3(s.xy + vec2(uShadowStep.x, -uShadowStep.y), z));
    v += texture(uShadowMap, vec3(s.xy + vec2(-uShadowStep.x, uShadowStep.y), z));
    v += texture(uShadowMap, vec3(s.xy + vec2(uShadowStep.x, uShadowStep.y), z));
    return v * 0.25;
}

vec3 Shade(vec3 albedo, vec3 n, vec3 worldPos) {
    vec3 light = mix(uGroundAmbient, uSkyAmbient, n.y * 0.5 + 0.5);
    float facing = dot(n, -uLightDir);
    if (facing > 0.0) {
        float shadow = mix(1.0 - uShadowStrength, 1.0, ShadowVisibility(worldPos, n));
        light += uLightColor * (facing * shadow);
    }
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
