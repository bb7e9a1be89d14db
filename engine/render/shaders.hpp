#pragma once
// Shader bodies in GLSL ES 3.0 (no version line: Program adds the one the context needs).
// Internal to the renderer.

namespace engine::render::shaders {

inline constexpr int kMaxLights = 4;

// Lambert for up to four directional lights plus ambient, worked out per vertex: the
// software rasteriser pays per pixel, and on flat faces under directional lights the result
// is the same. One light may project a cookie, looked up per pixel through coordinates
// that interpolate exactly; exponential-squared fog by distance from the eye, per pixel
// from the interpolated offset (a floor's few corners would smear per-vertex fog).
//
// Built with SKINNED 0 or 1 defined in front: a skinned model's vertices follow up to four
// joints of uJoints, weighted. Models also bring a colour a vertex (aColor; other meshes
// leave it at the constant white the renderer sets). With PALETTE 1 the texture is looked
// up per vertex: a model's parts sit at one palette swatch each, so the colour is exact
// and the rasteriser samples nothing per pixel.
inline constexpr int kMaxJoints = 48;
inline constexpr const char* kSceneVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
layout(location = 3) in vec4 aColor;
#if SKINNED
layout(location = 4) in vec4 aJoints;
layout(location = 5) in vec4 aWeights;
uniform mat4 uJoints[48];
#endif
#if PALETTE
uniform sampler2D uTexture;
#endif
uniform mat4 uModel;
uniform mat4 uViewProjection;
uniform mat3 uNormalMatrix;
uniform float uUvScale;
uniform float uUnlit;
uniform float uInside;
uniform vec3 uAmbient;
uniform int uLightCount;
uniform vec3 uLightDirection[4];
uniform vec3 uLightColor[4];
uniform int uCookieLight;
uniform mat4 uCookieMatrix;
uniform vec3 uEye;
out vec2 vUv;
out vec3 vLight;
out vec3 vCookieLight;
out vec3 vCookie;
out vec3 vFromEye;
out vec4 vColor;
void main() {
    vec4 local = vec4(aPosition, 1.0);
    vec3 normal = aNormal;
#if SKINNED
    mat4 skin = uJoints[int(aJoints.x)] * aWeights.x + uJoints[int(aJoints.y)] * aWeights.y +
                uJoints[int(aJoints.z)] * aWeights.z + uJoints[int(aJoints.w)] * aWeights.w;
    local = skin * local;
    normal = mat3(skin) * normal;
#endif
    vColor = aColor;
#if PALETTE
    vColor *= textureLod(uTexture, vec2(aUv.x, 1.0 - aUv.y), 0.0);
#endif
    vec4 world = uModel * local;
    // Seen from inside a volume, its inner faces are lit from the inside.
    vec3 n = normalize(uNormalMatrix * normal) * (uInside > 0.5 ? -1.0 : 1.0);
    vec3 light = uAmbient;
    vec3 cookieLight = vec3(0.0);
    for (int i = 0; i < 4; ++i) {
        if (i >= uLightCount) break;
        vec3 c = uLightColor[i] * max(dot(n, -uLightDirection[i]), 0.0);
        if (i == uCookieLight) cookieLight = c;
        else light += c;
    }
    vLight = uUnlit > 0.5 ? vec3(1.0) : light;
    vCookieLight = uUnlit > 0.5 ? vec3(0.0) : cookieLight;
    vCookie = (uCookieMatrix * world).xyz;
    // Pictures are stored top row first; v grows upwards on meshes.
    vUv = vec2(aUv.x, 1.0 - aUv.y) * uUvScale;
    vFromEye = world.xyz - uEye;
    gl_Position = uViewProjection * world;
}
)";

