#include "engine/render/renderer.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <ctime>
#include <limits>
#include <set>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/anim/model.hpp"
#include "engine/render/gl_objects.hpp"
#include "engine/render/mat4.hpp"
#include "engine/render/model_gpu.hpp"
#include "engine/render/particle_drawing.hpp"
#include "engine/render/scene_kinds.hpp"
#include "engine/render/shaders.hpp"
#include "engine/render/text_cache.hpp"
#include "engine/render/texture_library.hpp"
#include "engine/render/window.hpp"
#include "engine/render_settings.hpp"

namespace engine::render {

namespace {

std::uint64_t keyOf(Handle h) { return (static_cast<std::uint64_t>(h.index) << 32) | h.generation; }

// FNV-1a over a mesh's arrays: a changed array means a new GPU mesh.
std::uint64_t hashArrays(const MeshRenderer& m) {
    std::uint64_t h = 1469598103934665603ull;
    auto mix = [&](const void* data, std::size_t bytes) {
        const auto* p = static_cast<const unsigned char*>(data);
        for (std::size_t i = 0; i < bytes; ++i) h = (h ^ p[i]) * 1099511628211ull;
        h = (h ^ bytes) * 1099511628211ull;
    };
    mix(m.vertices.data(), m.vertices.size() * sizeof(float));
    mix(m.normals.data(), m.normals.size() * sizeof(float));
    mix(m.uvs.data(), m.uvs.size() * sizeof(float));
    mix(m.indices.data(), m.indices.size() * sizeof(int));
    return h;
}

struct SceneLights {
    int count = 0;
    int cookieLight = -1;  // the light whose cookie is drawn, or -1
    std::array<float, shaders::kMaxLights * 3> directions{}, colors{};
    Mat4 cookieMatrix = Mat4::identity();
    float cookieClamp = 0;
};

struct DrawItem {
    const MeshRenderer* renderer;  // null for a model's part
    const GpuMesh* mesh;
    const Texture* texture;
    Mat4 model;
    std::array<float, 9> normal;
    float distance;
    bool eyeInside;  // translucent volumes seen from inside show their inner faces
    // A model's part: its mesh, material colours and, when skinned, its joint matrices.
    const GpuModelPart* part = nullptr;
    Color color{1, 1, 1, 1};
    Color emissive{0, 0, 0, 1};
    int joints = -1;     // into the frame's joint buffers; -1: not skinned
    bool tiled = false;  // a model's surface picture, read per pixel rather than as a palette
    bool unlit = false;  // flat colour whatever the light (blob shadows)
};

// A model's nodes in the model's space, as matrices (parents first).
std::vector<Mat4> nodeMatrices(const anim::ModelAsset& model, const anim::Pose& pose) {
    std::vector<Mat4> out(pose.size());
    for (std::size_t i = 0; i < pose.size(); ++i) {
        Mat4 local = translateRotateScale(pose[i].position, pose[i].rotation, pose[i].scale);
        int p = model.nodes[i].parent;
        out[i] = p < 0 ? local : out[static_cast<std::size_t>(p)] * local;
    }
    return out;
}

// The rotation and scale a matrix carries, taken apart for the normal matrix.
std::array<float, 9> normalOf(const Mat4& m) {
    // The inverse transpose of the upper 3x3 (cofactors; the scale cancels in the shader's normalize).
    auto a = [&](int r, int c) { return m.at(r, c); };
    std::array<float, 9> n{};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) {
            int r1 = (r + 1) % 3, r2 = (r + 2) % 3, c1 = (c + 1) % 3, c2 = (c + 2) % 3;
            n[static_cast<std::size_t>(c * 3 + r)] = a(r1, c1) * a(r2, c2) - a(r1, c2) * a(r2, c1);
        }
    return n;
}

// Whether a point in the object's own units lies within the primitive's bounds.
bool insidePrimitive(Primitive p, Vec3 q) {
    switch (p) {
        case Primitive::Box:
            return std::fabs(q.x) <= 0.5f && std::fabs(q.y) <= 0.5f && std::fabs(q.z) <= 0.5f;
        case Primitive::Sphere:
            return q.length() <= 0.5f;
        case Primitive::Cylinder:
            return std::hypot(q.x, q.z) <= 0.5f && std::fabs(q.y) <= 1;
        case Primitive::Capsule: {
            float y = std::clamp(q.y, -0.5f, 0.5f);
            return (q - Vec3{0, y, 0}).length() <= 0.5f;
        }
        case Primitive::Plane:
        case Primitive::Custom:
            return false;
    }
    return false;
}

// The six planes of a view's frustum (Gribb and Hartmann), each as normal and offset, with
// inside where the signed distance is not negative.
struct Frustum {
    std::array<Vec4, 6> planes;

    explicit Frustum(const Mat4& viewProjection) {
        auto row = [&](int r) {
            return Vec4{viewProjection.at(r, 0), viewProjection.at(r, 1), viewProjection.at(r, 2),
                        viewProjection.at(r, 3)};
        };
        Vec4 w = row(3);
        for (int axis = 0; axis < 3; ++axis) {
            Vec4 a = row(axis);
            planes[static_cast<std::size_t>(axis * 2)] = {w.x + a.x, w.y + a.y, w.z + a.z, w.w + a.w};
            planes[static_cast<std::size_t>(axis * 2 + 1)] = {w.x - a.x, w.y - a.y, w.z - a.z, w.w - a.w};
        }
    }

    // Beyond this distance from `eye` the fog hides everything (see withFog).
    Vec3 eye{};
    float fogReach = std::numeric_limits<float>::infinity();

    // Exponential-squared fog leaves less than half a colour step of a surface past
    // sqrt(ln 512) / density: drawing it would change no pixel.
    void withFog(Vec3 eyeAt, float density) {
        eye = eyeAt;
        fogReach = std::sqrt(std::log(512.0f)) / density;
    }

