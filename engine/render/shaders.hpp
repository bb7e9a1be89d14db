#pragma once
// Shader bodies in GLSL ES 3.0 (no version line: Program adds the one the context needs).
// Internal to the renderer.

namespace engine::render::shaders {

inline constexpr int kMaxLights = 4;

inline constexpr const char* kSceneVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
uniform mat4 uModel;
uniform mat4 uViewProjection;
uniform mat3 uNormalMatrix;
out vec3 vWorld;
out vec3 vNormal;
out vec2 vUv;
void main() {
    vec4 world = uModel * vec4(aPosition, 1.0);
    vWorld = world.xyz;
    vNormal = uNormalMatrix * aNormal;
    vUv = aUv;
    gl_Position = uViewProjection * world;
}
)";

// Lambert for up to four directional lights plus ambient; one light may project a cookie;
// exponential-squared fog by distance from the eye.
inline constexpr const char* kSceneFragment = R"(
in vec3 vWorld;
in vec3 vNormal;
in vec2 vUv;
uniform vec4 uColor;
uniform sampler2D uTexture;
uniform float uTextured;
uniform float uUvScale;
uniform float uUnlit;
uniform vec3 uAmbient;
uniform int uLightCount;
uniform vec3 uLightDirection[4];
uniform vec3 uLightColor[4];
uniform int uCookieLight;
uniform sampler2D uCookie;
uniform mat4 uCookieMatrix;
uniform float uCookieClamp;
uniform vec3 uEye;
uniform float uFogDensity;
uniform vec3 uFogColor;
out vec4 fragColor;
void main() {
    vec4 base = uColor;
    // Pictures are stored top row first; v grows upwards on meshes.
    if (uTextured > 0.5) base *= texture(uTexture, vec2(vUv.x, 1.0 - vUv.y) * uUvScale);
    vec3 rgb = base.rgb;
    if (uUnlit < 0.5) {
        vec3 n = normalize(vNormal);
        if (!gl_FrontFacing) n = -n;  // the inside of a volume the eye is in
        vec3 light = uAmbient;
        for (int i = 0; i < 4; ++i) {
            if (i >= uLightCount) break;
            vec3 c = uLightColor[i] * max(dot(n, -uLightDirection[i]), 0.0);
            if (i == uCookieLight) {
                vec4 p = uCookieMatrix * vec4(vWorld, 1.0);
                bool outside = uCookieClamp > 0.5 && (p.x < 0.0 || p.x > 1.0 || p.y < 0.0 || p.y > 1.0);
                c *= (p.z < 0.0 || outside) ? vec3(0.0) : texture(uCookie, p.xy).rgb;
            }
            light += c;
        }
        rgb *= light;
    }
    if (uFogDensity > 0.0) {
        float d = distance(vWorld, uEye) * uFogDensity;
        rgb = mix(uFogColor, rgb, exp(-d * d));
    }
    fragColor = vec4(rgb, base.a);
}
)";

// 2D quads in screen pixels, origin top left.
inline constexpr const char* kFlatVertex = R"(
layout(location = 0) in vec2 aPosition;
layout(location = 1) in vec2 aUv;
uniform vec2 uScreen;
out vec2 vUv;
void main() {
    vUv = aUv;
    vec2 p = aPosition / uScreen * 2.0 - 1.0;
    gl_Position = vec4(p.x, -p.y, 0.0, 1.0);
}
)";

inline constexpr const char* kFlatFragment = R"(
in vec2 vUv;
uniform sampler2D uTexture;
uniform vec4 uColor;
out vec4 fragColor;
void main() {
    fragColor = texture(uTexture, vUv) * uColor;
}
)";

}  // namespace engine::render::shaders