// Built once per combination of TEXTURED, COOKIE and FOG (each 0 or 1, defined in front):
// the software rasteriser runs both sides of a branch, so what a draw does not need is
// left out of its program rather than skipped at run time.
inline constexpr const char* kSceneFragment = R"(
in vec2 vUv;
in vec3 vLight;
in vec3 vCookieLight;
in vec3 vCookie;
in vec3 vFromEye;
in vec4 vColor;
uniform vec4 uColor;
uniform vec3 uEmissive;
uniform sampler2D uTexture;
uniform sampler2D uCookie;
uniform float uCookieClamp;
uniform float uFogDensity;
uniform vec3 uFogColor;
out vec4 fragColor;
void main() {
    vec4 base = uColor * vColor;
#if TEXTURED
    base *= texture(uTexture, vUv);
#endif
    vec3 light = vLight;
#if COOKIE
    bool outside = uCookieClamp > 0.5 && (vCookie.x < 0.0 || vCookie.x > 1.0 || vCookie.y < 0.0 || vCookie.y > 1.0);
    if (vCookie.z >= 0.0 && !outside) light += vCookieLight * texture(uCookie, vCookie.xy).rgb;
#endif
    // Emissive surfaces (muzzle flashes, lamps) shine whatever the light.
    vec3 rgb = base.rgb * light + uEmissive;
#if FOG
    float d = uFogDensity * uFogDensity * dot(vFromEye, vFromEye);
    rgb = mix(uFogColor, rgb, exp(-d));
#endif
    fragColor = vec4(rgb, base.a);
}
)";

// 2D quads in screen pixels, origin top left; each vertex carries its tint, so quads
// sharing a texture go in one draw.
inline constexpr const char* kFlatVertex = R"(
layout(location = 0) in vec2 aPosition;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
uniform vec2 uScreen;
out vec2 vUv;
out vec4 vColor;
void main() {
    vUv = aUv;
    vColor = aColor;
    vec2 p = aPosition / uScreen * 2.0 - 1.0;
    gl_Position = vec4(p.x, -p.y, 0.0, 1.0);
}
)";

inline constexpr const char* kFlatFragment = R"(
in vec2 vUv;
in vec4 vColor;
uniform sampler2D uTexture;
out vec4 fragColor;
void main() {
    fragColor = texture(uTexture, vUv) * vColor;
}
)";

// The scene's smaller picture stretched over the window: the texture alone, so the
// rasteriser's per-pixel work is one bilinear read.
inline constexpr const char* kStretchFragment = R"(
in vec2 vUv;
in vec4 vColor;
uniform sampler2D uTexture;
out vec4 fragColor;
void main() {
    fragColor = texture(uTexture, vUv);
}
)";

// Particles: camera-facing quads built on the CPU in world space. A round one is a soft
// disc worked out from its corner coordinates, so no texture is read; fog fades matter
// into the fog's colour and light into nothing.
inline constexpr const char* kParticleVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aCorner;
layout(location = 2) in vec4 aColor;
uniform mat4 uViewProjection;
uniform vec3 uEye;
out vec3 vCorner;
out vec4 vColor;
out vec3 vFromEye;
void main() {
    vCorner = aCorner;
    vColor = aColor;
    vFromEye = aPosition - uEye;
    gl_Position = uViewProjection * vec4(aPosition, 1.0);
}
)";

inline constexpr const char* kParticleFragment = R"(
in vec3 vCorner;
in vec4 vColor;
in vec3 vFromEye;
uniform float uFogDensity;
uniform vec3 uFogColor;
uniform float uAdditive;
out vec4 fragColor;
void main() {
    vec4 c = vColor;
    if (vCorner.z > 0.5) {
        vec2 d = vCorner.xy * 2.0 - 1.0;
        c.a *= clamp(1.0 - dot(d, d), 0.0, 1.0);
    }
    float f = exp(-uFogDensity * uFogDensity * dot(vFromEye, vFromEye));
    if (uAdditive > 0.5) c.a *= f;
    else c.rgb = mix(uFogColor, c.rgb, f);
    fragColor = c;
}
)";

}  // namespace engine::render::shaders