    bool outside(Vec3 centre, float radius) const {
        if (distance(centre, eye) - radius > fogReach) return true;
        for (const Vec4& p : planes) {
            float length = std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z);
            if (p.x * centre.x + p.y * centre.y + p.z * centre.z + p.w < -radius * length) return true;
        }
        return false;
    }
};

constexpr int kPrimitiveCount = 5;  // box .. plane; Custom has its own meshes

}  // namespace

struct Renderer::Impl final : Overlay {
    World& world;
    Window& window;
    // The scene shader with and without each of its per-pixel steps (see shaders.hpp).
    static constexpr int kTextured = 1, kCookie = 2, kFog = 4, kSkinned = 8, kPalette = 16, kSceneVariants = 32;
    std::array<std::unique_ptr<Program>, kSceneVariants> scenePrograms;
    std::unique_ptr<Program> flat;
    std::unique_ptr<Program> stretch;  // made the first time the scene is drawn below the window's size
    std::array<std::unique_ptr<GpuMesh>, kPrimitiveCount> primitives;
    struct CustomMesh {
        bool built = false;
        std::uint64_t hash = 0;
        std::unique_ptr<GpuMesh> gpu;  // null: the arrays make no mesh
        std::int64_t used = 0;
    };
    std::unordered_map<std::uint64_t, CustomMesh> custom;
    // By asset, holding it: a freed model's address never finds another's meshes.
    std::unordered_map<const anim::ModelAsset*, std::pair<anim::ModelPtr, std::unique_ptr<GpuModel>>> models;
    std::vector<std::vector<float>> jointBuffers;  // this frame's, one a skinned draw
    std::size_t jointsUsed = 0;
    TextureLibrary textures;
    TextCache texts;
    GLuint quadVao = 0, quadVbo = 0;
    static constexpr std::size_t kQuadVertexFloats = 8;  // x, y, u, v, r, g, b, a
    std::vector<float> batch;
    const Texture* batchTexture = nullptr;
    bool frameWaiting = false;
    std::unique_ptr<Texture> scope;              // made the first time a scope is looked through
    std::unique_ptr<Texture> blob;               // a soft disc, made the first time a shadow is drawn
    std::unique_ptr<ParticleDrawing> particles;  // made the first time there are some
    Stats stats;
    std::set<std::string> reported;
    int width = 0, height = 0;
    float renderScale = 1;
    // The scene's offscreen target below a render scale of 1: a colour texture and a depth
    // renderbuffer (ES 3.0 and WebGL 2 have both), remade when the size changes.
    std::unique_ptr<Texture> sceneColour;
    GLuint sceneFramebuffer = 0, sceneDepth = 0;
    bool targetBroken = false;  // the GL refused the target: draw at full size from then on

    Impl(World& w, Window& win) : world(w), window(win), textures(w.config().contentDir, w.log()), texts(w.log()) {}

    ~Impl() override {
        glDeleteBuffers(1, &quadVbo);
        glDeleteVertexArrays(1, &quadVao);
        glDeleteRenderbuffers(1, &sceneDepth);
        glDeleteFramebuffers(1, &sceneFramebuffer);
    }

    static int scaled(int size, float scale) {
        return std::max(1, static_cast<int>(std::lround(static_cast<float>(size) * scale)));
    }

    void reportOnce(const std::string& message) {
        if (reported.insert(message).second) world.log().error(message);
    }

