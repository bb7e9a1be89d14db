#pragma once
// A glTF model's meshes and pictures on the GPU, made the first time the model is drawn and
// kept per file while the renderer lives. Internal to the renderer.

#include <memory>
#include <vector>

#include "engine/anim/model_asset.hpp"
#include "engine/render/gl_objects.hpp"

namespace engine::render {

// One primitive: interleaved position, normal, uv, colour, joints, weights; 32-bit indices.
class GpuModelPart {
public:
    explicit GpuModelPart(const anim::ModelPrimitive& p);
    ~GpuModelPart();
    GpuModelPart(const GpuModelPart&) = delete;
    GpuModelPart& operator=(const GpuModelPart&) = delete;
    void draw() const;

private:
    GLuint vao_ = 0, vbo_ = 0, ibo_ = 0;
    GLsizei count_ = 0;
};

struct GpuModel {
    explicit GpuModel(const anim::ModelAsset& model);
    std::vector<std::vector<std::unique_ptr<GpuModelPart>>> meshes;  // [mesh][primitive]
    std::vector<std::unique_ptr<Texture>> images;
    // A sphere round the model's origin that holds it in any pose its clips reach.
    float reach = 1;
};

}  // namespace engine::render
