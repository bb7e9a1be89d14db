#pragma once
// What a scene says about how it looks: meshes with materials, cameras, directional
// lights and the scene's atmosphere. Plain data with no GL, so scenes that use them load
// and run headless too; the renderer (engine/render/renderer.hpp) reads them each frame.
//
// Scene fields (defaults in brackets):
//   MeshRenderer   mesh ("box") box | sphere | capsule | cylinder | plane | custom
//                  color ([1,1,1,1]; alpha below 1 draws translucent), texture (""),
//                  textureScale (1: times the texture repeats across the mesh's uvs),
//                  unlit (false: flat colour, for markers), and for "custom":
//                  vertices [x,y,z,...], indices [a,b,c,...], normals, uvs (optional)
//   Camera         fieldOfView (60, vertical degrees; a scope narrows it), nearClip (0.1),
//                  farClip (500). The main camera is the active one on an object tagged
//                  "MainCamera", else the first active one. It looks along its object's +z.
//   Light          color ([1,1,1,1]), intensity (1), cookie ("": a texture projected along
//                  the light, e.g. a torch's beam), cookieSize (10: world units the cookie
//                  spans), cookieRepeat (false: outside the cookie stays dark). The light
//                  shines along its object's +z.
//   RenderSettings ambientColor, fog (false), fogColor, fogDensity (0.02 per unit),
//                  skyColor (overhead), skyHorizonColor ([0,0,0,0]: alpha 0 keeps the sky
//                  one colour; else the sky grades from it at the horizon to skyColor
//                  overhead; match fogColor to it so far things fade into the horizon),
//                  sunColor ([0,0,0,1]: no sun), sunIntensity (1), sunElevation (50,
//                  degrees above the horizon), sunAzimuth (30, degrees from +z towards +x,
//                  where the sun stands): the scene's sun, a directional light besides the
//                  Light components. One per scene; scripts change it through RenderSettings::of().
//   BlobShadow     radius (0.45), opacity (0.5): a soft dark disc on the ground under its
//                  object (at the object's own height: a character's feet), cheap shade for
//                  a renderer without real-time shadows.
//   ScopeOverlay   no fields: while one is active and enabled, the view is seen through a
//                  scope (a black ring round a round view, cross hairs), under the UI.
// Textures are named: a built-in (see engine/render/textures.hpp) or content/textures/NAME.png.

#include <string>
#include <vector>

#include "engine/component.hpp"
#include "engine/math.hpp"
#include "engine/render/mesh_data.hpp"

namespace engine {
class TypeRegistry;
class World;
}  // namespace engine

namespace engine::render {

class MeshRenderer : public Component {
    ENGINE_KIND(MeshRenderer)
public:
    Primitive mesh = Primitive::Box;
    Color color{1, 1, 1, 1};
    std::string texture;
    float textureScale = 1;
    bool unlit = false;
    std::vector<float> vertices;
    std::vector<float> normals;
    std::vector<float> uvs;
    std::vector<int> indices;

    bool translucent() const { return color.a < 1.0f; }
    void SetTexture(std::string name) { texture = std::move(name); }
};

class Camera : public Component {
    ENGINE_KIND(Camera)
public:
    float fieldOfView = 60;
    float nearClip = 0.1f;
    float farClip = 500;

    // The active camera tagged "MainCamera", else the first active one; null when none.
    static Camera* main(World& world);
};

class Light : public Component {
    ENGINE_KIND(Light)
public:
    Color color{1, 1, 1, 1};
    float intensity = 1;
    std::string cookie;
    float cookieSize = 10;
    bool cookieRepeat = false;

    void SetCookie(std::string name) { cookie = std::move(name); }
    void ClearCookie() { cookie.clear(); }
};

class ScopeOverlay : public Component {
    ENGINE_KIND(ScopeOverlay)
};

// The scene's atmosphere as the renderer uses it.
struct Atmosphere {
    Color ambientColor{0.38f, 0.4f, 0.45f, 1};
    bool fog = false;
    Color fogColor{0.55f, 0.6f, 0.66f, 1};
    float fogDensity = 0.02f;
    Color skyColor{0.52f, 0.66f, 0.84f, 1};
    Color skyHorizonColor{0, 0, 0, 0};
    Color sunColor{0, 0, 0, 1};
    float sunIntensity = 1;
    float sunElevation = 50;
    float sunAzimuth = 30;

    bool skyGraded() const { return skyHorizonColor.a > 0; }
    bool hasSun() const { return sunIntensity > 0 && (sunColor.r > 0 || sunColor.g > 0 || sunColor.b > 0); }
    // The direction the sunlight travels (down from where the sun stands), unit length.
    Vec3 sunDirection() const;
};

class RenderSettings : public Component {
    ENGINE_KIND(RenderSettings)
public:
    Color ambientColor = Atmosphere{}.ambientColor;
    bool fog = Atmosphere{}.fog;
    Color fogColor = Atmosphere{}.fogColor;
    float fogDensity = Atmosphere{}.fogDensity;
    Color skyColor = Atmosphere{}.skyColor;
    Color skyHorizonColor = Atmosphere{}.skyHorizonColor;
    Color sunColor = Atmosphere{}.sunColor;
    float sunIntensity = Atmosphere{}.sunIntensity;
    float sunElevation = Atmosphere{}.sunElevation;
    float sunAzimuth = Atmosphere{}.sunAzimuth;

    void FogOn() { fog = true; }
    void FogOff() { fog = false; }

    // The scene's settings: the first active RenderSettings. When the scene has none, one
    // is added on a new object "Render Settings", so a script's change holds for the scene.
    static RenderSettings& of(World& world);
    // The first active RenderSettings, or null.
    static RenderSettings* find(World& world);
    Atmosphere atmosphere() const {
        return {ambientColor,    fog,      fogColor,     fogDensity,   skyColor,
                skyHorizonColor, sunColor, sunIntensity, sunElevation, sunAzimuth};
    }
};

class BlobShadow : public Component {
    ENGINE_KIND(BlobShadow)
public:
    float radius = 0.45f;
    float opacity = 0.5f;
};

// The scene's atmosphere, or the defaults when it has no RenderSettings.
Atmosphere atmosphereOf(World& world);

// MeshRenderer, Camera, Light, RenderSettings, ScopeOverlay, BlobShadow.
void registerRenderKinds(TypeRegistry& types);

}  // namespace engine::render