    // Binds the scene's target at w x h, making it first; false (and the window's own
    // framebuffer bound) when the GL cannot make one.
    bool bindSceneTarget(int w, int h) {
        if (targetBroken) return false;
        if (!sceneFramebuffer) {
            glGenFramebuffers(1, &sceneFramebuffer);
            glGenRenderbuffers(1, &sceneDepth);
        }
        glBindFramebuffer(GL_FRAMEBUFFER, sceneFramebuffer);
        if (!sceneColour || sceneColour->width() != w || sceneColour->height() != h) {
            sceneColour = std::make_unique<Texture>(w, h);
            glBindRenderbuffer(GL_RENDERBUFFER, sceneDepth);
            glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, w, h);
            glBindRenderbuffer(GL_RENDERBUFFER, 0);
            glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, sceneColour->id(), 0);
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, sceneDepth);
            if (GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER); status != GL_FRAMEBUFFER_COMPLETE) {
                reportOnce("the scene's offscreen target is refused (status " + std::to_string(status) +
                           "); the scene is drawn at the window's size");
                targetBroken = true;
                glBindFramebuffer(GL_FRAMEBUFFER, 0);
                return false;
            }
        }
        return true;
    }

    // The scene's target stretched over the window as one opaque textured quad, bilinear: the
    // software rasteriser has a quick path for exactly that, where a blit costs it several
    // times as much. Leaves the window's framebuffer bound for the 2D layer.
    void stretchSceneTarget() {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glViewport(0, 0, width, height);
        if (!stretch)
            stretch =
                std::make_unique<Program>("stretch", shaders::kFlatVertex, shaders::kStretchFragment, window.gles());
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_CULL_FACE);
        glDisable(GL_BLEND);
        stretch->use();
        glUniform2f(stretch->uniform("uScreen"), static_cast<float>(width), static_cast<float>(height));
        glUniform1i(stretch->uniform("uTexture"), 0);
        // Upside down: the target's first row is the scene's bottom.
        quadUv({0, 0, static_cast<float>(width), static_cast<float>(height)}, 0, 1, 1, 0, *sceneColour, {1, 1, 1, 1});
        flush2d();
        glEnable(GL_BLEND);
    }

    // --- Scene --------------------------------------------------------------------

    // Each combination is compiled the first time a draw needs it.
    Program& sceneProgram(int v) {
        auto& slot = scenePrograms[static_cast<std::size_t>(v)];
        if (!slot) {
            auto define = [&](const char* name, int bit) {
                return std::string("#define ") + name + ((v & bit) ? " 1\n" : " 0\n");
            };
            std::string fragment = define("TEXTURED", kTextured) + define("COOKIE", kCookie) + define("FOG", kFog) +
                                   shaders::kSceneFragment;
            slot = std::make_unique<Program>(
                "scene", define("SKINNED", kSkinned) + define("PALETTE", kPalette) + shaders::kSceneVertex, fragment,
                window.gles());
        }
        return *slot;
    }

    const GpuModel& gpuModel(const anim::ModelPtr& m) {
        auto& g = models[m.get()];
        if (!g.second) g = {m, std::make_unique<GpuModel>(*m)};
        return *g.second;
    }

    // A model's parts as draw items; a model that cannot be read is a magenta figure-sized box.
    void gatherModel(anim::Model& m, const Frustum& view, Vec3 eyeAt, std::vector<DrawItem>& opaque,
                     std::vector<DrawItem>& translucent) {
        SceneObject& o = m.object();
        Vec3 s = o.lossyScale();
        Mat4 object = translateRotateScale(o.position(), o.rotation(), s);
        float scale = std::max({std::fabs(s.x), std::fabs(s.y), std::fabs(s.z)});
        anim::ModelPtr asset = m.model();
        if (!asset) {
            ++stats.skipped;
            Mat4 box = object * translateRotateScale({0, 0.9f, 0}, Quat{}, {0.6f, 1.8f, 0.6f});
            DrawItem d{nullptr, primitives[0].get(), nullptr, box, normalOf(box), distance(o.position(), eyeAt), false};
            d.color = {1, 0, 1, 1};
            d.emissive = {0.3f, 0, 0.3f, 1};
            opaque.push_back(d);
            return;
        }
        const GpuModel& gpu = gpuModel(asset);
        if (view.outside(o.position(), gpu.reach * scale)) {
            ++stats.culled;
            return;
        }
        std::vector<Mat4> nodes = nodeMatrices(*asset, m.pose());
        float dist = distance(o.position(), eyeAt);
        const std::vector<bool>& shown = m.shownNodes();
        for (std::size_t i = 0; i < asset->nodes.size(); ++i) {
            const anim::ModelNode& node = asset->nodes[i];
            if (node.mesh < 0 || !shown[i]) continue;
            int joints = -1;
            Mat4 model = object * nodes[i];
            if (node.skin >= 0) {
                // Skinned: the joints carry the vertices into the model's space.
                const anim::ModelSkin& skin = asset->skins[static_cast<std::size_t>(node.skin)];
                if (jointsUsed == jointBuffers.size()) jointBuffers.emplace_back();
                std::vector<float>& buf = jointBuffers[jointsUsed];
                buf.resize(skin.joints.size() * 16);
                for (std::size_t j = 0; j < skin.joints.size(); ++j) {
                    Mat4 ibm;
                    ibm.m = skin.inverseBind[j];
                    Mat4 jm = nodes[static_cast<std::size_t>(skin.joints[j])] * ibm;
                    std::copy(jm.m.begin(), jm.m.end(), buf.begin() + static_cast<std::ptrdiff_t>(j * 16));
                }
                joints = static_cast<int>(jointsUsed++);
                model = object;
            }
            const auto& parts = gpu.meshes[static_cast<std::size_t>(node.mesh)];
            const auto& prims = asset->meshes[static_cast<std::size_t>(node.mesh)].primitives;
            for (std::size_t k = 0; k < parts.size(); ++k) {
                const anim::ModelPrimitive& prim = prims[k];
                DrawItem d{nullptr, nullptr, nullptr, model, normalOf(model), dist, false};
                d.part = parts[k].get();
                d.joints = joints;
                Color c = m.color;
                bool blend = c.a < 1;
                if (prim.material >= 0) {
                    const anim::ModelMaterial& mat = asset->materials[static_cast<std::size_t>(prim.material)];
                    c = {c.r * mat.baseColor.r, c.g * mat.baseColor.g, c.b * mat.baseColor.b, c.a * mat.baseColor.a};
                    d.emissive = mat.emissive;
                    if (mat.image >= 0) d.texture = gpu.images[static_cast<std::size_t>(mat.image)].get();
                    d.tiled = mat.tiled;
                    blend = blend || mat.blend;
                }
                d.color = c;
                (blend ? translucent : opaque).push_back(d);
            }
        }
    }

    const GpuMesh* meshFor(const MeshRenderer& m) {
        if (m.mesh != Primitive::Custom) return primitives[static_cast<std::size_t>(m.mesh)].get();
        CustomMesh& c = custom[keyOf(m.handle())];
        c.used = stats.frames;
        std::uint64_t h = hashArrays(m);
        if (c.built && c.hash == h) return c.gpu.get();
        c.built = true;
        c.hash = h;
        c.gpu.reset();
        try {
            c.gpu = std::make_unique<GpuMesh>(meshFromArrays(m.vertices, m.normals, m.uvs, m.indices));
        } catch (const MeshError& e) {
            reportOnce("MeshRenderer on '" + m.object().path() + "': " + e.what() + "; it is not drawn");
        }
        return c.gpu.get();
    }

    // The active lights as the scene shader takes them; binds the cookie's picture to unit 1.
    SceneLights gatherLights(const Atmosphere& look) {
        SceneLights out;
        int& count = out.count;
        int& cookieLight = out.cookieLight;
        auto& dirs = out.directions;
        auto& colors = out.colors;
        for (Light* l : world.findAll<Light>()) {
            if (!l->isActiveAndEnabled()) continue;
            if (count == shaders::kMaxLights) {
                reportOnce("more than 4 lights are active; the renderer uses the first 4");
                break;
            }
            Vec3 d = l->object().forward().normalized();
            float k = std::max(l->intensity, 0.0f);
            for (int i = 0; i < 3; ++i) {
                dirs[static_cast<std::size_t>(count * 3 + i)] = i == 0 ? d.x : i == 1 ? d.y : d.z;
                colors[static_cast<std::size_t>(count * 3 + i)] = (i == 0   ? l->color.r
                                                                   : i == 1 ? l->color.g
                                                                            : l->color.b) *
                                                                  k;
            }
            // A cookie set by a script through the world's render state counts as the light's own.
            std::string cookie = l->cookie;
            if (cookie.empty())
                if (const RenderState* state = RenderState::find(world)) cookie = state->cookie(l->object());
            if (!cookie.empty() && cookieLight < 0) {
                if (const Texture* t = textures.find(cookie)) {
                    cookieLight = count;
                    SceneObject& o = l->object();
                    float s = l->cookieSize > 1e-4f ? l->cookieSize : 1e-4f;
                    Vec3 right = o.right(), up = o.up(), fwd = o.forward(), at = o.position();
                    Mat4 m = Mat4::identity();
                    Vec3 rows[3] = {right / s, up / s, fwd};
                    float offsets[3] = {0.5f - dot(right, at) / s, 0.5f - dot(up, at) / s, -dot(fwd, at)};
                    for (int r = 0; r < 3; ++r) {
                        m.at(r, 0) = rows[r].x;
                        m.at(r, 1) = rows[r].y;
                        m.at(r, 2) = rows[r].z;
                        m.at(r, 3) = offsets[r];
                    }
                    t->setRepeat(l->cookieRepeat);
                    t->bind(1);
                    out.cookieMatrix = m;
                    out.cookieClamp = l->cookieRepeat ? 0.0f : 1.0f;
                }
            }
            ++count;
        }
        if (look.hasSun()) {
            if (count == shaders::kMaxLights) {
                reportOnce("4 lights are active besides the scene's sun; the sun is left out");
            } else {
                Vec3 d = look.sunDirection();
                float k = std::max(look.sunIntensity, 0.0f);
                const float dir[3] = {d.x, d.y, d.z}, col[3] = {look.sunColor.r, look.sunColor.g, look.sunColor.b};
                for (int i = 0; i < 3; ++i) {
                    dirs[static_cast<std::size_t>(count * 3 + i)] = dir[i];
                    colors[static_cast<std::size_t>(count * 3 + i)] = col[i] * k;
                }
                ++count;
            }
        }
        return out;
    }

    // A soft round shade, dark in the middle and gone at the rim.
    const Texture& blobTexture() {
        if (!blob) {
            constexpr int n = 64;
            Bitmap b(n, n);
            for (int y = 0; y < n; ++y)
                for (int x = 0; x < n; ++x) {
                    float dx = (x + 0.5f) / n * 2 - 1, dy = (y + 0.5f) / n * 2 - 1;
                    float r = std::sqrt(dx * dx + dy * dy);
                    float a = std::clamp(1 - r, 0.0f, 1.0f);
                    std::uint8_t* p = &b.rgba[static_cast<std::size_t>(y * n + x) * 4];
                    p[0] = p[1] = p[2] = 255;
                    p[3] = static_cast<std::uint8_t>(std::lround(std::sqrt(a) * a * 255));
                }
            blob = std::make_unique<Texture>(b, false);
        }
        return *blob;
    }

    // Blob shadows as translucent discs flat on the ground at their objects' feet.
    void gatherShadows(const Frustum& view, Vec3 eyeAt, std::vector<DrawItem>& translucent) {
        for (BlobShadow* s : world.findAll<BlobShadow>()) {
            if (!s->isActiveAndEnabled() || s->radius <= 0 || s->opacity <= 0) continue;
            Vec3 at = s->object().position();
            if (view.outside(at, s->radius)) {
                ++stats.culled;
                continue;
            }
            // Lifted a little so the ground under it does not fight it for depth.
            constexpr float kLift = 0.03f;
            // The plane primitive is 10 units across.
            float k = s->radius * 2 / 10;
            Mat4 model = translateRotateScale({at.x, at.y + kLift, at.z}, Quat{}, {k, 1, k});
            DrawItem d{nullptr,
                       primitives[static_cast<std::size_t>(Primitive::Plane)].get(),
                       &blobTexture(),
                       model,
                       normalOf(model),
                       distance(at, eyeAt),
                       false};
            d.color = {0, 0, 0, std::min(s->opacity, 1.0f)};
            d.unlit = true;
            translucent.push_back(d);
        }
    }

    // This frame's uniforms shared by every draw, for one scene program.
    void frameUniforms(Program& p, const Mat4& viewProjection, Vec3 eyeAt, const Atmosphere& look,
                       const SceneLights& lights) {
        glUniformMatrix4fv(p.uniform("uViewProjection"), 1, GL_FALSE, viewProjection.m.data());
        glUniform3f(p.uniform("uEye"), eyeAt.x, eyeAt.y, eyeAt.z);
        glUniform3f(p.uniform("uAmbient"), look.ambientColor.r, look.ambientColor.g, look.ambientColor.b);
        glUniform1f(p.uniform("uFogDensity"), std::max(look.fogDensity, 0.0f));
        glUniform3f(p.uniform("uFogColor"), look.fogColor.r, look.fogColor.g, look.fogColor.b);
        glUniform1i(p.uniform("uTexture"), 0);
        glUniform1i(p.uniform("uCookie"), 1);
        glUniform1i(p.uniform("uLightCount"), lights.count);
        glUniform3fv(p.uniform("uLightDirection"), shaders::kMaxLights, lights.directions.data());
        glUniform3fv(p.uniform("uLightColor"), shaders::kMaxLights, lights.colors.data());
        glUniform1i(p.uniform("uCookieLight"), lights.cookieLight);
        glUniformMatrix4fv(p.uniform("uCookieMatrix"), 1, GL_FALSE, lights.cookieMatrix.m.data());
        glUniform1f(p.uniform("uCookieClamp"), lights.cookieClamp);
    }

    void drawScene(const Atmosphere& look) {
        Camera* camera = Camera::main(world);
        stats.opaqueDrawn = stats.translucentDrawn = stats.skipped = stats.culled = 0;
        if (!camera) return;
        SceneObject& eye = camera->object();
        float aspect = static_cast<float>(width) / static_cast<float>(std::max(height, 1));
        float nearClip = std::max(camera->nearClip, 1e-3f);
        float farClip = std::max(camera->farClip, nearClip * 1.01f);
        float fov = std::clamp(camera->fieldOfView, 0.1f, 179.0f);
        Mat4 viewProjection = perspective(fov, aspect, nearClip, farClip) * viewMatrix(eye.position(), eye.rotation());
        Vec3 eyeAt = eye.position();
        // What lies wholly outside the view costs the rasteriser its vertices and setup anyway.
        Frustum view(viewProjection);
        if (look.fog && look.fogDensity > 0) view.withFog(eyeAt, look.fogDensity);

        std::vector<DrawItem> opaque, translucent;
        for (MeshRenderer* m : world.findAll<MeshRenderer>()) {
            if (!m->isActiveAndEnabled() || m->color.a <= 0) continue;
            const GpuMesh* mesh = meshFor(*m);
            if (!mesh) {
                ++stats.skipped;
                continue;
            }
            const Texture* tex = m->texture.empty() ? nullptr : textures.find(m->texture);
            SceneObject& o = m->object();
            Vec3 at = o.position();
            Quat r = o.rotation();
            Vec3 s = o.lossyScale();
            Mat4 model = translateRotateScale(at, r, s);
            Vec4 c = model * Vec4{mesh->centre().x, mesh->centre().y, mesh->centre().z, 1};
            float reach = mesh->radius() * std::max({std::fabs(s.x), std::fabs(s.y), std::fabs(s.z)});
            if (view.outside({c.x, c.y, c.z}, reach)) {
                ++stats.culled;
                continue;
            }
            bool inside = m->translucent() && insidePrimitive(m->mesh, o.inverseTransformPoint(eyeAt));
            DrawItem item{m, mesh, tex, model, normalMatrix(r, s), distance(at, eyeAt), inside};
            (m->translucent() ? translucent : opaque).push_back(item);
        }
        jointsUsed = 0;
        for (anim::Model* m : world.findAll<anim::Model>())
            if (m->isActiveAndEnabled()) gatherModel(*m, view, eyeAt, opaque, translucent);
        gatherShadows(view, eyeAt, translucent);
        std::stable_sort(translucent.begin(), translucent.end(),
                         [](const DrawItem& a, const DrawItem& b) { return a.distance > b.distance; });

        const SceneLights lights = gatherLights(look);
        const int frameVariant = (lights.cookieLight >= 0 ? kCookie : 0) | (look.fog && look.fogDensity > 0 ? kFog : 0);
        Program* current = nullptr;
        std::array<bool, kSceneVariants> ready{};  // programs given this frame's uniforms
        auto variantOf = [&](const DrawItem& d) {
            // A model's picture is its palette, read per vertex; other meshes' per pixel.
            int v = frameVariant | (d.texture ? (d.part && !d.tiled ? kPalette : kTextured) : 0);
            return d.joints >= 0 ? v | kSkinned : v;
        };
        // Opaque draws grouped by program and picture: the software rasteriser pays for each
        // switch, and a scene of kit models would otherwise switch at nearly every draw.
        std::stable_sort(opaque.begin(), opaque.end(), [&](const DrawItem& a, const DrawItem& b) {
            int va = variantOf(a), vb = variantOf(b);
            if (va != vb) return va < vb;
            return std::less<const Texture*>()(a.texture, b.texture);
        });
        auto programFor = [&](const DrawItem& d) -> Program& {
            int v = variantOf(d);
            Program& p = sceneProgram(v);
            if (&p != current) {
                p.use();
                current = &p;
            }
            if (!std::exchange(ready[static_cast<std::size_t>(v)], true))
                frameUniforms(p, viewProjection, eyeAt, look, lights);
            return p;
        };

        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LESS);
        glEnable(GL_CULL_FACE);
        glCullFace(GL_BACK);
        // Meshes wind counter-clockwise in the engine's left-handed space, which the view
        // transform mirrors: on screen their front faces turn clockwise.
        glFrontFace(GL_CW);

        // Meshes other than models have no colour a vertex: the attribute's constant is white.
        glVertexAttrib4f(3, 1, 1, 1, 1);
        const Texture* bound = nullptr;
        auto draw = [&](const DrawItem& d) {
            Program& p = programFor(d);
            const Color c = d.renderer ? d.renderer->color : d.color;
            glUniformMatrix4fv(p.uniform("uModel"), 1, GL_FALSE, d.model.m.data());
            glUniformMatrix3fv(p.uniform("uNormalMatrix"), 1, GL_FALSE, d.normal.data());
            glUniform4f(p.uniform("uColor"), c.r, c.g, c.b, std::min(c.a, 1.0f));
            glUniform3f(p.uniform("uEmissive"), d.emissive.r, d.emissive.g, d.emissive.b);
            glUniform1f(p.uniform("uUvScale"), d.renderer ? d.renderer->textureScale : 1.0f);
            glUniform1f(p.uniform("uUnlit"), (d.renderer && d.renderer->unlit) || d.unlit ? 1.0f : 0.0f);
            glUniform1f(p.uniform("uInside"), d.eyeInside ? 1.0f : 0.0f);
            if (d.joints >= 0) {
                const std::vector<float>& j = jointBuffers[static_cast<std::size_t>(d.joints)];
                glUniformMatrix4fv(p.uniform("uJoints"), static_cast<GLsizei>(j.size() / 16), GL_FALSE, j.data());
            }
            if (d.texture && d.texture != bound) {
                d.texture->bind(0);
                bound = d.texture;
            }
            if (d.part)
                d.part->draw();
            else
                d.mesh->draw();
            ++stats.drawCalls;
        };
        glDisable(GL_BLEND);
        glDepthMask(GL_TRUE);
        for (const DrawItem& d : opaque) draw(d);
        stats.opaqueDrawn = static_cast<int>(opaque.size());
        if (!translucent.empty()) {
            // Translucent surfaces are seen through, so they do not hide what lies behind.
            glEnable(GL_BLEND);
            glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
            glDepthMask(GL_FALSE);
            for (const DrawItem& d : translucent) {
                glCullFace(d.eyeInside ? GL_FRONT : GL_BACK);
                draw(d);
            }
            glCullFace(GL_BACK);
            glDepthMask(GL_TRUE);
            stats.translucentDrawn = static_cast<int>(translucent.size());
        }
        stats.particlesDrawn = 0;
        if (const Particles* ps = Particles::find(world); ps && !ps->live().empty()) {
            if (!particles) particles = std::make_unique<ParticleDrawing>(window.gles());
            stats.drawCalls += particles->draw(*ps, viewProjection, eyeAt, eye.rotation(), look);
            stats.particlesDrawn = static_cast<int>(ps->live().size());
        }
        glBindVertexArray(0);
    }

    // --- The 2D layer ----------------------------------------------------------------

    float screenWidth() const override { return static_cast<float>(width); }
    float screenHeight() const override { return static_cast<float>(height); }

    void begin2d() {
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_CULL_FACE);
        glEnable(GL_BLEND);
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        flat->use();
        glUniform2f(flat->uniform("uScreen"), static_cast<float>(width), static_cast<float>(height));
        glUniform1i(flat->uniform("uTexture"), 0);
    }

    // Quads wait here while they share a texture and go to the GL in one draw: a screen is
    // mostly flat panels, and every draw costs the software rasteriser its setup.
    void quad(ScreenRect r, float u1, const Texture& t, Color c) { quadUv(r, 0, 0, u1, 1, t, c); }

    void quadUv(ScreenRect r, float u0, float v0, float u1, float v1, const Texture& t, Color c) {
        if (r.width <= 0 || r.height <= 0 || c.a <= 0) return;
        if (batchTexture != &t) {
            flush2d();
            batchTexture = &t;
        }
        float x0 = r.x, y0 = r.y, x1 = r.x + r.width, y1 = r.y + r.height;
        const float corners[6][4] = {{x0, y0, u0, v0}, {x1, y0, u1, v0}, {x1, y1, u1, v1},
                                     {x0, y0, u0, v0}, {x1, y1, u1, v1}, {x0, y1, u0, v1}};
        for (const auto& v : corners) batch.insert(batch.end(), {v[0], v[1], v[2], v[3], c.r, c.g, c.b, c.a});
    }

    // The panel's two textures: a rounded square and its outline, the corner radius half
    // the side, so the nine slices are the four corners, four edges and the middle texel.
    std::unique_ptr<Texture> panelFill, panelEdge;
    static constexpr int kPanelSide = 24;

    void panel(ScreenRect r, Color fillColor, Color edgeColor, float radius) override {
        if (!panelFill) {
            panelFill = std::make_unique<Texture>(roundedSquare(kPanelSide, 0), false);
            panelEdge = std::make_unique<Texture>(roundedSquare(kPanelSide, 2), false);
        }
        float k = std::clamp(radius, 0.0f, std::min(r.width, r.height) / 2);
        nineSlice(r, k, *panelFill, fillColor);
        if (edgeColor.a > 0) nineSlice(r, k, *panelEdge, edgeColor);
    }

    void nineSlice(ScreenRect r, float k, const Texture& t, Color c) {
        const float xs[4] = {r.x, r.x + k, r.x + r.width - k, r.x + r.width};
        const float ys[4] = {r.y, r.y + k, r.y + r.height - k, r.y + r.height};
        const float us[4] = {0, 0.5f, 0.5f, 1};
        for (int j = 0; j < 3; ++j)
            for (int i = 0; i < 3; ++i)
                quadUv({xs[i], ys[j], xs[i + 1] - xs[i], ys[j + 1] - ys[j]}, us[i], us[j], us[i + 1], us[j + 1], t, c);
    }

    void flush2d() {
        if (batch.empty()) return;
        batchTexture->bind(0);
        glBindVertexArray(quadVao);
        glBindBuffer(GL_ARRAY_BUFFER, quadVbo);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(batch.size() * sizeof(float)), batch.data(),
                     GL_STREAM_DRAW);
        glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(batch.size() / kQuadVertexFloats));
        ++stats.drawCalls;
        batch.clear();
    }

    void fill(ScreenRect r, Color color) override { quad(r, 1, textures.white(), color); }

    // A graded sky behind the scene: each vertex of a coarse screen grid takes the colour
    // of the height its view ray reaches, and the rasteriser blends between them, so the
    // gradient costs no more per pixel than a flat fill.
    void drawSky(const Atmosphere& look) {
        Camera* camera = Camera::main(world);
        if (!camera) return;
        SceneObject& eye = camera->object();
        const Vec3 fwd = eye.forward(), right = eye.right(), up = eye.up();
        float fov = std::clamp(camera->fieldOfView, 0.1f, 179.0f) * 3.14159265f / 180;
        float tanY = std::tan(fov / 2),
              tanX = tanY * static_cast<float>(width) / static_cast<float>(std::max(height, 1));
        const Color lo = look.skyHorizonColor, hi = look.skyColor;
        auto colourAt = [&](float sx, float sy) {
            Vec3 ray = fwd + right * ((2 * sx - 1) * tanX) + up * ((1 - 2 * sy) * tanY);
            float h = ray.normalized().y;
            // Quick to leave the horizon, slow to reach the zenith, as a clear sky looks.
            float k = std::sqrt(std::clamp(h / 0.6f, 0.0f, 1.0f));
            return Color{lo.r + (hi.r - lo.r) * k, lo.g + (hi.g - lo.g) * k, lo.b + (hi.b - lo.b) * k, 1};
        };
        constexpr int kColumns = 4, kRows = 12;
        flush2d();
        // The sky is opaque: blending it would read back every pixel for nothing.
        glDisable(GL_BLEND);
        batchTexture = &textures.white();
        const float w = static_cast<float>(width), h = static_cast<float>(height);
        for (int j = 0; j < kRows; ++j)
            for (int i = 0; i < kColumns; ++i) {
                float x0 = static_cast<float>(i) / kColumns, x1 = static_cast<float>(i + 1) / kColumns;
                float y0 = static_cast<float>(j) / kRows, y1 = static_cast<float>(j + 1) / kRows;
                const float corners[6][2] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y0}, {x1, y1}, {x0, y1}};
                for (const auto& c : corners) {
                    Color k = colourAt(c[0], c[1]);
                    batch.insert(batch.end(), {c[0] * w, c[1] * h, 0.5f, 0.5f, k.r, k.g, k.b, 1.0f});
                }
            }
        flush2d();
        glEnable(GL_BLEND);
    }

    // A scope's view: clear inside a circle the height of the screen, black outside it,
    // with thin cross hairs; black bars fill the sides.
    void drawScope() {
        if (!scope) {
            constexpr int n = 512;
            Bitmap b(n, n);
            for (int y = 0; y < n; ++y)
                for (int x = 0; x < n; ++x) {
                    float dx = (x + 0.5f) / n * 2 - 1, dy = (y + 0.5f) / n * 2 - 1;
                    float r = std::sqrt(dx * dx + dy * dy);
                    // A soft inner edge, as the eye sees a scope's tube.
                    float a = std::clamp((r - 0.9f) / 0.06f, 0.0f, 1.0f);
                    bool hair = (std::fabs(dx) < 0.004f || std::fabs(dy) < 0.004f) && r < 0.9f;
                    bool post =
                        (std::fabs(dx) < 0.012f && dy > 0.25f) || (std::fabs(dy) < 0.012f && std::fabs(dx) > 0.5f);
                    if (hair || (post && r < 0.92f)) a = 1;
                    std::uint8_t* p = &b.rgba[static_cast<std::size_t>(y * n + x) * 4];
                    p[0] = p[1] = p[2] = 0;
                    p[3] = static_cast<std::uint8_t>(std::lround(a * 255));
                }
            scope = std::make_unique<Texture>(b, false);
        }
        float h = static_cast<float>(height), w = static_cast<float>(width);
        float side = (w - h) / 2;
        quad({side, 0, h, h}, 1, *scope, {1, 1, 1, 1});
        if (side > 0) {
            fill({0, 0, side + 1, h}, {0, 0, 0, 1});
            fill({w - side - 1, 0, side + 1, h}, {0, 0, 0, 1});
        }
    }

    bool image(ScreenRect r, std::string_view name, Color color, float amount) override {
        const Texture* t = textures.find(name);
        if (!t) return false;
        drawImage(r, *t, color, amount);
        return true;
    }

    bool picture(ScreenRect r, const std::filesystem::path& file, Color color, float amount,
                 TexturePart part) override {
        const Texture* t = textures.file(file);
        if (!t) return false;
        drawImage(r, *t, color, amount, part);
        return true;
    }

    void drawImage(ScreenRect r, const Texture& t, Color color, float amount, TexturePart part = {}) {
        float f = std::isfinite(amount) ? std::clamp(amount, 0.0f, 1.0f) : 0.0f;
        quadUv({r.x, r.y, r.width * f, r.height}, part.u0, part.v0, part.u0 + (part.u1 - part.u0) * f, part.v1, t,
               color);
    }

    bool text(ScreenRect r, std::string_view s, const TextStyle& style) override {
        const TextCache::Run* run = texts.get(s, style.face, style.size,
                                              style.wrap ? static_cast<int>(std::max(r.width, 1.0f)) : 0, stats.frames);
        if (!run) return false;
        if (!run->texture) return true;
        float w = static_cast<float>(run->width), h = static_cast<float>(run->height);
        float x = style.h == HAlign::Left     ? r.x
                  : style.h == HAlign::Center ? r.x + (r.width - w) / 2
                                              : r.x + r.width - w;
        float y = style.v == VAlign::Top      ? r.y
                  : style.v == VAlign::Middle ? r.y + (r.height - h) / 2
                                              : r.y + r.height - h;
        quad({std::round(x), std::round(y), w, h}, 1, *run->texture, style.color);
        return true;
    }
};

