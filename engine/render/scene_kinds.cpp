/*
 * Gives the render components the names their fields and operations go by in scene data, and finds
 * the component that speaks for a whole scene. Each kind pairs a definition macro with a describe
 * method, and registerRenderKinds brings them to a type registry. The lookups keep no cache: they
 * walk the world's components on each call and pass over inactive or disabled ones.
 */
#include "engine/render/scene_kinds.hpp"

#include <cmath>

#include "engine/describe.hpp"
#include "engine/world.hpp"

namespace engine::render {

ENGINE_DEFINE_KIND(MeshRenderer)
void MeshRenderer::describe(TypeBuilder<MeshRenderer>& t) {
    // The mesh is named in files; a misspelt name fails the load instead of drawing a box.
    FieldInfo mesh;
    mesh.name = "mesh";
    mesh.typeName = "string";
    mesh.get = [](const Component& c) {
        return nlohmann::json(primitiveName(static_cast<const MeshRenderer&>(c).mesh));
    };
    // A failing value throws before the assignment, so the component keeps the mesh it had. The
    // type is checked first, since get<std::string>() needs a JSON string; then an unknown name
    // gives an error that lists the valid ones.
    mesh.set = [](Component& c, const nlohmann::json& j, RefResolver&) {
        if (!j.is_string()) detail::fieldMismatch("a mesh name", j);
        auto p = primitiveNamed(j.get<std::string>());
        if (!p) throw FieldError("unknown mesh '" + j.get<std::string>() + "'; meshes are " + primitiveNames());
        static_cast<MeshRenderer&>(c).mesh = *p;
    };
    t.info().addField(std::move(mesh));
    t.field("color", &MeshRenderer::color)
        .field("texture", &MeshRenderer::texture)
        .field("textureScale", &MeshRenderer::textureScale)
        .field("unlit", &MeshRenderer::unlit)
        .field("vertices", &MeshRenderer::vertices)
        .field("normals", &MeshRenderer::normals)
        .field("uvs", &MeshRenderer::uvs)
        .field("indices", &MeshRenderer::indices)
        .operation("SetTexture", &MeshRenderer::SetTexture);
}

ENGINE_DEFINE_KIND(Camera)
void Camera::describe(TypeBuilder<Camera>& t) {
    t.field("fieldOfView", &Camera::fieldOfView)
        .field("nearClip", &Camera::nearClip)
        .field("farClip", &Camera::farClip);
}

// A tagged camera ends the search at once, while the first untagged active one is only remembered.
// With A untagged, B tagged but disabled and C tagged, C wins; without C, A does.
Camera* Camera::main(World& world) {
    Camera* first = nullptr;
    for (Camera* c : world.findAll<Camera>()) {
        if (!c->isActiveAndEnabled()) continue;
        if (c->object().tag() == "MainCamera") return c;
        if (!first) first = c;
    }
    return first;
}

ENGINE_DEFINE_KIND(Light)
void Light::describe(TypeBuilder<Light>& t) {
    t.field("color", &Light::color)
        .field("intensity", &Light::intensity)
        .field("cookie", &Light::cookie)
        .field("cookieSize", &Light::cookieSize)
        .field("cookieRepeat", &Light::cookieRepeat)
        .operation("SetCookie", &Light::SetCookie)
        .operation("ClearCookie", &Light::ClearCookie);
}

ENGINE_DEFINE_KIND(RenderSettings)
void RenderSettings::describe(TypeBuilder<RenderSettings>& t) {
    t.field("ambientColor", &RenderSettings::ambientColor)
        .field("fog", &RenderSettings::fog)
        .field("fogColor", &RenderSettings::fogColor)
        .field("fogDensity", &RenderSettings::fogDensity)
        .field("skyColor", &RenderSettings::skyColor)
        .field("skyHorizonColor", &RenderSettings::skyHorizonColor)
        .field("sunColor", &RenderSettings::sunColor)
        .field("sunIntensity", &RenderSettings::sunIntensity)
        .field("sunElevation", &RenderSettings::sunElevation)
        .field("sunAzimuth", &RenderSettings::sunAzimuth)
        .operation("FogOn", &RenderSettings::FogOn)
        .operation("FogOff", &RenderSettings::FogOff);
}

ENGINE_DEFINE_KIND(ScopeOverlay)
void ScopeOverlay::describe(TypeBuilder<ScopeOverlay>&) {}

ENGINE_DEFINE_KIND(BlobShadow)
void BlobShadow::describe(TypeBuilder<BlobShadow>& t) {
    t.field("radius", &BlobShadow::radius).field("opacity", &BlobShadow::opacity);
}

// The defaults, elevation 50 and azimuth 30, put the sun at about (0.32, 0.77, 0.56), so the light
// travels along (-0.32, -0.77, -0.56). No normalising is needed, because the squared components
// add up to 1.
Vec3 Atmosphere::sunDirection() const {
    constexpr float kDegrees = 3.14159265f / 180;
    float e = sunElevation * kDegrees, a = sunAzimuth * kDegrees;
    // Towards the sun, then reversed: the light travels away from it.
    Vec3 toSun{std::cos(e) * std::sin(a), std::sin(e), std::cos(e) * std::cos(a)};
    return Vec3{-toSun.x, -toSun.y, -toSun.z};
}

RenderSettings* RenderSettings::find(World& world) {
    for (RenderSettings* s : world.findAll<RenderSettings>())
        if (s->isActiveAndEnabled()) return s;
    return nullptr;
}

// Disabled settings do not count as found, so a scene holding nothing else gets a new object too.
RenderSettings& RenderSettings::of(World& world) {
    if (RenderSettings* s = find(world)) return *s;
    return world.create("Render Settings").add<RenderSettings>();
}

// Returns a copy and, unlike RenderSettings::of, adds no object, so reading the atmosphere leaves
// the world as it was.
Atmosphere atmosphereOf(World& world) {
    RenderSettings* s = RenderSettings::find(world);
    return s ? s->atmosphere() : Atmosphere{};
}

void registerRenderKinds(TypeRegistry& types) {
    types.of<MeshRenderer>();
    types.of<Camera>();
    types.of<Light>();
    types.of<RenderSettings>();
    types.of<ScopeOverlay>();
    types.of<BlobShadow>();
}

}  // namespace engine::render
