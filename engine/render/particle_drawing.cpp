/*
 * Turns the live particles into camera-facing triangles and draws them in up to two passes. For
 * each pass draw() calls build(), which refills the shared order_ and vertices_ scratch lists with
 * one kind of particle, then uploads and draws the result. The pointers in order_ refer to the
 * particle system's own array, so they hold only until that array next changes. draw() expects the
 * scene's depth buffer to be in place already, since particles are tested against it.
 */
#include "engine/render/particle_drawing.hpp"

#include <algorithm>

#include "engine/render/shaders.hpp"

namespace engine::render {

namespace {
constexpr int kFloats = 10;  // x, y, z, u, v, round, r, g, b, a
}

ParticleDrawing::ParticleDrawing(bool gles)
    : program_(std::make_unique<Program>("particles", shaders::kParticleVertex, shaders::kParticleFragment, gles)) {
    glGenVertexArrays(1, &vao_);
    glBindVertexArray(vao_);
    glGenBuffers(1, &vbo_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    constexpr GLsizei stride = kFloats * sizeof(float);
    glEnableVertexAttribArray(0);
    // Position sits at byte 0, u, v and round share the three floats at byte 12, and colour starts
    // at byte 24 of a 40-byte vertex.
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(3 * sizeof(float)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(6 * sizeof(float)));
    glBindVertexArray(0);
}

ParticleDrawing::~ParticleDrawing() {
    glDeleteBuffers(1, &vbo_);
    glDeleteVertexArrays(1, &vao_);
}

void ParticleDrawing::build(const Particles& particles, Vec3 eye, Quat view, bool additive) {
    vertices_.clear();
    order_.clear();
    for (const Particle& p : particles.live())
        if (p.additive == additive) order_.push_back(&p);
    // Blending over depends on order, so the farthest goes first; adding light gives the same sum
    // in any order and skips the sort.
    if (!additive)
        std::sort(order_.begin(), order_.end(), [&](const Particle* a, const Particle* b) {
            return distance(a->position, eye) > distance(b->position, eye);
        });
    const Vec3 right = view * Vec3{1, 0, 0}, up = view * Vec3{0, 1, 0};
    for (const Particle* p : order_) {
        const Color c = p->color();
        // Skipped particles leave no vertices, so a pass can end up empty even when order_ is not.
        if (c.a <= 0) continue;
        const float half = p->size() / 2;
        const float round = p->round ? 1.0f : 0.0f;
        // Corners a, b, c, d: a disc spans the view's right and up; a streak or a case lies
        // along its axis from its tail to its head and is as wide as its size across.
        Vec3 a, b, cc, d;
        const Vec3 axis = p->drawnAxis();
        if (p->length > 0 && axis.length() > 0) {
            // A moving streak never reaches back past where it started.
            const float speed = p->velocity.length();
            // At 350 m/s and age 0.01 s a 12 m streak has flown 3.5 m, so only 3.5 m is drawn.
            // Tumbling or resting pieces keep their full length.
            Vec3 tail =
                p->position - axis * (speed > 0 && p->spin == 0 ? std::min(p->length, p->age * speed) : p->length);
            // Square to both the axis and the line of sight, so the strip turns its width to the
            // eye. Looking straight along the axis leaves no such direction, and the view's right
            // stands in.
            Vec3 side = cross(axis, (p->position - eye).normalized()).normalized() * half;
            if (side.length() == 0) side = right * half;
            a = tail - side, b = p->position - side, cc = p->position + side, d = tail + side;
        } else {
            a = p->position - right * half - up * half, b = p->position + right * half - up * half;
            cc = p->position + right * half + up * half, d = p->position - right * half + up * half;
        }
        const Vec3 corner[6] = {a, b, cc, a, cc, d};
        const float uv[6][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 0}, {1, 1}, {0, 1}};
        for (int i = 0; i < 6; ++i)
            vertices_.insert(vertices_.end(),
                             {corner[i].x, corner[i].y, corner[i].z, uv[i][0], uv[i][1], round, c.r, c.g, c.b, c.a});
    }
}

int ParticleDrawing::draw(const Particles& particles, const Mat4& viewProjection, Vec3 eye, Quat view,
                          const Atmosphere& look) {
    // Returns before touching any GL state.
    if (particles.live().empty()) return 0;
    program_->use();
    glUniformMatrix4fv(program_->uniform("uViewProjection"), 1, GL_FALSE, viewProjection.m.data());
    glUniform3f(program_->uniform("uEye"), eye.x, eye.y, eye.z);
    glUniform1f(program_->uniform("uFogDensity"), look.fog ? look.fogDensity : 0.0f);
    glUniform3f(program_->uniform("uFogColor"), look.fogColor.r, look.fogColor.g, look.fogColor.b);
    glBindVertexArray(vao_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    glEnable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    // The scene still hides particles, but they do not write depth and so cannot cut holes in one
    // another.
    glDepthMask(GL_FALSE);
    glEnable(GL_BLEND);
    int draws = 0;
    // Matter goes first, so smoke never dims the light added after it.
    for (bool additive : {false, true}) {
        build(particles, eye, view, additive);
        if (vertices_.empty()) continue;
        glUniform1f(program_->uniform("uAdditive"), additive ? 1.0f : 0.0f);
        // The alpha factors keep the target's alpha as it was; only colour is added.
        if (additive)
            glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE, GL_ZERO, GL_ONE);
        else
            glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        // Respecifying the whole buffer lets the driver supply fresh storage instead of waiting
        // for the previous draw to finish with it.
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices_.size() * sizeof(float)), vertices_.data(),
                     GL_STREAM_DRAW);
        glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(vertices_.size() / kFloats));
        ++draws;
    }
    // Puts back depth writes, culling and no blending for whatever is drawn next.
    glDepthMask(GL_TRUE);
    glEnable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    glBindVertexArray(0);
    return draws;
}

}  // namespace engine::render