Renderer::Renderer(World& world, Window& window) : impl_(std::make_unique<Impl>(world, window)) {
    Impl& im = *impl_;
    // The unskinned programs every scene draws with are ready before the first frame.
    for (int v = 0; v < Impl::kSkinned; ++v) im.sceneProgram(v);
    im.flat = std::make_unique<Program>("flat", shaders::kFlatVertex, shaders::kFlatFragment, window.gles());
    for (int i = 0; i < kPrimitiveCount; ++i)
        im.primitives[static_cast<std::size_t>(i)] =
            std::make_unique<GpuMesh>(primitiveMesh(static_cast<Primitive>(i)));
    glGenVertexArrays(1, &im.quadVao);
    glBindVertexArray(im.quadVao);
    glGenBuffers(1, &im.quadVbo);
    glBindBuffer(GL_ARRAY_BUFFER, im.quadVbo);
    constexpr GLsizei stride = Impl::kQuadVertexFloats * sizeof(float);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, stride, nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(2 * sizeof(float)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(4 * sizeof(float)));
    glBindVertexArray(0);
    guiPass = [&w = world] { w.runGui(); };
    world.addSystem(this);
    world.services().set<Renderer>(this);
    world.log().info("renderer: " + window.description());
}

Renderer::~Renderer() {
    World& w = impl_->world;
    if (w.services().find<Renderer>() == this) w.services().set<Renderer>(nullptr);
    w.removeSystem(this);
}

