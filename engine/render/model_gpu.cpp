/*
 * Copies a loaded model's geometry and pictures into GL objects. GpuModel walks the asset once:
 * every primitive becomes a GpuModelPart, which packs separate arrays into one vertex buffer and
 * records the layout in a vertex array object, and every image becomes a Texture. Both lists keep
 * the asset's order, so a node's mesh number and a material's image number index them directly.
 * All of it needs a current GL context, and draw() sets only geometry: program, uniforms and
 * textures must be bound beforehand.
 */
#include "engine/render/model_gpu.hpp"

#include <algorithm>
#include <cmath>

namespace engine::render {

namespace {
// 20 floats, 80 bytes a vertex; the sum must match the pushes in the constructor and its sizes
// table.
constexpr int kFloats = 3 + 3 + 2 + 4 + 4 + 4;
}

GpuModelPart::GpuModelPart(const anim::ModelPrimitive& p) {
    const std::size_t n = p.positions.size() / 3;
    std::vector<float> v;
    v.reserve(n * kFloats);
    for (std::size_t i = 0; i < n; ++i) {
        for (int k = 0; k < 3; ++k) v.push_back(p.positions[i * 3 + static_cast<std::size_t>(k)]);
        // Normals have no fallback, unlike the arrays below: there must be three per position.
        for (int k = 0; k < 3; ++k) v.push_back(p.normals[i * 3 + static_cast<std::size_t>(k)]);
        for (int k = 0; k < 2; ++k) v.push_back(p.uvs.empty() ? 0.0f : p.uvs[i * 2 + static_cast<std::size_t>(k)]);
        for (int k = 0; k < 4; ++k)
            v.push_back(p.colors.empty() ? 1.0f : p.colors[i * 4 + static_cast<std::size_t>(k)]);
        for (int k = 0; k < 4; ++k)
            v.push_back(p.joints.empty() ? 0.0f : p.joints[i * 4 + static_cast<std::size_t>(k)]);
        // Without weights the first joint carries the vertex whole, so the weights still sum to 1.
        for (int k = 0; k < 4; ++k)
            v.push_back(p.weights.empty() ? (k == 0 ? 1.0f : 0.0f) : p.weights[i * 4 + static_cast<std::size_t>(k)]);
    }
    glGenVertexArrays(1, &vao_);
    glBindVertexArray(vao_);
    glGenBuffers(1, &vbo_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(v.size() * sizeof(float)), v.data(), GL_STATIC_DRAW);
    glGenBuffers(1, &ibo_);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo_);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(p.indices.size() * sizeof(std::uint32_t)),
                 p.indices.data(), GL_STATIC_DRAW);
    constexpr GLsizei stride = kFloats * sizeof(float);
    const int sizes[6] = {3, 3, 2, 4, 4, 4};
    std::size_t offset = 0;
    // Attribute locations 0 to 5 start at bytes 0, 12, 24, 32, 48 and 64.
    for (GLuint a = 0; a < 6; ++a) {
        glEnableVertexAttribArray(a);
        glVertexAttribPointer(a, sizes[a], GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(offset));
        offset += static_cast<std::size_t>(sizes[a]) * sizeof(float);
    }
    // The vertex array remembers the index buffer, so it is unbound before other code can bind
    // another.
    glBindVertexArray(0);
    count_ = static_cast<GLsizei>(p.indices.size());
}

GpuModelPart::~GpuModelPart() {
    glDeleteBuffers(1, &ibo_);
    glDeleteBuffers(1, &vbo_);
    glDeleteVertexArrays(1, &vao_);
}

void GpuModelPart::draw() const {
    glBindVertexArray(vao_);
    glDrawElements(GL_TRIANGLES, count_, GL_UNSIGNED_INT, nullptr);
}

GpuModel::GpuModel(const anim::ModelAsset& model) {
    float far = 0;
    for (const auto& mesh : model.meshes) {
        auto& parts = meshes.emplace_back();
        for (const auto& p : mesh.primitives) {
            parts.push_back(std::make_unique<GpuModelPart>(p));
            for (Vec3 c : {p.boundsMin, p.boundsMax}) far = std::max(far, c.length());
        }
    }
    // Limbs swing and bodies fall: room for a figure lying at full length in any direction.
    reach = std::max(far * 1.25f, 0.1f);
    // One tiled material is enough to mipmap a picture that several share.
    std::vector<bool> tiled(model.images.size(), false);
    for (const auto& mat : model.materials)
        if (mat.image >= 0 && mat.tiled) tiled[static_cast<std::size_t>(mat.image)] = true;
    for (std::size_t i = 0; i < model.images.size(); ++i) {
        const anim::ModelImage& img = model.images[i];
        Bitmap b(img.width, img.height);
        b.rgba = img.rgba;
        // Palette swatches are sampled at their centres and must not mix: no mipmaps. A
        // surface picture repeats and is seen at every distance: mipmapped, so it does not shimmer.
        images.push_back(std::make_unique<Texture>(b, tiled[i]));
    }
}

}  // namespace engine::render
