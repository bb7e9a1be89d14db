#pragma once
// The particles' draw: every live particle a camera-facing quad (a disc, a streak or a
// case), built on the CPU into one stream buffer a frame and sent in two draws: matter
// (smoke, dust, blood, cases) blended over the scene far to near, then light (fire,
// sparks, tracers) added on top. Depth-tested against the scene, never written. Internal
// to the renderer.

#include <memory>
#include <vector>

#include "engine/render/gl_objects.hpp"
#include "engine/render/mat4.hpp"
#include "engine/render/particles.hpp"
#include "engine/render/scene_kinds.hpp"

namespace engine::render {

class ParticleDrawing {
public:
    explicit ParticleDrawing(bool gles);
    ~ParticleDrawing();
    ParticleDrawing(const ParticleDrawing&) = delete;
    ParticleDrawing& operator=(const ParticleDrawing&) = delete;

    // The draws it sent (0, 1 or 2).
    int draw(const Particles& particles, const Mat4& viewProjection, Vec3 eye, Quat view, const Atmosphere& look);

private:
    void build(const Particles& particles, Vec3 eye, Quat view, bool additive);
    std::unique_ptr<Program> program_;
    GLuint vao_ = 0, vbo_ = 0;
    std::vector<float> vertices_;
    std::vector<const Particle*> order_;
};

}  // namespace engine::render