World& Renderer::world() const { return impl_->world; }
Window& Renderer::window() const { return impl_->window; }
int Renderer::width() const { return impl_->window.width(); }
int Renderer::height() const { return impl_->window.height(); }
const Renderer::Stats& Renderer::stats() const { return impl_->stats; }

void Renderer::setRenderScale(float scale) {
    impl_->renderScale = std::isfinite(scale) ? std::clamp(scale, kMinRenderScale, 1.0f) : 1.0f;
}
float Renderer::renderScale() const { return impl_->renderScale; }
int Renderer::sceneWidth() const { return Impl::scaled(width(), impl_->renderScale); }
int Renderer::sceneHeight() const { return Impl::scaled(height(), impl_->renderScale); }

float Renderer::defaultRenderScale(const Window& window) {
    const std::string& gl = window.description();
    // A rasteriser on the CPU pays for every pixel: at 0.6 (a third of them, the stretch
    // included) missions keep above 60 fps on two cores.
    for (const char* software : {"llvmpipe", "softpipe", "SwiftShader"})
        if (gl.find(software) != std::string::npos) return kSoftwareRenderScale;
#ifdef __ANDROID__
    // A phone's screen has more pixels than its GPU fills at 60 fps in a busy mission.
    return 0.75f;
#else
    return 1.0f;
#endif
}
bool Renderer::hasFrame() const { return impl_->frameWaiting; }

void Renderer::render() {
    Impl& im = *impl_;
    ++im.stats.frames;
    im.stats.drawCalls = 0;
    const std::int64_t rendersBefore = im.texts.renders();
    im.width = im.window.width();
    im.height = im.window.height();
    const int sceneWidth = Impl::scaled(im.width, im.renderScale),
              sceneHeight = Impl::scaled(im.height, im.renderScale);
    const bool toTarget =
        (sceneWidth != im.width || sceneHeight != im.height) && im.bindSceneTarget(sceneWidth, sceneHeight);
    glViewport(0, 0, toTarget ? sceneWidth : im.width, toTarget ? sceneHeight : im.height);
    Atmosphere look = atmosphereOf(im.world);
    // Scripts switch ambient light and fog through the world's render state; once one has,
    // it decides both, and the scene's settings keep the rest (fog colour and density, sky).
    if (const RenderState* state = RenderState::find(im.world)) {
        look.ambientColor = state->ambientColor;
        look.fog = state->fog;
    }
    // With fog on, the sky is the fog: far things fade into it with no seam at the horizon.
    Color sky = look.fog ? look.fogColor : look.skyColor;
    glClearColor(sky.r, sky.g, sky.b, 1);
    glDepthMask(GL_TRUE);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    if (look.skyGraded()) {
        im.begin2d();
        im.drawSky(look);
    }
    im.drawScene(look);
    if (toTarget) im.stretchSceneTarget();
    if (guiPass) guiPass();
    im.begin2d();
    for (ScopeOverlay* s : im.world.findAll<ScopeOverlay>())
        if (s->isActiveAndEnabled()) {
            im.drawScope();
            break;
        }
    if (drawOverlay) drawOverlay(im);
    im.flush2d();
    glBindVertexArray(0);
    // Forget what went unused for a while: custom meshes of hidden objects, old text.
    constexpr std::int64_t kKeepFrames = 120;
    std::erase_if(im.custom, [&](const auto& kv) { return kv.second.used < im.stats.frames - kKeepFrames; });
    im.texts.sweep(im.stats.frames - kKeepFrames);
    im.stats.textRenders = static_cast<int>(im.texts.renders() - rendersBefore);
    im.stats.textsDrawn = im.texts.renders();
    if (GLenum e = glGetError(); e != GL_NO_ERROR)
        im.reportOnce("OpenGL reported error " + std::to_string(e) + " while drawing");
    im.frameWaiting = true;
}

void Renderer::objectDestroyed(SceneObject& object) {
    for (const auto& c : object.components()) impl_->custom.erase(keyOf(c->handle()));
}

namespace {
// The back buffer as GL gives it: bottom row first, alpha made opaque.
Bitmap readBackBuffer(int width, int height) {
    Bitmap raw(width, height);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, raw.rgba.data());
    for (std::size_t i = 3; i < raw.rgba.size(); i += 4) raw.rgba[i] = 255;
    return raw;
}
}  // namespace

Bitmap Renderer::readPixels() const {
    const Impl& im = *impl_;
    if (!im.frameWaiting) throw RenderError("no frame has been drawn since the last one was shown");
    Bitmap raw = readBackBuffer(im.width, im.height);
    Bitmap out(im.width, im.height);
    std::size_t row = static_cast<std::size_t>(im.width) * 4;
    for (int y = 0; y < im.height; ++y)
        std::copy_n(raw.rgba.begin() + static_cast<std::ptrdiff_t>(static_cast<std::size_t>(im.height - 1 - y) * row),
                    row, out.rgba.begin() + static_cast<std::ptrdiff_t>(static_cast<std::size_t>(y) * row));
    return out;
}

void Renderer::screenshot(const std::filesystem::path& file) const {
    const Impl& im = *impl_;
    if (!im.frameWaiting) throw RenderError("no frame has been drawn since the last one was shown");
    writePng(file, readBackBuffer(im.width, im.height), /*bottomUp=*/true);
}

std::filesystem::path Renderer::saveScreenshotIn(const std::filesystem::path& folder) const {
    std::time_t t = std::time(nullptr);
    std::tm local{};
    localtime_r(&t, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    std::filesystem::path file =
        folder / (std::string("silent-siege-") + stamp + "-" + std::to_string(impl_->stats.frames) + ".png");
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) throw RenderError("cannot make the folder " + folder.string() + ": " + ec.message());
    screenshot(file);
    return file;
}

void Renderer::finish() { glFinish(); }

void Renderer::present() {
    if (!impl_->frameWaiting) return;
    impl_->window.swap();
    impl_->frameWaiting = false;
}

}  // namespace engine::render
